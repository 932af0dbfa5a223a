// The password actions of the main window (store, retrieve, delete), their enabling rules, and the steps
// of automated password management at opening, creation and after the properties dialog.
//
// The main window wires them so:
//   enabling:  rules = evaluatePasswordRules(PassDB(), snapshot) fills EnablingInput's storePassAllowed,
//              retrievePassAllowed, deletePassAllowed and passwordEntries;
//   commands:  acStorePass -> StorePass(), acRetrievePass -> RetrievePass(), acDeletePass -> DeletePass();
//   automated: OpenPackage's step 3 -> PackageOpened(), New (and command N) after the properties dialog's
//              OK -> PackageCreated(), acProperties after OK -> PropertiesConfirmed(); each does nothing
//              while the mode is off.
// Every command re-evaluates its rule first and does nothing when the action is disabled, as a click would.
#pragma once

#include <functional>
#include <string>

namespace zord {

class TPassDB;

// What the rules see of the open package.
struct PackagePasswordState {
    bool open = false;            // a package is open
    bool editable = false;        // this installation may edit it
    std::string id;               // the info block's "Id"
    std::string userPassword;     // UserPassword(): empty while the default package password is in force
    std::string project, package, version, date;  // info-block fields stored with the entry
    std::string path;             // full path of the package file
};

struct PasswordRules {
    bool store = false;      // acStorePass
    bool retrieve = false;   // acRetrievePass
    bool remove = false;     // acDeletePass
    bool manager = false;    // acPassMan
    int entries = 0;         // entries of the database
};

PasswordRules evaluatePasswordRules(const TPassDB& db, const PackagePasswordState& state);

class PasswordActions {
public:
    // The database is asked for on every call (it is created on first use).
    explicit PasswordActions(std::function<TPassDB&()> database);

    // The open package as it stands now (asked again after every step that changes the password).
    std::function<PackagePasswordState()> packageState;
    // SetCurrentPassword of the session (an empty text gives the default package password).
    std::function<void(const std::string& password)> setCurrentPassword;
    // Asked before a stored password is deleted; true to go on. The Qt side asks "Delete password for this
    // package?" when "Confirmation\Delete" is on and answers true otherwise. Unset means go on.
    std::function<bool()> confirmDelete;
    // Whether the automated mode is on ("Managers\Passwords\AutoManage", the check state of acAutoPM).
    // Unset: on.
    std::function<bool()> autoManage;

    PasswordRules rules() const;

    // Each returns true when it ran (its action was enabled and its conditions held).
    bool StorePass();
    bool RetrievePass();
    bool DeletePass();

    // Automated steps; nothing while the mode is off.
    void PackageOpened();
    void PackageCreated();
    void PropertiesConfirmed();

private:
    bool autoManaged() const { return !autoManage || autoManage(); }
    TPassDB& db() const { return database_(); }
    std::function<TPassDB&()> database_;
};

}  // namespace zord
