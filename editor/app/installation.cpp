/*
 * Finds or makes the creator identity and reads the default package password. loadInstallation
 * tries the program's settings, then the user's fallback file, and accepts only an identity that
 * passes isGuidText; failing both, it stores one from newGuidText.
 */
#include "installation.h"

#include "paths.h"
#include "package/install_settings.h"
#include "package/install_settings_writer.h"

#include <cctype>
#include <cstdint>
#include <random>

namespace zord {
namespace {

// An empty result means there is no user data folder, and so no fallback to read or write.
std::string fallbackPath(const std::string& userDataFolder) {
    return userDataFolder.empty() ? std::string()
                                  : withTrailingSeparator(userDataFolder) + qx::kInstallSettingsFileName;
}

}  // namespace

std::string newGuidText() {
    std::random_device device;
    std::uint8_t bytes[16];
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device() & 0xFF);
    // Keeps the low four bits and sets the high ones to 4: 0xA7 becomes 0x47, so the third group
    // starts with "4".
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Sets the top two bits to 10: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, A or
    // B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* digits = "0123456789ABCDEF";
    std::string text = "{";
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 land at text positions 9, 14, 19 and 24, where
        // isGuidText expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text + "}";
}

bool isGuidText(const std::string& text) {
    // 38 characters are 32 digits, four hyphens and two braces. Lower-case digits pass as well.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

Installation loadInstallation(const std::string& programDir, const std::string& userDataFolder) {
    Installation result;
    const std::string path = qx::InstallSettings::pathFor(programDir);
    qx::InstallSettings settings = qx::InstallSettings::load(path);
    result.defaultPackagePassword = settings.defaultPackagePassword();

    if (const std::string id = settings.value(qx::kCreatorIdKey); isGuidText(id)) {
        result.creatorId = id;
        result.creatorIdFile = path;
        return result;
    }
    const std::string fallback = fallbackPath(userDataFolder);
    qx::InstallSettings own = fallback.empty() ? qx::InstallSettings() : qx::InstallSettings::load(fallback);
    if (const std::string id = own.value(qx::kCreatorIdKey); isGuidText(id)) {
        result.creatorId = id;
        result.creatorIdFile = fallback;
        return result;
    }

    const std::string id = newGuidText();
    // The identity is added to the settings already loaded, and the whole set is saved.
    settings.setValue(qx::kCreatorIdKey, id);
    result.settingsWriteError = qx::saveInstallSettings(settings, path);
    if (!result.settingsWriteError) {
        result.creatorId = id;
        result.creatorIdFile = path;
        return result;
    }
    // The installation folder is not writable: the identity goes to the user's own file, without the
    // shared default password.
    qx::InstallSettings identityOnly;
    identityOnly.setValue(qx::kCreatorIdKey, id);
    // With no fallback the identity stays empty and settingsWriteError tells why.
    if (fallback.empty()) return result;
    result.fallbackWriteError = qx::saveInstallSettings(identityOnly, fallback);
    if (!result.fallbackWriteError) {
        result.creatorId = id;
        result.creatorIdFile = fallback;
    }
    return result;
}

}  // namespace zord
