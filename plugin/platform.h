// The few operating-system services the plug-in needs. One implementation per platform
// (platform_posix.cpp, platform_win32.cpp); nothing else in the plug-in calls the operating system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace qxpack::platform {

// Separator put between a destination folder and a file name.
extern const char kPathSeparator;

// The folder holding this library, without a trailing separator (empty when unknown).
std::string moduleDirectory();

// Memory for a file's bytes, which the engine reads in place: never null for size 0, null when memory
// runs out. A buffer of more than a few MiB takes memory page by page as it is filled, so a large buffer that
// its data does not fill takes no more than the data.
void* allocateBuffer(std::size_t size);
void freeBuffer(void* buffer, std::size_t size);

// What tells one state of a file from another: the file itself (its volume and number), its size, its
// last-write time and, where the system keeps one that no program can set, its status-change time. Two opens
// that give the same identity read the same bytes, unless the file was rewritten within the file system's
// time resolution and kept its size.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool known = false;  // false when the system could not tell; such identities never match

    bool matches(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && number == other.number && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
};

// A regular file opened for reading raw bytes, with 64-bit positions, and its identity as opened; null when
// it cannot be opened or is not a regular file (a folder, a device, a pipe: the open never waits for a writer).
std::FILE* openForReading(const std::string& path, FileIdentity& identity);

// Whether the file's times are older than any change made from now on can be stamped with, so that a change
// after now shows in its identity. File systems stamp times coarsely (a clock tick, or two seconds); a file
// changed within that span before now could change again and keep its times.
bool settledBefore(const FileIdentity& identity);

// Seeks like fseek (SEEK_SET, SEEK_CUR, SEEK_END) with a 64-bit offset; 0 on success.
int seekFile(std::FILE* file, std::int64_t offset, int origin);
// The position, or -1.
std::int64_t tellFile(std::FILE* file);

// The file-system path of an 8-bit path text from the engine or a package. On Windows the text is UTF-8 when
// it is valid UTF-8, and otherwise in the system's ANSI code page; the path holds it in wide characters.
std::filesystem::path filePath(const std::string& path);

// True when the path names an existing file-system object of any kind.
bool pathExists(const std::string& path);

// Sets the file's last-write time (and its creation time where the file system keeps one) to a ZIP
// (MS-DOS) date and time, taken as local time; the last-access time stays as it is.
bool setFileDosTime(const std::string& path, std::uint32_t dosDateTime);

}  // namespace qxpack::platform
