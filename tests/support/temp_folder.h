// A fresh folder under the system temp folder for one test, removed with everything in it afterwards (also
// when a test left parts of it read-only). With IsolateUser, the user's home and configuration folder point
// into it and the session bus is hidden, so that the real user's files and keyring are never touched.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace zord::test {

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the file, creating its parent folders.
inline void writeAll(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class TempFolder {
public:
    enum Isolation { KeepUser, IsolateUser };

    explicit TempFolder(Isolation isolation = IsolateUser) {
        // Short, so that paths below it stay short enough for the captions that tests compare.
        static int made = 0;
        const std::string name = "zord-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        if (isolation == IsolateUser) {
            ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
            ::setenv("HOME", path_.c_str(), 1);
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file (binary) below the folder, creating its parent folders.
    std::string write(const std::string& relative, const std::string& content) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        writeAll(file, content);
        return file.string();
    }
    std::string mkdir(const std::string& relative) const {
        std::filesystem::create_directories(path_ / relative);
        return (path_ / relative).string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace zord::test
