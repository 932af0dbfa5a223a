// Fixtures of the plug-in tests: packages written in the test (minizip's writer, entries encrypted with the
// traditional ZIP cipher under the scrambled password), temporary folders, the installation settings file
// and child processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qxtest {

namespace fs = std::filesystem;

// The default package password of every test installation.
inline constexpr const char* kDefaultPassword = "00112233445566778899AABBCCDDEEFF";

// 2021-06-15 13:45:30 as a ZIP date and time.
inline constexpr std::uint32_t kSampleDosTime =
    ((2021u - 1980u) << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u;

struct Entry {
    std::string name;
    std::string data;
    bool deflate = true;
    bool encrypted = true;
    std::uint32_t dosTime = kSampleDosTime;
};

// Writes a package whose entries are encrypted under the scrambled form of password.
void writePackage(const fs::path& path, const std::vector<Entry>& entries, const std::string& password);

// A raw deflate stream of data at level 9, ended; with fullFlush left open instead, byte-aligned and with no
// history carried on, so that the same data gives the same bytes wherever it stands in a stream.
std::string rawDeflate(const std::string& data, bool fullFlush = false);

// The bytes the ZIP cipher receives for a package password.
std::string cipherKeyOf(const std::string& password);

// Data that deflates well but is not trivial.
std::string sampleData(std::size_t size, unsigned seed);

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Writes an installation settings file with kDefaultPassword and returns its path.
fs::path writeInstallSettings(const fs::path& folder);

// The build's program folder and a program in it.
fs::path binDir();

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program (argv[0] is its path; arguments are passed as bytes, never through a shell) in cwd with
// extra environment variables, feeding input on its standard input.
ProcessResult runProcess(const std::vector<std::string>& argv, const fs::path& cwd,
                         const std::map<std::string, std::string>& env = {}, const std::string& input = {});

// Converts local calendar fields to the time stamp the file system shows for a ZIP date and time.
std::int64_t localEpochOfDosTime(std::uint32_t dosTime);

}  // namespace qxtest
