/*
 * Drives the password manager window against a real database file in a temporary configuration,
 * with message boxes answered by a script. The window works on its own list of rows: removals
 * change that list at once but reach the database only on OK, and cancelling or opening a package
 * drops them. View choices such as grouping go to the configuration instead and survive a Cancel.
 * The three fixture packages are chosen so that sorting, grouping and file checks each give a
 * result that a simpler rule would get wrong. The last test needs no window and checks only the
 * text for a damaged password file.
 */
#include "editor/passwords/password_database.h"
#include "editor/passwords/password_windows.h"
#include "editor/passwords/password_manager_window.h"
#include "tests/support/next_modal.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_config.h"
#include "editor/ui/localization.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QToolBar>

#include <cstdlib>

#include <gtest/gtest.h>

namespace zp = zord::passwords;

namespace {

constexpr const char* kA = "{AAAAAAAA-0000-4000-8000-00000000000A}";
constexpr const char* kB = "{BBBBBBBB-0000-4000-8000-00000000000B}";
constexpr const char* kC = "{CCCCCCCC-0000-4000-8000-00000000000C}";

// Holds three packages, of which only the first has a file on disk. Versions 9, 10 and 9.5 sort
// differently as numbers and as text, the dates put the month first, and two project names differ
// only in letter case.
class PassManTest : public ::testing::Test {
protected:
    void SetUp() override {
        existing = QString::fromStdString(config.folder.str()) + "/a.gsr";
        QFile file(existing);
        // An empty file is enough, as the window only has to find that it exists.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        db = std::make_unique<zord::PasswordDatabase>(config.store.paths().passwordsFile(),
                                                      config.store.paths().passwordsDamagedCopy(),
                                                      config.store.protector());
        // The password is pa\"ss, with a backslash and a quote, the two characters the report has
        // to escape.
        db->storePackage(kA, "pa\\\"ss", "Zeta", "Pack A", "9", "12/31/2024", existing.toStdString());
        db->storePackage(kB, "pb", "alpha", "Pack B", "10", "01/15/2025", "/nowhere/b.gsr");
        db->storePackage(kC, "pc", "ZETA", "Pack C", "9.5", "02/01/2023", "/nowhere/c.gsr");
    }
    // Shows a window and waits until it is active, because the tests send it keys and compare
    // active palette colours. The check is an EXPECT since an ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<zord::PasswordManagerWindow> open(zord::PasswordManagerOptions options = {}) {
        auto form = std::make_unique<zord::PasswordManagerWindow>(*db, config.store, std::move(options));
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    static std::vector<std::string> ids(const std::vector<const zp::PasswordManagerRow*>& rows) {
        std::vector<std::string> out;
        for (const auto* r : rows) out.push_back(r->id);
        return out;
    }
    // Replaces the selection with the given Ids. Each one must still be in the list, because the
    // item pointer is used unchecked.
    void select(zord::PasswordManagerWindow& form, std::initializer_list<const char*> which) {
        form.packageList->clearSelection();
        for (const char* id : which) form.itemOf(id)->setSelected(true);
    }

    // Members are destroyed in reverse order, so the database goes before the configuration that
    // supplies its paths and protector.
    zord::test::TempConfig config;
    // Boxes for which a test has queued no answer are answered Yes.
    zord::test::ScopedMessages messages{zord::ResultYes};
    std::unique_ptr<zord::PasswordDatabase> db;
    QString existing;
};

TEST_F(PassManTest, FillsInDatabaseOrderAndSelectsTheOpenPackage) {
    // The options are the Id of the package open in the editor, whether grouping is supported, and
    // the callback that opens a package.
    auto form = open({kC, true, {}});
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kB, kC}));
    QTreeWidgetItem* a = form->itemOf(kA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(zp::ColPassword), "pa\\\"ss");
    EXPECT_EQ(a->text(zp::ColPath), existing);
    // The Id column is kept in the list but hidden by a width of zero.
    EXPECT_EQ(form->packageList->columnWidth(zp::ColId), 0);
    EXPECT_TRUE(form->available(kA));
    EXPECT_FALSE(form->available(kB));
    EXPECT_EQ(ids(form->selectedRows()), (std::vector<std::string>{kC}));
    EXPECT_EQ(form->packageList->currentItem(), form->itemOf(kC));
    // Open: exactly one selected item whose file exists.
    EXPECT_FALSE(form->openAction->isEnabled());
    select(*form, {kA});
    EXPECT_TRUE(form->openAction->isEnabled());
    select(*form, {kA, kB});
    EXPECT_FALSE(form->openAction->isEnabled());
    // Delete needs only a non-empty selection, whatever its size and whether or not the files
    // exist.
    EXPECT_TRUE(form->deleteAction->isEnabled());
    form->packageList->clearSelection();
    EXPECT_FALSE(form->deleteAction->isEnabled());
}

// Row colouring and grid lines are both painted by the list, and either could cover the selection.
// The test reads pixels, because the selection state alone would not reveal that.
TEST_F(PassManTest, SelectedRowStaysVisibleWithGridLinesAndRowColouring) {
    for (const bool gridLines : {false, true}) {
        SCOPED_TRACE(gridLines);
        // Written before the window is created, so that the window opens with the setting.
        config.store.writeBoolean("Visual\\FileList\\GridLines", gridLines);
        auto form = open();
        select(*form, {kA, kB});
        // Lets the pending repaint finish before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = form->packageList->viewport()->grab().toImage();
        // The active colour group applies because the window was activated when it was opened.
        const QColor highlight = form->packageList->palette().color(QPalette::Active, QPalette::Highlight);
        for (const char* id : {kA, kB}) {  // an evenly coloured row and a plain one
            const QRect row = form->packageList->visualItemRect(form->itemOf(id));
            // Sampled right of the last column's text, where only the row's background shows.
            const QColor seen = image.pixelColor(row.right() - 3, row.center().y());
            EXPECT_EQ(seen, highlight) << id << " " << seen.name().toStdString();
        }
    }
}

TEST_F(PassManTest, ReportsCoverTheSelectionOrEverythingWithEscapedPasswords) {
    auto form = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    messages.script->answers = {zord::ResultYes};  // short form
    form->copyReportAction->trigger();
    // With nothing selected the report covers all three rows. In the first password the backslash
    // is doubled and the quote gets a backslash, so pa\"ss becomes pa\\\"ss between its enclosing
    // quotes. Fields are split by tabs and lines end in CR LF.
    EXPECT_EQ(clipboard->text(),
              existing + "\t\"pa\\\\\\\"ss\"\r\n/nowhere/b.gsr\t\"pb\"\r\n/nowhere/c.gsr\t\"pc\"\r\n");
    ASSERT_EQ(messages.script->shown.size(), 1u);
    // Takes everything after the first bar of the recorded box, which is the message text.
    EXPECT_EQ(messages.script->shown[0].section(QLatin1Char('|'), 1),
              "Do you want to place filenames and passwords only into the clipboard?");

    // With a selection, only the selected row is reported.
    select(*form, {kB});
    messages.script->answers = {zord::ResultNo};  // full form
    form->copyReportAction->trigger();
    EXPECT_EQ(clipboard->text(),
              "Last location\tProject\tPackage\tVersion\tDate\tPassword\r\n"
              "/nowhere/b.gsr\talpha\tPack B\t10\t01/15/2025\t\"pb\"\r\n");

    // A box closed without an answer copies nothing.
    clipboard->setText("kept");
    messages.script->answers = {zord::ResultCancel};
    form->copyReportAction->trigger();
    EXPECT_EQ(clipboard->text(), "kept");
}

TEST_F(PassManTest, RemovalsReachTheDatabaseOnlyOnOk) {
    {
        auto form = open();
        select(*form, {kB});
        QTest::keyClick(form->packageList, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kC}));
        EXPECT_EQ(messages.script->shown.back().section(QLatin1Char('|'), 1), "Delete 1 selected item(s)?");
        form->cancelButton->click();
        // The row had already left the list, but Cancel left the database as it was.
        EXPECT_EQ(db->count(), 3);
    }
    {
        auto form = open();
        select(*form, {kA, kC});
        // Only the first question gets this No; the second falls back to the default Yes, so the
        // same command then removes the rows.
        messages.script->answers = {zord::ResultNo};
        form->deleteAction->trigger();
        EXPECT_EQ(form->rowsInListOrder().size(), 3u) << "No keeps the items";
        form->deleteAction->trigger();
        EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kB}));
        form->okButton->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    ASSERT_EQ(db->count(), 1);
    EXPECT_EQ(db->id(0), kB);
    // The file agrees.
    db.reset();
    db = std::make_unique<zord::PasswordDatabase>(
        config.store.paths().passwordsFile(), config.store.paths().passwordsDamagedCopy(), config.store.protector());
    EXPECT_EQ(db->count(), 1);
}

TEST_F(PassManTest, EmptyListIsSavedOnlyAfterAYes) {
    // Turns off the question for the Clear command, so that the only box left to appear is the one
    // on saving.
    config.store.setValue(zord::keys::ConfirmClear, false);
    auto form = open();
    form->clearAction->trigger();
    EXPECT_TRUE(form->rowsInListOrder().empty());
    EXPECT_TRUE(messages.script->shown.empty()) << "Confirmation\\Clear is off";
    messages.script->answers = {zord::ResultNo};
    form->okButton->click();
    // A No returns to the open window with nothing saved, and OK can be pressed again.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(db->count(), 3);
    ASSERT_EQ(messages.script->shown.size(), 1u);
    EXPECT_EQ(messages.script->shown[0].section(QLatin1Char('|'), 1),
              "You deleted ALL passwords.\nAre you really want to save empty list?");
    messages.script->answers = {zord::ResultYes};
    form->okButton->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->count(), 0);
}

TEST_F(PassManTest, OpeningAPackageDropsTheRemovals) {
    QString opened;
    // The callback records the path, so the test can see which package was asked for without
    // opening one.
    auto form = open({{}, true, [&](const QString& path) { opened = path; }});
    select(*form, {kB});
    form->deleteAction->trigger();
    select(*form, {kA});
    form->openAction->trigger();
    EXPECT_EQ(opened, existing);
    // Opening closes the window the way Cancel does, which is why the removal of the second
    // package is lost.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(db->count(), 3);
}

TEST_F(PassManTest, HeaderClicksSortByNumbersDatesAndText) {
    auto form = open();
    QHeaderView* header = form->packageList->header();
    // Clicks a header section 5 pixels inside its left edge at mid-height. The viewport position
    // is used so that a scrolled header is still hit correctly.
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(zp::ColVersion);
    // As text, 10 would come before 9.
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kC, kB}));  // 9, 9.5, 10
    // A second click on the same column reverses the order.
    click(zp::ColVersion);
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kB, kC, kA}));
    form->sortByColumn(zp::ColDate);
    // As text, 01/15/2025 would come first; by date it is last. Moving to another column also
    // starts in ascending order again after the descending one above.
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kC, kA, kB}));  // 2023, 2024, 2025
    form->sortByColumn(zp::ColProject);
    // The comparison is case-sensitive, so capitals come before small letters, unlike in grouping.
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kC, kA, kB}));  // "ZETA" < "Zeta" < "alpha"
}

TEST_F(PassManTest, GroupingHidesTheProjectColumnAndIsRemembered) {
    auto form = open();
    // An unusual width, so that its return after ungrouping can't be mistaken for a default.
    form->packageList->setColumnWidth(zp::ColProject, 130);
    form->groupAction->trigger();
    EXPECT_EQ(form->projectColumnWidth(), 0);
    // Groups in reverse order of first appearance; "ZETA" joins the "Zeta" group.
    ASSERT_EQ(form->packageList->topLevelItemCount(), 2);
    EXPECT_EQ(form->packageList->topLevelItem(0)->text(0), "alpha");
    EXPECT_EQ(form->packageList->topLevelItem(1)->text(0), "Zeta");
    // The group takes its title from the first project seen and holds the first and third
    // packages.
    EXPECT_EQ(form->packageList->topLevelItem(1)->childCount(), 2);
    form->groupAction->trigger();
    EXPECT_EQ(form->projectColumnWidth(), 130);
    // Ungrouped, the three packages are top-level items again.
    EXPECT_EQ(form->packageList->topLevelItemCount(), 3);
    form->groupAction->trigger();
    form->markMissingAction->trigger();
    // Grouping is now on and marking off; leaving through Cancel shows that these choices are
    // saved regardless of how the window closes.
    form->cancelButton->click();
    EXPECT_TRUE(config.store.value(zord::keys::PasswordsGroupByProject));
    EXPECT_FALSE(config.store.value(zord::keys::PasswordsMarkUnavailable));

    // The next showing starts grouped; without group support it is not.
    auto again = open();
    EXPECT_TRUE(again->groupAction->isChecked());
    EXPECT_EQ(again->projectColumnWidth(), 0);
    // The remembered setting is still on here, but a window without group support ignores it and
    // shows a flat list.
    auto flat = open({{}, false, {}});
    EXPECT_FALSE(flat->groupAction->isEnabled());
    EXPECT_EQ(flat->packageList->topLevelItemCount(), 3);
}

TEST_F(PassManTest, MarkingStrikesOutMissingPackagesAndKeypadStarInverts) {
    auto form = open();
    // Marking is on at first: the package whose file is missing is struck out, the existing one is
    // not.
    EXPECT_TRUE(form->itemOf(kB)->font(zp::ColPath).strikeOut());
    EXPECT_FALSE(form->itemOf(kA)->font(zp::ColPath).strikeOut());
    form->markMissingAction->trigger();
    EXPECT_FALSE(form->itemOf(kB)->font(zp::ColPath).strikeOut());

    select(*form, {kA});
    // The keypad modifier makes this the star of the number block. It swaps selected and
    // unselected rows, so the other two become selected.
    QTest::keyClick(form->packageList, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(ids(form->selectedRows()), (std::vector<std::string>{kB, kC}));
    QTest::keyClick(form->packageList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->selectedRows().size(), 3u);
}

// Translated captions differ in length, and a tool bar hides buttons that do not fit, so a longer
// language could push a command out of sight.
TEST_F(PassManTest, EveryToolBarCommandShowsInEachLanguage) {
    // The environment must name the folder that contains the locale directory, or the test stops
    // here.
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_TRUE(bin);
    zord::LocalizeManager languages(QString::fromLocal8Bit(bin) + "/locale");
    for (const char* language : {"en", "de", "ru"}) {
        SCOPED_TRACE(language);
        // Set before the window is created, so that its captions are built in this language.
        languages.setLanguage(language);
        auto form = open();
        for (QAction* command : form->toolBar->actions()) {
            QWidget* button = form->toolBar->widgetForAction(command);
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->isVisible()) << command->text().toStdString() << " is behind the overflow button";
        }
    }
    // The language applies to the whole process, and other tests compare English texts.
    languages.setLanguage("en");
}

TEST(PassDBDamagedBox, FourLinesWithTheDamagedCopyPath) {
    zord::StoreReadError error{zord::StoreReadError::Kind::NotXml, "/x/zordPassDB.xml", {}, {}};
    // The parser's own words form the second line of the message.
    error.xml.parserDetail = "unexpected end of document";
    zord::DamagedFileReport report{error, "/x/zordPassDB.xml", "/x/zordPassDBOld.xml", true};
    // Only text is built here, so the paths need not exist. The copy's path in the third line
    // comes from the report.
    EXPECT_EQ(zord::passDBDamagedText(report),
              "Check passwords file for errors,\nunexpected end of document\n"
              "passwords file was stored as /x/zordPassDBOld.xml\nempty passwords file was created.");
}

}  // namespace
