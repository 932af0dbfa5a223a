// Writing the installation settings file (install_settings.h). Kept apart from qxpackage: the engine plug-in
// links qxpackage and only reads the file, while writing goes through the POSIX safe file replacement.
#pragma once

#include "package/install_settings.h"

#include <filesystem>
#include <system_error>

namespace qx {

// Writes the settings to path through the safe file replacement (safe_file.h): readable by its owner only,
// complete or not there at all, so writers running at once never mix their files (the last one wins).
// The folder is created when missing. An error code from the system when the file could not be written;
// the file on disk is then as it was.
std::error_code saveInstallSettings(const InstallSettings& settings, const std::filesystem::path& path);

}  // namespace qx
