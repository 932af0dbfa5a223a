// Batch runs: the commands that work on a package without a window. "T" (test) and "L" (list) always run so;
// "A" (add) and "E" (extract into the package's folder) do wherever no display can be opened. A batch run
// uses Qt's offscreen platform and shows no window: every message becomes one line on standard error, a
// question gets the answer No (which fails the run), and a window that would wait for an answer is refused
// (a line, the run fails) instead of waiting for a person who is not there.
//
// The other commands need a window; without a display they say so and end with status 2 instead of Qt's abort.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zord {

class MessageService;

// Exit status of a command that needs a display and has none.
inline constexpr int kNoDisplayStatus = 2;

// Whether the parameters (those after the program name) name a command that can run without a window: A, E,
// T or L as the first parameter and no help switch.
bool isBatchCommand(const std::vector<std::string>& parameters);
// Whether T or L: commands that never open a window.
bool isWindowlessCommand(const std::vector<std::string>& parameters);

// Whether a display can be opened: a platform chosen in QT_QPA_PLATFORM, or a Wayland or local X display
// whose socket accepts a connection (a remote X display is assumed reachable).
bool displayReachable();

// Called before the application object exists. Chooses the offscreen platform for a batch command where no
// display can be opened (and for T and L always), and makes a failing platform start of any other command
// end with a line and kNoDisplayStatus. Returns a status when the program must end at once (a command that
// needs a window and no display, with the line already written).
std::optional<int> prepareRun(int argc, const char* const* argv);
// Called once the application object exists: Qt's messages take their usual way again (a batch run keeps
// only the critical ones).
void platformStarted();
bool batchRun();
void setBatchRun(bool batch);

// The message seam of a batch run: every box becomes a line "zord: CAPTION: TEXT" on standard error;
// questions are answered No (counted in unansweredQuestions()).
std::unique_ptr<MessageService> makeBatchMessageService();
int unansweredQuestions();
// Refuses every window shown from now on with a line on standard error (counted in refusedWindows()); a
// dialog is rejected, so the code that opened it goes on as after Cancel.
void refuseWindows();
int refusedWindows();
// Keeps Qt's own debug, information and warning lines (platform notes) off standard error.
void silenceQtMessages();

}  // namespace zord
