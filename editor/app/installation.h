// The installation settings as the editor uses them: the default package password shared with the engine
// plug-in, and the installation's creator identity, provisioned on the first start.
#pragma once

#include <string>
#include <system_error>

namespace zord {

// A new GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal (random,
// version 4).
std::string newGuidText();
bool isGuidText(const std::string& text);

struct Installation {
    std::string defaultPackagePassword;  // 32 upper-case hex digits, or empty when the settings hold none
    std::string creatorId;               // GUID text; empty only when it could be neither read nor stored
    std::string creatorIdFile;           // the settings file that holds the creator identity
    // Why a new identity could not be stored in the installation settings (then the fallback file was tried),
    // and why not in the fallback file either; nothing where the write succeeded or was not needed.
    std::error_code settingsWriteError;
    std::error_code fallbackWriteError;
};

// Reads the installation settings of the program in programDir (or the file QX_INSTALL_SETTINGS names).
// When they hold no well-formed creator identity, a fallback file "qxinstall.ini" in the user data folder
// is consulted; when neither has one, a new identity is made and stored in the installation settings, or
// (when that file cannot be written) in the fallback file, which then holds only the identity.
Installation loadInstallation(const std::string& programDir, const std::string& userDataFolder);

}  // namespace zord
