#include "options_dialog.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/localization.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace zord {

namespace {

constexpr int kPageRole = Qt::UserRole;
constexpr int kGreyedRole = Qt::UserRole + 1;
const char* const kCaptionLabelName = "pageCaptionLabel";
constexpr int kTreeWidth = 190;

// The five pages of the shell extensions, and the four of them that belong to the extension module alone.
constexpr int kShellExtensionPages[] = {options::PageDragAndDrop, options::PageTooltips, options::PageAdditionalColumns,
                                        options::PagePropertyDialog, options::PageContextMenu};
constexpr int kHandlerPages[] = {options::PageTooltips, options::PageAdditionalColumns, options::PagePropertyDialog,
                                 options::PageContextMenu};

constexpr AssociationPart kAssociationParts[] = {AssociationPart::Open, AssociationPart::Icon,
                                                 AssociationPart::ShellNew};

// Enables or disables the controls of a page; its caption stays as it is.
void setPageControlsEnabled(QWidget* page, bool enabled) {
    for (QWidget* control : page->findChildren<QWidget*>())
        if (control->objectName() != QLatin1String(kCaptionLabelName)) control->setEnabled(enabled);
}

}  // namespace

OptionsLanguages languagesOf(const LocalizeManager& manager) {
    return {manager.codes(), manager.displayNames(), manager.currentLanguage()};
}

OptionsDialog::OptionsDialog(ConfigStore& store, OptionsContext context, QWidget* parent)
    : QDialog(parent), store_(store), context_(std::move(context)) {
    setObjectName(QStringLiteral("optionsDialog"));
    QApplication::setOverrideCursor(Qt::WaitCursor);

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("optionsTree"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("optionPages"));

    defaultsButton = new QPushButton(this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    defaultsButton->setAutoDefault(false);
    QHBoxLayout* buttons = makeOkCancelRow(this, okButton, cancelButton);
    buttons->insertWidget(0, defaultsButton);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaultsButton, &QPushButton::clicked, this, &OptionsDialog::restoreDefaults);

    buildTree();
    buildPages();
    buildGeneralPages();
    buildSkinPage();
    buildFileListPages();
    buildShellPages();
    buildManagerPages();
    buildGeneratorPage();
    buildCompressionPages();

    auto* body = new QHBoxLayout;
    body->addWidget(tree);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { showNodePage(node); });
    retranslate();
    loadControls();
    connectLiveControls();
    selectPage(options::PageGeneral);
    prepareDialog(this, kOptionsHelpContext);
    QApplication::restoreOverrideCursor();
}

OptionsDialog::~OptionsDialog() = default;

// Nodes in tree order, each bound to the page of the same index; top-level nodes bold, parents expanded.
void OptionsDialog::buildTree() {
    const auto& table = options::optionsNodes();
    for (int index = 0; index < options::kOptionsNodeCount; ++index) {
        const int parent = table[index].parent;
        auto* node = parent == options::kNoParent ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(nodes_[parent]);
        node->setData(0, kPageRole, index);
        if (parent == options::kNoParent) {
            QFont bold = node->font(0);
            bold.setBold(true);
            node->setFont(0, bold);
        }
        nodes_.append(node);
    }
    for (int index = 0; index < options::kOptionsNodeCount; ++index)
        if (options::hasChildren(index)) nodes_[index]->setExpanded(true);
}

// One page per node, its caption on top; the controls go between the caption and the closing stretch.
void OptionsDialog::buildPages() {
    for (int index = 0; index < options::kOptionsNodeCount; ++index) {
        auto* pageWidget = new QWidget(pages);
        auto* caption = new QLabel(pageWidget);
        caption->setObjectName(QString::fromLatin1(kCaptionLabelName));
        QFont font = caption->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        caption->setFont(font);
        auto* layout = new QVBoxLayout(pageWidget);
        layout->addWidget(caption);
        layout->addStretch(1);
        pages->addWidget(pageWidget);
    }
}

void OptionsDialog::translated(std::function<void()> apply) {
    apply();
    translations_.append(std::move(apply));
}

void OptionsDialog::loadControls() {
    selectLanguage(context_.languages.current);
    visualBindings_.load(store_);
    loadSkin();
    loadSortColumn();
    loadShellPage();
    managerBindings_.load(store_);
    newsBindings_.load(store_);
    generatorBindings_.load(store_);
    dictionaryChanged();
    compressionBindings_.load(store_);
    extractBindings_.load(store_);
    loadLists();
}

// Written in the order of OK: language; general and visual values; shell registration; managers; the password
// generator; compression. A part of the association that cannot be changed does not stop the others.
// Every value goes into the file in one save, not one save per key.
void OptionsDialog::saveControls() {
    XmlStore::Batch batch(store_);
    if (languageCombo->currentIndex() >= 0)
        store_.setValue(keys::GeneralLanguage, languageCombo->currentData().toString().toStdString());
    visualBindings_.save(store_);
    saveSkinAndSortColumn();
    saveShellPage();
    managerBindings_.save(store_);
    if (newsUrlEdit->isEnabled()) newsBindings_.save(store_);
    generatorBindings_.save(store_);
    compressionBindings_.save(store_);
    saveLists();
    extractBindings_.save(store_);
}

void OptionsDialog::restoreDefaults() {
    selectLanguage(context_.languages.current);
    visualBindings_.restoreDefaults();
    skinnedBox->setChecked(true);
    if (skinNameCombo->count() > 0) skinNameCombo->setCurrentIndex(0);
    hueSlider->setValue(0);
    saturationSlider->setValue(0);
    if (sortColumnCombo->isEnabled()) sortColumnCombo->setCurrentIndex(0);
    extensionsChoice->button(0)->setChecked(true);
    chooseAllShellBoxes(0);
    manualModeBox->setChecked(false);
    applyShellState();
    managerBindings_.restoreDefaults();
    newsBindings_.restoreDefaults();
    generatorBindings_.restoreDefaults();
    compressionBindings_.restoreDefaults();
    extractBindings_.restoreDefaults();
    customStoreEdit->clear();
    excludeEdit->setText(QStringLiteral("*.BAK,*.OLD,*.TMP,*.~*"));
}

void OptionsDialog::accept() {
    hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveControls();
    if (context_.applyGeneralSettings) context_.applyGeneralSettings();
    QApplication::restoreOverrideCursor();
    // A part of the association that could not be changed is told once everything else is done.
    if (!associationError_.isEmpty()) showError(parentWidget(), associationError_);
    QDialog::accept();
}

// The skin engine goes back to the state it had when the dialog opened.
void OptionsDialog::reject() {
    if (context_.skin && skinAtOpen_) {
        context_.skin->setSkinName(skinAtOpen_->name);
        context_.skin->setHueOffset(skinAtOpen_->hue);
        context_.skin->setSaturation(skinAtOpen_->saturation);
        context_.skin->setActive(skinAtOpen_->active);
    }
    QDialog::reject();
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateEstimate();
}

void OptionsDialog::selectLanguage(const QString& code) {
    languageCombo->setCurrentIndex(languageCombo->findData(code));
}

void OptionsDialog::retranslate() {
    const auto& table = options::optionsNodes();
    for (int index = 0; index < options::kOptionsNodeCount; ++index) {
        const QString text = tx(table[index].caption);
        nodes_[index]->setText(0, text);
        page(index)->findChild<QLabel*>(QString::fromLatin1(kCaptionLabelName))->setText(text);
    }
    for (const auto& apply : translations_) apply();
    fitTreeToTexts();
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
    defaultsButton->setText(tx("Defaults"));
    defaultsButton->setToolTip(tx("Set ALL settings to default (factory) values"));
    if (manualModeBox) applyShellState();
    updateCaption();
}

// The tree is as wide as its widest node in the language in force: the node's indentation, with the root
// decoration, and its text with the item's margins.
void OptionsDialog::fitTreeToTexts() {
    int widest = 0;
    for (int index = 0; index < nodes_.size(); ++index) {
        const int depth = int(options::optionsNodePath(index).size());
        const QFontMetrics metrics(nodes_[index]->font(0));
        widest = std::max(widest, depth * tree->indentation() + metrics.horizontalAdvance(nodes_[index]->text(0)));
    }
    tree->setFixedWidth(std::max(kTreeWidth, widest + 2 * tree->frameWidth() + 16));
}

void OptionsDialog::selectPage(int page) {
    if (QTreeWidgetItem* node = nodeOfPage(page)) tree->setCurrentItem(node);
}

int OptionsDialog::currentPage() const {
    return pages->currentIndex();
}

QTreeWidgetItem* OptionsDialog::nodeOfPage(int page) const {
    return page >= 0 && page < nodes_.size() ? nodes_[page] : nullptr;
}

QWidget* OptionsDialog::page(int index) const {
    return pages->widget(index);
}

bool OptionsDialog::isNodeGreyed(int page) const {
    return nodeOfPage(page) && nodeOfPage(page)->data(0, kGreyedRole).toBool();
}

void OptionsDialog::setNodeGreyed(int page, bool greyed) {
    QTreeWidgetItem* node = nodeOfPage(page);
    node->setData(0, kGreyedRole, greyed);
    node->setForeground(0, greyed ? tree->palette().brush(QPalette::Disabled, QPalette::Text) : QBrush());
}

void OptionsDialog::showNodePage(QTreeWidgetItem* node) {
    if (!node) return;
    setUpdatesEnabled(false);
    const int index = node->data(0, kPageRole).toInt();
    pages->setCurrentIndex(index);
    setUpdatesEnabled(true);
    if (index == options::PageSkin && context_.skin) selectSkin(context_.skin->skinName());
    if (index == options::PagePasswordGenerator) updateEstimate();
    updateCaption();
}

// "Preferences", then " » " and the text of each node from the top level down to the selected one.
void OptionsDialog::updateCaption() {
    QString caption = tx("Preferences");
    if (currentPage() >= 0)
        for (int node : options::optionsNodePath(currentPage()))
            caption += QString::fromUtf8(" \u00bb ") + nodes_[node]->text(0);
    setWindowTitle(caption);
}

// --- Shell Integration ------------------------------------------------------------------------------------

void OptionsDialog::loadShellPage() {
    manualModeBox->setChecked(store_.value(keys::ShellRegisterMode));
    extensionsGroup->setEnabled(!manualModeBox->isChecked());
    applyShellState();
    for (std::size_t part = 0; part < associationBoxes.size(); ++part) {
        if (context_.association)
            associationBoxes[part]->setChecked(context_.association->isPartRegistered(kAssociationParts[part]));
        else
            associationBoxes[part]->setEnabled(false);
    }
    // The handlers belong to the extension module: without it none of them is registered.
    for (QCheckBox* box : handlerBoxes) box->setChecked(false);
}

// The parts of the association follow their check boxes, in the order open, icon, "New" item.
void OptionsDialog::saveShellPage() {
    if (!context_.association) return;
    QStringList errors;
    for (std::size_t part = 0; part < associationBoxes.size(); ++part) {
        QString error;
        if (!context_.association->setPartRegistered(kAssociationParts[part], associationBoxes[part]->isChecked(),
                                                     &error))
            errors.append(error);
    }
    associationError_ = errors.join(QStringLiteral("\n"));
}

void OptionsDialog::applyShellState() {
    if (context_.shellExtensionPresent)
        applyManualModeRule();
    else
        enterMissingExtensionState();
}

void OptionsDialog::applyManualModeRule() {
    const bool manual = manualModeBox->isChecked() && manualModeBox->isEnabled();
    for (QCheckBox* box : associationBoxes) box->setEnabled(manual && context_.association);
    extensionsGroup->setEnabled(!manual);
    for (int index : kShellExtensionPages) setNodeGreyed(index, !manual);
    const QString hint = manual ? QString()
                                : tx("Check <b>Configure shell extensions manually</b>") + QStringLiteral("<br>") +
                                      tx("on the <b>Shell Integration</b> page to tweak individual settings.");
    setShellPagesEnabled(manual, hint);
}

// The extension module is missing: its five nodes greyed, the manual mode and the whole-module choice out of
// reach, the four handler pages disabled with the reason; the drag-and-drop switches stay usable.
void OptionsDialog::enterMissingExtensionState() {
    for (int index : kShellExtensionPages) setNodeGreyed(index, true);
    manualModeBox->setEnabled(false);
    extensionsGroup->setEnabled(false);
    const QString hint = QStringLiteral("<b>") + tx("File QXSE.DLL not found.") + QStringLiteral("</b><br>") +
                         tx("Reinstall ZORD tool with shell extensions support enabled.");
    for (int index : kHandlerPages) {
        setPageControlsEnabled(page(index), false);
        page(index)->setToolTip(hint);
    }
}

void OptionsDialog::setShellPagesEnabled(bool enabled, const QString& hint) {
    for (int index : kShellExtensionPages) {
        setPageControlsEnabled(page(index), enabled);
        page(index)->setToolTip(hint);
    }
}

// "Register" checks every one of the nine shell check boxes, "Unregister" unchecks them.
void OptionsDialog::chooseAllShellBoxes(int choice) {
    const bool checked = choice == 0;
    for (QCheckBox* box : associationBoxes) box->setChecked(checked);
    dragOutBox->setChecked(checked);
    dropInBox->setChecked(checked);
    for (QCheckBox* box : handlerBoxes) box->setChecked(checked);
}

}  // namespace zord
