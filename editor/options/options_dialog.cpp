#include "options_dialog.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/localization.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace zord {

namespace {

constexpr int kPageRole = Qt::UserRole;
const char* const kCaptionLabelName = "lbPageCaption";

// The items of the quick-access combo, in the order of the values of "General\\DefaultQuickAction".
const char* const kQuickActions[] = {txNoop("Extract"), txNoop("Extract to a folder..."), txNoop("Extract and open"),
                                     txNoop("Test the package"), txNoop("Ask for an action...")};

// Puts `widget` under the caption of a page, above its closing stretch.
void addToPage(QWidget* page, QLayout* content) {
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->insertLayout(layout->count() - 1, content);
}

}  // namespace

OptionsLanguages languagesOf(const LocalizeManager& manager) {
    return {manager.codes(), manager.displayNames(), manager.currentLanguage()};
}

OptionsDialog::OptionsDialog(ConfigStore& store, OptionsLanguages languages, QWidget* parent)
    : QDialog(parent), store_(store), languages_(std::move(languages)) {
    setObjectName(QStringLiteral("fmOptions"));

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("trvOptions"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setFixedWidth(190);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pcOptions"));
    buildTree();
    buildPages();
    buildGeneralPage();

    defaultsButton = new QPushButton(this);
    defaultsButton->setObjectName(QStringLiteral("btnDefaults"));
    defaultsButton->setAutoDefault(false);
    QHBoxLayout* buttons = makeOkCancelRow(this, okButton, cancelButton);
    buttons->insertWidget(0, defaultsButton);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaultsButton, &QPushButton::clicked, this, &OptionsDialog::restoreDefaults);

    auto* body = new QHBoxLayout;
    body->addWidget(tree);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, 440);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { showNodePage(node); });
    retranslate();
    loadControls();
    selectPage(options::PageGeneral);
    prepareDialog(this, kOptionsHelpContext);
}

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

// Quick-access action and language; a language item shows its code in upper case, two spaces and its name.
void OptionsDialog::buildGeneralPage() {
    quickActionLabel_ = new QLabel(this);
    quickActionCombo = new QComboBox(this);
    quickActionCombo->setObjectName(QStringLiteral("cbQuickAction"));
    for (int item = 0; item < int(std::size(kQuickActions)); ++item) quickActionCombo->addItem(QString());
    quickActionLabel_->setBuddy(quickActionCombo);

    languageLabel_ = new QLabel(this);
    languageCombo = new QComboBox(this);
    languageCombo->setObjectName(QStringLiteral("cbLanguage"));
    for (int item = 0; item < languages_.codes.size(); ++item)
        languageCombo->addItem(
            languages_.codes[item].toUpper() + QStringLiteral("  ") + languages_.displayNames.value(item),
            languages_.codes[item]);
    languageLabel_->setBuddy(languageCombo);

    auto* form = new QFormLayout;
    form->addRow(quickActionLabel_, quickActionCombo);
    form->addRow(languageLabel_, languageCombo);
    addToPage(page(options::PageGeneral), form);
}

void OptionsDialog::loadControls() {
    quickActionCombo->setCurrentIndex(
        std::clamp(store_.value(keys::GeneralDefaultQuickAction), 0, quickActionCombo->count() - 1));
    selectLanguage(languages_.current);
}

void OptionsDialog::saveControls() {
    store_.setValue(keys::GeneralDefaultQuickAction, quickActionCombo->currentIndex());
    if (languageCombo->currentIndex() >= 0)
        store_.setValue(keys::GeneralLanguage, languageCombo->currentData().toString().toStdString());
}

void OptionsDialog::restoreDefaults() {
    quickActionCombo->setCurrentIndex(keys::GeneralDefaultQuickAction.defaultValue);
    selectLanguage(languages_.current);
}

void OptionsDialog::accept() {
    saveControls();
    QDialog::accept();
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
    quickActionLabel_->setText(tx("Quick Access action"));
    quickActionCombo->setToolTip(
        tx("Select desired action for double click on a file in the QX Package filelist view"));
    for (int item = 0; item < quickActionCombo->count(); ++item)
        quickActionCombo->setItemText(item, tx(kQuickActions[item]));
    languageLabel_->setText(tx("Language"));
    languageCombo->setToolTip(tx("Select language to use by ZORD"));
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
    defaultsButton->setText(tx("Defaults"));
    defaultsButton->setToolTip(tx("Set ALL settings to default (factory) values"));
    updateCaption();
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

void OptionsDialog::showNodePage(QTreeWidgetItem* node) {
    if (!node) return;
    setUpdatesEnabled(false);
    pages->setCurrentIndex(node->data(0, kPageRole).toInt());
    setUpdatesEnabled(true);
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
