/*
 * Works out per-user folders from the environment, takes the program's base name from the running
 * executable, and creates folders with their parents. The folder functions only build paths, so
 * ensureFolder has to run before a file is written there.
 */
#include "user_data.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace zord {

namespace fs = std::filesystem;

fs::path userDataFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = fs::temp_directory_path();
    }
    // The empty last part leaves a trailing separator, which ensureFolder has to strip.
    return base / "Varnok" / "ZORD" / "";
}

fs::path userKeyFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    return base / "Varnok" / "ZORD" / "";
}

std::string programBaseName(std::string_view fallback) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.stem().empty()) return std::string(fallback);
    return self.stem().string();
}

bool ensureFolder(const fs::path& folder, std::error_code* error, fs::path* failedFolder) {
    std::error_code ignored;
    fs::path target = folder;
    // "a/b/" has no file name; its parent path is "a/b", the folder really meant.
    if (!target.has_filename()) target = target.parent_path();
    if (target.empty() || fs::is_directory(target, ignored)) return true;
    // Create the missing ancestors one by one so that only the folders made here get owner-only modes.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty() && !fs::exists(p, ignored); p = p.parent_path()) {
        missing.push_back(p);
        // The root is its own parent, so the walk would not end without this.
        if (p == p.parent_path()) break;
    }
    // Collected from the deepest upwards, so walked backwards to make parents first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder meanwhile; the check
        // after the loop catches a non-folder of that name.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = std::error_code(errno, std::generic_category());
            if (failedFolder) *failedFolder = *it;
            return false;
        }
    }
    if (!fs::is_directory(target, ignored)) {
        if (error) *error = std::make_error_code(std::errc::not_a_directory);
        if (failedFolder) *failedFolder = target;
        return false;
    }
    return true;
}

}  // namespace zord
