// Entry points of the password windows and services for the rest of the editor (Qt side).
#pragma once

#include "editor/passwords/password_actions.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace zord {

class ConfigStore;
struct DamagedFileReport;

// Sets the password database up beside the configuration file of `config` ("<base name>passwordDatabase.xml"), with
// the store's protector; a damaged file shows the four-line error box. Call once after the store is open.
void setupPasswordDatabaseFor(ConfigStore& config);
// The four-line text of that box.
QString passDBDamagedText(const DamagedFileReport& report);

// The question before a stored password is deleted: asked only while "Confirmation\Delete" is on.
// For PasswordActions::confirmDelete.
bool confirmDeletePassword(QWidget* owner, ConfigStore& config);

// The password generator (see password_generator_dialog.h): shown modally; its six values are read from the store at
// creation and written back when it closes, whatever the result. Returns the modal result.
int showPasswordGenerator(QWidget* owner, ConfigStore& config);

// Runs the generator for a password field: clears the clipboard, shows the generator and returns the text
// the clipboard holds afterwards (empty when the user cancelled).
QString generatePasswordThroughClipboard(QWidget* owner, ConfigStore& config);

// The user default password and its use flag, held by the main window.
struct UserDefaultPassword {
    bool use = false;
    std::string password;
};

// The Default Password dialog: presets its field with `password` when that is not empty; on OK the history
// is written, `values` take the field's text and the check box, `password` the field's text, and the
// result is QDialog::Accepted.
int editDefaultPassword(QWidget* owner, ConfigStore& config, UserDefaultPassword& values, QString& password);

}  // namespace zord
