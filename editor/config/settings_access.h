// The typed key/value access the windows of this folder and the main window need from the configuration
// store. The store (or a test's memory map) implements it; keys are backslash paths.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zord {

class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;
    virtual bool readBool(const std::string& key, bool defaultValue) = 0;
    virtual int readInt(const std::string& key, int defaultValue) = 0;
    virtual std::string readString(const std::string& key, const std::string& defaultValue) = 0;
    // Leaves the list as it was and returns false when the key was never written.
    virtual bool readList(const std::string& key, std::vector<std::string>& list) = 0;
    virtual void writeBool(const std::string& key, bool value) = 0;
    virtual void writeInt(const std::string& key, int value) = 0;
    virtual void writeString(const std::string& key, const std::string& value) = 0;
    virtual void writeList(const std::string& key, const std::vector<std::string>& list) = 0;
    // Values that hold a password: the store keeps them in protected form, never in clear.
    virtual std::string readProtected(const std::string& key) = 0;
    virtual void writeProtected(const std::string& key, const std::string& value) = 0;
};

// Settings kept in memory; values are held as text, lists separately.
class MemorySettings final : public SettingsAccess {
public:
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

    bool has(const std::string& key) const {
        return values.count(key) != 0 || lists.count(key) != 0 || secrets.count(key) != 0;
    }

    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, std::string> secrets;
};

}  // namespace zord
