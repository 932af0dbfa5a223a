// Program start: the command-line parser, the editor services, then either the command that runs without a
// main window (options dialog, command-line help) or the main window and the progress window with the
// application's message loop.
#pragma once

#include "editor_services.h"

#include <functional>
#include <memory>

class QWidget;

namespace zord {

class PackageSession;

// Where later parts of the editor plug into start-up (help_setup.h installs the help and splash hooks of the
// program). Unset hooks leave their step out; "?" then shows nothing.
struct StartupHooks {
    // Shown at the very start when the program has no parameters (the splash window).
    std::function<void()> showSplash;
    // Command code 7: shows the command-line help topic.
    std::function<void(EditorServices&)> showCommandLineHelp;
    // Makes the progress window, which lives for the whole run.
    std::function<std::unique_ptr<QWidget>(EditorServices&)> createProgressWindow;
    // Chooses the help file for the interface language.
    std::function<void(EditorServices&)> selectHelpFile;
    // Called once the main window's package session exists (tests answer its dialogs here).
    std::function<void(PackageSession&)> configureSession;
};
StartupHooks& startupHooks();

// Runs the program once the application object exists and the process's parameters are recorded
// (setProcessParameters). Returns the process's exit code.
int runProgram(const EditorServices::Options& options = {});

}  // namespace zord
