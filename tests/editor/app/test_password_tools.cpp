/*
 * Drives the password commands of a main window through their actions and checks their effect on
 * the clipboard, the settings and the password database. The fixture sets up the process-wide
 * database, binds the tools to the window with recording callbacks, and feeds the rules that
 * enable actions. Because the dialogs are modal, a test registers its handler with onNextModal
 * before it triggers the action.
 */
#include "editor/mainwindow/main_window.h"
#include "editor/passwords/password_database.h"
#include "editor/app/password_tools.h"
#include "editor/passwords/password_windows.h"
#include "editor/passwords/default_password_dialog.h"
#include "editor/passwords/password_generator_dialog.h"
#include "editor/passwords/password_manager_window.h"
#include "tests/support/next_modal.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_config.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr const char* kId = "{5A5A5A5A-1111-4222-8333-444444444444}";

class PasswordToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        zord::setupPasswordDatabaseFor(config.store);
        // The callbacks stand between the tools and a session: one records the path to be opened,
        // the other reports kId as the open package's identity.
        zord::bindPasswordTools(
            window, config.store, [this](const QString& path) { opened = path; }, [] { return std::string(kId); });
        // What the session binds: the rules decide DeletePassword.
        window.setActionHandler(zord::ActionId::DeletePassword, [] {});
        window.fillEnablingInput = [this](zord::EnablingInput& in) {
            in.deletePassAllowed = deleteAllowed;
            in.passwordEntries = zord::passwordDatabase().count();
        };
    }
    void TearDown() override { zord::releasePasswordDatabase(); }

    // A disabled QAction ignores trigger(), so the enabled state is refreshed and asserted first;
    // otherwise a test could go on without its command having run.
    void trigger(zord::ActionId id) {
        window.updateActions();
        ASSERT_TRUE(window.action(id)->isEnabled());
        window.action(id)->trigger();
    }

    // Declared before window, so the store outlives the window bound to it.
    zord::test::TempConfig config;
    zord::MainWindow window;
    QString opened;
    bool deleteAllowed = false;
};

TEST_F(PasswordToolsTest, GeneratorAndDefaultPasswordActions) {
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::PasswordGeneratorDialog*>(w);
        ASSERT_NE(form, nullptr);
        form->passwordEdit->setPlainText("generated");
        form->okButton->click();
    });
    trigger(zord::ActionId::GeneratePassword);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "generated");

    window.mainSettings().userPassword = "before";
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::DefaultPasswordDialog*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->password(), "before");
        form->useDefaultCheck->setChecked(true);
        form->passwordEdit->setText("after");
        form->okButton->click();
    });
    trigger(zord::ActionId::SetDefaultPassword);
    EXPECT_TRUE(window.mainSettings().usePassword);
    EXPECT_EQ(window.mainSettings().userPassword, "after");
}

TEST_F(PasswordToolsTest, AutomatedModeIsTheCheckStateOfItsAction) {
    window.action(zord::ActionId::AutomatePasswords)->setChecked(true);
    // setChecked() changes the state without running the command; trigger() then flips the
    // checkable action from on to off.
    trigger(zord::ActionId::AutomatePasswords);
    EXPECT_FALSE(window.action(zord::ActionId::AutomatePasswords)->isChecked());
}

TEST_F(PasswordToolsTest, ManagerSelectsTheOpenPackagesEntryOnlyWhileItsPasswordIsInForce) {
    // This other entry makes sure that the selection follows the identity and not merely the first
    // row.
    zord::passwordDatabase().storePackage("{00000000-0000-4000-8000-000000000001}", "x", "", "", "", "", "");
    zord::passwordDatabase().storePackage(kId, "stored", "", "", "", "", config.folder.str());
    // With deleteAllowed false no row is selected; with true exactly the row of kId is, and
    // opening it passes on its stored folder.
    for (bool allowed : {false, true}) {
        deleteAllowed = allowed;
        zord::test::onNextModal([allowed](QWidget* w) {
            auto* form = qobject_cast<zord::PasswordManagerWindow*>(w);
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->selectedRows().size(), allowed ? 1u : 0u);
            if (!allowed) return;
            EXPECT_EQ(form->selectedRows().front()->id, kId);
            form->openAction->trigger();
        });
        trigger(zord::ActionId::PasswordManager);
    }
    EXPECT_EQ(opened, QString::fromStdString(config.folder.str()));
    EXPECT_EQ(zord::passwordDatabase().count(), 2);
}

}  // namespace
