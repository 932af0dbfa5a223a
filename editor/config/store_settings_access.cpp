#include "store_settings_access.h"

#include "editor/config/xml_store.h"

namespace zord {

bool StoreSettingsAccess::readBool(const std::string& key, bool defaultValue) {
    return store_.readBoolean(key, defaultValue);
}
int StoreSettingsAccess::readInt(const std::string& key, int defaultValue) {
    return store_.readInteger(key, defaultValue);
}
std::string StoreSettingsAccess::readString(const std::string& key, const std::string& defaultValue) {
    return store_.readString(key, defaultValue);
}
bool StoreSettingsAccess::readList(const std::string& key, std::vector<std::string>& list) {
    return store_.readStringList(key, list);
}
void StoreSettingsAccess::writeBool(const std::string& key, bool value) {
    store_.writeBoolean(key, value);
}
void StoreSettingsAccess::writeInt(const std::string& key, int value) {
    store_.writeInteger(key, value);
}
void StoreSettingsAccess::writeString(const std::string& key, const std::string& value) {
    store_.writeString(key, value);
}
void StoreSettingsAccess::writeList(const std::string& key, const std::vector<std::string>& list) {
    store_.writeStringList(key, list);
}
std::string StoreSettingsAccess::readProtected(const std::string& key) {
    return store_.readProtected(key).password;
}
void StoreSettingsAccess::writeProtected(const std::string& key, const std::string& value) {
    store_.writeProtected(key, value);
}

}  // namespace zord
