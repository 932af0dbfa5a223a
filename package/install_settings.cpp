/*
 * Reads "key=value" lines into a map, answers lookups and turns the map back into text. Section
 * lines, comments and lines without '=' are dropped by load(), so text() cannot reproduce them.
 * Values are stored unchecked; the default password is checked when it is asked for.
 */
#include "install_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qx {
namespace {

// The file is read in binary mode, so a Windows line still ends in '\r' here. Trailing blanks go
// too, leading ones stay.
std::string stripLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

std::string InstallSettings::pathFor(const std::string& moduleDir) {
    // A variable that is set but empty counts as unset.
    if (const char* overridePath = std::getenv(kInstallSettingsEnv); overridePath && *overridePath) return overridePath;
    return (std::filesystem::path(moduleDir) / kInstallSettingsFileName).string();
}

InstallSettings InstallSettings::load(const std::string& path) {
    InstallSettings settings;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        line = stripLineEnd(line);
        if (line.empty() || line[0] == '[' || line[0] == '#' || line[0] == ';') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Splits at the first '=': "a=b=c" stores "b=c" under "a". A repeated key keeps its last
        // value.
        settings.values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

std::string InstallSettings::value(const std::string& key) const {
    const auto it = values_.find(key);
    // A missing key and an empty value look the same to the caller.
    return it == values_.end() ? std::string() : it->second;
}

void InstallSettings::setValue(const std::string& key, const std::string& value) {
    values_[key] = value;
}

std::string InstallSettings::defaultPackagePassword() const {
    const std::string password = value(kDefaultPackagePasswordKey);
    return isWellFormedDefaultPassword(password) ? password : std::string();
}

std::string InstallSettings::text() const {
    std::string out = "[Installation]\n";
    // The map yields the keys in sorted order, not in file order.
    for (const auto& [key, value] : values_) out += key + '=' + value + '\n';
    return out;
}

bool isWellFormedDefaultPassword(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace qx
