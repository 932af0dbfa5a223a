/*
 * Drives the default password form with mouse and key events, then runs the two functions that
 * show the dialogs modally and exchange values with the settings store. The form tests read the
 * widgets and the resulting password and history directly. In the modal tests the handler has to
 * be registered with onNextModal before the call, because the call does not return until the
 * dialog is closed, and the handler is what closes it. Settings live in a TempConfig, so each of
 * those tests starts from the values it writes itself.
 */
#include "editor/passwords/pass_qt.h"
#include "editor/passwords/tfm_def_pass.h"
#include "editor/passwords/tfm_pass_gen.h"
#include "qt_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QAbstractItemView>
#include <QCompleter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(TfmDefPass, CheckBoxDrivesTheFieldAndOkNeedsANonBlankPassword) {
    // The arguments are the history, the state of the check box, the user's default password and a
    // preset that wins over it when not empty.
    zord::TfmDefPass form({}, false, "", "");
    EXPECT_FALSE(form.edPassword->isEnabled());
    EXPECT_FALSE(form.bbGenerator->isEnabled());
    EXPECT_FALSE(form.bbOk->isEnabled());
    QTest::mouseClick(form.cbUse, Qt::LeftButton);
    EXPECT_TRUE(form.edPassword->isEnabled());
    EXPECT_TRUE(form.bbGenerator->isEnabled());
    QTest::keyClicks(form.edPassword, "   ");
    EXPECT_FALSE(form.bbOk->isEnabled()) << "spaces only";
    QTest::keyClicks(form.edPassword, "x");
    EXPECT_TRUE(form.bbOk->isEnabled());
}

TEST(TfmDefPass, FieldTakesPresetElseTheUserDefaultPassword) {
    EXPECT_EQ(zord::TfmDefPass({}, true, "mine", "").password(), "mine");
    EXPECT_EQ(zord::TfmDefPass({}, true, "mine", "given").password(), "given");
}

TEST(TfmDefPass, OkAddsNewPasswordsToTheHistoryHeadIgnoringCase) {
    {
        zord::TfmDefPass form({"Alpha", "beta"}, true, "", "ALPHA ");
        QTest::mouseClick(form.bbOk, Qt::LeftButton);
        EXPECT_EQ(form.history(), QStringList({"ALPHA ", "Alpha", "beta"})) << "trailing blank makes it different";
    }
    // BETA matches beta without regard to case, so the history keeps its old spelling and order,
    // while password() still returns the text as entered.
    zord::TfmDefPass form({"Alpha", "beta"}, true, "", "BETA");
    QTest::mouseClick(form.bbOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.history(), QStringList({"Alpha", "beta"}));
    EXPECT_EQ(form.password(), "BETA") << "still the new default password";
}

TEST(TfmDefPass, HistoryFeedsTheCompleterAndGeneratorFillsTheField) {
    zord::TfmDefPass form({"secret1", "other"}, true, "", "");
    form.show();
    form.edPassword->setFocus();
    // Typed letters keep their case and only the rest comes from the history: SEc plus ret1 from
    // secret1.
    QTest::keyClicks(form.edPassword, "SEc");
    // Completed in place, the completion selected so that typing on replaces it.
    EXPECT_EQ(form.password(), "SEcret1");
    EXPECT_EQ(form.edPassword->selectedText(), "ret1");
    QTest::keyClick(form.edPassword, Qt::Key_Backspace);
    EXPECT_EQ(form.password(), "SEc") << "deleting is not completed again";
    QTest::keyClick(form.edPassword, Qt::Key_Down);
    EXPECT_TRUE(form.completer()->popup()->isVisible());
    // Both entries are listed although only secret1 begins with the typed text, so the Down key
    // shows the history unfiltered.
    EXPECT_EQ(form.completer()->completionCount(), 2);
    form.completer()->popup()->hide();
    form.edPassword->clear();
    // Qt delivers shortcuts only to the active window, so Ctrl+G below needs the form active
    // first.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    int runs = 0;
    // Replacing the hook keeps the real generator dialog out of the test and counts the calls made
    // by the shortcut and by the button.
    form.runGenerator = [&] { ++runs; return QString("generated"); };
    QTest::keyClick(form.edPassword, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(form.password(), "generated");
    form.runGenerator = [&] { ++runs; return QString(); };  // cancelled generator: field kept
    QTest::mouseClick(form.bbGenerator, Qt::LeftButton);
    EXPECT_EQ(form.password(), "generated");
    EXPECT_EQ(runs, 2);
    // Disabled button: Ctrl+G does nothing.
    QTest::mouseClick(form.cbUse, Qt::LeftButton);
    // The key goes to the form because the password field is disabled by now; an unchanged count
    // shows that the shortcut follows the button's state.
    QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
}

TEST(EditDefaultPassword, OkWritesTheHistoryProtectedAndHandsValuesBack) {
    zord::testing::TempConfig config;
    config.store.setValue(zord::keys::HistoryDefaultPasswords, std::vector<std::string>{"older"});
    zord::UserDefaultPassword values{false, "previous"};
    QString text;
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmDefPass*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->password(), "previous");
        // The form opens with use false, so this click is what makes values.use true afterwards.
        form->cbUse->click();
        form->edPassword->setText("Fresh pw ");
        form->bbOk->click();
    });
    EXPECT_EQ(zord::EditDefaultPassword(nullptr, config.store, values, text), QDialog::Accepted);
    EXPECT_TRUE(values.use);
    EXPECT_EQ(values.password, "Fresh pw ") << "as typed, not trimmed";
    EXPECT_EQ(text, "Fresh pw ");
    EXPECT_EQ(config.store.value(zord::keys::HistoryDefaultPasswords), (std::vector<std::string>{"Fresh pw ", "older"}));
    // Reading the raw file shows that the stored form differs from the text, which value() alone
    // would not reveal because it returns the readable passwords.
    EXPECT_EQ(config.fileText().find("Fresh pw"), std::string::npos) << "history written in clear";

    // Cancel changes nothing.
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmDefPass*>(w);
        ASSERT_NE(form, nullptr);
        form->edPassword->setText("discarded");
        form->bbCancel->click();
    });
    EXPECT_EQ(zord::EditDefaultPassword(nullptr, config.store, values, text), QDialog::Rejected);
    EXPECT_EQ(values.password, "Fresh pw ");
    // Still two entries, so the discarded text did not enter the history.
    EXPECT_EQ(config.store.value(zord::keys::HistoryDefaultPasswords).size(), 2u);
}

TEST(ShowPasswordGenerator, ReadsAndWritesItsSettingsAndFeedsPasswordFields) {
    zord::testing::TempConfig config;
    config.store.setValue(zord::keys::GeneratorLowCase, false);
    config.store.setValue(zord::keys::GeneratorNum, true);
    config.store.setValue(zord::keys::GeneratorPasswordLength, 300);
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmPassGen*>(w);
        ASSERT_NE(form, nullptr);
        // The stored length of 300 is brought down to 250 when the form is filled.
        EXPECT_EQ(form->edLength->value(), 250);
        EXPECT_EQ(form->cblDictionary->item(zord::passwords::SetNum)->checkState(), Qt::Checked);
        EXPECT_EQ(form->cblDictionary->item(zord::passwords::SetLowCase)->checkState(), Qt::Unchecked);
        form->cblDictionary->item(zord::passwords::SetUpCase)->setCheckState(Qt::Checked);
        form->edLength->setValue(20);
        form->edPassword->setPlainText("from generator");
        form->bbOk->click();
    });
    EXPECT_EQ(zord::generatePasswordThroughClipboard(nullptr, config.store), "from generator");
    EXPECT_TRUE(config.store.value(zord::keys::GeneratorUpCase));
    EXPECT_TRUE(config.store.value(zord::keys::GeneratorNum));
    EXPECT_FALSE(config.store.value(zord::keys::GeneratorLowCase));
    EXPECT_EQ(config.store.value(zord::keys::GeneratorPasswordLength), 20);

    // Cancelled: the settings are still written, the field gets nothing (the clipboard was cleared first).
    QGuiApplication::clipboard()->setText("stale");
    zord::testing::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::TfmPassGen*>(w);
        ASSERT_NE(form, nullptr);
        form->edLength->setValue(33);
        form->bbCancel->click();
    });
    EXPECT_EQ(zord::generatePasswordThroughClipboard(nullptr, config.store), "");
    EXPECT_EQ(config.store.value(zord::keys::GeneratorPasswordLength), 33);
}

}  // namespace
