/*
 * Tests the password list dialog on a real password database in a temporary folder, with message
 * boxes answered from a script. The fixture stores three packages, of which one has a file on
 * disk, and open() shows an activated form over them. Removals change the form's list at once but
 * reach the database only when OK is accepted, so the tests compare the form's rows with
 * db->Count() at both stages. View settings go to the shared config store, which lets one form see
 * what another left behind.
 */
#include "editor/passwords/pass_db.h"
#include "editor/passwords/pass_qt.h"
#include "editor/passwords/tfm_pass_man.h"
#include "qt_support.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zp = zord::passwords;

namespace {

constexpr const char* kA = "{AAAAAAAA-0000-4000-8000-00000000000A}";
constexpr const char* kB = "{BBBBBBBB-0000-4000-8000-00000000000B}";
constexpr const char* kC = "{CCCCCCCC-0000-4000-8000-00000000000C}";

class PassManTest : public ::testing::Test {
protected:
    void SetUp() override {
        existing = config.dir.path() + "/a.gsr";
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        db = std::make_unique<zord::TPassDB>(config.store.paths().passwordsFile(),
                                             config.store.paths().passwordsDamagedCopy(), config.store.protector());
        // Text order and value order differ in these rows: as text 10 comes before 9, and
        // 01/15/2025 before 12/31/2024. Zeta and ZETA differ only in case, which sorting tells
        // apart and grouping does not.
        db->StorePackage(kA, "pa\\\"ss", "Zeta", "Pack A", "9", "12/31/2024", existing.toStdString());
        db->StorePackage(kB, "pb", "alpha", "Pack B", "10", "01/15/2025", "/nowhere/b.gsr");
        db->StorePackage(kC, "pc", "ZETA", "Pack C", "9.5", "02/01/2023", "/nowhere/c.gsr");
    }
    std::unique_ptr<zord::TfmPassMan> open(zord::PassManOptions options = {}) {
        auto form = std::make_unique<zord::TfmPassMan>(*db, config.store, std::move(options));
        form->show();
        form->activateWindow();
        // A fatal ASSERT needs a void function, so a failed activation is only recorded here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    static std::vector<std::string> ids(const std::vector<const zp::PassManRow*>& rows) {
        std::vector<std::string> out;
        for (const auto* r : rows) out.push_back(r->id);
        return out;
    }
    void select(zord::TfmPassMan& form, std::initializer_list<const char*> which) {
        // Clearing first makes the selection exactly the given ids, whatever was selected before.
        form.lvPM->clearSelection();
        for (const char* id : which) form.itemOf(id)->setSelected(true);
    }

    zord::testing::TempConfig config;
    zord::testing::ScopedMessages messages;
    // Declared after config, so it is destroyed before the config whose paths and protector it was
    // built with.
    std::unique_ptr<zord::TPassDB> db;
    QString existing;
};

TEST_F(PassManTest, FillsInDatabaseOrderAndSelectsTheOpenPackage) {
    // The options are the id of the open package, whether grouping is supported, and the function
    // called with the path of a package to open.
    auto form = open({kC, true, {}});
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kB, kC}));
    QTreeWidgetItem* a = form->itemOf(kA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(zp::ColPassword), "pa\\\"ss");
    EXPECT_EQ(a->text(zp::ColPath), existing);
    // Zero width hides the id column from the user.
    EXPECT_EQ(form->lvPM->columnWidth(zp::ColId), 0);
    EXPECT_TRUE(form->available(kA));
    EXPECT_FALSE(form->available(kB));
    EXPECT_EQ(ids(form->selectedRows()), (std::vector<std::string>{kC}));
    EXPECT_EQ(form->lvPM->currentItem(), form->itemOf(kC));
    // Open: exactly one selected item whose file exists.
    EXPECT_FALSE(form->acOpen->isEnabled());
    select(*form, {kA});
    EXPECT_TRUE(form->acOpen->isEnabled());
    // kA alone could be opened, but a second selected row disables Open while Delete stays
    // available.
    select(*form, {kA, kB});
    EXPECT_FALSE(form->acOpen->isEnabled());
    EXPECT_TRUE(form->acDelete->isEnabled());
    form->lvPM->clearSelection();
    EXPECT_FALSE(form->acDelete->isEnabled());
}

TEST_F(PassManTest, ReportsCoverTheSelectionOrEverythingWithEscapedPasswords) {
    auto form = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    messages.script->answers = {zord::ResultYes};  // short form
    // Nothing is selected, so all three rows are reported.
    form->acRep2Clipbrd->trigger();
    EXPECT_EQ(clipboard->text(), existing + "\t\"pa\\\\\\\"ss\"\r\n/nowhere/b.gsr\t\"pb\"\r\n/nowhere/c.gsr\t\"pc\"\r\n");
    ASSERT_EQ(messages.script->shown.size(), 1u);
    EXPECT_EQ(messages.script->shown[0].text, "Do you want to place filenames and passwords only into the clipboard?");

    select(*form, {kB});
    messages.script->answers = {zord::ResultNo};  // full form
    form->acRep2Clipbrd->trigger();
    EXPECT_EQ(clipboard->text(), "Last location\tProject\tPackage\tVersion\tDate\tPassword\r\n"
                                 "/nowhere/b.gsr\talpha\tPack B\t10\t01/15/2025\t\"pb\"\r\n");

    // A box closed without an answer copies nothing.
    clipboard->setText("kept");
    // If closing the box were taken as No or Yes, a report would replace the text kept.
    messages.script->answers = {zord::ResultCancel};
    form->acRep2Clipbrd->trigger();
    EXPECT_EQ(clipboard->text(), "kept");
}

TEST_F(PassManTest, RemovalsReachTheDatabaseOnlyOnOk) {
    {
        auto form = open();
        select(*form, {kB});
        // This test has queued no answer yet, so the removal expected next relies on what the
        // script answers by default.
        QTest::keyClick(form->lvPM, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kC}));
        EXPECT_EQ(messages.script->shown.back().text, "Delete 1 selected item(s)?");
        form->bbCancel->click();
        EXPECT_EQ(db->Count(), 3);
    }
    {
        auto form = open();
        select(*form, {kA, kC});
        messages.script->answers = {zord::ResultNo};
        form->acDelete->trigger();
        EXPECT_EQ(form->rowsInListOrder().size(), 3u) << "No keeps the items";
        // The selection outlived the refusal, and with the queued No used up the same two rows are
        // removed.
        form->acDelete->trigger();
        EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kB}));
        form->bbOk->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    ASSERT_EQ(db->Count(), 1);
    EXPECT_EQ(db->Id(0), kB);
    // The file agrees.
    db.reset();
    // The old object is released before the file is opened again, so the count below comes from
    // disk and not from memory.
    db = std::make_unique<zord::TPassDB>(config.store.paths().passwordsFile(), config.store.paths().passwordsDamagedCopy(),
                                         config.store.protector());
    EXPECT_EQ(db->Count(), 1);
}

TEST_F(PassManTest, EmptyListIsSavedOnlyAfterAYes) {
    config.store.setValue(zord::keys::ConfirmClear, false);
    auto form = open();
    form->acClear->trigger();
    EXPECT_TRUE(form->rowsInListOrder().empty());
    EXPECT_TRUE(messages.script->shown.empty()) << "Confirmation\\Clear is off";
    messages.script->answers = {zord::ResultNo};
    // Refusing leaves the form open with its empty list, so the second OK click asks again.
    form->bbOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(db->Count(), 3);
    ASSERT_EQ(messages.script->shown.size(), 1u);
    EXPECT_EQ(messages.script->shown[0].text, "You deleted ALL passwords.\nAre you really want to save empty list?");
    messages.script->answers = {zord::ResultYes};
    form->bbOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->Count(), 0);
}

TEST_F(PassManTest, OpeningAPackageDropsTheRemovals) {
    // Declared before the form because the callback holds a reference to it.
    QString opened;
    auto form = open({{}, true, [&](const QString& path) { opened = path; }});
    select(*form, {kB});
    form->acDelete->trigger();
    select(*form, {kA});
    form->acOpen->trigger();
    EXPECT_EQ(opened, existing);
    // Opening closes the form as rejected, so the pending removal of kB never reaches the
    // database.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(db->Count(), 3);
}

TEST_F(PassManTest, HeaderClicksSortByNumbersDatesAndText) {
    auto form = open();
    QHeaderView* header = form->lvPM->header();
    const auto click = [&](int column) {
        // The header's viewport receives the mouse events, and the point lies 5 pixels inside the
        // section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(zp::ColVersion);
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kA, kC, kB}));  // 9, 9.5, 10
    click(zp::ColVersion);
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kB, kC, kA}));
    // The parsed order is used: as text the dates would give kB, kC, kA.
    form->sortByColumn(zp::ColDate);
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kC, kA, kB}));  // 2023, 2024, 2025
    form->sortByColumn(zp::ColProject);
    EXPECT_EQ(ids(form->rowsInListOrder()), (std::vector<std::string>{kC, kA, kB}));  // "ZETA" < "Zeta" < "alpha"
}

TEST_F(PassManTest, GroupingHidesTheProjectColumnAndIsRemembered) {
    auto form = open();
    // A width set by hand lets the test see that ungrouping restores this value.
    form->lvPM->setColumnWidth(zp::ColProject, 130);
    form->acGrouped->trigger();
    EXPECT_EQ(form->projectColumnWidth(), 0);
    // Groups in reverse order of first appearance; "ZETA" joins the "Zeta" group.
    ASSERT_EQ(form->lvPM->topLevelItemCount(), 2);
    EXPECT_EQ(form->lvPM->topLevelItem(0)->text(0), "alpha");
    EXPECT_EQ(form->lvPM->topLevelItem(1)->text(0), "Zeta");
    EXPECT_EQ(form->lvPM->topLevelItem(1)->childCount(), 2);
    form->acGrouped->trigger();
    EXPECT_EQ(form->projectColumnWidth(), 130);
    EXPECT_EQ(form->lvPM->topLevelItemCount(), 3);
    form->acGrouped->trigger();
    form->acMarkNonEx->trigger();
    // Cancel drops removals but still saves the view settings.
    form->bbCancel->click();
    EXPECT_TRUE(config.store.value(zord::keys::PasswordsGroupByProject));
    EXPECT_FALSE(config.store.value(zord::keys::PasswordsMarkUnavailable));

    // The next showing starts grouped; without group support it is not.
    auto again = open();
    EXPECT_TRUE(again->acGrouped->isChecked());
    EXPECT_EQ(again->projectColumnWidth(), 0);
    // The stored setting still asks for groups here, but without support it is ignored and the
    // rows stay flat.
    auto flat = open({{}, false, {}});
    EXPECT_FALSE(flat->acGrouped->isEnabled());
    EXPECT_EQ(flat->lvPM->topLevelItemCount(), 3);
}

TEST_F(PassManTest, MarkingStrikesOutMissingPackagesAndKeypadStarInverts) {
    auto form = open();
    EXPECT_TRUE(form->itemOf(kB)->font(zp::ColPath).strikeOut());
    EXPECT_FALSE(form->itemOf(kA)->font(zp::ColPath).strikeOut());
    form->acMarkNonEx->trigger();
    EXPECT_FALSE(form->itemOf(kB)->font(zp::ColPath).strikeOut());

    select(*form, {kA});
    // The keypad modifier tells this star apart from the one on the main keys.
    QTest::keyClick(form->lvPM, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(ids(form->selectedRows()), (std::vector<std::string>{kB, kC}));
    QTest::keyClick(form->lvPM, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->selectedRows().size(), 3u);
}

TEST(PassDBDamagedBox, FourLinesWithTheDamagedCopyPath) {
    // The text names only the copy, not the path of the damaged file itself.
    zord::DamagedFileReport report{"unexpected end of document", "/x/zordPassDB.xml", "/x/zordPassDBOld.xml", true};
    EXPECT_EQ(zord::passDBDamagedText(report),
              "Check passwords file for errors,\nunexpected end of document\n"
              "passwords file was stored as /x/zordPassDBOld.xml\nempty passwords file was created.");
}

}  // namespace
