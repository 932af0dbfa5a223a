// Orderly end on a termination request (SIGTERM, SIGINT, SIGHUP: a session logout, a terminal's Ctrl+C):
// the request cancels the archive operation that is running, at its next step, and leaves every running
// event loop, so start-up unwinds as after the main window closed and the editor services write the general
// settings. A second request while the first is handled ends the process at once.
#pragma once

#include <atomic>

namespace zord {

// Installs the handlers; call once, after the application object exists.
void installTerminationHandler();

// The signal of the first termination request, 0 while there was none.
int terminationSignal();
// Set by the first termination request and never cleared: an operation that starts after it is cancelled too.
const std::atomic<bool>& terminationRequested();
// What the first request calls to cancel the running operation. It runs inside the signal handler, so it may
// only store into lock-free atomics.
void cancelOnTermination(void (*cancel)(void* context), void* context);

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
const char* signalName(int signal);

}  // namespace zord
