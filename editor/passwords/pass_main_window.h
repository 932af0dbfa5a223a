// Binds the password tools to the main window: acAutoPM (its check state is the automated mode),
// acGeneratePwd (the password generator), acSetDefPass (the Default Password dialog on the window's user
// default password and use flag) and acPassMan (the password manager on PassDB()).
// The store, retrieve and delete commands and the password rules of the enabling input are bound by the
// package session (PackageSession::setPasswordActions).
#pragma once

#include <QString>

#include <string>

#include <functional>

namespace zord {

class ConfigStore;
class TMF;

// openPackage: OpenPackage(path, open flag set) of the session, for the password manager's Open.
void bindPasswordTools(TMF& window, ConfigStore& config, std::function<void(const QString& path)> openPackage,
                       std::function<std::string()> openPackageId);

}  // namespace zord
