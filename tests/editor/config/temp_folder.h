// A private temporary folder for one test, removed afterwards; the user's real home is never touched.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zord::test {

class TempFolder {
public:
    TempFolder() {
        // The folder must be built inside a running test: outside one, current_test_info returns
        // null.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test and process id keep tests that run at once apart. A slash, as in the names
        // of parameterized tests, would create nested folders.
        std::string name = std::string("zord-config-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid());
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        // Clears what an earlier run with the same process id may have left.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
        ::setenv("HOME", path_.c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken permissions away from the folder, which would block its removal;
        // the error code keeps failures here from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace zord::test
