/*
 * Chooses between the installed and the build-tree folders by testing whether the installed data
 * folder exists.
 */
#include "program_layout.h"

#include "install_layout.h"

#include <filesystem>
#include <system_error>

namespace qx {

ProgramLayout programLayout(const std::string& programFolder) {
    namespace fs = std::filesystem;
    const fs::path programs(programFolder);
    const fs::path installedData = (programs / layout::kDataFromPrograms).lexically_normal();
    std::error_code error;
    // A failed test counts as not installed. The plug-in folder is not tested at all.
    if (!fs::is_directory(installedData, error)) return {programFolder, programFolder};
    const fs::path installedPlugin = (programs / layout::kPluginFromPrograms).lexically_normal();
    return {installedData.string(), installedPlugin.string()};
}

}  // namespace qx
