#include "password_actions.h"

#include "password_database.h"

namespace zord {

PasswordRules evaluatePasswordRules(const PasswordDatabase& db, const PackagePasswordState& state) {
    PasswordRules rules;
    rules.entries = db.count();
    rules.manager = rules.entries > 0;
    const bool editable = state.open && state.editable;
    const StoredPackage* entry = editable && !state.id.empty() ? db.findPackage(state.id) : nullptr;
    rules.store = editable && !entry && !state.userPassword.empty();
    // An entry whose password cannot be opened has nothing to retrieve or compare; it can only be deleted.
    if (entry && entry->usable()) {
        const bool same = PasswordDatabase::plainPassword(*entry) == state.userPassword;
        rules.retrieve = !same;
        rules.remove = same;
    } else if (entry) {
        rules.remove = true;
    }
    return rules;
}

PasswordActions::PasswordActions(std::function<PasswordDatabase&()> database) : database_(std::move(database)) {}

PasswordRules PasswordActions::rules() const {
    return packageState ? evaluatePasswordRules(db(), packageState()) : PasswordRules{};
}

bool PasswordActions::storePassword() {
    if (!packageState || !rules().store) return false;
    const PackagePasswordState s = packageState();
    if (!s.open || s.id.empty() || s.userPassword.empty()) return false;
    return db().storePackage(s.id, s.userPassword, s.project, s.package, s.version, s.date, s.path) >= 0;
}

bool PasswordActions::retrievePassword() {
    if (!packageState || !setCurrentPassword || !rules().retrieve) return false;
    const PackagePasswordState s = packageState();
    const StoredPackage* entry = db().findPackage(s.id);
    if (!s.open || !s.editable || !entry) return false;
    const std::string password = PasswordDatabase::plainPassword(*entry);
    setCurrentPassword(password);
    return true;
}

bool PasswordActions::deletePassword() {
    if (!packageState || !rules().remove) return false;
    const PackagePasswordState s = packageState();
    if (!s.open || !s.editable || !db().hasPackage(s.id)) return false;
    if (confirmDelete && !confirmDelete()) return false;
    db().deletePackage(s.id);
    return true;
}

void PasswordActions::packageOpened() {
    if (!autoManaged() || !packageState) return;
    retrievePassword();
    // The entry follows the package: its last location and identity fields are refreshed, with the user
    // password that is now in force. An entry whose password cannot be opened is left as it is.
    const PackagePasswordState s = packageState();
    if (!s.open || !s.editable || s.id.empty()) return;
    const StoredPackage* entry = db().findPackage(s.id);
    if (!entry || !entry->usable()) return;
    db().storePackage(s.id, s.userPassword, s.project, s.package, s.version, s.date, s.path);
}

void PasswordActions::packageCreated() {
    if (autoManaged()) storePassword();
}

void PasswordActions::propertiesConfirmed() {
    if (autoManaged()) storePassword();
}

}  // namespace zord
