/*
 * Drives a main window by direct calls and by simulated keys and mouse clicks, then checks its
 * actions, list, selection, settings and messages. The fixture gives each test a fresh window over
 * settings held in memory and fits a counting command to each action that has none, so a test can
 * tell that a command ran without doing its work. Most list tests first load a package and its
 * sample entries, then select rows by name. Action states are computed by an update step, so the
 * helpers run it before they read or trigger an action. Answers to dialogs and message boxes have
 * to be set up before the input that opens them.
 */
#include "tests/support/next_modal.h"
#include "editor/config/settings_access.h"
#include "editor/addfiles/mask_dialog.h"
#include "editor/mainwindow/file_list_model.h"
#include "editor/mainwindow/main_window.h"
#include "tests/support/scripted_messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Joins the items with a bar, so the two texts a and b print as [a|b] and a wrong split between
// items shows up.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[' << texts.join("|").toStdString() << ']';
}

namespace zord {
namespace {

// Builds an entry whose date is the same each time; dosTime 0 means midnight, which the Modified
// column is expected to show as 12:00 AM.
ArchiveEntry entry(const char* name, std::uint64_t compressed, std::uint64_t original, std::uint16_t dosTime = 0) {
    ArchiveEntry e;
    e.name = name;
    e.compressedSize = compressed;
    e.uncompressedSize = original;
    // The DOS date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
    // in the low five bits, so 26, 3 and 14 give the date.
    e.dosDate = (26 << 9) | (3 << 5) | 14;  // 2006-03-14
    e.dosTime = dosTime;
    return e;
}

// The sizes are chosen for the ratios 33%, 9%, 35%, 0% and 120%: one entry is empty and one grew
// when packed. Originals add up to 40200 and compressed sizes to 11055, so changing a size here
// breaks the expected texts of several tests.
std::vector<ArchiveEntry> sampleEntries() {
    return {entry("sky.dds", 10000, 30000), entry("level.wmb", 900, 10000), entry("rock.dds", 35, 100),
            entry("readme.txt", 0, 0), entry("grown.dat", 120, 100)};
}

// A main window with a package of the sample entries; every action has a command that counts its runs.
class MainWindowTest : public ::testing::Test {
protected:
    // Actions the window already handles keep their own command, so their counters stay at zero
    // unless a test replaces the handler.
    void SetUp() override {
        package = dir.filePath("a.gsr");
        // The temporary stream is closed at the end of the statement, so the package file is on
        // disk before the window is given its path.
        std::ofstream(package.toStdString()) << "x";
        window = std::make_unique<MainWindow>();
        window->setSettings(&settings);
        for (const ActionInfo& info : kActions)
            if (!window->hasActionHandler(info.id))
                window->setActionHandler(info.id, [this, id = info.id] { ++runs[static_cast<std::size_t>(id)]; });
        // Plays the part of the archive: it notes the request and reloads the list with the new
        // name, which lets the window select the renamed entry. It starts from the sample entries
        // each time, so an earlier rename is not kept in the list.
        window->renameEntry = [this](const std::string& oldName, const std::string& newName) {
            renamed.emplace_back(oldName, newName);
            std::vector<ArchiveEntry> entries = sampleEntries();
            for (ArchiveEntry& e : entries)
                if (e.name == oldName) e.name = newName;
            window->refreshFileList(entries);
        };
    }

    // Sets the package first and then fills the list, the order the other tests follow too.
    // Passing false gives a foreign package, one that cannot be edited.
    void open(bool editable = true) {
        window->setPackage(package, editable);
        window->refreshFileList(sampleEntries());
    }

    // Searches the rows by name because sorting and grouping move them; a row number must be
    // looked up again after either. Header rows of a grouped list count as rows as well. An
    // unknown name gives -1.
    int modelRowOf(const QString& name) const {
        for (int row = 0; row < window->fileModel()->rowCount(); ++row)
            if (window->fileModel()->entryName(row) == name) return row;
        return -1;
    }

    // Replaces the selection: it is cleared once, then each name is added with the plain Select
    // flag, so earlier names of the same call stay selected. The Rows flag extends each one over
    // all columns.
    void select(std::initializer_list<const char*> names) {
        auto* selection = window->fileView()->selectionModel();
        selection->clearSelection();
        for (const char* name : names)
            selection->select(window->fileModel()->index(modelRowOf(QString::fromUtf8(name)), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Brings the action states up to date first; otherwise the answer could date from before the
    // last change of package or selection.
    bool enabled(ActionId id) {
        window->updateActions();
        return window->action(id)->isEnabled();
    }

    // What a menu click does once the idle update has run.
    void trigger(ActionId id) {
        window->updateActions();
        window->action(id)->trigger();
    }

    // Counts the runs of the counting handlers alone. Tests that trigger an action more than once
    // compare with a value taken before.
    int runsOf(ActionId id) const { return runs[static_cast<std::size_t>(id)]; }

    // Reads the shown texts from the top row down, so one comparison checks both the formatting
    // and the sort order.
    QStringList columnTexts(int column) const {
        QStringList texts;
        for (int row = 0; row < window->fileModel()->rowCount(); ++row)
            texts << window->fileModel()->index(row, column).data().toString();
        return texts;
    }

    QTemporaryDir dir;
    QString package;
    // Declared before the window, which holds a pointer to it, so that it is destroyed after the
    // window.
    MemorySettings settings;
    std::unique_ptr<MainWindow> window;
    // Indexed by the numeric value of the action id, so the ids must run from 0 to kActionCount -
    // 1.
    std::array<int, kActionCount> runs{};
    std::vector<std::pair<std::string, std::string>> renamed;
};

TEST_F(MainWindowTest, EnablingFollowsPackageAndSelection) {
    using A = ActionId;
    // These commands are expected to be disabled both without a package and with a foreign one, so
    // the list is checked at both ends of the test.
    const A entryCommands[] = {A::TestPackage,           A::AddFiles,   A::Extract, A::ExtractTo,
                               A::CopyReportToClipboard, A::Delete,     A::Rename,  A::CopyToClipboard,
                               A::ExtractAndOpen,        A::AddFavorite};
    for (A id : entryCommands) EXPECT_FALSE(enabled(id)) << actionInfo(id).name;
    EXPECT_FALSE(enabled(A::Properties));
    EXPECT_FALSE(enabled(A::MoveToTrash));
    EXPECT_TRUE(enabled(A::NewPackage));
    EXPECT_TRUE(enabled(A::OpenPackage));
    // Insert from Clipboard follows the clipboard alone: a list of files, not text.
    QApplication::clipboard()->setText("not files");
    EXPECT_FALSE(enabled(A::InsertFromClipboard));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(package)});
    QApplication::clipboard()->setMimeData(files);
    EXPECT_TRUE(enabled(A::InsertFromClipboard));
    // The clipboard is shared by the whole application, so the file list is removed before the
    // test goes on.
    QApplication::clipboard()->clear();

    open();
    EXPECT_TRUE(enabled(A::TestPackage));
    EXPECT_TRUE(enabled(A::AddFiles));
    EXPECT_FALSE(enabled(A::Delete));
    select({"sky.dds"});
    for (A id : {A::Delete, A::Rename, A::CopyToClipboard, A::ExtractAndOpen})
        EXPECT_TRUE(enabled(id)) << actionInfo(id).name;
    // With two rows selected, the commands that work on a single entry go off while those that
    // take several stay on.
    select({"sky.dds", "rock.dds"});
    EXPECT_FALSE(enabled(A::Rename));
    EXPECT_FALSE(enabled(A::ExtractAndOpen));
    EXPECT_TRUE(enabled(A::Delete));
    EXPECT_TRUE(enabled(A::CopyToClipboard));

    window->setPackage(package, false);  // a foreign package
    window->refreshFileList(sampleEntries());
    // A row is selected here so that the disabled commands can be put down to the foreign package
    // and not to an empty selection.
    select({"sky.dds"});
    for (A id : entryCommands) EXPECT_FALSE(enabled(id)) << actionInfo(id).name;
    EXPECT_TRUE(enabled(A::Properties));
    EXPECT_TRUE(enabled(A::MoveToTrash));
    EXPECT_TRUE(window->statusPanel(5)->text().isEmpty());
}

TEST_F(MainWindowTest, ActionWithoutCommandStaysDisabled) {
    open();
    EXPECT_TRUE(enabled(ActionId::News));
    // A null handler takes the command away again, and the next update has to disable the action.
    window->setActionHandler(ActionId::News, nullptr);
    EXPECT_FALSE(enabled(ActionId::News));
    window->action(ActionId::News)->trigger();
    EXPECT_EQ(runsOf(ActionId::News), 0);
}

TEST_F(MainWindowTest, ColumnsRatioAndTotals) {
    open();
    QTreeView* list = window->fileView();
    const QStringList captions{"Name", "Type", "Compressed", "Original", "Modified", "Ratio"};
    const int widths[] = {100, 130, 100, 100, 100, 40};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        // The first four columns have exact widths, while for the last two the given width is a
        // lower limit.
        if (c < 4) {
            EXPECT_EQ(list->columnWidth(c), widths[c]);
        } else {
            EXPECT_GE(list->columnWidth(c), widths[c]);  // time and ratio grow to fit their texts
        }
    }
    const int grown = modelRowOf("grown.dat");
    // 120 bytes stored for 100 original ones give 120%: the ratio is not capped at 100.
    EXPECT_EQ(list->model()->index(grown, 5).data().toString(), "120%");
    // An original size of zero must give 0% and not a division by zero.
    EXPECT_EQ(list->model()->index(modelRowOf("readme.txt"), 5).data().toString(), "0%");
    // The alignment may carry a vertical flag as well, so the horizontal bit is masked out before
    // the comparison.
    EXPECT_EQ(list->model()->index(grown, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(list->model()->index(grown, 4).data().toString(), "3/14/06  12:00 AM");
    EXPECT_FALSE(list->model()->index(grown, 1).data().toString().isEmpty());
    EXPECT_EQ(window->statusPanel(5)->text(), "Total: 5 Uncompressed: 40200 Compressed: 11055");
}

TEST_F(MainWindowTest, TheNameColumnTakesTheFreeWidthUntilTheUserSetsIt) {
    open();
    window->resize(800, 560);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTreeView* list = window->fileView();
    QHeaderView* header = list->header();
    // Adds up the columns from 1 on, as they are now; the viewport width minus this sum is what
    // the Name column should fill.
    const auto othersWidth = [&] {
        int width = 0;
        for (int c = 1; c < header->count(); ++c) width += header->sectionSize(c);
        return width;
    };
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - othersWidth());
    EXPECT_GT(list->columnWidth(0), 100);
    window->resize(1000, 560);
    // The list is laid out anew while events are processed, so the width is read after that.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - othersWidth()) << "it follows the window";
    list->setColumnWidth(1, 300);
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - othersWidth()) << "and the other columns";
    // At 300 pixels the other columns leave no room, so the lower limit of 100 decides.
    window->resize(300, 560);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(0), 100) << "never narrower than its given width";

    // A width the user drags stays whatever the window does.
    window->resize(1000, 560);
    QCoreApplication::processEvents();
    // The press lands on the last pixel of the Name section, where the header has its resize
    // handle. The width is then changed while the button is down, which is how the window can tell
    // a user's drag from a change made by the program.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) - 1, 5));
    header->resizeSection(0, 150);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(149, 5));
    // Without the drag the Name column would shrink along with the window here; the 150 pixels
    // must stay instead.
    window->resize(900, 560);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(0), 150);
}

TEST_F(MainWindowTest, TheTypeColumnFitsTheLongestTypeNameShown) {
    window->resize(1000, 560);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->setPackage(package, true);
    window->refreshFileList({entry("a.dds", 1, 1), entry("b.verylongextensionofagame", 1, 1)});
    QTreeView* list = window->fileView();
    // Row 1 holds the long name because the default order is Name ascending, which puts a.dds
    // first.
    const QString longType = list->model()->index(1, 1).data().toString();
    ASSERT_TRUE(longType.startsWith("VERYLONGEXTENSIONOFAGAME")) << longType.toStdString();
    const int needed = list->fontMetrics().horizontalAdvance(longType);
    // The column gets its width some time after the list was filled, so the check waits up to two
    // seconds. It must be wider than the bare text because a cell also has margins.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->columnWidth(1) > needed; }, 2000)) << list->columnWidth(1);
    EXPECT_EQ(
        list->columnWidth(0), list->viewport()->width() -
                                  [&] {
                                      int others = 0;
                                      for (int c = 1; c < list->header()->count(); ++c)
                                          others += list->header()->sectionSize(c);
                                      return others;
                                  }())
        << "the Name column gives the room";
}

TEST_F(MainWindowTest, HeaderClicksSortAndStateIsSaved) {
    open();
    QHeaderView* header = window->fileView()->header();
    const auto clickHeader = [&](int column) {
        // The click lands five pixels inside the section, since right at its edge it could hit the
        // resize handle of the column before.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    window->show();
    EXPECT_EQ(columnTexts(0), (QStringList{"grown.dat", "level.wmb", "readme.txt", "rock.dds",
                                           "sky.dds"}));  // unsorted becomes Name ascending
    clickHeader(0);
    // The sort state is the column number plus one, negative for descending order, so that column
    // 0 can carry a sign too: -1 is Name descending and -4 is column 3 descending.
    EXPECT_EQ(window->sortState(), -1);
    EXPECT_EQ(columnTexts(0).first(), "sky.dds");
    clickHeader(2);
    // The sizes must be compared as numbers; as texts, 10000 would come before 35.
    EXPECT_EQ(columnTexts(2), (QStringList{"0", "35", "120", "900", "10000"}));
    clickHeader(5);
    // The same holds for the ratio: as text, 120% would come before 33%.
    EXPECT_EQ(columnTexts(5), (QStringList{"0%", "9%", "33%", "35%", "120%"}));
    // The first click sorts a new column ascending, the second one turns the order round.
    clickHeader(3);
    clickHeader(3);
    EXPECT_EQ(window->sortState(), -4);
    // Closing the window writes the sort state to the settings.
    window->close();
    EXPECT_EQ(settings.value(keys::FileListSortColumn), -4);

    // A second window on the same settings stands for the next run of the program. The settings
    // are applied before the list is filled, and the order must hold for the entries that come
    // later.
    MainWindow next;
    next.setSettings(&settings);
    next.applyMainWindowSettings();
    next.setPackage(package, true);
    next.refreshFileList(sampleEntries());
    EXPECT_EQ(next.sortState(), -4);
    EXPECT_EQ(next.fileModel()->index(0, 3).data().toString(), "30000");
    // The header shows the order kept from the last run.
    const QHeaderView* shownHeader = next.fileView()->header();
    EXPECT_TRUE(shownHeader->isSortIndicatorShown());
    EXPECT_EQ(shownHeader->sortIndicatorSection(), 3);
    EXPECT_EQ(shownHeader->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(MainWindowTest, GroupingListsTheTypeMetSecondFirst) {
    window->setPackage(package, true);
    window->setGrouped(true);
    window->refreshFileList({entry("a.dds", 1, 2), entry("b.wmb", 1, 2), entry("c.dds", 1, 2)});
    FileListModel* model = window->fileModel();
    // Three entries and one header row for each of the two types make five rows: header, b.wmb,
    // header, a.dds, c.dds.
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_TRUE(model->isHeader(0));
    EXPECT_EQ(model->entryName(1), "b.wmb");
    EXPECT_TRUE(model->isHeader(2));
    EXPECT_EQ(model->entryName(3), "a.dds");
    EXPECT_TRUE(window->action(ActionId::GroupByType)->isChecked());
    // The action is checked at this point, so triggering it turns grouping off and leaves the
    // three entries without headers.
    trigger(ActionId::GroupByType);
    EXPECT_EQ(model->rowCount(), 3);
}

// Answers the mask dialog that a key opens with the given text.
void answerMaskDialog(const QString& masks) {
    // Has to be called before the key is sent, because the key click does not return while the
    // modal dialog is open. The text is captured by value, since the answer is given after this
    // function has returned.
    test::onNextModal([masks](QWidget* modal) {
        auto* dialog = qobject_cast<MaskDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->maskCombo->setEditText(masks);
        dialog->okButton->click();
    });
}

TEST_F(MainWindowTest, SelectionKeysUseTheMaskDialog) {
    open();
    window->show();
    QTreeView* list = window->fileView();
    select({"level.wmb"});
    answerMaskDialog("*.dds");
    // The keypad modifier matters: it marks these as the keypad's plus, minus and asterisk keys,
    // which select by mask, deselect by mask and invert.
    QTest::keyClick(list, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(window->selectedNames(), (QStringList{"rock.dds", "sky.dds"}));  // the earlier selection is dropped
    answerMaskDialog("sky*");
    QTest::keyClick(list, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(window->selectedNames(), (QStringList{"rock.dds"}));
    QTest::keyClick(list, Qt::Key_Asterisk, Qt::KeypadModifier);
    // Only rock.dds was selected before, so inverting gives the other four.
    EXPECT_EQ(window->selectedNames(), (QStringList{"grown.dat", "level.wmb", "readme.txt", "sky.dds"}));
    EXPECT_EQ(settings.value(keys::HistoryCurrentFileMask), "sky*");
    std::vector<std::string> history;
    settings.readList(keys::HistoryFileMask, history);
    // The history lists the latest mask first, and inverting added nothing to it.
    EXPECT_EQ(history, (std::vector<std::string>{"sky*", "*.dds"}));
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->selectedCount(), 5);
}

TEST_F(MainWindowTest, QuickActionRunsTheConfiguredCommand) {
    open();
    window->show();
    select({"sky.dds"});
    struct Case {
        int choice;
        ActionId expected;
    };
    for (const Case& c : {Case{0, ActionId::Extract}, Case{1, ActionId::ExtractTo}, Case{2, ActionId::ExtractAndOpen},
                          Case{3, ActionId::TestPackage}}) {
        // The choice is a plain number cast to the enum, so the cases also pin which value stands
        // for which command.
        window->mainSettings().quickAction = static_cast<QuickAction>(c.choice);
        const int before = runsOf(c.expected);
        QTest::keyClick(window->fileView(), Qt::Key_Return);
        EXPECT_EQ(runsOf(c.expected), before + 1) << c.choice;
    }
    bool busy = true;
    window->isBusy = [&busy] { return busy; };
    QTest::keyClick(window->fileView(), Qt::Key_Return);
    // The one run comes from the last case of the loop; Return pressed while busy added none.
    EXPECT_EQ(runsOf(ActionId::TestPackage), 1);  // not while the archive component is busy
}

TEST_F(MainWindowTest, RenameRefusalsConfirmationAndReselection) {
    test::ScopedMessages messages;
    open();
    // These names are dropped without a word: characters a file name cannot hold, a name with
    // nothing before the extension, blanks, and the old name with a space added.
    for (const char* typed : {"a<b.dds", "a>b.dds", ".txt", "   ", "x/y.dds", "sky.dds "}) {
        select({"sky.dds"});
        window->finishRename("sky.dds", QString::fromUtf8(typed));
    }
    EXPECT_TRUE(renamed.empty());
    EXPECT_TRUE(messages.script->shown.isEmpty());
    // A name the engine plug-in would not extract is refused with a message.
    for (const char* typed : {"CON", "aux.png", "COM1.txt", "sky.", "nul "}) {
        select({"sky.dds"});
        window->finishRename("sky.dds", QString::fromUtf8(typed));
    }
    EXPECT_TRUE(renamed.empty());
    // One message for each of the five names, so index 1 belongs to aux.png.
    ASSERT_EQ(messages.script->shown.size(), 5);
    EXPECT_TRUE(messages.script->shown[1].contains("aux.png")) << messages.script->shown[1].toStdString();
    messages.script->shown.clear();

    window->mainSettings().confirmRename = true;
    // Answers are used up in order: No leaves the first attempt without effect, and Yes lets the
    // same rename through the second time.
    messages.script->answers = {ResultNo, ResultYes};
    window->finishRename("sky.dds", "clouds.dds");
    EXPECT_TRUE(renamed.empty());
    window->finishRename("sky.dds", "clouds.dds");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(messages.script->shown.last(), "Confirm|Change Filename: sky.dds to: clouds.dds?");
    // The rename handler has reloaded the list, so the window must find the entry again under its
    // new name and select it.
    EXPECT_EQ(window->selectedNames(), QStringList{"clouds.dds"});

    window->setPackage(package, false);  // a foreign package refuses the edit
    window->show();
    window->startRename();
    // The in-place editor would be a line edit below the list, so finding none shows that no edit
    // was started.
    EXPECT_EQ(window->fileView()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(MainWindowTest, InPlaceEditEndsInTheRenameHandler) {
    open();
    window->show();
    select({"rock.dds"});
    trigger(ActionId::Rename);
    QTreeView* list = window->fileView();
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selects the old name so that typing replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "stone.dds");
    // Enter ends the edit and goes no further: not to the list's quick action.
    const int quickActionsBefore = runsOf(ActionId::ExtractAndOpen) + runsOf(ActionId::Extract) +
                                   runsOf(ActionId::ExtractTo) + runsOf(ActionId::TestPackage);
    QTest::keyClick(editor, Qt::Key_Return);
    // The rename may come only after the key event has been handled, so the check keeps processing
    // events until it arrives or time runs out.
    QTRY_COMPARE(renamed.size(), std::size_t(1));
    EXPECT_EQ(renamed[0], (std::pair<std::string, std::string>{"rock.dds", "stone.dds"}));
    EXPECT_EQ(window->selectedNames(), QStringList{"stone.dds"});
    // The sum covers the four commands a quick action can run, so the check holds whichever of
    // them is configured.
    EXPECT_EQ(runsOf(ActionId::ExtractAndOpen) + runsOf(ActionId::Extract) + runsOf(ActionId::ExtractTo) +
                  runsOf(ActionId::TestPackage),
              quickActionsBefore);

    // Escape ends the edit without a rename.
    select({"stone.dds"});
    trigger(ActionId::Rename);
    editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "gravel.dds");
    QTest::keyClick(editor, Qt::Key_Escape);
    // The editor may outlive the key press for a moment, so the test waits until it is gone.
    QTRY_COMPARE(list->findChild<QLineEdit*>(), nullptr);
    // Gives a rename that was still queued the chance to run, so that the count below would reveal
    // it.
    QCoreApplication::processEvents();
    EXPECT_EQ(renamed.size(), std::size_t(1));
}

TEST_F(MainWindowTest, CopyReportInBothForms) {
    test::ScopedMessages messages;
    open();
    std::vector<ArchiveEntry> entries = sampleEntries();
    // Index 2 is rock.dds in the sample order; the comment appears in the report as a last field
    // without a caption.
    entries[2].comment = "granite";
    window->refreshFileList(entries);
    select({"rock.dds"});
    // No asks for the full report: a caption line and one line per selected entry, with tabs
    // between the fields and a line end after each line.
    messages.script->answers = {ResultNo};
    trigger(ActionId::CopyReportToClipboard);
    // The type text is taken from the model so that the expected report does not depend on how the
    // system names the type.
    const QString rockType = window->fileModel()->index(modelRowOf("rock.dds"), 1).data().toString();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Name\tType\tCompressed\tOriginal\tModified\tRatio\t\r\n"
              "rock.dds\t" +
                  rockType + "\t35\t100\t3/14/06  12:00 AM\t35%\tgranite\r\n");
    EXPECT_EQ(messages.script->shown.last(), "Confirm|Do you want to place filenames only into the clipboard?");

    // With nothing selected the report covers all entries, in the order shown.
    window->fileView()->clearSelection();
    messages.script->answers = {ResultYes};
    trigger(ActionId::CopyReportToClipboard);
    EXPECT_EQ(QApplication::clipboard()->text(), "grown.dat\r\nlevel.wmb\r\nreadme.txt\r\nrock.dds\r\nsky.dds\r\n");
}

TEST_F(MainWindowTest, ExitAsksOnlyWhenConfirmationIsOn) {
    test::ScopedMessages messages;
    window->show();
    window->mainSettings().confirmExit = true;
    messages.script->answers = {ResultNo};
    trigger(ActionId::Exit);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages.script->shown.last(), "Confirm|Are you sure you want close the ZORD Tool?");
    window->mainSettings().confirmExit = false;
    trigger(ActionId::Exit);
    EXPECT_FALSE(window->isVisible());
    // Still the one question from the first attempt: the second exit closed the window without
    // asking.
    EXPECT_EQ(messages.script->shown.size(), 1);
}

TEST_F(MainWindowTest, EveryShortcutOfTheTableRunsItsCommandAndMenusKeepAKey) {
    // Supplies the conditions that do not come from the package or selection, such as files on the
    // clipboard or a favorite, so that actions depending on them are enabled.
    window->fillEnablingInput = [](EnablingInput& in) {
        in.clipboardHasFiles = true;
        in.favoritesCount = 1;
        in.storePassAllowed = in.retrievePassAllowed = in.deletePassAllowed = true;
        in.passwordEntries = 1;
        in.helpFileExists = true;
    };
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts to the active window, so the keys would go nowhere before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    open();
    select({"readme.txt"});
    // What matters here is that the key reaches the action; the window's own commands are counted too.
    for (const ActionInfo& info : kActions)
        if (*info.shortcut)
            window->setActionHandler(info.id, [this, id = info.id] { ++runs[static_cast<std::size_t>(id)]; });
    for (const ActionInfo& info : kActions) {
        if (!*info.shortcut) continue;
        SCOPED_TRACE(info.shortcut);
        window->updateActions();
        ASSERT_TRUE(window->action(info.id)->isEnabled());
        const int before = runsOf(info.id);
        // The table's texts are read in the portable form, which does not change with the language
        // of the system.
        QTest::keySequence(window->fileView(), QKeySequence(QLatin1String(info.shortcut), QKeySequence::PortableText));
        EXPECT_EQ(runsOf(info.id), before + 1);
    }
    // Every menu of the bar keeps an access key, none of them one that a shortcut uses.
    QSet<QChar> keys;
    for (QAction* menu : window->menuBar()->actions()) {
        const QString title = menu->text();
        // The letter after the ampersand is the access key: a title such as &File answers to
        // Alt+F, which must not repeat in another menu or be a shortcut in the table.
        const int amp = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << title.toStdString();
        const QChar key = title.at(amp + 1).toUpper();
        EXPECT_FALSE(keys.contains(key)) << title.toStdString();
        keys.insert(key);
        for (const ActionInfo& info : kActions)
            EXPECT_NE(QString::fromLatin1(info.shortcut), QStringLiteral("Alt+") + key) << title.toStdString();
    }
}

TEST(EntryTimeText, MinutesInEveryLocaleNeverAFixedSecond) {
    // A default-constructed locale takes on the current default, which is put back at the end so
    // that other tests are not affected.
    const QLocale previous;
    // The 30 seconds are there to be noticed if a format shows them.
    const QTime time(13, 45, 30);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {{QLocale::c(), "13:45"}, {QLocale(QLocale::German, QLocale::Germany), "13:45"}};
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(entryTimeText(time), c.expected) << c.locale.name().toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(entryTimeText(time).contains(QStringLiteral(":30")));
    // Only the start is compared, leaving open how the locale writes the rest after the minutes.
    EXPECT_TRUE(entryTimeText(time).startsWith(QStringLiteral("1:45"))) << entryTimeText(time).toStdString();
    QLocale::setDefault(previous);
}

TEST_F(MainWindowTest, CloseIsRefusedWhileBusy) {
    window->show();
    window->isBusy = [] { return true; };
    // A refused close event makes close() return false.
    EXPECT_FALSE(window->close());
    window->isBusy = [] { return false; };
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, SettingsAppliedWithClamps) {
    settings.setValue(keys::VisualPauseHint, 100);
    settings.setValue(keys::FileListViewStyle, 0);
    settings.setValue(keys::ToolBarVisible, false);
    window->applyMainWindowSettings();
    // The stored 100 lies below the lower limit, so 900 is used.
    EXPECT_EQ(window->fileView()->toolTipDuration(), 900);
    EXPECT_EQ(window->viewStyle(), ViewStyle::Icons);
    EXPECT_EQ(window->iconView()->viewMode(), QListView::IconMode);
    // isHidden() is used because the window was never shown: isVisible() would be false here even
    // for a tool bar that is switched on.
    EXPECT_TRUE(window->mainToolBar()->isHidden());
}

TEST_F(MainWindowTest, MenusToolbarAndTitleButtons) {
    const QList<QAction*> toolbar = window->mainToolBar()->actions();
    QStringList names;
    // Separators become dashes, so one text checks the buttons, their order and their grouping.
    for (QAction* a : toolbar) names << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(names.join(' '),
              "newPackageAction openAction closePackageAction propertiesAction - moveToTrashAction - addFilesAction "
              "extractAction - renameAction - deleteAction - addFavoriteAction - passwordManagerAction "
              "generatePasswordAction - helpContentsAction newsAction");
    auto* newButton =
        qobject_cast<QToolButton*>(window->mainToolBar()->widgetForAction(window->action(ActionId::NewPackage)));
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(newButton->size(), QSize(23, 22));
    EXPECT_EQ(window->action(ActionId::Delete)->shortcut(), QKeySequence("Ctrl+Del"));
    // The doubled ampersand shows as one, and the single one marks O as the access key.
    EXPECT_EQ(window->action(ActionId::ExtractAndOpen)->text(), "Extract && &Open");
    EXPECT_EQ(window->action(ActionId::TestPackage)->toolTip(), "Test package for errors");
    QStringList popup;
    for (QAction* a : window->quickActionMenu()->actions()) popup << a->objectName();
    EXPECT_EQ(popup, (QStringList{"extractAction", "extractToAction", "extractAndOpenAction", "testPackageAction"}));

    auto* hue = window->findChild<QToolButton*>("hueButton");
    ASSERT_NE(hue, nullptr);
    // The hue goes round in a circle: 37 clicks must end at offset 0 and not keep counting up.
    for (int i = 0; i < 37; ++i) hue->click();
    EXPECT_EQ(window->hueOffset(), 0);
}

TEST_F(MainWindowTest, StatusBarWebLinkFollowsOnlineState) {
    bool online = false;
    // The variable is captured by reference, so changing it below changes what the window is told
    // at the next update.
    window->isOnline = [&online] { return online; };
    window->setWebSite("https://example.org/");
    window->updateStatusBar();
    window->updateActions();
    EXPECT_FALSE(window->statusPanel(0)->isEnabled());
    EXPECT_EQ(window->statusPanel(0)->toolTip(), "You are not connected to the Internet, sorry.");
    online = true;
    window->updateStatusBar();
    window->updateActions();
    EXPECT_TRUE(window->statusPanel(0)->isEnabled());
    EXPECT_EQ(window->statusPanel(0)->toolTip(), "Visit the ZORD web site for updates and news");
    EXPECT_EQ(window->statusPanel(1)->width(), window->statusPanel(3)->width());
    // Online but without an address the link is disabled, and its hint says so.
    window->setWebSite(QString());
    window->updateStatusBar();
    window->updateActions();
    EXPECT_FALSE(window->statusPanel(0)->isEnabled());
    EXPECT_EQ(window->statusPanel(0)->toolTip(), "You are not connected to the Internet, sorry.");
}

TEST_F(MainWindowTest, HundredThousandEntriesFillSortAndSelect) {
    std::vector<ArchiveEntry> entries(100000);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Numbers divisible by three get .wav: 0, 3 and so on up to 99999, which makes 33334
        // entries, and the other 66666 get .dds.
        entries[i].name = "tex" + std::to_string(i) + (i % 3 ? ".dds" : ".wav");
        // The sizes run from 0 to 976 again and again, so after an ascending sort these two values
        // must stand in the first and last row.
        entries[i].compressedSize = i % 977;
        entries[i].uncompressedSize = 1000;
        entries[i].dosDate = (26 << 9) | (1 << 5) | (1 + i % 28);
    }
    window->setPackage(package, true);
    window->refreshFileList(entries);
    window->sortByColumn(2);

    ASSERT_EQ(window->fileModel()->rowCount(), 100000);
    EXPECT_EQ(window->fileModel()->index(0, 2).data().toString(), "0");
    EXPECT_EQ(window->fileModel()->index(99999, 2).data().toString(), "976");
    window->show();
    window->selectByMask("*.wav", true);  // every third row: 33,334 separate runs
    EXPECT_EQ(window->selectedCount(), 33334);
    window->invertSelection();
    // 100000 entries minus the 33334 selected ones.
    EXPECT_EQ(window->selectedCount(), 66666);
    EXPECT_TRUE(window->selectedNames().filter(".wav").isEmpty());
    // Just the .dds names are counted, since the .wav entries that begin with tex1 are no longer
    // selected and cannot be taken away again.
    const auto tex1Dds = std::count_if(entries.begin(), entries.end(), [](const ArchiveEntry& e) {
        return e.name.rfind("tex1", 0) == 0 && e.name.find(".dds") != std::string::npos;
    });
    // Passing false removes the matching entries from the selection and leaves the rest as it is.
    window->selectByMask("tex1*", false);
    EXPECT_EQ(window->selectedCount(), 66666 - tex1Dds);
}

}  // namespace
}  // namespace zord
