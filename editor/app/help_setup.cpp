/*
 * Ties the help service and the splash window to the program through callbacks.
 * installHelpAndSplash fills the start-up hooks, and bindHelpActions gives the help menu its
 * handlers. Both use the one HelpService instance, so the menu shows the file that the start-up
 * hook selected.
 */
#include "help_setup.h"

#include "startup.h"
#include "editor/about/splash_window.h"
#include "editor/config/config_keys.h"
#include "editor/config/config_store.h"
#include "editor/help/help_service.h"
#include "editor/help/help_window.h"
#include "editor/mainwindow/main_window.h"

#include <QApplication>
#include <QEventLoop>

namespace zord {
namespace {

constexpr int kFaqHelpContext = 1020;
constexpr int kCommandLineHelpContext = 1130;
constexpr int kTutorialsHelpContext = 1150;

// The command line's "?": the command-line topic in the help window alone; the program goes on when the
// window closes. Without a help file nothing is shown.
void showCommandLineHelpAlone() {
    HelpService& help = HelpService::instance();
    if (!help.showContext(kCommandLineHelpContext)) return;
    // Holds the caller until the help window is destroyed. Hiding the window would not end the
    // loop.
    QEventLoop untilClosed;
    QObject::connect(help.window(), &QObject::destroyed, &untilClosed, &QEventLoop::quit);
    untilClosed.exec();
}

}  // namespace

void installHelpAndSplash() {
    StartupHooks& hooks = startupHooks();
    hooks.showSplash = [] { showSplash(SplashWindow::Role::StartupSplash); };
    // Needs finished services: it reads the data folder, the base name and the language from the
    // open configuration.
    hooks.selectHelpFile = [](EditorServices& services) {
        HelpService::instance().selectHelpFile(services.dataFolder(), QString::fromStdString(services.baseName()),
                                               QString::fromStdString(services.config().value(keys::GeneralLanguage)));
        installHelpService();
    };
    hooks.showCommandLineHelp = [](EditorServices&) { showCommandLineHelpAlone(); };
}

void bindHelpActions(MainWindow& window) {
    HelpService& help = HelpService::instance();
    // The captured reference names the HelpService itself and not a local object, so the handlers
    // stay valid after this function returns.
    window.setActionHandler(ActionId::HelpContents, [&help] { help.showIndex(); });
    window.setActionHandler(ActionId::HelpSearch, [&help] { help.showSearch(); });
    window.setActionHandler(ActionId::HelpFaq, [&help] { help.showContext(kFaqHelpContext); });
    window.setActionHandler(ActionId::HelpTutorial, [&help] { help.showContext(kTutorialsHelpContext); });
    window.setActionHandler(ActionId::About, [&window] { showSplash(SplashWindow::Role::About, &window); });
    // The function installed before is kept and called first, so earlier bindings still fill in
    // their part. The help file is checked again on every call.
    auto previous = window.fillEnablingInput;
    window.fillEnablingInput = [previous, &help](EnablingInput& input) {
        if (previous) previous(input);
        input.helpFileExists = help.helpFileExists();
    };
}

}  // namespace zord
