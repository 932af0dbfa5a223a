/*
 * Drives the default password dialog and the password generator dialog with simulated clicks and
 * keys. The first tests build DefaultPasswordDialog directly and read its widgets, history and
 * password. The later ones call the functions that run each dialog modally, so the handler that
 * fills in the form has to be registered with onNextModal before the call. Settings go through the
 * store of a temporary config, which is read back afterwards.
 */
#include "editor/passwords/password_windows.h"
#include "editor/passwords/default_password_dialog.h"
#include "editor/passwords/password_generator_dialog.h"
#include "tests/support/next_modal.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_config.h"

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

TEST(DefaultPasswordDialog, CheckBoxDrivesTheFieldAndOkNeedsANonBlankPassword) {
    // The arguments are the history, the state of the check box, the user's default password and a
    // preset for the field.
    zord::DefaultPasswordDialog form({}, false, "", "");
    EXPECT_FALSE(form.passwordEdit->isEnabled());
    EXPECT_FALSE(form.generatorButton->isEnabled());
    EXPECT_FALSE(form.okButton->isEnabled());
    QTest::mouseClick(form.useDefaultCheck, Qt::LeftButton);
    EXPECT_TRUE(form.passwordEdit->isEnabled());
    EXPECT_TRUE(form.generatorButton->isEnabled());
    // Three spaces count as blank and leave OK disabled. The x then makes the text non-blank, even
    // with spaces in front of it.
    QTest::keyClicks(form.passwordEdit, "   ");
    EXPECT_FALSE(form.okButton->isEnabled()) << "spaces only";
    QTest::keyClicks(form.passwordEdit, "x");
    EXPECT_TRUE(form.okButton->isEnabled());
}

TEST(DefaultPasswordDialog, FieldTakesPresetElseTheUserDefaultPassword) {
    // An empty preset means there is none, so the field falls back to "mine". A non-empty one wins
    // over it.
    EXPECT_EQ(zord::DefaultPasswordDialog({}, true, "mine", "").password(), "mine");
    EXPECT_EQ(zord::DefaultPasswordDialog({}, true, "mine", "given").password(), "given");
}

TEST(DefaultPasswordDialog, OkAddsNewPasswordsToTheHistoryHeadIgnoringCase) {
    {
        // Case is ignored in the comparison with the history but blanks are not: "ALPHA " differs
        // from "Alpha" by its last character, so it goes in at the head.
        zord::DefaultPasswordDialog form({"Alpha", "beta"}, true, "", "ALPHA ");
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        EXPECT_EQ(form.history(), QStringList({"ALPHA ", "Alpha", "beta"})) << "trailing blank makes it different";
    }
    // "BETA" equals "beta" when case is ignored, so the history keeps its order and the old
    // spelling. The password itself is still returned as typed.
    zord::DefaultPasswordDialog form({"Alpha", "beta"}, true, "", "BETA");
    QTest::mouseClick(form.okButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.history(), QStringList({"Alpha", "beta"}));
    EXPECT_EQ(form.password(), "BETA") << "still the new default password";
}

TEST(DefaultPasswordDialog, HistoryFeedsTheCompleterAndGeneratorFillsTheField) {
    zord::DefaultPasswordDialog form({"secret1", "other"}, true, "", "");
    form.show();
    form.passwordEdit->setFocus();
    // "SEc" matches "secret1" without regard to case. The typed letters keep their case and only
    // the missing tail "ret1" is appended, which gives "SEcret1".
    QTest::keyClicks(form.passwordEdit, "SEc");
    // Completed in place, the completion selected so that typing on replaces it.
    EXPECT_EQ(form.password(), "SEcret1");
    EXPECT_EQ(form.passwordEdit->selectedText(), "ret1");
    // Backspace removes just the selected tail. Completing again at this point would put it
    // straight back, and the user could never shorten the text.
    QTest::keyClick(form.passwordEdit, Qt::Key_Backspace);
    EXPECT_EQ(form.password(), "SEc") << "deleting is not completed again";
    QTest::keyClick(form.passwordEdit, Qt::Key_Down);
    EXPECT_TRUE(form.completer()->popup()->isVisible());
    // Both entries are offered although "other" does not begin with "SEc", so the list opened with
    // Down is not narrowed by the text in the field.
    EXPECT_EQ(form.completer()->completionCount(), 2);
    form.completer()->popup()->hide();
    form.passwordEdit->clear();
    form.activateWindow();
    // A Qt shortcut with window scope fires only in the active window, so the dialog has to be
    // active before Ctrl+G is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    int runs = 0;
    // Replaces the real generator dialog. The returned text goes into the field, and runs counts
    // the calls: one for Ctrl+G, one for the button, and none once the button is disabled.
    form.runGenerator = [&] {
        ++runs;
        return QString("generated");
    };
    QTest::keyClick(form.passwordEdit, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(form.password(), "generated");
    form.runGenerator = [&] {
        ++runs;
        return QString();
    };  // cancelled generator: field kept
    QTest::mouseClick(form.generatorButton, Qt::LeftButton);
    EXPECT_EQ(form.password(), "generated");
    EXPECT_EQ(runs, 2);
    // Disabled button: Ctrl+G does nothing.
    QTest::mouseClick(form.useDefaultCheck, Qt::LeftButton);
    // The check box has disabled the field as well, so the key goes to the dialog itself.
    QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
}

TEST(editDefaultPassword, OkWritesTheHistoryProtectedAndHandsValuesBack) {
    zord::test::TempConfig config;
    config.store.setValue(zord::keys::HistoryDefaultPasswords, std::vector<std::string>{"older"});
    // The check box starts cleared, which is why the handler below has to click it once to turn
    // the default password on.
    zord::UserDefaultPassword values{false, "previous"};
    QString text;
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::DefaultPasswordDialog*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->password(), "previous");
        form->useDefaultCheck->click();
        form->passwordEdit->setText("Fresh pw ");
        // click() has no effect on a disabled button, so this also relies on the new text having
        // enabled OK.
        form->okButton->click();
    });
    // On acceptance the password comes back twice, in values and in text, and the history gains it
    // at the head.
    EXPECT_EQ(zord::editDefaultPassword(nullptr, config.store, values, text), QDialog::Accepted);
    EXPECT_TRUE(values.use);
    EXPECT_EQ(values.password, "Fresh pw ") << "as typed, not trimmed";
    EXPECT_EQ(text, "Fresh pw ");
    EXPECT_EQ(config.store.value(zord::keys::HistoryDefaultPasswords),
              (std::vector<std::string>{"Fresh pw ", "older"}));
    // The store returns the history in plain form, so the raw file text is searched to see what is
    // really on disk.
    EXPECT_EQ(config.fileText().find("Fresh pw"), std::string::npos) << "history written in clear";

    // Cancel changes nothing.
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::DefaultPasswordDialog*>(w);
        ASSERT_NE(form, nullptr);
        form->passwordEdit->setText("discarded");
        form->cancelButton->click();
    });
    EXPECT_EQ(zord::editDefaultPassword(nullptr, config.store, values, text), QDialog::Rejected);
    EXPECT_EQ(values.password, "Fresh pw ");
    // Still "Fresh pw " and "older": the discarded text did not reach the history.
    EXPECT_EQ(config.store.value(zord::keys::HistoryDefaultPasswords).size(), 2u);
}

TEST(showPasswordGenerator, ReadsAndWritesItsSettingsAndFeedsPasswordFields) {
    zord::test::TempConfig config;
    config.store.setValue(zord::keys::GeneratorLowCase, false);
    config.store.setValue(zord::keys::GeneratorNum, true);
    config.store.setValue(zord::keys::GeneratorPasswordLength, 300);
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::PasswordGeneratorDialog*>(w);
        ASSERT_NE(form, nullptr);
        // The stored length of 300 is above what the dialog accepts and is cut to 250.
        EXPECT_EQ(form->lengthSpin->value(), 250);
        // The set constants double as row numbers in the list, so the rows must stay in the order
        // of those constants.
        EXPECT_EQ(form->dictionaryList->item(zord::passwords::SetNum)->checkState(), Qt::Checked);
        EXPECT_EQ(form->dictionaryList->item(zord::passwords::SetLowCase)->checkState(), Qt::Unchecked);
        form->dictionaryList->item(zord::passwords::SetUpCase)->setCheckState(Qt::Checked);
        form->lengthSpin->setValue(20);
        form->passwordEdit->setPlainText("from generator");
        form->okButton->click();
    });
    // The handler's edits are written back on OK: the upper case set is now on and the length is
    // 20, while the two sets it left alone keep their stored values.
    EXPECT_EQ(zord::generatePasswordThroughClipboard(nullptr, config.store), "from generator");
    EXPECT_TRUE(config.store.value(zord::keys::GeneratorUpCase));
    EXPECT_TRUE(config.store.value(zord::keys::GeneratorNum));
    EXPECT_FALSE(config.store.value(zord::keys::GeneratorLowCase));
    EXPECT_EQ(config.store.value(zord::keys::GeneratorPasswordLength), 20);

    // Cancelled: the settings are still written, the field gets nothing (the clipboard was cleared first).
    QGuiApplication::clipboard()->setText("stale");
    zord::test::onNextModal([](QWidget* w) {
        auto* form = qobject_cast<zord::PasswordGeneratorDialog*>(w);
        ASSERT_NE(form, nullptr);
        form->lengthSpin->setValue(33);
        form->cancelButton->click();
    });
    EXPECT_EQ(zord::generatePasswordThroughClipboard(nullptr, config.store), "");
    EXPECT_EQ(config.store.value(zord::keys::GeneratorPasswordLength), 33);
}

}  // namespace
