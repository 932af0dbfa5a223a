/*
 * Checks showTaskMessage from both ends. With a recording service installed, the tests see which
 * texts, buttons and icon reach the service and how its answer is turned into the caller's result.
 * With the service taken out, the same call puts up a Qt message box, which a queued timer reads
 * and clicks. The installed service is state shared by the whole program, so the fixture sets it
 * before a test and clears it afterwards, and the dialog test clears it once more before opening a
 * box.
 */
#include "editor/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace zord {
namespace {

// Holds the arguments as the service received them, after showTaskMessage has cut the texts, so a
// comparison shows the cut and not the caller's input.
struct TaskCall {
    QString caption, instruction, content;
    int buttons = 0;
    int icon = 0;
};

// Keeps the latest call, overwriting the one before, and returns whatever the test has put in
// answer.
class RecordingService final : public MessageService {
public:
    TaskCall last;
    int answer = ResultOk;
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content,
                        int buttons, int icon) override {
        last = {caption, instruction, content, buttons, icon};
        return answer;
    }
    int messageBox(QWidget*, const QString&, const QString&, MessageKind, int) override { return ResultOk; }
};

class TaskMessageTest : public ::testing::Test {
protected:
    // Not owned: SetUp hands the object over in the unique_ptr, so it must not be deleted here or
    // used once TearDown has taken the service out.
    RecordingService* service = nullptr;
    void SetUp() override {
        auto owned = std::make_unique<RecordingService>();
        // Taken before the move, which leaves owned empty.
        service = owned.get();
        installMessageService(std::move(owned));
    }
    void TearDown() override { installMessageService(nullptr); }
};

TEST_F(TaskMessageTest, ContentKeepsItsLineBreaksAndEveryTextIsCut) {
    showTaskMessage(nullptr, "Caption", "Line one\r\nstays", "first\r\nsecond\nthird\r", TaskYes | TaskNo,
                    TaskIconQuestion);
    EXPECT_EQ(service->last.caption, "Caption");
    EXPECT_EQ(service->last.instruction, "Line one\r\nstays");
    EXPECT_EQ(service->last.content, "first\r\nsecond\nthird\r");
    EXPECT_EQ(service->last.buttons, TaskYes | TaskNo);
    EXPECT_EQ(service->last.icon, TaskIconQuestion);

    const QString longText(3000, QLatin1Char('w'));
    // The line break counts as two characters towards the limit: 1000 + 2 leaves room for 1048 of
    // the 1100 b's.
    showTaskMessage(nullptr, longText, longText, QString(1000, 'a') + "\r\n" + QString(1100, 'b'), TaskOk,
                    TaskIconInformation);
    EXPECT_EQ(service->last.caption.size(), kTaskTextLimit);
    EXPECT_EQ(service->last.instruction.size(), kTaskTextLimit);
    // 2102 characters, cut to 2050.
    EXPECT_EQ(service->last.content, QString(1000, 'a') + "\r\n" + QString(1048, 'b'));

    // A surrogate pair across the limit is dropped whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, and one fewer than the limit is already used. A plain cut
    // would keep the first half alone, which is not valid text, so the result ends one short of
    // the limit.
    showTaskMessage(nullptr, QString(kTaskTextLimit - 1, 'x') + emoji, "", "", TaskOk, 0);
    EXPECT_EQ(service->last.caption, QString(kTaskTextLimit - 1, 'x'));
}

TEST_F(TaskMessageTest, ResultsOutsideTheTaskSetReadAsCancel) {
    // ResultNone stays 0 and is not folded into cancel. The answers 5, -1 and 99 belong to no task
    // button and come back as 2, the code of ResultCancel.
    const struct {
        int answer;
        int expected;
    } cases[] = {{ResultNone, 0}, {ResultOk, 1}, {ResultCancel, 2}, {ResultAbort, 3}, {ResultRetry, 4}, {ResultYes, 6},
                 {ResultNo, 7},   {5, 2},        {-1, 2},           {99, 2}};
    for (const auto& c : cases) {
        service->answer = c.answer;
        EXPECT_EQ(showTaskMessage(nullptr, "c", "i", "t", TaskOk, 0), c.expected) << c.answer;
    }
}

// The real box: a button is clicked once the box is up; the result and the texts it showed are returned.
struct BoxOutcome {
    // Starts at a value that no case expects, so an unset result cannot pass for a real one.
    int result = -100;
    QString text, informative, title;
    QMessageBox::StandardButtons buttons;
};

// showTaskMessage blocks until the box closes, so the click is queued first and runs in the box's
// own event loop. The lambda reads the texts before clicking, since the click ends the box, and
// writes to outcome by reference.
BoxOutcome clickInTaskBox(int buttons, QMessageBox::StandardButton click, const QString& content) {
    BoxOutcome outcome;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        outcome.text = box->text();
        outcome.informative = box->informativeText();
        outcome.title = box->windowTitle();
        outcome.buttons = box->standardButtons();
        // Rejecting a box that lacks the button lets the blocked call return, so the test fails on
        // its comparisons instead of waiting.
        if (QAbstractButton* b = box->button(click))
            b->click();
        else
            box->reject();
    });
    outcome.result = showTaskMessage(nullptr, "Caption", "Instruction", content, buttons, TaskIconWarning);
    return outcome;
}

TEST(TaskMessageDialog, ButtonsGiveTheirResultCodes) {
    installMessageService(nullptr);
    // Close comes back as 3, the same number the mapping test above expects for ResultAbort.
    const struct {
        int buttons;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        {TaskOk, QMessageBox::Ok, 1},
        {TaskYes | TaskNo, QMessageBox::Yes, 6},
        {TaskYes | TaskNo, QMessageBox::No, 7},
        {TaskRetry | TaskCancel, QMessageBox::Retry, 4},
        {TaskRetry | TaskCancel, QMessageBox::Cancel, 2},
        {TaskOk | TaskClose, QMessageBox::Close, 3},
    };
    for (const auto& c : cases) {
        const BoxOutcome outcome = clickInTaskBox(c.buttons, c.click, "a\r\nb");
        EXPECT_EQ(outcome.result, c.expected) << c.buttons << " " << c.click;
        EXPECT_EQ(outcome.title, "Caption");
        EXPECT_EQ(outcome.text, "Instruction");
        EXPECT_EQ(outcome.informative, "a\r\nb");  // shown line by line
        // Shows that the button was really offered; a rejected box could otherwise give the same
        // code as a click on Cancel.
        EXPECT_TRUE(outcome.buttons.testFlag(c.click));
    }
}

}  // namespace
}  // namespace zord
