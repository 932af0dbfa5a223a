#include "package_layout.h"

#include "platform.h"

#include "package/zip_bytes.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace qxpack {
namespace {

namespace zip = qx::zip;

bool readAt(std::FILE* file, std::uint64_t position, void* target, std::size_t size) {
    return platform::seekFile(file, static_cast<std::int64_t>(position), SEEK_SET) == 0 &&
           std::fread(target, 1, size, file) == size;
}

// The central directory as the end records give it: its position, size and entry count.
struct CentralDirectory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    std::uint64_t end = 0;  // where it ends in the file: the ZIP64 end record or the end record
};

// The end record's values, replaced by those of the ZIP64 end record where the end record defers to it.
// The ZIP64 end record is looked for where its locator says, then right before the locator (a stub in front
// of the archive shifts the recorded position).
CentralDirectory centralDirectoryOf(std::FILE* file, std::uint64_t endRecord, const std::uint8_t* end) {
    CentralDirectory directory;
    directory.count = zip::get16(end + zip::end_field::kCount);
    directory.size = zip::get32(end + zip::end_field::kCentralSize);
    directory.offset = zip::get32(end + zip::end_field::kCentralOffset);
    directory.end = endRecord;
    const bool deferred =
        directory.count == zip::kMax16 || directory.size == zip::kMax32 || directory.offset == zip::kMax32;
    std::uint8_t locator[zip::kEnd64LocatorSize];
    if (!deferred || endRecord < sizeof locator || !readAt(file, endRecord - sizeof locator, locator, sizeof locator) ||
        zip::get32(locator) != zip::kEnd64LocatorSig)
        return directory;
    std::uint8_t record[zip::kEnd64Size];
    const std::uint64_t recorded = zip::get64(locator + zip::end64_locator_field::kEnd64Offset);
    const std::uint64_t beforeLocator = endRecord - sizeof locator;
    for (const std::uint64_t at : {recorded, beforeLocator >= sizeof record ? beforeLocator - sizeof record : 0}) {
        if (!readAt(file, at, record, sizeof record) || zip::get32(record) != zip::kEnd64Sig) continue;
        directory.count = zip::get64(record + zip::end64_field::kCount);
        directory.size = zip::get64(record + zip::end64_field::kCentralSize);
        directory.offset = zip::get64(record + zip::end64_field::kCentralOffset);
        directory.end = at;
        break;
    }
    return directory;
}

// The spans of the entries the central directory records, up to its first damaged record.
std::vector<zip::EntrySpan> entrySpans(std::FILE* file, const CentralDirectory& directory) {
    std::vector<zip::EntrySpan> spans;
    if (directory.size > directory.end) return spans;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(directory.size));
    if (!readAt(file, directory.end - directory.size, bytes.data(), bytes.size())) return spans;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        if (at + zip::kCentralHeaderSize > bytes.size() || zip::get32(bytes.data() + at) != zip::kCentralSig) break;
        const zip::CentralHeader header = zip::CentralHeader::read(bytes.data() + at);
        const std::size_t length =
            zip::kCentralHeaderSize + std::size_t{header.nameLength} + header.extraLength + header.commentLength;
        if (at + length > bytes.size()) break;
        std::uint64_t uncompressed = header.uncompressedSize;
        std::uint64_t compressed = header.compressedSize;
        std::uint64_t offset = header.localHeaderOffset;
        const auto* extra =
            reinterpret_cast<const char*>(bytes.data() + at + zip::kCentralHeaderSize + header.nameLength);
        zip::applyZip64Extra(std::string_view(extra, header.extraLength), uncompressed, compressed, offset);
        spans.push_back(zip::entrySpan(offset, header.nameLength, compressed));
        at += length;
    }
    return spans;
}

}  // namespace

PackageLayout readPackageLayout(std::FILE* file) {
    PackageLayout layout;
    if (platform::seekFile(file, 0, SEEK_END) != 0) return layout;
    const std::int64_t size = platform::tellFile(file);
    if (size < 0) return layout;
    layout.fileSize = static_cast<std::uint64_t>(size);
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(layout.fileSize, zip::kEndSearchSize));
    const std::uint64_t tailStart = layout.fileSize - tailSize;
    std::vector<std::uint8_t> tail(tailSize);
    if (!readAt(file, tailStart, tail.data(), tail.size())) return layout;
    const std::size_t found = zip::findEndRecord(tail.data(), tail.size());
    if (found == tail.size()) return layout;
    layout.hasEndRecord = true;
    layout.endRecord = tailStart + found;
    const std::uint8_t* end = tail.data() + found;

    const CentralDirectory directory = centralDirectoryOf(file, layout.endRecord, end);
    const bool endsFile =
        layout.endRecord + zip::kEndSize + zip::get16(end + zip::end_field::kCommentLength) == layout.fileSize;
    layout.withoutEntries = layout.endRecord == 0 && endsFile && directory.count == 0 && directory.size == 0 &&
                            directory.offset == 0 && zip::get16(end + zip::end_field::kDiskCount) == 0;
    layout.overlapping = zip::entriesOverlap(entrySpans(file, directory));
    return layout;
}

}  // namespace qxpack
