// The password actions of the main window (store, retrieve, delete), their enabling rules, and the steps
// of automated password management at opening, creation and after the properties dialog.
//
// The main window wires them so:
//   enabling:  rules = evaluatePasswordRules(passwordDatabase(), snapshot) fills EnablingInput's storePassAllowed,
//              retrievePassAllowed, deletePassAllowed and passwordEntries;
//   commands:  StorePassword -> storePassword(), RetrievePassword -> retrievePassword(), DeletePassword ->
//   deletePassword(); automated: openPackage's step 3 -> packageOpened(), New (and command N) after the properties
//   dialog's
//              OK -> packageCreated(), Properties after OK -> propertiesConfirmed(); each does nothing
//              while the mode is off.
// Every command re-evaluates its rule first and does nothing when the action is disabled, as a click would.
#pragma once

#include <functional>
#include <string>

namespace zord {

class PasswordDatabase;

// What the rules see of the open package.
struct PackagePasswordState {
    bool open = false;         // a package is open
    bool editable = false;     // this installation may edit it
    std::string id;            // the info block's "Id"
    std::string userPassword;  // userPassword(): empty while the default package password is in force
    std::string project, package, version, date;  // info-block fields stored with the entry
    std::string path;                             // full path of the package file
};

struct PasswordRules {
    bool store = false;     // StorePassword
    bool retrieve = false;  // RetrievePassword
    bool remove = false;    // DeletePassword
    bool manager = false;   // PasswordManager
    int entries = 0;        // entries of the database
};

PasswordRules evaluatePasswordRules(const PasswordDatabase& db, const PackagePasswordState& state);

class PasswordActions {
public:
    // The database is asked for on every call (it is created on first use).
    explicit PasswordActions(std::function<PasswordDatabase&()> database);

    // The open package as it stands now (asked again after every step that changes the password).
    std::function<PackagePasswordState()> packageState;
    // setCurrentPassword of the session (an empty text gives the default package password).
    std::function<void(const std::string& password)> setCurrentPassword;
    // Asked before a stored password is deleted; true to go on. The Qt side asks "Delete password for this
    // package?" when "Confirmation\Delete" is on and answers true otherwise. Unset means go on.
    std::function<bool()> confirmDelete;
    // Whether the automated mode is on ("Managers\Passwords\AutoManage", the check state of AutomatePasswords).
    // Unset: on.
    std::function<bool()> autoManage;

    PasswordRules rules() const;

    // Each returns true when it ran (its action was enabled and its conditions held).
    bool storePassword();
    bool retrievePassword();
    bool deletePassword();

    // Automated steps; nothing while the mode is off.
    void packageOpened();
    void packageCreated();
    void propertiesConfirmed();

private:
    bool autoManaged() const { return !autoManage || autoManage(); }
    PasswordDatabase& db() const { return database_(); }
    std::function<PasswordDatabase&()> database_;
};

}  // namespace zord
