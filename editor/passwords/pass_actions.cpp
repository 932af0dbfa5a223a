#include "pass_actions.h"

#include "pass_db.h"

namespace zord {

PasswordRules evaluatePasswordRules(const TPassDB& db, const PackagePasswordState& state) {
    PasswordRules rules;
    rules.entries = db.Count();
    rules.manager = rules.entries > 0;
    const bool editable = state.open && state.editable;
    const TArcShortInfo* entry = editable && !state.id.empty() ? db.FindPackage(state.id) : nullptr;
    rules.store = editable && !entry && !state.userPassword.empty();
    // An entry whose password cannot be opened has nothing to retrieve or compare; it can only be deleted.
    if (entry && entry->Usable()) {
        const bool same = TPassDB::PlainPassword(*entry) == state.userPassword;
        rules.retrieve = !same;
        rules.remove = same;
    } else if (entry) {
        rules.remove = true;
    }
    return rules;
}

PasswordActions::PasswordActions(std::function<TPassDB&()> database) : database_(std::move(database)) {}

PasswordRules PasswordActions::rules() const {
    return packageState ? evaluatePasswordRules(db(), packageState()) : PasswordRules{};
}

bool PasswordActions::StorePass() {
    if (!packageState || !rules().store) return false;
    const PackagePasswordState s = packageState();
    if (!s.open || s.id.empty() || s.userPassword.empty()) return false;
    return db().StorePackage(s.id, s.userPassword, s.project, s.package, s.version, s.date, s.path) >= 0;
}

bool PasswordActions::RetrievePass() {
    if (!packageState || !setCurrentPassword || !rules().retrieve) return false;
    const PackagePasswordState s = packageState();
    const TArcShortInfo* entry = db().FindPackage(s.id);
    if (!s.open || !s.editable || !entry) return false;
    const std::string password = TPassDB::PlainPassword(*entry);
    setCurrentPassword(password);
    return true;
}

bool PasswordActions::DeletePass() {
    if (!packageState || !rules().remove) return false;
    const PackagePasswordState s = packageState();
    if (!s.open || !s.editable || !db().HasPackage(s.id)) return false;
    if (confirmDelete && !confirmDelete()) return false;
    db().DeletePackage(s.id);
    return true;
}

void PasswordActions::PackageOpened() {
    if (!autoManaged() || !packageState) return;
    RetrievePass();
    // The entry follows the package: its last location and identity fields are refreshed, with the user
    // password that is now in force. An entry whose password cannot be opened is left as it is.
    const PackagePasswordState s = packageState();
    if (!s.open || !s.editable || s.id.empty()) return;
    const TArcShortInfo* entry = db().FindPackage(s.id);
    if (!entry || !entry->Usable()) return;
    db().StorePackage(s.id, s.userPassword, s.project, s.package, s.version, s.date, s.path);
}

void PasswordActions::PackageCreated() {
    if (autoManaged()) StorePass();
}

void PasswordActions::PropertiesConfirmed() {
    if (autoManaged()) StorePass();
}

}  // namespace zord
