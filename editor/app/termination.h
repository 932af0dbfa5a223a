// Orderly end on a termination request (SIGTERM, SIGINT, SIGHUP: a session logout, a terminal's Ctrl+C):
// the request leaves every running event loop, so start-up unwinds as after the main window closed and the
// editor services write the general settings. A second request while the first is handled ends the process
// at once.
#pragma once

namespace zord {

// Installs the handlers; call once, after the application object exists.
void installTerminationHandler();

}  // namespace zord
