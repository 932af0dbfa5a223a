/*
 * Drives the repair window through a live Qt event loop: tests write damaged packages into a
 * temporary directory, let the window scan them, then check its list, its status texts, the saved
 * file and the returned path. Because file dialogs block inside their own modal loop, a test
 * registers a polling watcher first and then triggers the click or call that opens the dialog; the
 * watcher answers from within that loop. Message boxes never appear, since the fixture installs a
 * recording service for each test and puts the earlier one back afterwards. Two plain tests at the
 * end check the proposed save name and the error wording without any window.
 */
#include "editor/repair/repair_window.h"

#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "zip_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace repairtest;
using zord::RepairWindow;

namespace {

// Used to build the fixture packages and to read saved ones back. The window itself is constructed
// from a path alone and is not handed this password.
const std::string kPassword = "window test";

// Answers every message box with OK and remembers its text.
class RecordingMessages final : public zord::MessageService {
public:
    // Keeps a reference, so the list must outlive the installed service; the fixture's own list
    // does, because the service is swapped out in TearDown.
    explicit RecordingMessages(QStringList& log) : log_(log) {}
    // Logs just the instruction, one entry per box, so the size of the log equals the number of
    // boxes a test caused.
    int showTaskMessage(QWidget*, const QString&, const QString& instruction, const QString&, int, int) override {
        log_ << instruction;
        return zord::ResultOk;
    }
    int messageBox(QWidget*, const QString&, const QString& text, zord::MessageKind, int) override {
        log_ << text;
        return zord::ResultOk;
    }

private:
    QStringList& log_;
};

class RepairWindowTest : public ::testing::Test {
protected:
    // Runs before any window exists, so configuration looked up through these variables falls
    // inside the temporary directory and not in the user's home. The service that was active is
    // kept for TearDown.
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.path("config")));
        qputenv("HOME", QByteArray::fromStdString(dir.dir()));
        previous = zord::installMessageService(std::make_unique<RecordingMessages>(messages));
    }
    void TearDown() override {
        // A dialog a test expected but never saw leaves its watcher behind; it must not act in a later test.
        for (QTimer* watcher : qApp->findChildren<QTimer*>(QStringLiteral("whenShown"), Qt::FindDirectChildrenOnly))
            delete watcher;
        // Hides a leftover tooltip and lets the event loop run briefly while the recording service
        // is still installed, so a late message cannot open a real box that waits for a click.
        QToolTip::hideText();
        QTest::qWait(20);
        zord::installMessageService(std::move(previous));
    }

    // A package with two good entries whose directory is cut off, followed by a candidate with a control
    // character in its name and one whose data runs past the end of the file.
    QString writeDamaged(const std::string& name) {
        // Expected outcome of this file: a.txt and b.png are accepted, the two appended candidates
        // are not, giving 4 processed and 2 repaired.
        const Bytes package = makePackage({{"a.txt", "alpha alpha alpha alpha"}, {"b.png", "not really a png", true}},
                                          kPassword, "QXBL9712");
        const Layout layout = layoutOf(package);
        // Everything before the directory is kept, so the good entries can be found only through
        // their local headers. The bad.txt entry has to come last: it claims 900 bytes but holds
        // the 5 of "short", and nothing follows that could supply the rest.
        const Bytes damaged =
            Bytes(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(layout.directoryStart)) +
            localEntry({.name = "ctl\x02.txt", .data = bytesOf("data")}) +
            localEntry({.name = "bad.txt", .data = bytesOf("short"), .compressedSize = 900, .uncompressedSize = 900});
        writeFile(dir.path(name), damaged);
        return QString::fromStdString(dir.path(name));
    }

    TempDir dir;
    QStringList messages;
    std::unique_ptr<zord::MessageService> previous;
};

// Runs action on the first visible top-level widget of type T (with the object name, when given) as soon as
// one appears and is ready, from inside whatever modal loop is running.
template <typename T>
void whenShown(const QString& name, std::function<void(T*)> action, std::function<bool(T*)> ready = nullptr) {
    // Parenting to the application and naming the timer is what lets TearDown find and delete a
    // watcher that never fired, whose action may refer to locals of a finished test.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenShown"));
    // Captures by value because the timer outlives this function call.
    QObject::connect(timer, &QTimer::timeout, [timer, name, action, ready] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* target = qobject_cast<T*>(w);
            if (target && target->isVisible() && (name.isEmpty() || target->objectName() == name) &&
                (!ready || ready(target))) {
                // Stopped before the action, which may itself run an event loop; a timer still
                // running would fire there and act on the same widget again. Deletion is deferred
                // because the closure being executed belongs to this timer's connection.
                timer->stop();
                timer->deleteLater();
                action(target);
                // Leaves the loop at once: the action may have closed or destroyed widgets that
                // the list still points to.
                return;
            }
        }
    });
    timer->start(10);
}

// Chooses a file in a file dialog as a user typing its full path would, and accepts it past
// QFileDialog::accept (which checks the name against its file model). Selecting through selectFile() races
// with the dialog's asynchronous folder loading, which can clear the selection again.
void chooseAndAccept(QFileDialog* dlg, const QString& path) {
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed assertion returns from this helper only, leaving the dialog open and not accepted.
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // The qualified call bypasses virtual dispatch, so the typed text is taken as it stands, even
    // when its folder does not exist.
    dlg->QDialog::accept();
}

// Shows the window and waits until its repair has run.
void showAndWait(RepairWindow& window) {
    window.show();
    // Being idle alone would not tell a finished repair from one that has yet to start, hence the
    // check on processed(). A file yielding no candidate at all would run into the 10 second
    // limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.processed() > 0 && !window.busy(); }, 10000));
}

QStringList lineTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Reads the accepted flag of each row in list order, so the result lines up index by index with
// lineTexts.
QList<bool> lineFlags(const QListWidget* list) {
    QList<bool> flags;
    for (int i = 0; i < list->count(); ++i) flags << list->item(i)->data(RepairWindow::kAcceptedRole).toBool();
    return flags;
}

TEST_F(RepairWindowTest, ListsEveryCandidateAndSavesTheRebuiltPackageUnderTheProposedName) {
    const QString damaged = writeDamaged("pack.gsr");
    RepairWindow window(damaged);
    showAndWait(window);

    EXPECT_EQ(window.windowTitle(), "Repair");
    EXPECT_EQ(zord::helpContextOf(&window), 1110);
    auto* candidateList = window.findChild<QListWidget*>("candidateList");
    auto* okButton = window.findChild<QPushButton*>("okButton");
    auto* cancelButton = window.findChild<QPushButton*>("cancelButton");
    ASSERT_TRUE(candidateList && okButton && cancelButton);
    // A name with a control character is replaced by the placeholder, while bad.txt keeps its
    // readable name although its data is unusable. The flags below show that both are rejected.
    EXPECT_EQ(lineTexts(candidateList), (QStringList{"a.txt", "b.png", "? filename lost", "bad.txt"}));
    EXPECT_EQ(lineFlags(candidateList), (QList<bool>{true, true, false, false}));
    // Row 3 is the last of the four, so the list ends up on the newest candidate.
    EXPECT_EQ(candidateList->currentRow(), 3);
    EXPECT_EQ(candidateList->visualItemRect(candidateList->item(0)).height(), RepairWindow::kLineHeight);
    EXPECT_EQ(window.findChild<QLabel*>("repairStatusText")->text(), "2 / 4");
    EXPECT_EQ(window.findChild<QStatusBar*>("repairStatusBar")->toolTip(), "4 files processed, 2 repaired");
    EXPECT_TRUE(okButton->isEnabled());
    EXPECT_TRUE(cancelButton->isEnabled());
    EXPECT_EQ(window.focusWidget(), okButton);
    EXPECT_EQ(okButton->toolTip(), "Save to the new file and open in ZORD");

    const QString proposed = QString::fromStdString(dir.path("pack_repaired.gsr"));
    bool dialogSeen = false;
    // Must be registered before the click below, which returns only after the save dialog has been
    // answered and the window has acted on it.
    whenShown<QFileDialog>("saveDialog", [&](QFileDialog* dlg) {
        dialogSeen = true;
        EXPECT_EQ(dlg->windowTitle(), "Save repaired file as");
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dlg->defaultSuffix(), "gsr");
        EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(dlg->nameFilters().value(0).startsWith("3DGS Custom Resources (*.GSR"));
        // The dialog fills in its selection asynchronously, so the proposed path is waited for and
        // not compared straight away.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->selectedFiles() == QStringList{proposed}; }, 3000))
            << dlg->selectedFiles().join(", ").toStdString();
        dlg->QDialog::accept();  // past QFileDialog::accept, which checks the name against its file model
    });
    QTest::mouseClick(okButton, Qt::LeftButton);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.outputPath(), proposed);

    const Bytes saved = readFile(proposed.toStdString());
    // The file on disk must match the rebuilt package held by the window byte for byte; reading it
    // back then shows that the original password still opens both entries.
    EXPECT_EQ(saved, Bytes(window.rebuilt().begin(), window.rebuilt().end()));
    const ReadArchive archive = readArchive(saved, kPassword);
    ASSERT_EQ(archive.entries.size(), 2u);
    EXPECT_EQ(archive.entries[0].name, "a.txt");
    EXPECT_EQ(archive.entries[0].data, "alpha alpha alpha alpha");
    EXPECT_EQ(archive.entries[1].data, "not really a png");
    EXPECT_TRUE(archive.entries[0].crcGood && archive.entries[1].crcGood);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RepairWindowTest, DismissingTheSaveDialogClosesWithCancelAndWritesNothing) {
    RepairWindow window(writeDamaged("pack.gsr"));
    showAndWait(window);
    // Rejecting the save dialog is expected to end the whole window, not to return to it.
    whenShown<QFileDialog>("saveDialog", [](QFileDialog* dlg) { dlg->reject(); });
    QTest::mouseClick(window.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.outputPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path("pack_repaired.gsr"))));
}

TEST_F(RepairWindowTest, AFailedSaveIsReportedAndTheWindowStaysOpen) {
    RepairWindow window(writeDamaged("pack.gsr"));
    showAndWait(window);
    // The parent folder is never created, so the dialog yields a path that cannot be written.
    const QString target = QString::fromStdString(dir.path("no-such-folder/fixed.gsr"));
    whenShown<QFileDialog>("saveDialog", [&](QFileDialog* dlg) { chooseAndAccept(dlg, target); });
    QTest::mouseClick(window.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // Asserted, not merely expected, because the next line indexes the log.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("fixed.gsr")) << messages[0].toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.outputPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(RepairWindowTest, NoAcceptableEntryLeavesOkDisabledButListsTheCandidates) {
    // Two different grounds for rejection: the first entry has its data but no name, the second
    // has a name but claims 70 bytes with 1 present at the end of the file.
    writeFile(dir.path("junk.gsr"), localEntry({.name = "", .data = bytesOf("x")}) +
                                        localEntry({.name = "cut.txt", .data = bytesOf("y"), .compressedSize = 70}));
    RepairWindow window(QString::fromStdString(dir.path("junk.gsr")));
    showAndWait(window);
    auto* candidateList = window.findChild<QListWidget*>("candidateList");
    EXPECT_EQ(lineTexts(candidateList), (QStringList{"? filename lost", "cut.txt"}));
    EXPECT_EQ(lineFlags(candidateList), (QList<bool>{false, false}));
    EXPECT_FALSE(window.findChild<QPushButton*>("okButton")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("cancelButton")->isEnabled());
    // With OK disabled, the focus goes to Cancel; when something was repaired it sits on OK.
    EXPECT_EQ(window.focusWidget(), window.findChild<QPushButton*>("cancelButton"));
    EXPECT_EQ(window.findChild<QLabel*>("repairStatusText")->text(), "0 / 2");
    EXPECT_TRUE(window.rebuilt().empty());
}

// A file that cannot be read, or that is no file at all (never waited for), closes the window with Cancel
// after the repair's error, which names the file.
TEST_F(RepairWindowTest, UnreadableFileClosesAtOnceWithCancel) {
    // A FIFO without a writer blocks an ordinary open for reading, so a window that tried it would
    // hang here instead of reporting an error.
    ASSERT_EQ(::mkfifo(dir.path("fifo.gsr").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.path("folder.gsr").c_str(), 0700), 0);
    for (const char* name : {"missing.gsr", "fifo.gsr", "folder.gsr"}) {
        // Cleared on each pass so that the count of one below refers to this file alone.
        messages.clear();
        EXPECT_EQ(zord::runRepairWindow(nullptr, QString::fromStdString(dir.path(name))), std::nullopt) << name;
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].contains(QLatin1String(name))) << messages[0].toStdString();
    }
}

TEST_F(RepairWindowTest, ClosingIsRefusedWhileBusy) {
    // Many entries, so that timers run while the scan reports them.
    std::vector<FileSpec> files;
    for (int i = 0; i < 400; ++i) files.push_back({"f" + std::to_string(i) + ".txt", "content " + std::to_string(i)});
    const Bytes package = makePackage(files, kPassword, "");
    // Only the directory is cut off and all entries stay intact, which is why processed and
    // repaired must both reach 400.
    writeFile(dir.path("many.gsr"),
              Bytes(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(layoutOf(package).directoryStart)));

    RepairWindow window(QString::fromStdString(dir.path("many.gsr")));
    int attemptsWhileBusy = 0;
    QTimer intruder;
    QObject::connect(&intruder, &QTimer::timeout, [&] {
        // Acts only during the scan and at most three times, so the attempts cannot close the
        // window once it is idle.
        if (!window.busy() || attemptsWhileBusy == 3) return;
        ++attemptsWhileBusy;
        // Tries each way out in turn: closing the window, rejecting the dialog and pressing
        // Escape. The posted event then asks for a second start of the repair; Qt owns and deletes
        // it after delivery.
        window.close();
        window.reject();
        QTest::keyClick(&window, Qt::Key_Escape);
        QCoreApplication::postEvent(&window, new QEvent(static_cast<QEvent::Type>(RepairWindow::kStartMessage)));
    });
    intruder.start(0);
    showAndWait(window);
    intruder.stop();
    // Delivers start events that may still be queued, so that a second run would show up in the
    // counts checked next.
    QCoreApplication::processEvents();

    // Without this the test could pass although no attempt ever hit the busy phase.
    EXPECT_GT(attemptsWhileBusy, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.processed(), 400);  // the repair ran once
    EXPECT_EQ(window.repaired(), 400);
    window.reject();  // once idle, Cancel closes
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RepairWindowTest, LongNamesShowAsHintAtTheLine) {
    // 74 characters, far too wide for the 200 pixel window set below, whereas s.txt fits.
    const std::string longName = std::string(70, 'w') + ".txt";
    writeFile(dir.path("long.gsr"), localEntry({.name = longName, .data = bytesOf("d")}) +
                                        localEntry({.name = "s.txt", .data = bytesOf("d")}));
    RepairWindow window(QString::fromStdString(dir.path("long.gsr")));
    window.resize(200, 300);
    showAndWait(window);
    auto* candidateList = window.findChild<QListWidget*>("candidateList");
    auto hintAt = [&](int row) {
        // A tooltip may linger after being hidden, so its disappearance is awaited; otherwise the
        // hint of row 0 could be read as that of row 1.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QRect rect = candidateList->visualItemRect(candidateList->item(row));
        QHelpEvent help(QEvent::ToolTip, rect.center(), candidateList->viewport()->mapToGlobal(rect.center()));
        // Sent directly to the viewport and handled before the call returns, so the tooltip can be
        // checked without hovering or waiting.
        QApplication::sendEvent(candidateList->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hintAt(0), QString::fromStdString(longName));
    // A name that fits its line gets no hint.
    EXPECT_EQ(hintAt(1), QString());
}

TEST_F(RepairWindowTest, RepairCommandAsksForTheBrokenPackageAndReturnsTheSavedOne) {
    const QString damaged = writeDamaged("broken.gsr");
    const QString target = QString::fromStdString(dir.path("fixed.gsr"));
    // The watchers are chained in the order the command shows its windows: the open dialog's
    // action registers the one for the repair window, whose action registers the one for the save
    // dialog before clicking OK.
    whenShown<QFileDialog>("openDialog", [&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Open Broken Custom Resource");
        chooseAndAccept(dlg, damaged);
        // The window is driven once its repair has run (its scan lets timers run while it reports entries).
        whenShown<RepairWindow>(
            "",
            [&](RepairWindow* window) {
                EXPECT_EQ(window->inputPath(), damaged);
                EXPECT_EQ(window->processed(), 4);
                whenShown<QFileDialog>("saveDialog", [&](QFileDialog* save) { chooseAndAccept(save, target); });
                QTest::mouseClick(window->findChild<QPushButton*>("okButton"), Qt::LeftButton);
            },
            [](RepairWindow* window) { return window->processed() > 0 && !window->busy(); });
    });
    // Blocks until the whole chain has run, then returns the path chosen in the save dialog, not
    // the proposed name.
    EXPECT_EQ(zord::runRepair(nullptr), std::optional<QString>(target));
    EXPECT_EQ(readArchive(readFile(target.toStdString()), kPassword).entries.size(), 2u);

    // Dismissing the open dialog runs nothing.
    whenShown<QFileDialog>("openDialog", [](QFileDialog* dlg) { dlg->reject(); });
    EXPECT_EQ(zord::runRepair(nullptr), std::nullopt);
}

TEST(RepairSaveName, ReplacesTheExtensionInTheSameFolder) {
    // Only the last extension is replaced, whatever its case: pack.v2.GSR keeps ".v2" and gains a
    // lower-case ".gsr". The dot in dir.d belongs to a folder and must stay untouched.
    const std::pair<QString, QString> cases[] = {
        {"/data/pack.gsr", "/data/pack_repaired.gsr"},
        {"/data/pack.v2.GSR", "/data/pack.v2_repaired.gsr"},
        {"/data/noextension", "/data/noextension_repaired.gsr"},
        {"/data/dir.d/pack.zip", "/data/dir.d/pack_repaired.gsr"},
    };
    for (const auto& [damaged, proposed] : cases)
        EXPECT_EQ(RepairWindow::proposedSaveName(damaged), proposed) << damaged.toStdString();
}

TEST(RepairFailureText, WordsTheScannersErrorsAndPassesOtherCausesThrough) {
    using zord::RepairError;
    // The size of 5,000,000,000 bytes lies above the limit but does not appear in the text, which
    // names only the 4 GB. An exception of another type keeps its own message.
    const std::pair<QString, QString> cases[] = {
        {zord::repairFailureText(RepairError(RepairError::Kind::MissingStream)),
         "No input or no output stream has been defined"},
        {zord::repairFailureText(RepairError(RepairError::Kind::ArchiveTooLarge, 5'000'000'000)),
         "The repaired archive would be larger than 4 GB"},
        {zord::repairFailureText(std::runtime_error("disk full")), "disk full"},
    };
    for (const auto& [shown, expected] : cases) EXPECT_EQ(shown, expected);
}

}  // namespace
