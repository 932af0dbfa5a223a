#include "settings_access.h"

#include <charconv>

namespace zord {

bool MemorySettings::readBool(const std::string& key, bool defaultValue) {
    const auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    return defaultValue;
}

int MemorySettings::readInt(const std::string& key, int defaultValue) {
    const auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    int value = 0;
    const char* first = it->second.data();
    const char* last = first + it->second.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return (error == std::errc() && end == last) ? value : defaultValue;
}

std::string MemorySettings::readString(const std::string& key, const std::string& defaultValue) {
    const auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

bool MemorySettings::readList(const std::string& key, std::vector<std::string>& list) {
    const auto it = lists.find(key);
    if (it == lists.end()) return false;
    list = it->second;
    return true;
}

void MemorySettings::writeBool(const std::string& key, bool value) {
    values[key] = value ? "true" : "false";
}
void MemorySettings::writeInt(const std::string& key, int value) {
    values[key] = std::to_string(value);
}
void MemorySettings::writeString(const std::string& key, const std::string& value) {
    values[key] = value;
}
void MemorySettings::writeList(const std::string& key, const std::vector<std::string>& list) {
    lists[key] = list;
}

std::string MemorySettings::readProtected(const std::string& key) {
    const auto it = secrets.find(key);
    return it == secrets.end() ? std::string() : it->second;
}

void MemorySettings::writeProtected(const std::string& key, const std::string& value) {
    secrets[key] = value;
}

}  // namespace zord
