// A configuration store for one test: its file in a folder of the test's, its secrets protected by a key file
// there (never the desktop's keyring).
#pragma once

#include "editor/config/config_store.h"
#include "tests/support/temp_folder.h"

#include <filesystem>

namespace zord::test {

// Opens `config` on folder/zord.xml with the key file folder/zordProtect.key.
inline void openTestConfig(ConfigStore& config, const std::filesystem::path& folder) {
    PasswordProtector::Options protection;
    protection.keyFile = folder / "zordProtect.key";
    protection.useSecretService = false;
    config.open(UserDataPaths{folder, "zord"}, &protection);
}

// A store opened that way in a temporary folder of its own.
struct TempConfig {
    TempFolder folder{TempFolder::KeepUser};
    ConfigStore store;
    TempConfig() { openTestConfig(store, folder.path()); }
    std::string fileText() { return store.documentText(); }
};

}  // namespace zord::test
