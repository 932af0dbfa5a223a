// RepairScanner: rebuilds a ZIP package from the intact entries of a damaged file.
//
// The damaged file is scanned for local file headers. Every candidate header is judged by a few
// plausibility tests (name, data inside the file, descriptor where the data ends, sizes); the accepted
// entries are copied byte for byte, one after another, into a new archive that gets a fresh central
// directory and end record. The input is only read, never beyond its size; it may be a buffer or a
// mapped file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <exception>
#include <string>
#include <vector>

namespace zord {

using ByteView = std::span<const std::uint8_t>;

// Receives the rebuilt archive, written from its first byte on.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

// A sink that appends to a byte vector.
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& target) : target_(target) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        target_.insert(target_.end(), data, data + size);
    }

private:
    std::vector<std::uint8_t>& target_;
};

// Raised by rebuild for a missing stream or for an archive that cannot be written. It carries what went
// wrong as a value; the window and the command line word it for the user.
class RepairError : public std::exception {
public:
    enum class Kind {
        MissingStream,    // the input or the output was not given
        ArchiveTooLarge,  // the rebuilt archive would not fit the 32-bit records (archiveSize bytes)
    };
    explicit RepairError(Kind kind, std::uint64_t archiveSize = 0) : kind_(kind), archiveSize_(archiveSize) {}

    Kind kind() const { return kind_; }
    std::uint64_t archiveSize() const { return archiveSize_; }
    // A short technical name of the kind, for logs; never shown as a message.
    const char* what() const noexcept override;

private:
    Kind kind_;
    std::uint64_t archiveSize_;
};

// One candidate entry: the 42 bytes of a central directory header that follow its signature, then the name.
struct FoundEntry {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;  // of the local header while scanning, 0 once copied
    std::uint16_t commentLength = 0;
    std::uint16_t diskNumber = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;  // in the damaged file while scanning, in the rebuilt archive after copying
    std::string name;

    std::uint64_t sourceOffset = 0;      // the local header's offset in the damaged file (not limited to 32 bits)
    std::uint32_t descriptorLength = 0;  // 16 when a data descriptor follows the data (flag bit 3)
};

class RepairScanner;
// Raised once per candidate header, in file order: its name (empty when the name was unusable) and whether
// the entry was accepted.
using FileFoundHandler = std::function<void(RepairScanner* Sender, const std::string& Filename, bool FileInfoIsOK)>;

class RepairScanner {
public:
    static constexpr std::uint16_t kMaxNameLength = 80;

    FileFoundHandler onFileFound;

    // Scans input and rebuilds the accepted entries into output. Writes nothing when no entry is accepted.
    // Throws RepairError MissingStream when either is missing, ArchiveTooLarge when the rebuilt archive
    // would exceed 4 GB.
    void rebuild(const ByteView* input, ByteSink* output);

    // The scan on its own: raises onFileFound for every candidate and returns the accepted records in the
    // order found, each still carrying its offset in the damaged file.
    std::vector<FoundEntry> scan(ByteView input);

private:
    std::optional<std::uint64_t> judge(ByteView input, std::uint64_t header, FoundEntry& record);
    void found(const std::string& name, bool accepted);

    std::vector<FoundEntry> candidates_;
};

// Whether the sizes of a record are plausible: the compressed size may exceed the uncompressed size only by
// the encryption header (flag bit 0) and, for deflated data, by what deflate adds to data it cannot shrink.
bool plausibleSizes(const FoundEntry& record);

// Finds a 4-byte signature with its skip table. p names the last byte of the first window looked at; a
// window counts only when room bytes starting at it lie inside the input. Returns the window's start.
std::optional<std::uint64_t> findSignature(ByteView input, std::uint64_t p, std::uint32_t signature,
                                           std::uint64_t room);

}  // namespace zord
