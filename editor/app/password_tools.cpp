/*
 * Gives the main window's password commands their handlers. The handlers run long after
 * bindPasswordTools has returned, so they keep references to the window and the store, which must
 * both outlive them, and own copies of the two callbacks.
 */
#include "password_tools.h"

#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/passwords/password_database.h"
#include "editor/passwords/password_windows.h"
#include "editor/passwords/password_manager_window.h"

#include <QAction>

namespace zord {

void bindPasswordTools(MainWindow& window, ConfigStore& config, std::function<void(const QString& path)> openPackage,
                       std::function<std::string()> openPackageId) {
    // The check action keeps the mode itself; the window saves it when it closes.
    window.setActionHandler(ActionId::AutomatePasswords, [] {});
    window.setActionHandler(ActionId::GeneratePassword, [&window, &config] { showPasswordGenerator(&window, config); });
    window.setActionHandler(ActionId::SetDefaultPassword, [&window, &config] {
        MainWindowSettings& settings = window.mainSettings();
        // The dialog edits a copy, which goes back to the window's settings only when it is
        // accepted; a cancel leaves them untouched.
        UserDefaultPassword values{settings.usePassword, settings.userPassword};
        QString text;
        if (editDefaultPassword(&window, config, values, text) == QDialog::Accepted) {
            settings.usePassword = values.use;
            settings.userPassword = values.password;
        }
    });
    window.setActionHandler(ActionId::PasswordManager,
                            [&window, &config, open = std::move(openPackage), id = std::move(openPackageId)] {
                                // Filled anew each time the command runs, so grouping and the
                                // selected entry follow the window's present state. The callback
                                // is copied and not moved, as the command can run again.
                                PasswordManagerOptions options;
                                options.groupingAvailable = window.groupingAvailable();
                                options.openPackage = open;
                                // The open package's entry is selected while its stored password is the one in force.
                                if (window.action(ActionId::DeletePassword)->isEnabled() && id)
                                    options.currentId = QString::fromStdString(id());
                                showPasswordManager(&window, config, passwordDatabase(), std::move(options));
                            });
}

}  // namespace zord
