#include "user_data.h"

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
    return base / "Varnok" / "ZORD" / "";
}

std::string programBaseName(std::string_view fallback) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.stem().empty()) return std::string(fallback);
    return self.stem().string();
}

bool ensureFolder(const fs::path& folder, std::string* reason) {
    std::error_code error;
    fs::path target = folder;
    if (!target.has_filename()) target = target.parent_path();
    if (target.empty() || fs::is_directory(target, error)) return true;
    // Create the missing ancestors one by one so that only the folders made here get owner-only modes.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            if (reason) *reason = std::error_code(errno, std::generic_category()).message() + ": " + it->string();
            return false;
        }
    }
    if (!fs::is_directory(target, error)) {
        if (reason) *reason = "not a folder: " + target.string();
        return false;
    }
    return true;
}

}  // namespace zord
