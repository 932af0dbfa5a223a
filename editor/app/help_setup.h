// Help and the about window in the editor: the start-up steps that choose the help file, show the splash
// and answer the command line's "?", and the main window's help menu.
#pragma once

namespace zord {

class MainWindow;

// Installs the start-up hooks of the splash window, the help-file choice and the command-line help.
void installHelpAndSplash();

// The help menu's commands ("&Index", "Tutorials", "FAQ", "Search for a help", "&About..."), enabled only while
// a help file exists.
void bindHelpActions(MainWindow& window);

}  // namespace zord
