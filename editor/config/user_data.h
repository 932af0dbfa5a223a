// Where the editor keeps its per-user files: the user data folder "$XDG_CONFIG_HOME/Varnok/ZORD/" (with
// "~/.config" when XDG_CONFIG_HOME is unset or not absolute) and the program's base name, from which the
// configuration file, the password database and their damaged copies take their names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zord {

// The user data folder (not created here).
std::filesystem::path userDataFolder();

// The folder of the user's own keys, apart from the configuration: "$XDG_DATA_HOME/Varnok/ZORD/" (with
// "~/.local/share" when XDG_DATA_HOME is unset or not absolute). Not created here.
std::filesystem::path userKeyFolder();

// The running program's file name without folder and extension ("zord"); `fallback` when it cannot be read.
std::string programBaseName(std::string_view fallback = "zord");

// Creates the folder with every missing parent; folders it creates are private to the user (0700).
// Returns false when the folder does not exist afterwards, with the system's error and the folder it
// concerns (std::errc::not_a_directory when something else is in the way).
bool ensureFolder(const std::filesystem::path& folder, std::error_code* error = nullptr,
                  std::filesystem::path* failedFolder = nullptr);

struct UserDataPaths {
    std::filesystem::path folder;       // the user data folder
    std::string baseName;               // the program's base name
    std::filesystem::path keyFolder{};  // where the key file lives; empty: in `folder` (a private test folder)

    static UserDataPaths current() { return {userDataFolder(), programBaseName(), userKeyFolder()}; }

    std::filesystem::path configFile() const { return folder / (baseName + ".xml"); }
    std::filesystem::path configDamagedCopy() const { return folder / (baseName + "Old.xml"); }
    std::filesystem::path passwordsFile() const { return folder / (baseName + "PassDB.xml"); }
    std::filesystem::path passwordsDamagedCopy() const { return folder / (baseName + "PassDBOld.xml"); }
    // The key file of protected values, used when no session keyring answers.
    std::filesystem::path protectionKeyFile() const {
        return (keyFolder.empty() ? folder : keyFolder) / (baseName + "Protect.key");
    }
    // Where the key file was kept before it moved out of the configuration folder.
    std::filesystem::path formerProtectionKeyFile() const { return folder / (baseName + "Protect.key"); }
};

}  // namespace zord
