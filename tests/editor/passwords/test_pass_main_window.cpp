/*
 * Runs the password actions of a main window from end to end. An action is triggered, a handler
 * registered beforehand fills in the modal dialog, and the result is read from the clipboard, the
 * window's settings or the recorded path. The fixture ties the global password database to a
 * temporary config and supplies the values that decide which actions are enabled.
 */
#include "editor/mainwindow/tmf.h"
#include "editor/passwords/pass_db.h"
#include "editor/passwords/pass_main_window.h"
#include "editor/passwords/pass_qt.h"
#include "editor/passwords/tfm_def_pass.h"
#include "editor/passwords/tfm_pass_gen.h"
#include "editor/passwords/tfm_pass_man.h"
#include "qt_support.h"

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
        // Comes first because the enabling callback below asks PassDB() for its count.
        zord::setupPassDBFor(config.store);
        zord::bindPasswordTools(window, config.store, [this](const QString& path) { opened = path; },
                                [] { return std::string(kId); });
        // What the session binds: the rules decide acDeletePass.
        window.setActionHandler(zord::ActionId::acDeletePass, [] {});
        // Reads deleteAllowed and the count at the time of the call, so a test can change either
        // one between two triggers.
        window.fillEnablingInput = [this](zord::EnablingInput& in) {
            in.deletePassAllowed = deleteAllowed;
            in.passwordEntries = zord::PassDB().Count();
        };
    }
    // Runs before the members are destroyed, so the database is released while config.store still
    // exists.
    void TearDown() override { zord::releasePassDB(); }

    // Refreshes the enabled states first, because QAction ignores trigger() while it is disabled.
    // A failed assertion leaves only this helper, not the calling test.
    void trigger(zord::ActionId id) {
        window.updateActions();
        ASSERT_TRUE(window.action(id)->isEnabled());
        window.action(id)->trigger();
    }

    zord::testing::TempConfig config;
    zord::TMF window;
    QString opened;
    bool deleteAllowed = false;
};

TEST_F(PasswordToolsTest, GeneratorAndDefaultPasswordActions) {
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmPassGen*>(w);
        ASSERT_NE(form, nullptr);
        form->edPassword->setPlainText("generated");
        form->bbOk->click();
    });
    trigger(zord::ActionId::acGeneratePwd);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "generated");

    window.mainSettings().userPassword = "before";
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmDefPass*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->password(), "before");
        form->cbUse->setChecked(true);
        form->edPassword->setText("after");
        form->bbOk->click();
    });
    trigger(zord::ActionId::acSetDefPass);
    EXPECT_TRUE(window.mainSettings().usePassword);
    EXPECT_EQ(window.mainSettings().userPassword, "after");
}

TEST_F(PasswordToolsTest, AutomatedModeIsTheCheckStateOfItsAction) {
    // Triggering a checkable QAction flips its state by itself: checked becomes unchecked. A
    // handler that flipped it again would leave it checked and fail here.
    window.action(zord::ActionId::acAutoPM)->setChecked(true);
    trigger(zord::ActionId::acAutoPM);
    EXPECT_FALSE(window.action(zord::ActionId::acAutoPM)->isChecked());
}

TEST_F(PasswordToolsTest, ManagerSelectsTheOpenPackagesEntryOnlyWhileItsPasswordIsInForce) {
    // An entry of another package, so that the id check below can tell the right selection from a
    // wrong one.
    zord::PassDB().StorePackage("{00000000-0000-4000-8000-000000000001}", "x", "", "", "", "", "");
    zord::PassDB().StorePackage(kId, "stored", "", "", "", "", config.dir.path().toStdString());
    for (bool allowed : {false, true}) {
        deleteAllowed = allowed;
        zord::testing::onNextModal([allowed](QWidget* w) {
            auto* form = qobject_cast<zord::TfmPassMan*>(w);
            ASSERT_NE(form, nullptr);
            // The same entry exists in both rounds. Only deleteAllowed differs, and it alone
            // decides between no selected row and one.
            ASSERT_EQ(form->selectedRows().size(), allowed ? 1u : 0u);
            if (!allowed) return;
            EXPECT_EQ(form->selectedRows().front()->id, kId);
            form->acOpen->trigger();
        });
        trigger(zord::ActionId::acPassMan);
    }
    // Opening from the manager hands over the path saved with the entry, and both entries remain.
    EXPECT_EQ(opened, config.dir.path());
    EXPECT_EQ(zord::PassDB().Count(), 2);
}

}  // namespace
