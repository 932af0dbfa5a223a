#include "repair_scanner.h"

#include "package/zip_bytes.h"

#include <array>
#include <limits>

namespace zord {
namespace {

namespace zip = qx::zip;
using SkipTable = std::array<std::uint8_t, 256>;

// Shift for each byte value: 3 for the signature's first byte, 2 for its second, 1 for its third, 0 for its
// last (the window may end here), 4 for every byte that is no part of it.
SkipTable buildSkipTable(std::uint32_t signature) {
    SkipTable table;
    table.fill(4);
    for (int i = 0; i < 4; ++i) table[(signature >> (8 * i)) & 0xFF] = static_cast<std::uint8_t>(3 - i);
    return table;
}

const SkipTable& headerSkipTable() {
    static const SkipTable table = buildSkipTable(zip::kLocalSig);
    return table;
}

const SkipTable& descriptorSkipTable() {
    static const SkipTable table = buildSkipTable(zip::kDescriptorSig);
    return table;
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
        if (zip::get32(data + start) == signature && room <= size - start) return start;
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
    void bytes(const std::string& data) { bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()); }
    std::uint64_t position() const { return position_; }

private:
    ByteSink& sink_;
    std::uint64_t position_ = 0;
};

}  // namespace

const char* RepairError::what() const noexcept {
    switch (kind_) {
        case Kind::MissingStream:
            return "RepairError: missing stream";
        case Kind::ArchiveTooLarge:
            return "RepairError: archive too large";
    }
    return "RepairError";
}

std::optional<std::uint64_t> findSignature(ByteView input, std::uint64_t p, std::uint32_t signature,
                                           std::uint64_t room) {
    if (signature == zip::kLocalSig) return search(input, p, signature, room, headerSkipTable());
    if (signature == zip::kDescriptorSig) return search(input, p, signature, room, descriptorSkipTable());
    return search(input, p, signature, room, buildSkipTable(signature));
}

bool plausibleSizes(const FoundEntry& record) {
    // Both sizes are compared as signed 32-bit numbers.
    const std::int64_t compressed = static_cast<std::int32_t>(record.compressedSize);
    const std::int64_t uncompressed = static_cast<std::int32_t>(record.uncompressedSize);
    std::int64_t allowance = 0;
    // Every package entry is encrypted: its data starts with the 12-byte encryption header, so a stored
    // entry is 12 bytes longer than its file.
    if (record.flags & zip::kFlagEncrypted) allowance += zip::kCryptHeaderSize;
    // Deflate cannot shrink every input (an empty or a tiny file, data already compressed); a deflater then
    // adds a few bytes of block framing. This is zlib's worst-case bound for raw deflate data.
    if (record.method == zip::kMethodDeflated && uncompressed >= 0)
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
    const zip::LocalHeader h = zip::LocalHeader::read(input.data() + header);
    record.versionNeeded = h.versionNeeded;
    record.flags = h.flags;
    record.method = h.method;
    record.time = h.time;
    record.date = h.date;
    record.crc32 = h.crc;
    record.compressedSize = h.compressedSize;
    record.uncompressedSize = h.uncompressedSize;
    record.nameLength = h.nameLength;
    record.extraLength = h.extraLength;
    record.sourceOffset = header;
    record.localHeaderOffset = static_cast<std::uint32_t>(header);

    if (record.nameLength == 0 || record.nameLength > kMaxNameLength) return std::nullopt;
    if (record.nameLength > size - header - zip::kLocalHeaderSize) return std::nullopt;  // name cut off by the end
    const std::uint8_t* name = input.data() + header + zip::kLocalHeaderSize;
    for (std::uint16_t i = 0; i < record.nameLength; ++i)
        if (name[i] < 32) return std::nullopt;
    record.name.assign(reinterpret_cast<const char*>(name), record.nameLength);

    const std::uint64_t dataStart = header + zip::kLocalHeaderSize + record.nameLength + record.extraLength;
    std::uint64_t end = 0;
    if (record.flags & zip::kFlagDescriptor) {
        const auto descriptor = findSignature(input, dataStart, zip::kDescriptorSig, zip::kDescriptorSize);
        if (!descriptor) return std::nullopt;
        const std::uint8_t* g = input.data() + *descriptor;
        record.crc32 = zip::get32(g + zip::descriptor_field::kCrc);
        record.compressedSize = zip::get32(g + zip::descriptor_field::kCompressedSize);
        record.uncompressedSize = zip::get32(g + zip::descriptor_field::kUncompressedSize);
        end = *descriptor + zip::kDescriptorSize;
        record.descriptorLength = zip::kDescriptorSize;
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
    while (const auto header = findSignature(input, p, zip::kLocalSig, zip::kLocalHeaderSize + 1)) {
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
    if (!input || !output) throw RepairError(RepairError::Kind::MissingStream);
    struct FreeRecords {
        std::vector<FoundEntry>& records;
        ~FreeRecords() { records.clear(); }
    } freeRecords{candidates_};
    candidates_ = scan(*input);
    if (candidates_.empty()) return;

    // Offsets and sizes of the classic records are 32-bit: refuse to write an archive they cannot describe.
    std::uint64_t total = zip::kEndSize + zip::kEnd64Size + zip::kEnd64LocatorSize;
    for (const FoundEntry& r : candidates_)
        total += zip::kLocalHeaderSize + r.nameLength + r.extraLength + r.compressedSize + r.descriptorLength +
                 zip::kCentralHeaderSize + r.nameLength;
    if (total > std::numeric_limits<std::uint32_t>::max()) throw RepairError(RepairError::Kind::ArchiveTooLarge, total);

    // Each entry is copied unchanged: local header, name, extra field, data and, where flag bit 3 is set, its
    // data descriptor. Readers of an entry with bit 3 expect the descriptor after the data (Info-ZIP's unzip
    // refuses the archive without it), and the flag cannot be cleared instead: an encrypted entry written with
    // a descriptor checks its password against the time stamp, not the CRC.
    Writer out(*output);
    for (FoundEntry& r : candidates_) {
        const std::uint64_t length =
            zip::kLocalHeaderSize + r.nameLength + r.extraLength + std::uint64_t{r.compressedSize} + r.descriptorLength;
        r.localHeaderOffset = static_cast<std::uint32_t>(out.position());
        out.bytes(input->data() + r.sourceOffset, static_cast<std::size_t>(length));
        r.extraLength = 0;
    }

    const std::uint64_t directoryStart = out.position();
    std::string record;
    for (const FoundEntry& r : candidates_) {
        zip::CentralHeader h;
        h.versionMadeBy = r.versionMadeBy;
        h.versionNeeded = r.versionNeeded;
        h.flags = r.flags;
        h.method = r.method;
        h.time = r.time;
        h.date = r.date;
        h.crc = r.crc32;
        h.compressedSize = r.compressedSize;
        h.uncompressedSize = r.uncompressedSize;
        h.nameLength = r.nameLength;
        h.extraLength = r.extraLength;
        h.commentLength = r.commentLength;
        h.diskStart = r.diskNumber;
        h.internalAttributes = r.internalAttributes;
        h.externalAttributes = r.externalAttributes;
        h.localHeaderOffset = r.localHeaderOffset;
        record.clear();
        h.appendTo(record);
        record += r.name;
        out.bytes(record);
    }
    const std::uint64_t directorySize = out.position() - directoryStart;

    // More entries than the 16-bit counts hold: a ZIP64 end record and its locator carry the real count.
    record.clear();
    zip::appendEnd(record, candidates_.size(), directoryStart, directorySize, out.position(), "");
    out.bytes(record);
}

}  // namespace zord
