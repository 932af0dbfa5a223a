/*
 * Installs the main window's handlers for the password tools. Each handler gathers what its tool
 * needs from the window and the config when the action runs, so it sees the current settings. The
 * handlers hold references to both objects, which must therefore outlive them.
 */
#include "pass_main_window.h"

#include "editor/config/config_store.h"
#include "editor/mainwindow/tmf.h"
#include "editor/passwords/pass_db.h"
#include "editor/passwords/pass_qt.h"
#include "editor/passwords/tfm_pass_man.h"

#include <QAction>

namespace zord {

void bindPasswordTools(TMF& window, ConfigStore& config, std::function<void(const QString& path)> openPackage,
                       std::function<std::string()> openPackageId) {
    // The check action keeps the mode itself; the window saves it when it closes.
    window.setActionHandler(ActionId::acAutoPM, [] {});
    window.setActionHandler(ActionId::acGeneratePwd, [&window, &config] { ShowPasswordGenerator(&window, config); });
    window.setActionHandler(ActionId::acSetDefPass, [&window, &config] {
        MainWindowSettings& settings = window.mainSettings();
        UserDefaultPassword values{settings.usePassword, settings.userPassword};
        QString text;
        // The dialog works on a copy of the settings, so anything but Accepted leaves them
        // untouched. The empty text means no preset.
        if (EditDefaultPassword(&window, config, values, text) == QDialog::Accepted) {
            settings.usePassword = values.use;
            settings.userPassword = values.password;
        }
    });
    // Both callbacks move into the closure, which then owns them.
    window.setActionHandler(ActionId::acPassMan, [&window, &config, open = std::move(openPackage),
                                                  id = std::move(openPackageId)] {
        PassManOptions options;
        options.groupingAvailable = window.groupingAvailable();
        // Copied, not moved, so the callback is still there the next time the manager is opened.
        options.openPackage = open;
        // The open package's entry is selected while its stored password is the one in force.
        if (window.action(ActionId::acDeletePass)->isEnabled() && id) options.currentId = QString::fromStdString(id());
        ShowPasswordManager(&window, config, PassDB(), std::move(options));
    });
}

}  // namespace zord
