// Shared helpers of the archive tests: a scratch folder, files with chosen contents and times, a
// component whose events are recorded, and running peer programs with argument arrays.
#pragma once

#include "editor/archive/zip_format.h"
#include "editor/archive/package_archive.h"
#include "package/scramble.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace archive_test {

namespace fs = std::filesystem;

using zord::test::readAll;
using zord::test::writeAll;

inline void setTime(const fs::path& p, std::time_t t) {
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)));
}

inline std::time_t timeOf(const fs::path& p) {
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(p)));
}

// Compressible text of a given size.
inline std::string text(std::size_t size, char seed = 'a') {
    std::string s;
    while (s.size() < size) s += std::string("resource line ") + seed + std::to_string(s.size() % 97) + "\n";
    s.resize(size);
    return s;
}

// Runs a program with an argument array (no shell); returns its exit status and collects its output.
inline int run(const std::vector<std::string>& args, std::string* output = nullptr, const std::string& dir = {}) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        close(pipeFd[1]);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An unencrypted archive of stored entries that each hold `content`, written with the record writers
// (for names the component would never write itself, and for very many entries).
inline std::string storedArchive(const std::vector<std::string>& names, const std::string& content = "evil",
                                 const std::string& entryComment = "") {
    namespace zip = zord::zip;
    std::string archive;
    std::vector<zip::CentralRecord> records;
    records.reserve(names.size());
    const std::uint32_t crc = zip::crc32(0, content.data(), content.size());
    for (const auto& name : names) {
        zip::CentralRecord rec;
        rec.entry.name = name;
        rec.entry.comment = entryComment;
        rec.entry.method = 0;
        rec.entry.crc = crc;
        rec.entry.compressedSize = rec.entry.uncompressedSize = content.size();
        rec.entry.dosDate = (40 << 9) | (1 << 5) | 1;
        rec.localHeaderOffset = archive.size();
        zip::appendLocalHeader(archive, rec, false);
        archive += content;
        records.push_back(std::move(rec));
    }
    const std::uint64_t cd = archive.size();
    for (const auto& rec : records) zip::appendCentralHeader(archive, rec);
    zip::appendEnd(archive, records.size(), cd, archive.size() - cd, archive.size(), "");
    return archive;
}

struct Recorded {
    // Each message's kind and the entry or file it names (the engine words nothing).
    std::vector<std::pair<zord::ZipError, std::string>> messages;
    std::vector<std::string> crcQuestions;
    int dirUpdates = 0;
    bool errors() const {
        for (const auto& m : messages) {
            if (m.first != zord::ZipError::Ok) return true;
        }
        return false;
    }
    std::string all() const {
        std::string s;
        for (const auto& m : messages) s += std::to_string(static_cast<int>(m.first)) + ": " + m.second + "\n";
        return s;
    }
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zord-archive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        src = root / "src";
        out = root / "out";
        fs::create_directories(src);
        package = root / "pack.gsr";
        wire(zm);
        setPassword(qx::scramble("secret"));
        adding.options = zord::AddEncrypt | zord::AddZipTime;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    void wire(zord::PackageArchive& z) {
        z.OnMessage = [this](const zord::ArchiveError& e) {
            events.messages.emplace_back(e.kind, "step " + std::to_string(static_cast<int>(e.step)) + ": " + e.subject);
        };
        z.OnDirUpdate = [this] { ++events.dirUpdates; };
        z.OnCRC32Error = [this](const std::string& name) {
            events.crcQuestions.push_back(name);
            return crcAnswer;
        };
    }

    // The scrambled password of the requests the tests make.
    void setPassword(const std::string& scrambled) {
        password = scrambled;
        adding.password = scrambled;
        extracting.password = scrambled;
    }

    // Adds the given specifications (relative to src) to the package, with the rest of `adding`.
    zord::ZipError addFiles(const std::vector<std::string>& specs) {
        zm.setZipFileName(package.string());
        adding.rootFolder = src.string();
        adding.files = specs;
        return zm.add(adding);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : zm.entries()) n.push_back(e.name);
        std::sort(n.begin(), n.end());
        return n;
    }

    const zord::ArchiveEntry* find(const std::string& name) const {
        for (const auto& e : zm.entries()) {
            if (e.name == name) return &e;
        }
        return nullptr;
    }

    // Files in a folder other than the given ones (leftover temporary files).
    static std::vector<std::string> listing(const fs::path& dir) {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

    fs::path root, src, out, package;
    zord::PackageArchive zm;
    zord::AddRequest adding;          // the tests' add request, changed step by step
    zord::ExtractRequest extracting;  // the tests' extract request
    std::string password;             // scrambled
    Recorded events;
    bool crcAnswer = false;
};

}  // namespace archive_test
