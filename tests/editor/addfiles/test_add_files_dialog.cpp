/*
 * Runs the modal add-files dialog and the mask dialog on a temporary folder and in-memory
 * settings, and checks what they show and what they write back. Both calls block until their
 * dialog closes, so each test first queues a callback that works the controls from inside the
 * dialog's event loop. That callback has to end the dialog, or the call never returns. Results are
 * then read from the AddRequest, the mask text and the settings.
 */
#include "tests/support/next_modal.h"
#include "editor/config/settings_access.h"
#include "editor/addfiles/add_files_dialog.h"
#include "editor/addfiles/mask_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace zord {
namespace {

// A folder "game" with a sub-folder "textures", the files a.txt and b.dds, and a hidden file.
class AddDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on a half-built folder.
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath("game/textures"));
        game = dir.filePath("game");
        for (const char* name : {"a.txt", "b.dds", ".hidden"}) {
            QFile file(game + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Makes the dialog open in the game folder; a test that wants another start changes the
        // settings before it calls run().
        settings.setValue(keys::HistoryAddDefaultFolder, game.toStdString());
    }

    // Runs the dialog; `drive` acts on it once its folder is listed, and must end it.
    int run(const std::function<void(AddFilesDialog*)>& drive) {
        // An ASSERT inside the callback leaves only the callback: if the wrong modal window
        // appears, the test fails and drive is not called with a null dialog.
        test::onNextModal([drive](QWidget* modal) {
            auto* dialog = qobject_cast<AddFilesDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
        });
        return showAddFilesDialog(nullptr, settings, component);
    }

    // The model fills in while the event loop runs, so a test waits for the exact row count before
    // it selects or counts rows. Gives false if the count is not reached within 5 seconds.
    static bool waitForListing(AddFilesDialog* dialog, int rows) {
        return QTest::qWaitFor([&] { return dialog->fileModel()->rowCount(dialog->folderView->rootIndex()) == rows; },
                               5000);
    }

    // Adds to the selection, since Select without Clear keeps the rows already chosen. A name that
    // is not listed is skipped silently, so the listing must be complete first.
    static void selectNames(AddFilesDialog* dialog, const QStringList& names) {
        const QModelIndex root = dialog->folderView->rootIndex();
        for (int row = 0; row < dialog->fileModel()->rowCount(root); ++row) {
            const QModelIndex index = dialog->fileModel()->index(row, 0, root);
            if (names.contains(dialog->fileModel()->fileName(index)))
                dialog->folderView->selectionModel()->select(index,
                                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Removes the folder and its content when the fixture is destroyed.
    QTemporaryDir dir;
    QString game;
    MemorySettings settings;
    // Both input and output of the dialog: a test can fill it before run() and reads the result
    // from it afterwards.
    AddRequest component;
};

TEST_F(AddDialogTest, OkFillsRootAndSpecificationsFromTheSelection) {
    const int result = run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));  // the hidden file is not listed
        QStringList captions;
        for (int c = 0; c < dialog->fileModel()->columnCount(); ++c)
            captions << dialog->fileModel()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(captions, (QStringList{"Name", "Size", "Type", "Modified", "Attr"}));
        EXPECT_EQ(dialog->pages->currentIndex(), 0);
        // Nothing is selected yet, and OK needs a selection.
        EXPECT_FALSE(dialog->okButton->isEnabled());
        selectNames(dialog, {"textures", "a.txt"});
        EXPECT_TRUE(dialog->okButton->isEnabled());
        // Button 2 is the mode that comes out as AddFreshen in the options below.
        dialog->addModeChoice->button(2)->setChecked(true);
        dialog->recurseFoldersCheck->setChecked(true);
        dialog->customExclusionsEdit->setText("*.bak, *.tmp");
        dialog->okButton->click();
    });
    EXPECT_EQ(result, 1);
    // The root folder gets a closing slash, which the folder saved in the settings further down
    // does not have.
    EXPECT_EQ(component.rootFolder, (game + "/").toStdString());
    std::vector<std::string> specs = component.files;
    // The test does not depend on the order in which the selected rows are reported, so it
    // compares a sorted copy.
    std::sort(specs.begin(), specs.end());
    // A selected folder turns into a mask for its content and a file into its bare name, both
    // relative to rootFolder.
    EXPECT_EQ(specs, (std::vector<std::string>{"a.txt", "textures/*.*"}));
    EXPECT_EQ(component.options, AddEncrypt | AddFreshen | AddRecurseDirs);  // encryption stays as it was
    EXPECT_EQ(component.excluded, (std::vector<std::string>{"*.bak", "*.tmp"}));
    // No level is stored in these settings, so the dialog's default of 9 comes through.
    EXPECT_EQ(component.level, 9);
    EXPECT_EQ(settings.value(keys::HistoryAddDefaultFolder), game.toStdString());
}

TEST_F(AddDialogTest, CancelLeavesTheRequestAlone) {
    // A value of its own, so that any write to the list after Cancel would show.
    component.files = {"kept"};
    const int result = run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));
        selectNames(dialog, {"a.txt"});
        dialog->cancelButton->click();
    });
    EXPECT_NE(result, 1);
    EXPECT_EQ(component.files, std::vector<std::string>{"kept"});
}

TEST_F(AddDialogTest, WithoutSaveVisitedOpensAtTheTopLevel) {
    settings.setValue(keys::HistoryAddSaveLastVisited, false);
    run([](AddFilesDialog* dialog) {
        // SetUp stored the game folder, but with saving switched off it is not used: the view
        // starts above all folders, where the path is empty.
        EXPECT_TRUE(dialog->shownFolder().isEmpty());
        EXPECT_EQ(dialog->folderView->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_FALSE(dialog->okButton->isEnabled());
        dialog->cancelButton->click();
    });
    // The key stays and holds an empty text; has() tells that apart from a key that was never
    // written.
    EXPECT_TRUE(settings.has(keys::HistoryAddDefaultFolder));
    EXPECT_EQ(settings.value(keys::HistoryAddDefaultFolder), "");
}

TEST_F(AddDialogTest, TheFolderBoxListsTheWayDownAndTakesATypedFolder) {
    run([this](AddFilesDialog* dialog) {
        ASSERT_EQ(dialog->shownFolder(), game);
        QStringList listed;
        // The box must hold the shown folder and the folders above it up to the root, so three of
        // them are looked up: game, its parent and "/".
        for (int i = 0; i < dialog->folderBox->count(); ++i) listed << dialog->folderBox->itemText(i);
        EXPECT_TRUE(listed.contains(QDir::toNativeSeparators(game))) << listed.join('|').toStdString();
        EXPECT_TRUE(listed.contains(QDir::toNativeSeparators(dir.path()))) << listed.join('|').toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("/")));
        // Typing a folder and pressing Enter shows it.
        const QString textures = game + "/textures";
        dialog->folderBox->lineEdit()->setText(QDir::toNativeSeparators(textures));
        QTest::keyClick(dialog->folderBox->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog->shownFolder(), textures);
        // Choosing a folder of the list shows it.
        const int parent = dialog->folderBox->findText(QDir::toNativeSeparators(dir.path()));
        ASSERT_GE(parent, 0);
        dialog->folderBox->setCurrentIndex(parent);
        // Changing the index from code does not send textActivated, which Qt keeps for a choice
        // made by the user, so the test sends it itself.
        emit dialog->folderBox->textActivated(dialog->folderBox->itemText(parent));
        EXPECT_EQ(dialog->shownFolder(), QDir(dir.path()).absolutePath());
        // A typed name that is no folder changes nothing.
        dialog->folderBox->lineEdit()->setText(QStringLiteral("/no/such/folder"));
        QTest::keyClick(dialog->folderBox->lineEdit(), Qt::Key_Return);
        // Still the folder chosen from the list before: a rejected name neither moves the view nor
        // clears it.
        EXPECT_EQ(dialog->shownFolder(), QDir(dir.path()).absolutePath());
        dialog->cancelButton->click();
    });
}

TEST_F(AddDialogTest, DefaultSizeShowsEveryColumnAndNineStoredKindsARow) {
    run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));
        QHeaderView* header = dialog->folderView->header();
        const int attr = 4;  // name, size, type, modified, attributes
        // The right edge of the last column must lie within the viewport, so that no column needs
        // scrolling at the default size.
        EXPECT_LE(header->sectionViewportPosition(attr) + header->sectionSize(attr),
                  dialog->folderView->viewport()->width());
        dialog->pages->setCurrentIndex(1);
        // Lets the newly shown page be laid out; the item rectangles read below depend on that
        // layout.
        QCoreApplication::processEvents();
        QListWidget* kinds = dialog->storedKindsList;
        // Items 0 to 8 fill the first row and item 9 starts the second, so at least ten are needed
        // for the check.
        ASSERT_GE(kinds->count(), 10);
        const int firstRow = kinds->visualItemRect(kinds->item(0)).top();
        EXPECT_EQ(kinds->visualItemRect(kinds->item(8)).top(), firstRow);
        EXPECT_NE(kinds->visualItemRect(kinds->item(9)).top(), firstRow);
        dialog->cancelButton->click();
    });
}

// The Modified column shows the time in the locale of the language in force, not the system's.
TEST_F(AddDialogTest, TheModifiedColumnFollowsTheLanguagesLocale) {
    // A default-constructed QLocale takes the default in force, so this holds the one to put back.
    // The default is shared by the whole process and would otherwise carry over into later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));
        const QModelIndex first = dialog->fileModel()->index(0, 3, dialog->folderView->rootIndex());
        const QDateTime modified = dialog->fileModel()->lastModified(first);
        // The expected text is built from the file's own time, so it does not matter when the test
        // runs.
        EXPECT_EQ(first.data().toString(), QLocale(QLocale::German).toString(modified, QLocale::ShortFormat));
        dialog->cancelButton->click();
    });
    QLocale::setDefault(before);
}

TEST_F(AddDialogTest, UncheckingExtDisablesAndEmptiesTheCustomField) {
    settings.setValue(keys::AddCustomStoreFiles, {"pak", "wad"});
    run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));
        // The stored list is shown as one text joined with commas.
        EXPECT_EQ(dialog->customStoredEdit->text(), "pak,wad");
        EXPECT_TRUE(dialog->customStoredEdit->isEnabled());
        // Item 18 stands for bit 18 of storedKinds, the kind the custom suffixes belong to.
        dialog->storedKindsList->item(18)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(dialog->customStoredEdit->isEnabled());
        // OK is enabled only with a selection, so one file is chosen before the click.
        selectNames(dialog, {"b.dds"});
        dialog->okButton->click();
    });
    // The field was filled with "pak,wad", yet the request gets an empty text because its kind is
    // off.
    EXPECT_EQ(component.customStoredSuffixes, "");
    EXPECT_FALSE(component.storedKinds.test(18));
}

TEST_F(AddDialogTest, KeypadPlusAddsMatchesToTheSelection) {
    run([](AddFilesDialog* dialog) {
        ASSERT_TRUE(waitForListing(dialog, 3));
        dialog->show();
        selectNames(dialog, {"a.txt"});
        // Queued before the key press, because that key opens the mask dialog on top of this one.
        test::onNextModal([](QWidget* modal) {
            auto* mask = qobject_cast<MaskDialog*>(modal);
            ASSERT_NE(mask, nullptr);
            mask->maskCombo->setEditText("*.dds");
            mask->okButton->click();
        });
        QTest::keyClick(dialog->folderView, Qt::Key_Plus, Qt::KeypadModifier);
        QStringList selected;
        for (const QModelIndex& index : dialog->folderView->selectionModel()->selectedRows())
            selected << dialog->fileModel()->fileName(index);
        selected.sort();
        // "*.dds" matches only b.dds; a.txt is still there because matches join the selection and
        // do not replace it.
        EXPECT_EQ(selected, (QStringList{"a.txt", "b.dds"}));
        QTest::keyClick(dialog->folderView, Qt::Key_Asterisk, Qt::KeypadModifier);
        // Two of the three rows were selected, so turning the selection round leaves one.
        EXPECT_EQ(dialog->folderView->selectionModel()->selectedRows().size(), 1);
        dialog->cancelButton->click();
    });
}

TEST_F(AddDialogTest, ViewStyleButtonCycles) {
    run([](AddFilesDialog* dialog) {
        // Sets a known start, so the sequence below does not depend on the style the dialog opens
        // with.
        dialog->setViewStyle(ViewStyle::Icons);
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(dialog->viewStyleButton, Qt::LeftButton, {}, QPoint(4, 4));
            seen.push_back(static_cast<int>(dialog->viewStyle()));
        }
        // Three clicks step through styles 1, 2 and 3, and the fourth wraps round to 0.
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
        dialog->cancelButton->click();
    });
}

}  // namespace
}  // namespace zord

namespace zord {
namespace {

// Answers the next mask dialog: types the text and presses OK, or Cancel.
void answerMask(const QString& text, bool ok) {
    // The timer fires once an event loop runs, which is the mask dialog's own, so this must be
    // called before showMaskDialog. The text and the flag are captured by value because the
    // function has returned by then.
    QTimer::singleShot(0, [text, ok] {
        auto* dialog = qobject_cast<MaskDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->maskCombo->setEditText(text);
        (ok ? dialog->okButton : dialog->cancelButton)->click();
    });
}

TEST(MaskDialog, BlankBecomesStarDotStarAndCancelGivesNothing) {
    MemorySettings settings;
    QString masks = "unchanged";
    answerMask("   ", true);
    EXPECT_EQ(showMaskDialog(nullptr, settings, masks), 1);
    EXPECT_EQ(masks, "*.*");
    answerMask("  *.fx, *.mdl  ", true);
    EXPECT_EQ(showMaskDialog(nullptr, settings, masks), 1);
    EXPECT_EQ(masks, "*.fx, *.mdl");  // trimmed
    std::vector<std::string> history;
    settings.readList(keys::HistoryFileMask, history);
    // The history keeps the text as it was typed, outer blanks included, with the newest first,
    // while the caller gets it trimmed. The blank input was stored as "*.*".
    EXPECT_EQ(history, (std::vector<std::string>{"  *.fx, *.mdl  ", "*.*"}));

    masks = "kept";
    answerMask("*.dds", false);
    EXPECT_NE(showMaskDialog(nullptr, settings, masks), 1);
    EXPECT_EQ(masks, "kept");
    // Cancel also leaves the stored current mask at the text of the last accepted dialog.
    EXPECT_EQ(settings.value(keys::HistoryCurrentFileMask), "  *.fx, *.mdl  ");
}

}  // namespace
}  // namespace zord
