#include "startup.h"

#include "cmdline_parser.h"
#include "editor/archive/archive_events.h"
#include "editor/archive/tfm_progress.h"
#include "editor/mainwindow/tmf.h"
#include "editor/passwords/pass_db.h"
#include "editor/passwords/pass_main_window.h"
#include "editor/passwords/pass_qt.h"
#include "editor/session/package_session.h"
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
            if (!progress) {
                auto window = std::make_unique<TfmProgress>();
                window->setArchive(&dm.ZM);
                progress = std::move(window);
            }
            // The archive component's events, the password database and the package session of the window.
            ArchiveEvents archiveEvents(dm.ZM, qobject_cast<TfmProgress*>(progress.get()), [&mainWindow] { return &mainWindow; },
                                        [&] { mainWindow.RefreshFileList(dm.ZM.entries()); });
            archiveEvents.attach();
            setupPassDBFor(dm.xmlcnf());
            PasswordActions passwordActions([]() -> TPassDB& { return PassDB(); });
            {
                PackageSession session(mainWindow, dm.ZM, dm.xmlcnf(),
                                       {dm.installation().defaultPackagePassword, dm.installation().creatorId, "1.0"});
                session.engineFolder = QString::fromStdString(dm.EngineFolder());
                session.setPasswordActions(&passwordActions);
                bindPasswordTools(
                    mainWindow, dm.xmlcnf(), [&session](const QString& path) { session.OpenPackage(path, true); },
                    [&session] { return session.infoBlock().Field(qx::kFieldId); });
                mainWindow.show();
                exitCode = QApplication::exec();
            }
            // The handlers die with this scope; the component lives on in the data module.
            dm.ZM.OnMessage = nullptr;
            dm.ZM.OnProgress = nullptr;
            dm.ZM.OnZipDialog = nullptr;
            dm.ZM.OnCRC32Error = nullptr;
            dm.ZM.OnDirUpdate = nullptr;
            releasePassDB();
            progress.reset();
        }
    }
    DestroyCmdLineParser();
    return exitCode;
}

}  // namespace zord
