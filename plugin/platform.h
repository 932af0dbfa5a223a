// The few operating-system services the plug-in needs. One implementation per platform
// (platform_posix.cpp, platform_win32.cpp); nothing else in the plug-in calls the operating system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qxpack::platform {

// Separator put between a destination folder and a file name.
extern const char kPathSeparator;

// The folder holding this library, without a trailing separator (empty when unknown).
std::string moduleDirectory();

// Memory for a file's bytes, which the engine reads in place: never null for size 0, null when memory
// runs out. With prefault, a large buffer is mapped whole up front rather than faulted in page by page
// while it fills; without it (a size the entry's data cannot plausibly fill), pages come as they are used.
void* allocateBuffer(std::size_t size, bool prefault);
void freeBuffer(void* buffer, std::size_t size);

// A file opened for reading raw bytes, with 64-bit positions; null when it cannot be opened.
std::FILE* openForReading(const std::string& path);
// Seeks like fseek (SEEK_SET, SEEK_CUR, SEEK_END) with a 64-bit offset; 0 on success.
int seekFile(std::FILE* file, std::int64_t offset, int origin);
// The position, or -1.
std::int64_t tellFile(std::FILE* file);

// True when the path names an existing file-system object of any kind.
bool pathExists(const std::string& path);

// An output file opened for writing raw bytes, replacing any file of that name. The open refuses to follow
// a symbolic link at the path, so an extracted file always lands at the path that was built.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool create(const std::string& path);
    bool isOpen() const { return handle_ != kClosed; }
    // Writes every byte; false on any short or failed write.
    bool writeAll(const void* data, std::size_t size);
    // Closes the file; false when the system reports that the data did not reach it.
    bool close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

// Sets the file's last-write time (and its creation time where the file system keeps one) to a ZIP
// (MS-DOS) date and time, taken as local time; the last-access time stays as it is.
bool setFileDosTime(const std::string& path, std::uint32_t dosDateTime);

}  // namespace qxpack::platform
