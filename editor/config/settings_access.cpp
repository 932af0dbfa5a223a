/*
 * Keeps settings in three separate maps: single values as text, string lists, and passwords.
 * Booleans and numbers become text when written and are parsed again when read, so text that does
 * not parse gives the caller's default rather than an error. A path written as one kind is not
 * seen by reads of another map.
 */
#include "settings_access.h"

#include <charconv>

namespace zord {

bool MemorySettings::readBool(const std::string& path, bool defaultValue) {
    const auto it = values_.find(path);
    if (it == values_.end()) return defaultValue;
    // The match is exact: "TRUE" or " 1" is not recognised and falls through to the default.
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    return defaultValue;
}

int MemorySettings::readInt(const std::string& path, int defaultValue) {
    const auto it = values_.find(path);
    if (it == values_.end()) return defaultValue;
    int value = 0;
    const char* first = it->second.data();
    const char* last = first + it->second.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be consumed, so "12px", " 12" and the empty text all give the default.
    return (error == std::errc() && end == last) ? value : defaultValue;
}

std::string MemorySettings::readString(const std::string& path, const std::string& defaultValue) {
    const auto it = values_.find(path);
    return it == values_.end() ? defaultValue : it->second;
}

bool MemorySettings::readStringList(const std::string& path, std::vector<std::string>& list) {
    const auto it = lists_.find(path);
    if (it == lists_.end()) return false;
    list = it->second;
    return true;
}

void MemorySettings::writeBool(const std::string& path, bool value) {
    values_[path] = value ? "true" : "false";
}
void MemorySettings::writeInt(const std::string& path, int value) {
    values_[path] = std::to_string(value);
}
void MemorySettings::writeString(const std::string& path, const std::string& value) {
    values_[path] = value;
}
void MemorySettings::writeStringList(const std::string& path, const std::vector<std::string>& list) {
    lists_[path] = list;
}

std::string MemorySettings::readProtected(const std::string& path) {
    const auto it = secrets_.find(path);
    // A missing password and a stored empty one read alike.
    return it == secrets_.end() ? std::string() : it->second;
}

void MemorySettings::writeProtected(const std::string& path, const std::string& value) {
    secrets_[path] = value;
}

}  // namespace zord
