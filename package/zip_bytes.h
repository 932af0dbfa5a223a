// The bytes of the ZIP container, shared by the editor's archive engine, the repair scanner and the engine
// plug-in: record signatures, sizes and field offsets, flag bits, little-endian fields, CRC-32 and the
// traditional PKWARE cipher. Standard C++ only (no Qt, nothing tied to one operating system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::zip {

// ------------------------------------------------------------------------------------- record layout

inline constexpr std::uint32_t kLocalSig = 0x04034b50;
inline constexpr std::uint32_t kCentralSig = 0x02014b50;
inline constexpr std::uint32_t kEndSig = 0x06054b50;
inline constexpr std::uint32_t kEnd64Sig = 0x06064b50;
inline constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
inline constexpr std::uint32_t kDescriptorSig = 0x08074b50;

// Fixed parts of the records, signatures included. A data descriptor here is the 32-bit one with its
// signature; the end record is counted without its comment.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kDescriptorSize = 16;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kEnd64Size = 56;
inline constexpr std::size_t kEnd64LocatorSize = 20;
inline constexpr std::size_t kCryptHeaderSize = 12;

// Field offsets of the end record, the ZIP64 end record and its locator (the headers are read whole,
// below).
namespace end_field {
inline constexpr std::size_t kDisk = 4, kCentralDisk = 6, kDiskCount = 8, kCount = 10, kCentralSize = 12,
                             kCentralOffset = 16, kCommentLength = 20;
}
namespace end64_field {
inline constexpr std::size_t kCount = 32, kCentralSize = 40, kCentralOffset = 48;
}
namespace end64_locator_field {
inline constexpr std::size_t kEnd64Offset = 8;
}
// Field offsets of a data descriptor that starts with its signature.
namespace descriptor_field {
inline constexpr std::size_t kCrc = 4, kCompressedSize = 8, kUncompressedSize = 12;
}

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint16_t kMax16 = 0xFFFF;       // a 16-bit count at this value defers to ZIP64
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;  // a 32-bit size or offset at this value defers to ZIP64

// ---------------------------------------------------------------------------------- little-endian fields

inline void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}
// Reads at p; the caller has checked that the bytes are there.
inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | (std::uint32_t{get16(p + 2)} << 16);
}
inline std::uint64_t get64(const std::uint8_t* p) {
    return get32(p) | (std::uint64_t{get32(p + 4)} << 32);
}

// ------------------------------------------------------------------------------------- fixed headers

// The fixed part of a local file header; the name and the extra field follow it.
struct LocalHeader {
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;

    // The kLocalHeaderSize bytes at p (the signature is the caller's to check).
    static LocalHeader read(const std::uint8_t* p);
    // Appends the signature and the fields.
    void appendTo(std::string& out) const;
};

// The fixed part of a central directory header; the name, the extra field and the comment follow it.
struct CentralHeader {
    std::uint16_t versionMadeBy = 20;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;

    // The kCentralHeaderSize bytes at p (the signature is the caller's to check).
    static CentralHeader read(const std::uint8_t* p);
    // Appends the signature and the fields.
    void appendTo(std::string& out) const;
};

// The end of the archive after its central directory: a ZIP64 end record and its locator when the count,
// the directory's size or its offset does not fit the classic record (endOffset is where they start), then
// the classic end record with the comment.
void appendEnd(std::string& out, std::uint64_t count, std::uint64_t centralOffset, std::uint64_t centralSize,
               std::uint64_t endOffset, const std::string& comment);

// ------------------------------------------------------------------------------- what a file can hold

// Where the end record is searched: its fixed part and the longest comment the format allows.
inline constexpr std::size_t kEndSearchSize = kEndSize + 0xFFFF;

// The position in tail (the last size bytes of a file) of the end record that closes the archive: the last
// signature whose record and comment fit inside the tail; size when there is none.
std::size_t findEndRecord(const std::uint8_t* tail, std::size_t size);

// Replaces the sizes and the offset that a central header leaves at 0xFFFFFFFF with the values of the ZIP64
// field of its extra block (in the format's order: uncompressed size, compressed size, local header offset).
// Fields the extra block does not give stay as they are.
void applyZip64Extra(std::string_view extra, std::uint64_t& uncompressedSize, std::uint64_t& compressedSize,
                     std::uint64_t& localHeaderOffset);

// Deflate yields at most 1032 bytes for each byte of its stream: a 258-byte match costs two bits at best.
inline constexpr std::uint64_t kDeflateMaxRatio = 1032;

// The most bytes that dataSize bytes of an entry's data (after any encryption header) can yield with the
// method: as many when stored, kDeflateMaxRatio times as many when deflated; for another method no bound is
// known and the result is the largest value. Memory for an entry is never sized beyond this, whatever its
// header declares.
std::uint64_t maxUncompressedSize(std::uint16_t method, std::uint64_t dataSize);

// The bytes of the file an entry takes at least, [start, end): its local header with a name as long as the
// central record's, then its stored data (encryption header included).
struct EntrySpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
EntrySpan entrySpan(std::uint64_t localHeaderOffset, std::uint16_t nameLength, std::uint64_t compressedSize);

// True when two of the entries share a byte (several directory records pointing at one entry's data, or
// into it): such an archive is damaged, whatever the order of the spans given.
bool entriesOverlap(std::vector<EntrySpan> spans);

// ------------------------------------------------------------------------------------------ checksum

// CRC-32 of the ZIP format, continued from crc (0 to start).
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size);

// -------------------------------------------------------------------------------------------- cipher

// The traditional PKWARE stream cipher. Every byte's key depends on the plain byte before it, so each
// stream is one long dependency chain.
class ZipCrypto {
public:
    // The keys of an empty password.
    ZipCrypto() = default;
    // The keys set up from a password: its bytes up to the first zero byte (C string semantics, as every
    // ZIP tool reads a password).
    explicit ZipCrypto(std::string_view password);

    void encrypt(std::uint8_t* data, std::size_t size);
    void decrypt(std::uint8_t* data, std::size_t size) { decryptInto(data, data, size); }
    // Decrypts size bytes from source into target (which may be the same memory).
    void decryptInto(const std::uint8_t* source, std::uint8_t* target, std::size_t size);

    // One stream of decryptStreams: a cipher and the bytes it deciphers in place.
    struct Stream {
        ZipCrypto* cipher;
        std::uint8_t* data;
        std::size_t size;
    };
    // Deciphers independent streams in place, many of them side by side: one stream alone leaves the
    // processor idle most of the time. Up to 32 in vector lanes where the processor has them, the last
    // few four at a time. The same result as each stream's cipher deciphering its bytes alone, in any
    // order; the streams are left reordered.
    static void decryptStreams(Stream* streams, std::size_t count);

private:
    // Four streams at a time, each chain of keys in registers of its own.
    static void decryptInterleaved(Stream* streams, std::size_t count);

    std::uint32_t k0_ = 0x12345678u, k1_ = 0x23456789u, k2_ = 0x34567890u;
};

// The 12-byte encryption header, encrypted with cipher: 11 random bytes, then the check byte.
void makeCryptHeader(ZipCrypto& cipher, std::uint8_t check, std::uint8_t out[kCryptHeaderSize]);
// The check byte a reader expects as the header's last byte: the high byte of the time stamp when the
// entry has a data descriptor (its CRC is not known before the data), else the high byte of the CRC.
std::uint8_t cryptCheckByte(std::uint16_t flags, std::uint32_t crc, std::uint16_t dosTime);

}  // namespace qx::zip
