// The options dialog as the program shows it: from the main window's "Options..." command (and its title-bar
// button), or alone when the command line asks for it, with the editor services' skin engine, languages and
// configuration store.
#pragma once

namespace zord {

class EditorServices;
class MainWindow;

// Shows the dialog modally and returns its result. With OK the keys are written and the general settings are
// applied again; the caller then applies the main window's settings. `mainWindow` may be null.
int showOptionsDialog(EditorServices& services, MainWindow* mainWindow);

}  // namespace zord
