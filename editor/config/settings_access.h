// Typed access to the configuration keys for the windows: every read and write names a key of the key table
// (config_keys.h), whose default applies when the key was never written and whose range clamps what is read.
// The configuration store implements it (StoreSettingsAccess), and MemorySettings keeps values in memory for
// a window that has no settings file (and for tests). Implementations provide the untyped reads and writes by
// path; only this class calls them.
#pragma once

#include "config_keys.h"

#include <map>
#include <string>
#include <vector>

namespace zord {

class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;

    bool value(const BoolKey& key) { return readBool(key.path, key.defaultValue); }
    int value(const IntKey& key) { return key.clamped(readInt(key.path, key.defaultValue)); }
    std::string value(const StringKey& key) { return readString(key.path, key.defaultValue); }
    // Leaves the list as it was and returns false when the key was never written.
    bool readList(const ListKey& key, std::vector<std::string>& list) { return readStringList(key.path, list); }
    // A value that holds a password: the store keeps it in protected form, never in clear.
    std::string value(const ProtectedKey& key) { return readProtected(key.path); }

    void setValue(const BoolKey& key, bool value) { writeBool(key.path, value); }
    void setValue(const IntKey& key, int value) { writeInt(key.path, value); }
    void setValue(const StringKey& key, const std::string& value) { writeString(key.path, value); }
    void setValue(const ListKey& key, const std::vector<std::string>& list) { writeStringList(key.path, list); }
    void setValue(const ProtectedKey& key, const std::string& value) { writeProtected(key.path, value); }
    // A window placement is written a second time for the screen size it was made on (placementKey()).
    void setPlacement(const StringKey& key, const std::string& value, int screenWidth, int screenHeight) {
        writeString(key.path, value);
        writeString(placementKey(key.path, screenWidth, screenHeight), value);
    }

protected:
    virtual bool readBool(const std::string& path, bool defaultValue) = 0;
    virtual int readInt(const std::string& path, int defaultValue) = 0;
    virtual std::string readString(const std::string& path, const std::string& defaultValue) = 0;
    virtual bool readStringList(const std::string& path, std::vector<std::string>& list) = 0;
    virtual void writeBool(const std::string& path, bool value) = 0;
    virtual void writeInt(const std::string& path, int value) = 0;
    virtual void writeString(const std::string& path, const std::string& value) = 0;
    virtual void writeStringList(const std::string& path, const std::vector<std::string>& list) = 0;
    virtual std::string readProtected(const std::string& path) = 0;
    virtual void writeProtected(const std::string& path, const std::string& value) = 0;
};

// Settings kept in memory, by key path.
class MemorySettings final : public SettingsAccess {
public:
    // Whether a key was written.
    template <class Key>
    bool has(const Key& key) const {
        const std::string path = key.path;
        return values_.count(path) != 0 || lists_.count(path) != 0 || secrets_.count(path) != 0;
    }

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
    std::map<std::string, std::string> values_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace zord
