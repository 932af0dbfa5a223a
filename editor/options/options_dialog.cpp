#include "options_dialog.h"

#include "editor/options/options_tree.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zord {

namespace {

constexpr int kPageRole = Qt::UserRole;
const char* const kCaptionLabelName = "lbPageCaption";

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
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

    defaultsButton = new QPushButton(this);
    defaultsButton->setObjectName(QStringLiteral("btnDefaults"));
    defaultsButton->setAutoDefault(false);
    QHBoxLayout* buttons = makeOkCancelRow(this, okButton, cancelButton);
    buttons->insertWidget(0, defaultsButton);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(tree);
    body->addWidget(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, 440);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { showNodePage(node); });
    retranslate();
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

void OptionsDialog::retranslate() {
    const auto& table = options::optionsNodes();
    for (int index = 0; index < options::kOptionsNodeCount; ++index) {
        const QString text = tx(table[index].caption);
        nodes_[index]->setText(0, text);
        page(index)->findChild<QLabel*>(QString::fromLatin1(kCaptionLabelName))->setText(text);
    }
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
