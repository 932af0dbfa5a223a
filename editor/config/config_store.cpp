/*
 * Binds the settings file to typed keys: open() chooses the paths, sets up the password protector
 * and attaches the file, and the value and setValue overloads then pass each key's path and
 * default to the XmlStore readers and writers. Ranges are applied on reading, not on writing. The
 * protector belongs to this class and the base gets a plain pointer to it, so it is installed
 * before the file is opened. The two functions at the end carry the general settings as a group.
 */
#include "config_store.h"

#include <algorithm>
#include <cmath>

namespace zord {

ConfigStore::ConfigStore() : XmlStore("Configuration", ReloadPolicy::EveryAccess) {}

ConfigStore::~ConfigStore() = default;

std::optional<DamagedFileReport> ConfigStore::open(const UserDataPaths& paths,
                                                   const PasswordProtector::Options* protection) {
    // Only the configuration file is compared, so a repeated call with the same file but another
    // `protection` keeps the protector already in use.
    if (opened_ && attached() && file() == paths.configFile()) return std::nullopt;
    paths_ = paths;
    ensureFolder(paths_.folder);  // a folder that cannot be made shows up as failed writes later
    PasswordProtector::Options options;
    if (protection) options = *protection;
    // A key file named by the caller is taken as it is, with no former place added. Otherwise the
    // default place is used, and the former one is passed along only when it differs, since a move
    // onto itself would make no sense.
    if (options.keyFile.empty()) {
        options.keyFile = paths_.protectionKeyFile();
        if (paths_.formerProtectionKeyFile() != options.keyFile)
            options.formerKeyFile = paths_.formerProtectionKeyFile();
    }
    protector_ = std::make_unique<PasswordProtector>(options);
    // The member is looked up when the error occurs, not copied here, so a handler may be attached
    // after open(). It must be there before the first password is sealed or unsealed, because the
    // protector looks for its key once, at that moment.
    protector_->onKeyFileUnreadable = [this](const KeyError& error) {
        if (onKeyFileUnreadable) onKeyFileUnreadable(error);
    };
    setProtector(protector_.get());
    opened_ = true;
    auto report = openWithRecovery(*this, paths_.configFile(), paths_.configDamagedCopy());
    // Runs inside open(), so onDamagedFile has to be set beforehand; a caller without a handler
    // can use the returned report.
    if (report && onDamagedFile) onDamagedFile(*report);
    return report;
}

bool ConfigStore::value(const BoolKey& key) {
    return readBoolean(key.path, key.defaultValue);
}

int ConfigStore::value(const IntKey& key) {
    return key.clamped(readInteger(key.path, key.defaultValue));
}

// The stored number may have a fraction: with a range of 0 to 100, 99.5 rounds to 100 and 250 is
// cut to 100. Clamping comes before the cast because converting a double outside the range of int
// is undefined. NaN is caught first, since std::clamp would let it through.
int ConfigStore::value(const NumberKey& key) {
    const double stored = readFloat(key.path, key.defaultValue);
    if (std::isnan(stored)) return key.defaultValue;
    return static_cast<int>(
        std::clamp(std::round(stored), static_cast<double>(key.low), static_cast<double>(key.high)));
}

std::string ConfigStore::value(const StringKey& key) {
    return readString(key.path, key.defaultValue);
}

std::vector<std::string> ConfigStore::value(const ListKey& key, std::vector<std::string> fallback) {
    // `fallback` is both input and result: the reader overwrites it when a list is stored and
    // otherwise leaves it alone.
    readStringList(key.path, fallback);
    return fallback;
}

ProtectedText ConfigStore::value(const ProtectedKey& key) {
    return readProtected(key.path);
}

std::vector<std::string> ConfigStore::value(const ProtectedListKey& key, int* unusable) {
    std::vector<std::string> list;
    readProtectedList(key.path, list, unusable);
    return list;
}

bool ConfigStore::setValue(const BoolKey& key, bool value) {
    return writeBoolean(key.path, value);
}
// The value is passed on unclamped; a number outside the key's range is brought back into it by
// value().
bool ConfigStore::setValue(const IntKey& key, int value) {
    return writeInteger(key.path, value);
}
// Written as a whole number although it is read as a float, so a stored 12.5 that is read and
// written back becomes 13.
bool ConfigStore::setValue(const NumberKey& key, int value) {
    return writeInteger(key.path, value);
}
bool ConfigStore::setValue(const StringKey& key, std::string_view value) {
    return writeString(key.path, value);
}
bool ConfigStore::setValue(const ListKey& key, const std::vector<std::string>& value) {
    return writeStringList(key.path, value);
}
bool ConfigStore::setValue(const ProtectedKey& key, std::string_view password) {
    return writeProtected(key.path, password);
}
bool ConfigStore::setValue(const ProtectedListKey& key, const std::vector<std::string>& passwords) {
    return writeProtectedList(key.path, passwords);
}

GeneralSettings readGeneralSettings(ConfigStore& store, std::string_view firstBuiltInSkin) {
    GeneralSettings settings;
    settings.language = store.value(keys::GeneralLanguage);
    settings.showHint = store.value(keys::VisualShowHint);
    settings.skinned = store.value(keys::VisualSkinned);
    // Reads by path instead of through value(), because the default is the caller's skin and not
    // the one in the key table. With no built-in skin, a stored name is ignored too.
    settings.skinName =
        firstBuiltInSkin.empty() ? std::string() : store.readString(keys::VisualSkinName.path, firstBuiltInSkin);
    settings.hueOffset = store.value(keys::VisualSkinHueOffset);
    settings.saturation = store.value(keys::VisualSkinSaturation);
    return settings;
}

// showHint is read with the group but not written here, so a change to it in `settings` is not
// saved by this call.
bool writeGeneralSettings(ConfigStore& store, const GeneralSettings& settings) {
    XmlStore::Batch batch(store);
    bool ok = store.setValue(keys::GeneralLanguage, settings.language);
    // The call stands before `&& ok` so that it runs even after a failure: if the language cannot
    // be written, the other four are still tried and the result is false.
    ok = store.setValue(keys::VisualSkinned, settings.skinned) && ok;
    ok = store.setValue(keys::VisualSkinName, settings.skinName) && ok;
    ok = store.setValue(keys::VisualSkinHueOffset, settings.hueOffset) && ok;
    ok = store.setValue(keys::VisualSkinSaturation, settings.saturation) && ok;
    // finish() comes first for the same reason; with `ok` in front, a failed write would skip it.
    return batch.finish() && ok;
}

}  // namespace zord
