// Binds the password tools to the main window: AutomatePasswords (its check state is the automated mode),
// GeneratePassword (the password generator), SetDefaultPassword (the Default Password dialog on the window's user
// default password and use flag) and PasswordManager (the password manager on passwordDatabase()).
// The store, retrieve and delete commands and the password rules of the enabling input are bound by the
// package session (PackageSession::setPasswordActions).
#pragma once

#include <QString>

#include <string>

#include <functional>

namespace zord {

class ConfigStore;
class MainWindow;

// openPackage: openPackage(path, open flag set) of the session, for the password manager's Open.
void bindPasswordTools(MainWindow& window, ConfigStore& config, std::function<void(const QString& path)> openPackage,
                       std::function<std::string()> openPackageId);

}  // namespace zord
