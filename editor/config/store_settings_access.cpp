/*
 * Passes each typed read and write on to the XmlStore held by reference, which must outlive this
 * object. The store's writes report success as a result that is dropped here; a caller learns of a
 * failed write through the store's own error callback, and a read-only store refuses silently.
 */
#include "store_settings_access.h"

#include "editor/config/xml_store.h"

namespace zord {

bool StoreSettingsAccess::readBool(const std::string& path, bool defaultValue) {
    return store_.readBoolean(path, defaultValue);
}
int StoreSettingsAccess::readInt(const std::string& path, int defaultValue) {
    return store_.readInteger(path, defaultValue);
}
std::string StoreSettingsAccess::readString(const std::string& path, const std::string& defaultValue) {
    return store_.readString(path, defaultValue);
}
bool StoreSettingsAccess::readStringList(const std::string& path, std::vector<std::string>& list) {
    return store_.readStringList(path, list);
}
void StoreSettingsAccess::writeBool(const std::string& path, bool value) {
    store_.writeBoolean(path, value);
}
void StoreSettingsAccess::writeInt(const std::string& path, int value) {
    store_.writeInteger(path, value);
}
void StoreSettingsAccess::writeString(const std::string& path, const std::string& value) {
    store_.writeString(path, value);
}
void StoreSettingsAccess::writeStringList(const std::string& path, const std::vector<std::string>& list) {
    store_.writeStringList(path, list);
}
std::string StoreSettingsAccess::readProtected(const std::string& path) {
    // The usable flag is dropped, so a value that cannot be opened reads as an empty password; the
    // store's onUnusableProtectedValue callback tells the two apart.
    return store_.readProtected(path).password;
}
void StoreSettingsAccess::writeProtected(const std::string& path, const std::string& value) {
    store_.writeProtected(path, value);
}

}  // namespace zord
