/*
 * Drives the generator dialog through its widgets and checks what the user would see and what
 * reaches the clipboard. Settings go in through the constructor, which already shows an estimate
 * and a first password; changes to the sets or the length then update the estimate without a
 * further command. OK copies the text of the password box, while Cancel leaves the clipboard
 * alone. The clipboard is shared by the whole process, so tests that need a known starting text
 * put it there first.
 */
#include "editor/passwords/password_generator_dialog.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace zp = zord::passwords;

namespace {

// Builds settings with exactly the listed sets; the reset clears any that are on by default. The
// length is passed on unclamped, so a test can hand the dialog a stored value that is out of
// range.
zord::PasswordGeneratorSettings settingsOf(std::initializer_list<int> sets, double length) {
    zord::PasswordGeneratorSettings s;
    s.sets.reset();
    for (int i : sets) s.sets.set(i);
    s.length = length;
    return s;
}

// The estimate's colour and blur live in a drop shadow on the label. The cast gives null if the
// label has no effect or one of another kind.
QGraphicsDropShadowEffect* shadowOf(const zord::PasswordGeneratorDialog& form) {
    return qobject_cast<QGraphicsDropShadowEffect*>(form.variantsLabel->graphicsEffect());
}

TEST(PasswordGeneratorDialog, OpensWithEstimateAndAFirstPasswordFromTheDictionary) {
    zord::PasswordGeneratorDialog form(settingsOf({zp::SetNum}, 10));
    // Ten digits at length 10 give 10^10 passwords, which falls in the red range with blur 4.
    EXPECT_EQ(form.variantsLabel->text(), "10,000,000,000 cycles to crack this password is needed.");
    EXPECT_EQ(shadowOf(form)->color(), QColor(255, 0, 0));
    EXPECT_EQ(shadowOf(form)->blurRadius(), 4);
    const QString first = form.password();
    ASSERT_EQ(first.size(), 10);
    for (QChar c : first) EXPECT_TRUE(c.isDigit()) << first.toStdString();

    // Checking the remaining sets one by one brings the dictionary to 162 characters.
    form.dictionaryList->item(zp::SetLowCase)->setCheckState(Qt::Checked);
    form.dictionaryList->item(zp::SetUpCase)->setCheckState(Qt::Checked);
    form.dictionaryList->item(zp::SetChar)->setCheckState(Qt::Checked);
    form.dictionaryList->item(zp::SetExt)->setCheckState(Qt::Checked);
    form.lengthSpin->setValue(250);
    // 162^250 is about 2.4 * 10^552. The text is already current here although no button was
    // pressed.
    EXPECT_EQ(form.variantsLabel->text(), "2.4E+552 cycles to crack this password is needed.");
    EXPECT_EQ(shadowOf(form)->color(), QColor(0, 255, 0));
}

TEST(PasswordGeneratorDialog, LastSetCannotBeUncheckedAndLengthIsClamped) {
    // One stored length below the range and one above it.
    for (double stored : {5.0, 300.0}) {
        zord::PasswordGeneratorDialog form(settingsOf({zp::SetUpCase}, stored));
        EXPECT_EQ(form.lengthSpin->value(), stored < 10 ? 10 : 250);
        // Unchecking the only checked set turns the lower-case set on in its place, so the
        // dictionary can't become empty.
        form.dictionaryList->item(zp::SetUpCase)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(form.dictionaryList->item(zp::SetLowCase)->checkState(), Qt::Checked);
        // The settings handed back agree with the list: lower case alone, without the set just
        // unchecked.
        EXPECT_EQ(form.settings().sets, zp::CharSetMask().set(zp::SetLowCase));
    }
    // A stored configuration with no set at all opens with the lower-case set.
    zord::PasswordGeneratorDialog none(settingsOf({}, 12));
    EXPECT_EQ(none.dictionaryList->item(zp::SetLowCase)->checkState(), Qt::Checked);
}

TEST(PasswordGeneratorDialog, CtrlGAndGenerateDrawANewPassword) {
    zord::PasswordGeneratorDialog form(settingsOf({zp::SetLowCase, zp::SetUpCase}, 40));
    form.show();
    // The window has to be on screen before key and mouse events are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString first = form.password();
    // The key goes to the password box itself, so the shortcut must work while the user is editing
    // the text.
    QTest::keyClick(form.passwordEdit, Qt::Key_G, Qt::ControlModifier);
    const QString second = form.password();
    EXPECT_EQ(second.size(), 40);
    EXPECT_NE(second, first);  // 52^40 possibilities
    QTest::mouseClick(form.generateButton, Qt::LeftButton);
    // Like the check above, this could fail by chance only if the same 40 letters were drawn twice
    // in a row.
    EXPECT_NE(form.password(), second);
}

TEST(PasswordGeneratorDialog, OkReplacesTheClipboardCancelLeavesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    {
        // A marker text that a Cancel must leave in place.
        clipboard->setText("untouched");
        zord::PasswordGeneratorDialog form(settingsOf({zp::SetLowCase}, 12));
        form.show();
        QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(clipboard->text(), "untouched");
    }
    {
        zord::PasswordGeneratorDialog form(settingsOf({zp::SetLowCase}, 12));
        form.show();
        // Replaces the generated password, to show that OK takes what the box holds now and not
        // what was last drawn.
        form.passwordEdit->setPlainText("edited by hand");
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(clipboard->text(), "edited by hand");
    }
    {
        // Emptied by hand: OK still replaces the clipboard. Enter in the box confirms, it adds no line.
        clipboard->setText("previous");
        zord::PasswordGeneratorDialog form(settingsOf({zp::SetLowCase}, 12));
        form.show();
        form.passwordEdit->clear();
        form.passwordEdit->setFocus();
        QTest::keyClick(form.passwordEdit, Qt::Key_Return);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // An empty clipboard proves the copy took place; a skipped copy would have left the
        // earlier text.
        EXPECT_EQ(clipboard->text(), "");
    }
}

}  // namespace
