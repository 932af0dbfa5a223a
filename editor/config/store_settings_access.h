// The configuration store (or any XML settings store) seen through SettingsAccess, so the windows of the
// editor read and write their keys in the user's settings file.
#pragma once

#include "editor/addfiles/settings_access.h"

namespace zord {

class XmlStore;

class StoreSettingsAccess final : public SettingsAccess {
public:
    explicit StoreSettingsAccess(XmlStore& store) : store_(store) {}

    bool readBool(const std::string& key, bool defaultValue) override;
    int readInt(const std::string& key, int defaultValue) override;
    std::string readString(const std::string& key, const std::string& defaultValue) override;
    bool readList(const std::string& key, std::vector<std::string>& list) override;
    void writeBool(const std::string& key, bool value) override;
    void writeInt(const std::string& key, int value) override;
    void writeString(const std::string& key, const std::string& value) override;
    void writeList(const std::string& key, const std::vector<std::string>& list) override;
    std::string readProtected(const std::string& key) override;
    void writeProtected(const std::string& key, const std::string& value) override;

private:
    XmlStore& store_;
};

}  // namespace zord
