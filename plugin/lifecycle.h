// Start-up, script binding, auto-load and unload of the plug-in, driven by the loader's notifications.
#pragma once

#include "a6_engine.h"

#include <string>

namespace qxpack {

// One loader notification (A6_PROCESS_ATTACH, A6_THREAD_ATTACH, A6_THREAD_DETACH, A6_PROCESS_DETACH).
void onLoaderNotification(int reason);

// Announces attach notifications of threads the plug-in starts itself (count > 0), or withdraws them for a
// thread that could not start (count < 0): the loader reports those threads as well, and they are not the
// engine's, so they neither bind the script nor print a line.
void expectOwnThreadAttach(int count);

// The script password bound at start-up (a string object or null) and whether it came from QX_PassFunc.
A6String* scriptPassword();
bool passwordFromFunction();

// The installation's default package password; empty when the installation has none.
std::string defaultPackagePassword();

}  // namespace qxpack
