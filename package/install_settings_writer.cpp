/*
 * Saves the settings by handing their whole text to replaceFile() with private access.
 */
#include "package/install_settings_writer.h"

#include "package/safe_file.h"

namespace qx {

std::error_code saveInstallSettings(const InstallSettings& settings, const std::filesystem::path& path) {
    return replaceFile(path, settings.text(), FileAccess::Private);
}

}  // namespace qx
