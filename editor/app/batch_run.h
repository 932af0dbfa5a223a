// Batch runs: the commands "A" (add) and "E" (extract into the package's folder) started where no display
// is available run on Qt's offscreen platform, without the progress window. Messages then go to standard
// error as lines, and a question that would need an answer is answered No, which ends the command.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zord {

class MessageService;

// Whether the parameters (those after the program name) start a batch command: "A" or "E" as the first
// parameter and no help switch.
bool isBatchCommand(const std::vector<std::string>& parameters);

// Called before the application object exists: for a batch command without a display (neither DISPLAY nor
// WAYLAND_DISPLAY set) and with no platform chosen, chooses the offscreen platform. Returns whether the run
// is headless (a batch command on the offscreen platform).
bool prepareBatchPlatform(int argc, const char* const* argv);
bool headlessBatchRun();
void setHeadlessBatchRun(bool headless);

// The message seam of a headless run: every box becomes a line "zord: CAPTION: TEXT" on standard error;
// questions are answered No (counted in unansweredQuestions()).
std::unique_ptr<MessageService> makeBatchMessageService();
int unansweredQuestions();
// Keeps Qt's own debug, information and warning lines (platform notes) off standard error.
void silenceQtMessages();

}  // namespace zord
