/*
 * Drives real adds and extractions with a progress window attached and checks what the user would
 * see: window state, gauge texts, message boxes and the effect of answers. The fixture joins the
 * archive component, the window and a recording message service through the event adapter, so its
 * tests start an operation or call the adapter directly. Answers are queued before the call that
 * asks, because the question is answered inside that call. Other tests check error sentences and
 * path shortening without the fixture.
 */
#include "editor/archive/archive_events.h"
#include "editor/archive/archive_messages.h"
#include "editor/archive/progress_window.h"
#include "editor/ui/messages.h"

#include "archive_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <deque>

namespace {

using namespace zord;
using archive_test::readAll;
using archive_test::text;
using archive_test::writeAll;

// Records every box and answers from a queue (No when it is empty).
class RecordedMessages final : public MessageService {
public:
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int,
                        int) override {
        shown << caption + QLatin1Char('|') + instruction + QLatin1Char('|') + content;
        return next();
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind kind, int buttons) override {
        shown << caption + QLatin1Char('|') + text;
        // Only plain boxes add to kinds and buttonSets, so their indexes match shown as long as no
        // task message has been recorded.
        kinds.push_back(kind);
        buttonSets.push_back(buttons);
        return next();
    }
    std::deque<int> answers;
    QStringList shown;
    std::vector<MessageKind> kinds;
    std::vector<int> buttonSets;

private:
    int next() {
        if (answers.empty()) return ResultNo;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

class ProgressWindowTest : public archive_test::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        auto service = std::make_unique<RecordedMessages>();
        // The raw pointer is taken before ownership moves to the installed service; it is meant
        // for use until TearDown puts the previous service back.
        boxes = service.get();
        previous = installMessageService(std::move(service));
        events = std::make_unique<ArchiveEvents>(
            zm, &window, [this] { return &mainWindow; }, [this] { ++refreshes; });
        events->attach();
    }
    void TearDown() override {
        installMessageService(std::move(previous));
        ArchiveTest::TearDown();
    }

    QWidget mainWindow;
    ProgressWindow window;
    // Declared after both widgets, so it is destroyed before them; its callback and its window
    // pointer refer to them.
    std::unique_ptr<ArchiveEvents> events;
    RecordedMessages* boxes = nullptr;
    std::unique_ptr<MessageService> previous;
    int refreshes = 0;
};

TEST_F(ProgressWindowTest, FormTextsAndFrame) {
    EXPECT_EQ(window.windowTitle(), "Please, wait...");
    EXPECT_EQ(window.abortButton->text(), "Abort");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(window.totalGauge->font().bold());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ProgressWindowTest, AddShowsTheWindowDuringTheBatchAndClosesItAfter) {
    writeAll(src / "a.txt", text(1000));
    writeAll(src / "b.txt", "");
    writeAll(src / "c.txt", text(3000));
    bool visibleDuring = false, animating = false;
    QString totalAtLastFile;
    // The handler already in place is kept and called first, so the state read after it includes
    // the current event. The text has to be caught during the batch, because its end puts the
    // gauges back to their start.
    auto inner = zm.OnProgress;
    zm.OnProgress = [&](ProgressKind kind, const std::string& name, std::int64_t number) {
        inner(kind, name, number);
        visibleDuring |= window.isVisible();
        animating |= window.animation->running();
        if (kind == ProgressKind::Update && window.model().total.position == 10001)
            totalAtLastFile = window.totalGauge->text();
    };
    ASSERT_EQ(addFiles({"a.txt", "b.txt", "c.txt"}), ZipError::Ok);
    EXPECT_TRUE(visibleDuring);
    EXPECT_TRUE(animating);
    // The three files hold 1000 + 0 + 3000 bytes; 4000 / 1024 is cut to 3.
    EXPECT_EQ(totalAtLastFile, "100%, total size: 3 Kb");
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.animation->running());
    EXPECT_EQ(window.animation->frame(), 0);
    EXPECT_EQ(window.itemGauge->text(), "0%");
    EXPECT_GT(refreshes, 0);  // the directory update rebuilt the file list
    EXPECT_TRUE(boxes->shown.isEmpty()) << boxes->shown.join("\n").toStdString();
}

TEST_F(ProgressWindowTest, AbortCancelsARunningAddAndOnlyHidesWhenIdle) {
    writeAll(src / "first.txt", "first");
    ASSERT_EQ(addFiles({"first.txt"}), ZipError::Ok);
    // The whole package is kept as bytes, to prove that a cancelled add leaves the existing
    // archive as it was.
    const std::string before = readAll(package);
    for (int i = 0; i < 8; ++i) writeAll(src / ("f" + std::to_string(i) + ".txt"), text(200000, char('a' + i)));
    // The click arrives as a window event while the add runs; the progress handler lets it through.
    bool clicked = false;
    // A zero interval makes the timer fire whenever events are processed. It clicks once, and
    // waits for a total position of at least 2, because 1 is the starting value and would mean
    // that no progress has been counted.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (clicked || !window.isVisible() || window.model().total.position < 2) return;
        clicked = true;
        QTest::mouseClick(window.abortButton, Qt::LeftButton);
    });
    poll.start(0);
    adding.files = {"f*.txt"};
    EXPECT_EQ(zm.add(adding), ZipError::Cancelled);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(readAll(package) == before);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(boxes->shown.isEmpty())
        << boxes->shown.join("\n").toStdString();  // no error box for the user's own cancel

    // Idle: Abort only hides the window; the component is not told to cancel its next operation.
    window.show();
    QTest::mouseClick(window.abortButton, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // This add would return Cancelled if the idle click had left a pending cancel request.
    adding.files = {"f0.txt"};
    EXPECT_EQ(zm.add(adding), ZipError::Ok);
}

TEST_F(ProgressWindowTest, ErrorsAreShownWordedAndNotesAreNot) {
    ArchiveError note;
    // An Ok kind marks a note about a skipped or changed item, not a failure, and opens no box.
    note.kind = ZipError::Ok;
    note.step = ArchiveStep::AddDuplicate;
    note.subject = "/src/a.txt";
    events->showArchiveMessage(note);
    EXPECT_TRUE(boxes->shown.isEmpty());
    ArchiveError error;
    error.kind = ZipError::WriteError;
    error.step = ArchiveStep::WritePackage;
    error.subject = "/games/levels.gsr";
    // The expected text below is built from the same errno, so the check does not depend on the
    // platform's wording.
    error.detail = ErrorDetail::fromErrno(ENOSPC);
    events->showArchiveMessage(error);
    ASSERT_EQ(boxes->shown, QStringList{"Error!|Cannot write the package /games/levels.gsr: " +
                                        QString::fromStdString(std::strerror(ENOSPC))});
    EXPECT_EQ(boxes->kinds.back(), MessageKind::Error);
    EXPECT_EQ(boxes->buttonSets.back(), int(ButtonOk));

    boxes->answers = {ResultYes};
    EXPECT_TRUE(events->askToOverwrite("/out/a.txt"));
    EXPECT_EQ(boxes->shown.back(), "Confirm|Overwrite the file /out/a.txt?");
    EXPECT_EQ(boxes->kinds.back(), MessageKind::Information);
    EXPECT_EQ(boxes->buttonSets.back(), int(ButtonYes | ButtonNo));
    boxes->answers = {ResultNo};
    EXPECT_FALSE(events->askToOverwrite("/out/a.txt"));
}

// The sentences are the ones the component used to build itself, word for word.
TEST(archiveErrorText, SentencesWithTheirNamesAndDetails) {
    // The third field of the cause names an entry and the fourth a directory problem; the cause
    // decides which of them, if either, the sentence uses.
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::NotArchive, ArchiveStep::ReadDirectory, "p.gsr",
                                            {ErrorCause::ReaderReason, {}, {}, DirectoryProblem::NoEndRecord})),
              "The file p.gsr is not a readable ZIP archive: no end of central directory record was found.");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::ReadError, ArchiveStep::DeleteRewrite, "p.gsr",
                                            {ErrorCause::DamagedEntry, {}, "a.txt"})),
              "Cannot delete from the package p.gsr: the entry a.txt is damaged");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::ReadError, ArchiveStep::RenameRewrite, "p.gsr",
                                            {ErrorCause::UnreadablePackage, {}, {}})),
              "Cannot rename in the package p.gsr: the package cannot be read");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::BadName, ArchiveStep::RenameBadName, "what?")),
              "The name \"what?\" cannot be an entry name.");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::NothingToDo, ArchiveStep::AddNothingFound, {})),
              "No files to add were found.");
    // Without a cause the sentence ends in a full stop after the name; with one, as for
    // DeleteRewrite, a colon and the reason follow.
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::WriteError, ArchiveStep::AddWriteSizes, "p.gsr")),
              "Cannot write the package p.gsr.");
    ArchiveError duplicate = archiveError(ZipError::Ok, ArchiveStep::AddDuplicate, "/b/x.txt");
    duplicate.name = "x.txt";
    duplicate.other = "/a/X.TXT";
    EXPECT_EQ(archiveErrorText(duplicate),
              "The file /b/x.txt was not added: an entry named x.txt is added from /a/X.TXT.");
    // QString::arg replaces the lowest-numbered marker in the string, even one that came in with
    // an earlier argument. The %1 in these names must reach the text unchanged all the same.
    ArchiveError reduced = archiveError(ZipError::Ok, ArchiveStep::ExtractNameReduced, "../%1.txt");
    reduced.name = "%1.txt";
    EXPECT_EQ(archiveErrorText(reduced),
              "The entry ../%1.txt points outside the destination; it is extracted as %1.txt.");
}

// A control character in a name would start a line of its own in a message: it is shown escaped.
TEST(archiveErrorText, NamesShowControlCharactersEscaped) {
    // The hex escape ends at the dot, so the name holds the single character 0x1b. It is shown as
    // a hex code, while newline, tab and carriage return get their letter form.
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::BadName, ArchiveStep::ExtractControlName, "a\nb\x1b.txt")),
              "The entry a\\nb\\x1b.txt has a control character in its name; it was not extracted.");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::BadData, ArchiveStep::ExtractDamagedEntry, "tab\there")),
              "The entry tab\\there is damaged.");
    // The entry name inside a cause is escaped as well, not just the subject.
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::ReadError, ArchiveStep::DeleteRewrite, "p.gsr",
                                            {ErrorCause::DamagedEntry, {}, "line\r\nend"})),
              "Cannot delete from the package p.gsr: the entry line\\r\\nend is damaged");
    EXPECT_EQ(archiveErrorText(archiveError(ZipError::NotArchive, ArchiveStep::ReadDirectory, "p.gsr",
                                            {ErrorCause::ReaderReason, {}, {}, DirectoryProblem::EntriesOverlap})),
              "The file p.gsr is not a readable ZIP archive: entries of the archive overlap.");
}

TEST_F(ProgressWindowTest, CrcQuestionDecidesWhetherABadEntryIsWritten) {
    writeAll(src / "a.png", text(3000));
    ASSERT_EQ(addFiles({"a.png"}), ZipError::Ok);
    // The password is changed between adding and extracting, so the decoded data fails its CRC
    // check.
    setPassword(qx::scramble("wrong"));
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    extracting.entries = {};
    boxes->answers = {ResultNo};
    // No turns the failed check into a BadData result and writes no file; the second extraction
    // gets Yes, keeps the bad data and reports Ok.
    EXPECT_EQ(zm.extract(extracting), ZipError::BadData);
    ASSERT_EQ(boxes->shown.size(), 1);
    EXPECT_EQ(boxes->shown[0], "CRC Error|File a.png has bad CRC,\nprocess anyway?");
    EXPECT_EQ(boxes->buttonSets[0], int(ButtonYes | ButtonNo));
    EXPECT_FALSE(archive_test::fs::exists(out / "a.png"));
    boxes->answers = {ResultYes};
    EXPECT_EQ(zm.extract(extracting), ZipError::Ok);
    EXPECT_TRUE(archive_test::fs::exists(out / "a.png"));
}

// Widths are measured from the expected texts in the same font, so the cases do not rely on one
// font's sizes. Whole folders go from the left first; at the tighter limit the last folder and the
// leading slash go too.
TEST(shortenPath, FolderPartsGiveWayToDotsFirst) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = "/home/user/games/project/resources/textures/wall_brick.png";
    EXPECT_EQ(shortenPathToWidth(path, metrics, 10000), path);
    const QString mid =
        shortenPathToWidth(path, metrics, metrics.horizontalAdvance("/.../textures/wall_brick.png") + 2);
    EXPECT_EQ(mid, "/.../textures/wall_brick.png");
    const QString tight = shortenPathToWidth(path, metrics, metrics.horizontalAdvance(".../wall_brick.png") + 1);
    EXPECT_EQ(tight, ".../wall_brick.png");
    // At 40 pixels only the width is checked, not the text that is left.
    EXPECT_LE(metrics.horizontalAdvance(shortenPathToWidth(path, metrics, 40)), 40);
}

}  // namespace
