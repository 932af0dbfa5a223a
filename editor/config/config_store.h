// The configuration store: the per-user settings file "<user data folder>/<base name>.xml" (zord.xml) with the
// root "Configuration", reloaded before every read and saved after every write (see xml_store.h), read and
// written through the key table (config_keys.h).
//
// Opening: open() creates the user data folder, attaches the file in the read-only state and, when the file
// is not a readable XML document, moves it to "<base name>Old.xml" (replacing an older copy) and starts over
// with an empty document. It reports that case once through onDamagedFile, for the window layer to tell the
// user. Opening again with the same paths changes nothing.
#pragma once

#include "config_keys.h"
#include "protect.h"
#include "user_data.h"
#include "xml_store.h"

#include <functional>
#include <memory>
#include <optional>

namespace zord {

class ConfigStore : public XmlStore {
public:
    ConfigStore();
    ~ConfigStore() override;

    // Opens the store on the configuration file of `paths`, with the protector of that user (keyring when one
    // answers, else the key file of paths.keyFolder, moved there from the configuration folder when it is still
    // there). Returns the damaged-file report when recovery ran.
    std::optional<DamagedFileReport> open(const UserDataPaths& paths,
                                          const PasswordProtector::Options* protection = nullptr);
    const UserDataPaths& paths() const { return paths_; }

    // Called once for a damaged configuration file found by open().
    std::function<void(const DamagedFileReport&)> onDamagedFile;
    // Called once when the key of protected values is first needed and its key file cannot be read (see
    // protect.h: the file is kept, no new key is made).
    std::function<void(const KeyError&)> onKeyFileUnreadable;

    // Typed access through the key table. Integer and number keys with a range are clamped into it.
    bool value(const BoolKey& key);
    int value(const IntKey& key);
    int value(const NumberKey& key);
    std::string value(const StringKey& key);
    // The stored list, or `fallback` when the list was never written.
    std::vector<std::string> value(const ListKey& key, std::vector<std::string> fallback = {});
    ProtectedText value(const ProtectedKey& key);
    // Items that cannot be unprotected are left out; `unusable` counts them.
    std::vector<std::string> value(const ProtectedListKey& key, int* unusable = nullptr);

    bool setValue(const BoolKey& key, bool value);
    bool setValue(const IntKey& key, int value);
    bool setValue(const NumberKey& key, int value);
    bool setValue(const StringKey& key, std::string_view value);
    bool setValue(const ListKey& key, const std::vector<std::string>& value);
    bool setValue(const ProtectedKey& key, std::string_view password);
    bool setValue(const ProtectedListKey& key, const std::vector<std::string>& passwords);

private:
    UserDataPaths paths_;
    std::unique_ptr<PasswordProtector> protector_;
    bool opened_ = false;
};

// The general settings the editor services applies after opening (and writes back at its end).
struct GeneralSettings {
    std::string language = "en";
    bool showHint = true;
    bool skinned = false;
    std::string skinName = kFirstBuiltInSkin;
    int hueOffset = 0;   // 0..360
    int saturation = 0;  // 0..100
};

// Reads the general settings, ranges applied. `firstBuiltInSkin` is the default skin name (empty when the
// program has no built-in skin: the skin name is then left empty).
GeneralSettings readGeneralSettings(ConfigStore& store, std::string_view firstBuiltInSkin = kFirstBuiltInSkin);
// Writes "General\Language", "Visual\Skinned", "Visual\Skin\Name", "Visual\Skin\HueOffset" and
// "Visual\Skin\Saturation".
bool writeGeneralSettings(ConfigStore& store, const GeneralSettings& settings);

}  // namespace zord
