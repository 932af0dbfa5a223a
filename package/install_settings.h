// Installation settings shared by the editor and the engine plug-in: a small "key=value" file named
// "qxinstall.ini" beside the programs (the environment variable QX_INSTALL_SETTINGS names another file).
//   DefaultPackagePassword  32 upper-case hexadecimal digits, provisioned by the build; stands in for an
//                           empty package password on both sides. Never printed or logged.
//   creatorId               the editor installation's GUID text, provisioned on the editor's first start.
#pragma once

#include <map>
#include <string>

namespace qx {

inline constexpr const char* kInstallSettingsFileName = "qxinstall.ini";
inline constexpr const char* kInstallSettingsEnv = "QX_INSTALL_SETTINGS";
inline constexpr const char* kDefaultPackagePasswordKey = "DefaultPackagePassword";
inline constexpr const char* kCreatorIdKey = "CreatorId";

class InstallSettings {
public:
    // The settings file for a program or library that lives in moduleDir.
    static std::string pathFor(const std::string& moduleDir);

    // Reads the file; a missing or unreadable file gives empty settings.
    static InstallSettings load(const std::string& path);

    std::string value(const std::string& key) const;
    void setValue(const std::string& key, const std::string& value);

    // The default package password when it is well formed (32 upper-case hex digits), else empty.
    std::string defaultPackagePassword() const;

    // The file's text: the "[Installation]" section line, then one "key=value" line per value. Writing it
    // is the editor's business (install_settings_writer.h): the plug-in only reads.
    std::string text() const;

private:
    std::map<std::string, std::string> values_;
};

bool isWellFormedDefaultPassword(const std::string& text);

}  // namespace qx
