// The configuration store (or any XML settings store) seen through SettingsAccess, so the windows of the
// editor read and write their keys in the user's settings file.
#pragma once

#include "settings_access.h"

namespace zord {

class XmlStore;

class StoreSettingsAccess final : public SettingsAccess {
public:
    explicit StoreSettingsAccess(XmlStore& store) : store_(store) {}

protected:
    bool readBool(const std::string& path, bool defaultValue) override;
    int readInt(const std::string& path, int defaultValue) override;
    std::string readString(const std::string& path, const std::string& defaultValue) override;
    bool readStringList(const std::string& path, std::vector<std::string>& list) override;
    void writeBool(const std::string& path, bool value) override;
    void writeInt(const std::string& path, int value) override;
    void writeString(const std::string& path, const std::string& value) override;
    void writeStringList(const std::string& path, const std::vector<std::string>& list) override;
    std::string readProtected(const std::string& path) override;
    void writeProtected(const std::string& path, const std::string& value) override;

private:
    XmlStore& store_;
};

}  // namespace zord
