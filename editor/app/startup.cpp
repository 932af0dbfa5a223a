#include "startup.h"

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
    const NewsWindowContext news{&settings, newsCacheFile(services.userDataFolder(), services.baseName())};
    mainWindow.setActionHandler(ActionId::News, [news] { showNewsWindow(news); });
}

// The main window with its package session, until the window closes (or the command line's command ends the
// run); the program's exit code.
int runMainWindow(EditorServices& services, CommandLineParser* parser, CommandCode command) {
    int exitCode = 0;
    // The main window reads and writes its settings in the configuration store.
    StoreSettingsAccess mainWindowSettings(services.config());
    MainWindow mainWindow(&mainWindowSettings);
    bindHelpActions(mainWindow);
    StartupWindowHost host(mainWindow, services);
    mainWindow.setHost(&host);
    mainWindow.setHueOffset(services.skins.hueOffset());
    bindNewsCommand(mainWindow, services, mainWindowSettings);
    // A headless batch run has no progress window and answers its messages on standard error.
    const bool headless = parser && headlessBatchRun();
    std::unique_ptr<MessageService> windowMessages;
    if (headless) windowMessages = installMessageService(makeBatchMessageService());
    std::unique_ptr<QWidget> progress;
    if (startupHooks().createProgressWindow) progress = startupHooks().createProgressWindow(services);
    if (!progress && !headless) {
        auto window = std::make_unique<ProgressWindow>();
        window->setArchive(&services.archive);
        progress = std::move(window);
    }
    // The archive component's events, the password database and the package session of the window.
    ArchiveEvents archiveEvents(
        services.archive, qobject_cast<ProgressWindow*>(progress.get()), [&mainWindow] { return &mainWindow; },
        [&] { mainWindow.refreshFileList(services.archive.entries()); });
    archiveEvents.attach();
    setupPasswordDatabaseFor(services.config());
    PasswordActions passwordActions([]() -> PasswordDatabase& { return passwordDatabase(); });
    {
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
        // A headless batch run needs no window on screen.
        if (!headless) {
            mainWindow.show();
            // The main window takes the activation at start (the start-up splash closes on it), also
            // where no window manager hands it over.
            mainWindow.activateWindow();
        }
        // The command of the command line runs once, on the window's first show.
        if (parser && command != CommandCode::Options && command != CommandCode::Help) {
            QTimer::singleShot(0, &mainWindow, [&] {
                const CommandLineRun run{*parser, mainWindow, session, services.archive, services.config(), headless};
                if (const std::optional<int> status = runCommandLine(run)) QCoreApplication::exit(*status);
            });
        }
        exitCode = QApplication::exec();
        // Ended without the window being closed (a termination request): close it now, so that it
        // writes its settings as on any other end.
        if (mainWindow.isVisible()) mainWindow.close();
        closeNewsWindow();
    }
    // The handlers die with this scope; the component lives on in the editor services.
    services.archive.OnMessage = nullptr;
    services.archive.OnProgress = nullptr;
    services.archive.OnConfirmOverwrite = nullptr;
    services.archive.OnCRC32Error = nullptr;
    services.archive.OnDirUpdate = nullptr;
    releasePasswordDatabase();
    progress.reset();
    if (headless) installMessageService(std::move(windowMessages));
    return exitCode;
}

}  // namespace

int runProgram(const EditorServices::Options& options) {
    // Only the help-file choice of the editor services sets the help service.
    setHelpHandler(nullptr);

    if (processParameters().empty() && startupHooks().showSplash) startupHooks().showSplash();

    CommandLineParser* parser = commandLineParser();
    int exitCode = 0;
    {
        EditorServices services(options);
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
    }
    destroyCommandLineParser();
    return exitCode;
}

}  // namespace zord
