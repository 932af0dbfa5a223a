/*
 * Decides whether a flat name is usable on both Linux and Windows by refusing special names,
 * characters, endings and device stems.
 */
#include "package/portable_names.h"

#include "package/conventions.h"

#include <string>

namespace qx {

namespace {

bool isWindowsDeviceName(std::string_view name) {
    // Cuts at the first dot, then drops blanks before it: "Con .tar.gz" is tested as "con".
    const std::string stem = asciiLower(name.substr(0, name.find('.')));
    const auto trimmed = stem.substr(0, stem.find_last_not_of(' ') + 1);
    if (trimmed == "con" || trimmed == "prn" || trimmed == "aux" || trimmed == "nul") return true;
    return trimmed.size() == 4 && (trimmed.starts_with("com") || trimmed.starts_with("lpt")) && trimmed[3] >= '0' &&
           trimmed[3] <= '9';
}

}  // namespace

bool isPortableFileName(std::string_view name) {
    if (name.empty()) return true;
    if (name == "." || name == ".." || hasControlCharacter(name)) return false;
    if (name.find_first_of("<>:\"|?*/\\") != std::string_view::npos) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return !isWindowsDeviceName(name);
}

}  // namespace qx
