#include "editor/options/options_dialog.h"

#include "editor/options/options_tree.h"
#include "editor/ui/dialogs.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace zo = zord::options;

// Walking the tree top to bottom selects the pages one after the other, each showing its own caption.
TEST(OptionsDialog, EveryPageIsReachableFromTheTreeInOrder) {
    zord::OptionsDialog dialog;
    ASSERT_EQ(dialog.pages->count(), zo::kOptionsNodeCount);
    EXPECT_EQ(dialog.currentPage(), zo::PageGeneral);
    int expected = 0;
    for (QTreeWidgetItemIterator it(dialog.tree); *it; ++it, ++expected) {
        QTreeWidgetItem* node = *it;
        dialog.tree->setCurrentItem(node);
        EXPECT_EQ(dialog.currentPage(), expected) << node->text(0).toStdString();
        EXPECT_EQ(node->text(0).toStdString(), zo::optionsNodes()[expected].caption);
        EXPECT_EQ(node->font(0).bold(), node->parent() == nullptr) << node->text(0).toStdString();
        const auto* caption = dialog.pages->currentWidget()->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), node->text(0));
        if (node->childCount() > 0) {
            EXPECT_TRUE(node->isExpanded()) << node->text(0).toStdString();
        }
    }
    EXPECT_EQ(expected, zo::kOptionsNodeCount);
}

TEST(OptionsDialog, CaptionFollowsTheSelectedNode) {
    zord::OptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Preferences » General"));
    const struct {
        int page;
        const char* caption;
    } cases[] = {
        {zo::PageFileList, "Preferences » Visual » File List"},
        {zo::PageShellIntegration, "Preferences » Shell Integration"},
        {zo::PageAdditionalColumns, "Preferences » Shell Integration » Additional columns"},
        {zo::PageRecentPackages, "Preferences » Managers » Recent Packages"},
        {zo::PageAdd, "Preferences » Compression » Add"},
        {zo::PageGeneral, "Preferences » General"},
    };
    for (const auto& c : cases) {
        dialog.tree->setCurrentItem(dialog.nodeOfPage(c.page));
        EXPECT_EQ(dialog.currentPage(), c.page);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
    }
}

TEST(OptionsDialog, ButtonsAndHelpContext) {
    zord::OptionsDialog dialog;
    EXPECT_EQ(zord::helpContextOf(&dialog), zord::kOptionsHelpContext);
    EXPECT_EQ(zord::kOptionsHelpContext, 1080);
    EXPECT_TRUE(dialog.okButton->isDefault());
    EXPECT_EQ(dialog.okButton->text(), "OK");
    EXPECT_EQ(dialog.cancelButton->text(), "Cancel");
    EXPECT_EQ(dialog.defaultsButton->text(), "Defaults");
    dialog.show();
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
