#include "startup.h"

#include "cmdline_parser.h"
#include "editor/mainwindow/tmf.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QWidget>

namespace zord {

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

int RunProgram(const TDM::Options& options) {
    // Only the help-file choice of the data module sets the help service.
    setHelpHandler(nullptr);

    if (processParameters().empty() && startupHooks().showSplash) startupHooks().showSplash();

    TCmdLineParser* parser = CmdLineParser();
    int exitCode = 0;
    {
        TDM dm(options);
        if (startupHooks().selectHelpFile) startupHooks().selectHelpFile(dm);

        const TCmdCommand command = parser ? parser->Command() : ccOpen;
        if (parser && command == ccOptions) {
            if (startupHooks().showOptionsAlone) {
                startupHooks().showOptionsAlone(dm);
            } else {
                showInformation(nullptr, tx("The options dialog is not available yet."));
                exitCode = 1;
            }
        } else if (parser && command == ccHelp) {
            if (startupHooks().showCommandLineHelp) {
                startupHooks().showCommandLineHelp(dm);
            } else {
                showInformation(nullptr, tx("The command-line help is not available yet."));
                exitCode = 1;
            }
        } else {
            TMF mainWindow;
            std::unique_ptr<QWidget> progress;
            if (startupHooks().createProgressWindow) progress = startupHooks().createProgressWindow(dm);
            mainWindow.show();
            exitCode = QApplication::exec();
            progress.reset();
        }
    }
    DestroyCmdLineParser();
    return exitCode;
}

}  // namespace zord
