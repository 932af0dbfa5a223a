#include "startup.h"

#include "termination.h"

#include "batch_run.h"
#include "command_line_run.h"

#include "command_line_parser.h"
#include "help_setup.h"
#include "options_setup.h"
#include "program_version.h"
#include "editor/config/store_settings_access.h"
#include "editor/archive/archive_events.h"
#include "editor/bookmarks/package_bookmarks.h"
#include "editor/archive/progress_window.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/news/news_cache.h"
#include "editor/news/news_window.h"
#include "editor/passwords/password_database.h"
#include "editor/app/password_tools.h"
#include "editor/passwords/password_windows.h"
#include "editor/session/file_exchange.h"
#include "editor/session/package_session.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace zord {

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

namespace {

// Shows the interface language in force: the main window and the news window in it, the help file chosen for it.
void showLanguageInForce(MainWindow& mainWindow, EditorServices& services) {
    mainWindow.retranslate();
    if (NewsWindow* reader = newsWindow()) reader->retranslate();
    if (startupHooks().selectHelpFile) startupHooks().selectHelpFile(services);
}

// The main window's Options command (also its title-bar button): after OK the window takes the new language,
// hue and settings, and the recent and favorites lists their capacities.
void bindOptionsCommand(MainWindow& mainWindow, EditorServices& services, PackageBookmarks& bookmarks) {
    mainWindow.setActionHandler(ActionId::Options, [&mainWindow, &services, &bookmarks] {
        if (showOptionsDialog(services, &mainWindow) != QDialog::Accepted) return;
        showLanguageInForce(mainWindow, services);
        mainWindow.setHueOffset(services.skins.hueOffset());
        mainWindow.applyMainWindowSettings();
        bookmarks.applyCapacities();
    });
}

// What the main window asks of the running program: the language menu switches the interface language (the
// window shows it at once, and the help file is chosen for it); the title bar's hue button turns the skin's
// hue, which the general settings keep.
class StartupWindowHost final : public MainWindowHost {
public:
    StartupWindowHost(MainWindow& window, EditorServices& services) : window_(window), services_(services) {}

    void fillLanguageMenu(QMenu* menu) override {
        zord::fillLanguageMenu(menu, services_.localization(), [this](const QString& code) {
            services_.setLanguage(code);
            showLanguageInForce(window_, services_);
        });
    }
    void hueChanged(int hue) override {
        services_.skins.setHueOffset(hue);
        services_.skins.apply();
    }

private:
    MainWindow& window_;
    EditorServices& services_;
};

// The News command shows the news reader; dialogs of the editor keep an open news window usable.
void bindNewsCommand(MainWindow& mainWindow, EditorServices& services, StoreSettingsAccess& settings) {
    installNewsDialogHook();
    NewsWindowContext news;
    news.settings = &settings;
    news.cacheFile = newsCacheFile(services.userDataFolder(), services.baseName());
    mainWindow.setActionHandler(ActionId::News, [news] { showNewsWindow(news); });
}

// The progress window of a run with a display (a test may make its own); none in a batch run.
std::unique_ptr<QWidget> makeProgressWindow(EditorServices& services, bool batch) {
    std::unique_ptr<QWidget> progress;
    if (startupHooks().createProgressWindow) progress = startupHooks().createProgressWindow(services);
    if (!progress && !batch) {
        auto window = std::make_unique<ProgressWindow>();
        window->setArchive(&services.archive);
        progress = std::move(window);
    }
    return progress;
}

// The archive component's handlers die with the main window; the component lives on in the editor services.
void detachArchiveEvents(PackageArchive& archive) {
    archive.OnMessage = nullptr;
    archive.OnProgress = nullptr;
    archive.OnConfirmOverwrite = nullptr;
    archive.OnCRC32Error = nullptr;
    archive.OnDirUpdate = nullptr;
}

// The package session of the main window with what it works with, until the window closes (or the command
// line's command ends the run); the application's exit code.
int runPackageSession(MainWindow& mainWindow, EditorServices& services, CommandLineParser* parser,
                      CommandCode command) {
    PasswordActions passwordActions([]() -> PasswordDatabase& { return passwordDatabase(); });
    // Before the session: its closing step puts the open package on the recent list first.
    PackageBookmarks bookmarks(mainWindow, services.config());
    PackageSession session(mainWindow, services.archive, services.config(),
                           {services.installation().defaultPackagePassword, services.installation().creatorId,
                            version::kEditorVersion});
    session.engineFolder = QString::fromStdString(services.engineFolder());
    session.setPasswordActions(&passwordActions);
    session.recentList = &bookmarks.recent();
    bookmarks.openPackage = [&session](const QString& path) { session.openPackage(path, true); };
    bindOptionsCommand(mainWindow, services, bookmarks);
    FileExchange fileExchange(mainWindow, session, services.archive, services.config());
    bindPasswordTools(
        mainWindow, services.config(), [&session](const QString& path) { session.openPackage(path, true); },
        [&session] { return session.infoBlock().field(qx::kFieldId); });
    if (startupHooks().configureSession) startupHooks().configureSession(session);
    const bool batch = parser && batchRun();
    if (!batch) {
        mainWindow.show();
        // The main window takes the activation at start (the start-up splash closes on it), also where no
        // window manager hands it over.
        mainWindow.activateWindow();
    }
    // The command of the command line runs once, on the window's first show.
    if (parser && command != CommandCode::Options && command != CommandCode::Help) {
        QTimer::singleShot(0, &mainWindow, [&] {
            const CommandLineRun run{*parser, mainWindow, session, services.archive, services.config(), batch};
            if (const std::optional<int> status = runCommandLine(run)) QCoreApplication::exit(*status);
        });
    }
    const int exitCode = QApplication::exec();
    // Ended without the window being closed (a termination request): close it now, so that it writes its
    // settings as on any other end.
    if (mainWindow.isVisible()) mainWindow.close();
    closeNewsWindow();
    return exitCode;
}

// The main window, the progress window and the package session; the program's exit code.
int runMainWindow(EditorServices& services, CommandLineParser* parser, CommandCode command) {
    // The main window reads and writes its settings in the configuration store.
    StoreSettingsAccess mainWindowSettings(services.config());
    MainWindow mainWindow(&mainWindowSettings);
    bindHelpActions(mainWindow);
    StartupWindowHost host(mainWindow, services);
    mainWindow.setHost(&host);
    mainWindow.setHueOffset(services.skins.hueOffset());
    bindNewsCommand(mainWindow, services, mainWindowSettings);
    std::unique_ptr<QWidget> progress = makeProgressWindow(services, parser && batchRun());
    // The archive component's events, the password database and the package session of the window.
    ArchiveEvents archiveEvents(
        services.archive, qobject_cast<ProgressWindow*>(progress.get()), [&mainWindow] { return &mainWindow; },
        [&] { mainWindow.refreshFileList(services.archive.sharedEntries()); });
    archiveEvents.attach();
    setupPasswordDatabaseFor(services.config());
    const int exitCode = runPackageSession(mainWindow, services, parser, command);
    detachArchiveEvents(services.archive);
    releasePasswordDatabase();
    return exitCode;
}

// A termination request cancels the archive operation that runs, and every one started after it.
void cancelArchiveOnTermination(PackageArchive& archive) {
    archive.setStopFlag(&terminationRequested());
    cancelOnTermination([](void* target) { static_cast<PackageArchive*>(target)->cancel(); }, &archive);
}

// The status of a batch run that a signal ended: 128 and the signal's number, as a shell reports it.
int stoppedBySignal(int signal) {
    std::fprintf(stderr, "zord: stopped by %s; the package was left as it was\n", signalName(signal));
    return 128 + signal;
}

}  // namespace

int runProgram(const EditorServices::Options& options) {
    // Only the help-file choice of the editor services sets the help service.
    setHelpHandler(nullptr);

    if (processParameters().empty() && startupHooks().showSplash) startupHooks().showSplash();

    CommandLineParser* parser = commandLineParser();
    // A batch run answers from the start, before the editor services read the configuration.
    const bool batch = parser && batchRun();
    std::unique_ptr<MessageService> windowMessages;
    if (batch) {
        windowMessages = installMessageService(makeBatchMessageService());
        refuseWindows();
    }
    int exitCode = 0;
    {
        EditorServices services(options);
        cancelArchiveOnTermination(services.archive);
        if (startupHooks().selectHelpFile) startupHooks().selectHelpFile(services);

        const CommandCode command = parser ? parser->command() : CommandCode::Open;
        if (parser && command == CommandCode::Options) {
            // The dialog alone, without a main window; the program ends when it closes.
            showOptionsDialog(services, nullptr);
        } else if (parser && command == CommandCode::Help) {
            // Without a help viewer (or a help file) nothing is shown and the program ends.
            if (startupHooks().showCommandLineHelp) startupHooks().showCommandLineHelp(services);
        } else {
            exitCode = runMainWindow(services, parser, command);
        }
        cancelOnTermination(nullptr, nullptr);
    }
    if (batch) installMessageService(std::move(windowMessages));
    if (batch && terminationSignal() != 0) exitCode = stoppedBySignal(terminationSignal());
    destroyCommandLineParser();
    return exitCode;
}

}  // namespace zord
