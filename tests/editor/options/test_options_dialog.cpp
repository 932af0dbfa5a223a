#include "editor/options/options_dialog.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/dialogs.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace zo = zord::options;
namespace keys = zord::keys;

namespace {

// A configuration store in the test's temporary home, and the dialog's languages.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        zord::PasswordProtector::Options options;
        options.useSecretService = false;
        store.open({zord::userDataFolder(), "zord"}, &options);
    }

    zord::ConfigStore store;
    zord::OptionsContext context() const {
        zord::OptionsContext context;
        context.languages = {{"en", "de", "ru"}, {"English", "Deutsch", "Русский"}, "de"};
        return context;
    }
};

}  // namespace

// Walking the tree top to bottom selects the pages one after the other, each showing its own caption.
TEST_F(OptionsDialogTest, EveryPageIsReachableFromTheTreeInOrder) {
    zord::OptionsDialog dialog(store, context());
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

TEST_F(OptionsDialogTest, CaptionFollowsTheSelectedNode) {
    zord::OptionsDialog dialog(store, context());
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

TEST_F(OptionsDialogTest, ButtonsAndHelpContext) {
    zord::OptionsDialog dialog(store, context());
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

TEST_F(OptionsDialogTest, GeneralPageLoadsFromItsKeysAndLanguageInForce) {
    store.setValue(keys::GeneralDefaultQuickAction, 3);
    zord::OptionsDialog dialog(store, context());
    EXPECT_EQ(dialog.quickActionCombo->currentIndex(), 3);
    EXPECT_EQ(dialog.quickActionCombo->currentText(), "Test the package");
    ASSERT_EQ(dialog.languageCombo->count(), 3);
    EXPECT_EQ(dialog.languageCombo->currentText(), "DE  Deutsch");
}

TEST_F(OptionsDialogTest, GeneralPageIsWrittenOnOkOnly) {
    for (const bool ok : {false, true}) {
        store.setValue(keys::GeneralDefaultQuickAction, 0);
        store.setValue(keys::GeneralLanguage, "en");
        zord::OptionsDialog dialog(store, context());
        dialog.quickActionCombo->setCurrentIndex(4);
        dialog.languageCombo->setCurrentIndex(2);
        dialog.show();
        (ok ? dialog.okButton : dialog.cancelButton)->click();
        EXPECT_EQ(store.value(keys::GeneralDefaultQuickAction), ok ? 4 : 0) << "ok " << ok;
        EXPECT_EQ(store.value(keys::GeneralLanguage), ok ? "ru" : "en") << "ok " << ok;
    }
}

// Defaults sets the controls (quick action "Extract and open", the language in force) and leaves the file alone.
TEST_F(OptionsDialogTest, DefaultsResetTheControlsNotTheStore) {
    store.setValue(keys::GeneralDefaultQuickAction, 0);
    zord::OptionsDialog dialog(store, context());
    dialog.languageCombo->setCurrentIndex(0);
    dialog.defaultsButton->click();
    EXPECT_EQ(dialog.quickActionCombo->currentText(), "Extract and open");
    EXPECT_EQ(dialog.languageCombo->currentData().toString(), "de");
    EXPECT_EQ(store.value(keys::GeneralDefaultQuickAction), 0);
}
