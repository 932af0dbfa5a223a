// Entry walks over an open package file and the entry step in its load, unload and extract modes.
// Codes are the plug-in's result codes; reader and decompressor codes pass through unchanged.
#pragma once

#include "a6_engine.h"
#include "package_table.h"

#include "package/zip_bytes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

struct libdeflate_decompressor;

namespace qxpack {

enum : int {
    kOk = 0,
    kWriteFailed = -1,
    kInternalError = -2,  // an unexpected failure inside a call, its cause on the diagnostic output (zlib's
                          // value for an inconsistent stream, which the reader passes through as well)
    kDataError = -3,
    kChecksumError = -105,  // the data read does not match the entry's CRC (wrong password, damage)
    kOutOfMemory = -4,
    kNotFound = -100,
    kWrongParameters = -102,
    kBadFile = -103,
    kBusy = -104
};

// One entry as a walk meets it: its header and, for loading or extracting, its data opened (and read
// whole when it is not too large) ahead of the entry's step. Failures are kept and reported by the step.
struct EntryRecord {
    int headerCode = 0;  // the header could not be read
    std::string storedName;
    std::uint64_t size = 0;  // uncompressed, as declared
    std::uint64_t compressedSize = 0;
    std::uint32_t dosDate = 0;
    std::uint32_t crc = 0;
    int method = 0;

    bool opened = false;  // the reader opened the entry's data
    int dataCode = 0;     // opening or reading the data failed
    bool encrypted = false;
    std::uint64_t dataStart = 0;  // file offset of the data after the encryption header
    std::uint64_t remaining = 0;  // bytes of data after the encryption header
    std::uint64_t capacity = 0;   // the most bytes the data can yield: size, or less when the data cannot hold it
    qx::zip::ZipCrypto decryptor;
    bool held = false;               // data holds all of them
    std::size_t decryptedBytes = 0;  // how much of data is decrypted already
    std::vector<unsigned char> data;

    // Held data still to decrypt.
    std::size_t toDecrypt() const {
        return headerCode == 0 && dataCode == 0 && held && encrypted ? data.size() - decryptedBytes : 0;
    }
};

// A package file opened by name for one call, closed when the object goes. It opens only a regular file whose
// entries do not share bytes (see package_layout.h). The ZIP reader walks the central directory and checks
// each local header; entry data is read straight from the file into its destination, decrypted in place and
// inflated there. No entry's data is read beyond the end of the file.
class PackageFile {
public:
    explicit PackageFile(const std::string& path);
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    bool isOpen() const { return zip_ != nullptr || empty_; }
    // The reader's handle; null for an archive without entries.
    void* zip() const { return zip_; }
    // The entry count; the reader's code on failure.
    int entryCount(std::uint64_t& count) const;

    // The reader's current entry: its header, and with withData its data opened and read ahead.
    EntryRecord prepareCurrentEntry(bool withData, const char* password);
    // Reads the entry's data into target, which holds entry.capacity bytes: exactly its size when the entry
    // yields it. Returns the count it yielded, or a negative reader or decompressor code.
    std::int64_t readEntryData(EntryRecord& entry, unsigned char* target);
    // Gives an entry's data memory back for the next entry.
    void recycle(EntryRecord& entry);
    // The end of the file as the ZIP reader is shown it (see openStream).
    std::uint64_t readerEnd() const { return visibleEnd_; }

private:
    struct Inflater;
    static void* openStream(void* self, const void* path, int mode);

    void* zip_ = nullptr;
    std::FILE* stream_ = nullptr;
    bool empty_ = false;
    std::uint64_t fileSize_ = 0;
    std::uint64_t visibleEnd_ = 0;  // the end of the file as the reader sees it
    std::unique_ptr<Inflater> inflater_;
    struct libdeflate_decompressor* fastInflater_ = nullptr;
    std::vector<unsigned char> scratch_;
    std::vector<std::vector<unsigned char>> spare_;
};

enum class EntryMode { Load, Unload, Extract };

struct Walk {
    PackageFile& file;
    Package& package;
    EntryMode mode;
    // Extract mode: the destination folder text; empty writes into the current directory.
    std::string destination;
};

// The stored name of the current entry: the whole name, however long, cut at a zero byte.
int currentEntryName(void* zip, std::string& name);

// The part of a stored name after its last slash or backslash.
std::string baseName(const std::string& storedName);

// Makes the entry whose full stored name equals the text (ASCII letters folded) the current one.
// Returns 0, -100 when there is none, or the reader's code.
int locateEntry(PackageFile& file, const char* text);

std::int64_t walkAll(Walk& walk);
std::int64_t walkNth(Walk& walk, var index);
std::int64_t walkNamed(Walk& walk, const char* text);

// The output path of an extracted file: the destination, a separator unless it already ends in one, then
// the base name; the base name alone without a destination.
std::string outputPath(const std::string& destination, const std::string& base);

}  // namespace qxpack
