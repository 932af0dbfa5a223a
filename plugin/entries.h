// Entry walks over an open package file and the entry step in its load, unload and extract modes.
// Codes are the plug-in's result codes; reader and decompressor codes pass through unchanged.
#pragma once

#include "a6_engine.h"
#include "entry_decoder.h"
#include "decode_pool.h"
#include "package_layout.h"
#include "package_table.h"
#include "platform.h"

#include "package/zip_bytes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

namespace qxpack {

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
    // Reads the entry's data into target, which holds entry.capacity bytes, and checks it (see
    // EntryDecoder::decodeVerified): 0, a short count, or a negative reader, decompressor or checksum code.
    std::int64_t readVerified(EntryRecord& entry, unsigned char* target);
    // Gives an entry's data memory back for the next entry.
    void recycle(EntryRecord& entry);
    // The end of the file as the ZIP reader is shown it (see openStream).
    std::uint64_t readerEnd() const { return visibleEnd_; }
    // The state of the file when it was opened, and its layout (the same object while the file is unchanged).
    const platform::FileIdentity& identity() const { return identity_; }
    const std::shared_ptr<const HeldLayout>& layout() const { return layout_; }

    // The ZIP reader's file calls: reads within the central directory are served from the copy held in
    // memory, so moving from entry to entry costs no system call.
    std::size_t readForReader(void* buffer, std::size_t size);
    int seekForReader(std::uint64_t offset, int origin);
    std::uint64_t readerPosition() const { return position_; }

    struct ReaderChannel;

private:
    static void* openStream(void* channel, const void* path, int mode);
    void openReader(const std::string& path);
    // The steps of prepareCurrentEntry that reach the entry's data; a failure is left in entry.dataCode (the
    // first two then return false).
    bool openEntryData(EntryRecord& entry);
    int locateData(const EntryRecord& entry, std::uint64_t localHeader, std::uint64_t& dataStart);
    bool readEncryptionHeader(EntryRecord& entry);
    void readWholeData(EntryRecord& entry);

    void* zip_ = nullptr;
    std::unique_ptr<ReaderChannel> channel_;  // of a handle opened for this file
    bool borrowed_ = false;                   // the handle is the kept one
    std::FILE* stream_ = nullptr;
    platform::FileIdentity identity_;
    bool empty_ = false;
    std::uint64_t fileSize_ = 0;
    std::uint64_t visibleEnd_ = 0;   // the end of the file as the reader sees it
    std::uint64_t position_ = 0;     // the reader's position in the file
    bool streamAtPosition_ = false;  // the stream stands at position_ (the walk's own reads move it)
    std::shared_ptr<const HeldLayout> layout_;
    // The directory and the end record, held with the layout (null when not held).
    std::uint64_t directoryStart_ = 0;
    const unsigned char* directory_ = nullptr;
    std::size_t directorySize_ = 0;
    EntryDecoder decoder_;
    std::vector<HeldData> spare_;
};

enum class EntryMode { Load, Unload, Extract };

struct Walk {
    PackageFile& file;
    Package& package;
    EntryMode mode;
    // Extract mode: the destination folder text; empty writes into the current directory.
    std::string destination;
    // Whether the walk may decode entries on threads of its own (not while the loader's notification runs).
    bool workers = true;
};

// An entry between its preparation and its step. An entry decoded ahead has a new buffer of its capacity,
// which its work fills on a worker thread; the others are decoded by their step.
struct PendingEntry {
    EntryRecord entry;
    std::string key;             // the base name with ASCII letters folded
    std::uint64_t heldSize = 0;  // the data read ahead
    Buffer buffer;
    DecodeWork work;

    bool decodedAhead() const { return work.target != nullptr; }
};

// The step of one prepared entry in the walk's mode: its engine calls and diag lines, its reader entry
// closed and its data memory given back. Returns the step's code.
std::int64_t entryStep(Walk& walk, PendingEntry& pending);

// Makes the entry with that index the current one, moving from the first; a failed move leaves the reader
// without a current entry, which the entry's step reports.
void moveToEntry(PackageFile& file, std::uint64_t index);

// Closes the reader's handle kept for the next call, at unload.
void forgetKeptReader();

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
