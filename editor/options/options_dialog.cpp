#include "options_dialog.h"

#include "editor/config/config_store.h"
#include "editor/options/compression_pages.h"
#include "editor/options/general_pages.h"
#include "editor/options/generator_page.h"
#include "editor/options/manager_pages.h"
#include "editor/options/options_tree.h"
#include "editor/options/shell_pages.h"
#include "editor/options/skin_page.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/localization.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zord {

namespace {

constexpr int kPageRole = Qt::UserRole;
constexpr int kGreyedRole = Qt::UserRole + 1;
constexpr int kTreeWidth = 190;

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
    general = new GeneralPages(*this, context_.languages, context_.mainWindow, this);
    skin = new SkinPage(*this, context_.skin, this);
    shell = new ShellPages(*this, context_.association, context_.shellExtensionPresent, this);
    managers = new ManagerPages(*this, context_.mainWindow, context_.newsWindowOpen, this);
    generator = new GeneratorPage(*this, this);
    compression = new CompressionPages(*this, this);
    groups_ = {general, skin, shell, managers, generator, compression};

    auto* body = new QHBoxLayout;
    body->addWidget(tree);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { showNodePage(node); });
    retranslate();
    for (OptionsPageGroup* group : groups_) group->load(store_);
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
        caption->setObjectName(QString::fromLatin1(kPageCaptionName));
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

// Written in the order of OK: language and general values; skin; shell registration; managers; the password
// generator; compression. A part of the association that cannot be changed does not stop the others.
// Every value goes into the file in one save, not one save per key.
void OptionsDialog::saveControls() {
    XmlStore::Batch batch(store_);
    for (OptionsPageGroup* group : groups_) group->save(store_);
}

void OptionsDialog::restoreDefaults() {
    for (OptionsPageGroup* group : groups_) group->restoreDefaults();
}

void OptionsDialog::accept() {
    hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveControls();
    if (context_.applyGeneralSettings) context_.applyGeneralSettings();
    QApplication::restoreOverrideCursor();
    // A part of the association that could not be changed is told once everything else is done.
    if (!shell->associationError().isEmpty()) showError(parentWidget(), shell->associationError());
    QDialog::accept();
}

// The skin engine goes back to the state it had when the dialog opened.
void OptionsDialog::reject() {
    skin->revertEngine();
    QDialog::reject();
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    generator->updateEstimate();
}

void OptionsDialog::retranslate() {
    const auto& table = options::optionsNodes();
    for (int index = 0; index < options::kOptionsNodeCount; ++index) {
        const QString text = tx(table[index].caption);
        nodes_[index]->setText(0, text);
        page(index)->findChild<QLabel*>(QString::fromLatin1(kPageCaptionName))->setText(text);
    }
    for (const auto& apply : translations_) apply();
    fitTreeToTexts();
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
    defaultsButton->setText(tx("Defaults"));
    defaultsButton->setToolTip(tx("Set ALL settings to default (factory) values"));
    for (OptionsPageGroup* group : groups_) group->retranslated();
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
    for (OptionsPageGroup* group : groups_) group->pageShown(index);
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

}  // namespace zord
