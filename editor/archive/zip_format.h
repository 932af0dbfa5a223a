// The editor's side of the ZIP container: a 64-bit capable file handle, the central-directory reader, the
// writers of the editor's records and MS-DOS time stamps. No policy lives here: PackageArchive decides what
// to write; this file only knows how the records look. The bytes themselves (signatures, little-endian
// fields, CRC-32, the traditional cipher) are package/zip_bytes, reachable here as zip::NAME as well.
#pragma once

#include "editor/archive/archive_entry.h"
#include "editor/archive/archive_error.h"
#include "package/zip_bytes.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zord::zip {

using namespace qx::zip;

// A binary file with 64-bit positions. Closed by the destructor.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // mode as for fopen ("rb", "r+b", "wbx" ...).
    bool open(const std::string& path, const char* mode);
    // Opens a file for reading in a few large reads straight into the caller's memory (no stream buffer).
    bool openUnbuffered(const std::string& path);
    // Opens a stream on a copy (dup) of an open descriptor, e.g. qx::SafeFile::descriptor(); the descriptor
    // itself stays its owner's. mode as for fdopen ("wb" for a descriptor open for writing).
    bool openDuplicate(int descriptor, const char* mode);
    bool isOpen() const { return f_ != nullptr; }
    bool close();  // flushes; false when the flush or close failed
    bool seek(std::uint64_t pos);
    bool seekEnd();
    std::uint64_t tell() const;
    bool readExact(void* data, std::size_t size);
    std::size_t readSome(void* data, std::size_t size);
    bool write(const void* data, std::size_t size);
    bool write(std::string_view data) { return write(data.data(), data.size()); }
    bool flushToDisk();  // flush and ask the system to commit the bytes to the device
    bool truncate(std::uint64_t size);
    std::uint64_t size();

private:
    std::FILE* f_ = nullptr;
    std::uint64_t pos_ = 0;  // kept here: asking the stream costs a system call
    bool readOnly_ = false;  // a read-only stream may skip seeks to where it already is
};

// Everything the central directory says about one entry.
struct CentralRecord {
    ArchiveEntry entry;  // name, sizes, CRC, time, method, encrypted flag, comment
    std::uint16_t versionMadeBy = 20;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::uint64_t localHeaderOffset = 0;  // as stored, without the prefix adjustment
    std::string extra;                    // central extra fields other than the ZIP64 one

    bool isFolder() const;
};

struct Directory {
    std::vector<CentralRecord> records;
    std::string comment;
    std::uint64_t prefix = 0;         // bytes before the archive proper (a stub in front of it)
    std::uint64_t endOffset = 0;      // position of the end-of-central-directory record
    std::uint64_t centralOffset = 0;  // real position of the central directory
};

enum class ReadStatus { Ok, NotZip, Damaged, IoError };

// Reads the end record and the central directory. why receives what is wrong on failure.
ReadStatus readDirectory(File& file, Directory& dir, DirectoryProblem& why);

// The local header of an entry: where its data starts, and the bytes that follow the data when a data
// descriptor is present.
struct LocalInfo {
    std::uint64_t dataOffset = 0;
    std::uint16_t flags = 0;
    std::string extra;
    std::uint8_t fixed[kLocalHeaderSize] = {};  // the local header's fixed part as found
};
bool readLocalHeader(File& file, const Directory& dir, const CentralRecord& rec, LocalInfo& info);

// Record writers. Each appends to out; the end records are qx::zip::appendEnd.
void appendLocalHeader(std::string& out, const CentralRecord& rec, bool zip64Sizes);
void appendCentralHeader(std::string& out, const CentralRecord& rec);

// MS-DOS date and time of a local time stamp, and back. Years before 1980 clamp to 1980-01-01.
void toDosTime(std::time_t t, std::uint16_t& date, std::uint16_t& time);
std::time_t fromDosTime(std::uint16_t date, std::uint16_t time);
inline std::uint32_t dosStamp(std::uint16_t date, std::uint16_t time) {
    return (std::uint32_t{date} << 16) | time;
}

}  // namespace zord::zip
