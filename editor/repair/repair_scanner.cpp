#include "repair_scanner.h"

#include <array>
#include <limits>

namespace zord {
namespace {

using SkipTable = std::array<std::uint8_t, 256>;

constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kDataDescriptorSize = 16;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodDeflated = 8;

// Shift for each byte value: 3 for the signature's first byte, 2 for its second, 1 for its third, 0 for its
// last (the window may end here), 4 for every byte that is no part of it.
SkipTable buildSkipTable(std::uint32_t signature) {
    SkipTable table;
    table.fill(4);
    for (int i = 0; i < 4; ++i) table[(signature >> (8 * i)) & 0xFF] = static_cast<std::uint8_t>(3 - i);
    return table;
}

const SkipTable& headerSkipTable() {
    static const SkipTable table = buildSkipTable(RepairScanner::kLocalHeaderSignature);
    return table;
}

const SkipTable& descriptorSkipTable() {
    static const SkipTable table = buildSkipTable(RepairScanner::kDataDescriptorSignature);
    return table;
}

// Little-endian reads; callers have checked that the bytes lie inside the input.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::optional<std::uint64_t> search(ByteView input, std::uint64_t p, std::uint32_t signature, std::uint64_t room,
                                    const SkipTable& table) {
    const std::uint64_t size = input.size();
    const std::uint8_t* data = input.data();
    if (p < 3) p = 3;  // a window never starts before the input
    while (p < size) {
        const std::uint8_t shift = table[data[p]];
        if (shift != 0) {
            p += shift;
            continue;
        }
        const std::uint64_t start = p - 3;
        if (get32(data + start) == signature && room <= size - start) return start;
        p = start + 7;
    }
    return std::nullopt;
}

// Output writer that keeps track of the position.
class Writer {
public:
    explicit Writer(ByteSink& sink) : sink_(sink) {}
    void bytes(const std::uint8_t* data, std::size_t size) {
        sink_.write(data, size);
        position_ += size;
    }
    void u16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        bytes(b, 2);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    std::uint64_t position() const { return position_; }

private:
    ByteSink& sink_;
    std::uint64_t position_ = 0;
};

}  // namespace

std::optional<std::uint64_t> findSignature(ByteView input, std::uint64_t p, std::uint32_t signature, std::uint64_t room) {
    if (signature == RepairScanner::kLocalHeaderSignature) return search(input, p, signature, room, headerSkipTable());
    if (signature == RepairScanner::kDataDescriptorSignature) return search(input, p, signature, room, descriptorSkipTable());
    return search(input, p, signature, room, buildSkipTable(signature));
}

bool plausibleSizes(const FoundEntry& record) {
    // Both sizes are compared as signed 32-bit numbers.
    const std::int64_t compressed = static_cast<std::int32_t>(record.compressedSize);
    const std::int64_t uncompressed = static_cast<std::int32_t>(record.uncompressedSize);
    std::int64_t allowance = 0;
    // Every package entry is encrypted: its data starts with the 12-byte encryption header, so a stored
    // entry is 12 bytes longer than its file.
    if (record.flags & kFlagEncrypted) allowance += RepairScanner::kEncryptionHeaderSize;
    // Deflate cannot shrink every input (an empty or a tiny file, data already compressed); a deflater then
    // adds a few bytes of block framing. This is zlib's worst-case bound for raw deflate data.
    if (record.method == kMethodDeflated && uncompressed >= 0)
        allowance += (uncompressed >> 12) + (uncompressed >> 14) + (uncompressed >> 25) + 13;
    return compressed <= uncompressed + allowance;
}

void RepairScanner::found(const std::string& name, bool accepted) {
    if (onFileFound) onFileFound(this, name, accepted);
}

// Judges the candidate whose local header starts at `header` (30 bytes of it lie inside the input) and fills
// the record. Returns where the entry ends when it is accepted.
std::optional<std::uint64_t> RepairScanner::judge(ByteView input, std::uint64_t header, FoundEntry& record) {
    const std::uint64_t size = input.size();
    const std::uint8_t* h = input.data() + header;
    record.versionNeeded = get16(h + 4);
    record.flags = get16(h + 6);
    record.method = get16(h + 8);
    record.time = get16(h + 10);
    record.date = get16(h + 12);
    record.crc32 = get32(h + 14);
    record.compressedSize = get32(h + 18);
    record.uncompressedSize = get32(h + 22);
    record.nameLength = get16(h + 26);
    record.extraLength = get16(h + 28);
    record.sourceOffset = header;
    record.localHeaderOffset = static_cast<std::uint32_t>(header);

    if (record.nameLength == 0 || record.nameLength > kMaxNameLength) return std::nullopt;
    if (record.nameLength > size - header - kLocalHeaderSize) return std::nullopt;  // name cut off by the end
    const std::uint8_t* name = h + kLocalHeaderSize;
    for (std::uint16_t i = 0; i < record.nameLength; ++i)
        if (name[i] < 32) return std::nullopt;
    record.name.assign(reinterpret_cast<const char*>(name), record.nameLength);

    const std::uint64_t dataStart = header + kLocalHeaderSize + record.nameLength + record.extraLength;
    std::uint64_t end = 0;
    if (record.flags & kFlagDataDescriptor) {
        const auto descriptor = findSignature(input, dataStart, kDataDescriptorSignature, kDataDescriptorSize);
        if (!descriptor) return std::nullopt;
        const std::uint8_t* g = input.data() + *descriptor;
        record.crc32 = get32(g + 4);
        record.compressedSize = get32(g + 8);
        record.uncompressedSize = get32(g + 12);
        end = *descriptor + kDataDescriptorSize;
        record.descriptorLength = kDataDescriptorSize;
        // The descriptor must sit exactly where the compressed data ends (a window may start before the data).
        if (*descriptor < dataStart || *descriptor - dataStart != record.compressedSize) return std::nullopt;
    } else {
        end = dataStart + record.compressedSize;
    }
    if (end > size) return std::nullopt;
    if (!plausibleSizes(record)) return std::nullopt;
    return end;
}

std::vector<FoundEntry> RepairScanner::scan(ByteView input) {
    std::vector<FoundEntry> accepted;
    std::uint64_t p = 3;
    // A header counts when its 30 bytes lie strictly inside the input (at least one byte follows them); a
    // descriptor counts when its 16 bytes lie inside it, so one that ends the file is found.
    while (const auto header = findSignature(input, p, kLocalHeaderSignature, kLocalHeaderSize + 1)) {
        FoundEntry record;
        if (const auto end = judge(input, *header, record)) {
            const std::string name = record.name;
            accepted.push_back(std::move(record));
            found(name, true);
            p = *end;
        } else {
            found(record.name, false);
            p = *header + 4;
        }
    }
    return accepted;
}

void RepairScanner::rebuild(const ByteView* input, ByteSink* output) {
    if (!input || !output) throw RepairError("No input or no output stream has been defined");
    struct FreeRecords {
        std::vector<FoundEntry>& records;
        ~FreeRecords() { records.clear(); }
    } freeRecords{candidates_};
    candidates_ = scan(*input);
    if (candidates_.empty()) return;

    // Offsets and sizes of the classic records are 32-bit: refuse to write an archive they cannot describe.
    std::uint64_t total = kEndRecordSize + 56 + 20;
    for (const FoundEntry& r : candidates_)
        total += kLocalHeaderSize + r.nameLength + r.extraLength + r.compressedSize + r.descriptorLength + kCentralHeaderSize +
                 r.nameLength;
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw RepairError("The repaired archive would be larger than 4 GB");

    // Each entry is copied unchanged: local header, name, extra field, data and, where flag bit 3 is set, its
    // data descriptor. Readers of an entry with bit 3 expect the descriptor after the data (Info-ZIP's unzip
    // refuses the archive without it), and the flag cannot be cleared instead: an encrypted entry written with
    // a descriptor checks its password against the time stamp, not the CRC.
    Writer out(*output);
    for (FoundEntry& r : candidates_) {
        const std::uint64_t length =
            kLocalHeaderSize + r.nameLength + r.extraLength + std::uint64_t{r.compressedSize} + r.descriptorLength;
        r.localHeaderOffset = static_cast<std::uint32_t>(out.position());
        out.bytes(input->data() + r.sourceOffset, static_cast<std::size_t>(length));
        r.extraLength = 0;
    }

    const std::uint64_t directoryStart = out.position();
    for (const FoundEntry& r : candidates_) {
        out.u32(kCentralHeaderSignature);
        out.u16(r.versionMadeBy);
        out.u16(r.versionNeeded);
        out.u16(r.flags);
        out.u16(r.method);
        out.u16(r.time);
        out.u16(r.date);
        out.u32(r.crc32);
        out.u32(r.compressedSize);
        out.u32(r.uncompressedSize);
        out.u16(r.nameLength);
        out.u16(r.extraLength);
        out.u16(r.commentLength);
        out.u16(r.diskNumber);
        out.u16(r.internalAttributes);
        out.u32(r.externalAttributes);
        out.u32(r.localHeaderOffset);
        out.bytes(reinterpret_cast<const std::uint8_t*>(r.name.data()), r.name.size());
    }
    const std::uint64_t directorySize = out.position() - directoryStart;
    const std::uint64_t count = candidates_.size();

    // More entries than the 16-bit counts hold: a ZIP64 end record and its locator carry the real count.
    if (count >= 0xFFFF) {
        const std::uint64_t zip64End = out.position();
        out.u32(0x06064B50);
        out.u64(44);
        out.u16(45);
        out.u16(45);
        out.u32(0);
        out.u32(0);
        out.u64(count);
        out.u64(count);
        out.u64(directorySize);
        out.u64(directoryStart);
        out.u32(0x07064B50);
        out.u32(0);
        out.u64(zip64End);
        out.u32(1);
    }
    const std::uint16_t count16 = count >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(count);
    out.u32(kEndRecordSignature);
    out.u16(0);
    out.u16(0);
    out.u16(count16);
    out.u16(count16);
    out.u32(static_cast<std::uint32_t>(directorySize));
    out.u32(static_cast<std::uint32_t>(directoryStart));
    out.u16(0);
}

}  // namespace zord
