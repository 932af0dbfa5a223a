#include "package_layout.h"

#include "platform.h"
#include "read_ahead_limits.h"

#include "package/zip_bytes.h"

#include <algorithm>
#include <cstring>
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

// The directories a ZIP reader may take for the archive: the end record's own, and that of every ZIP64 end
// record reached through a locator, whether or not the end record defers to it. The locator is the last one
// in the 64 KiB before the end record (where the reader looks for it); the ZIP64 end record is looked for
// where the locator says, then right before the locator (a stub in front of the archive shifts the recorded
// position).
std::vector<CentralDirectory> candidateDirectories(std::FILE* file, std::uint64_t endRecord, const std::uint8_t* end) {
    CentralDirectory classic;
    classic.count = zip::get16(end + zip::end_field::kCount);
    classic.size = zip::get32(end + zip::end_field::kCentralSize);
    classic.offset = zip::get32(end + zip::end_field::kCentralOffset);
    classic.end = endRecord;
    std::vector<CentralDirectory> directories{classic};

    const std::uint64_t windowStart = endRecord > 0xFFFF ? endRecord - 0xFFFF : 0;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(endRecord - windowStart));
    if (window.size() < zip::kEnd64LocatorSize || !readAt(file, windowStart, window.data(), window.size()))
        return directories;
    std::size_t at = window.size() - zip::kEnd64LocatorSize + 1;
    while (at-- > 0 && zip::get32(window.data() + at) != zip::kEnd64LocatorSig) {
    }
    if (at >= window.size()) return directories;
    const std::uint64_t locator = windowStart + at;
    const std::uint64_t recorded = zip::get64(window.data() + at + zip::end64_locator_field::kEnd64Offset);
    std::uint8_t record[zip::kEnd64Size];
    for (const std::uint64_t position : {recorded, locator >= sizeof record ? locator - sizeof record : recorded}) {
        if (!readAt(file, position, record, sizeof record) || zip::get32(record) != zip::kEnd64Sig) continue;
        CentralDirectory zip64;
        zip64.count = zip::get64(record + zip::end64_field::kCount);
        zip64.size = zip::get64(record + zip::end64_field::kCentralSize);
        zip64.offset = zip::get64(record + zip::end64_field::kCentralOffset);
        zip64.end = position;
        directories.push_back(zip64);
        if (position == recorded) break;
    }
    return directories;
}

// The spans of the entries the central directory records, up to its first damaged record; the records
// whose offset is in their ZIP64 field are added to deferred.
std::vector<zip::EntrySpan> entrySpans(std::FILE* file, const CentralDirectory& directory,
                                       std::vector<PackageLayout::DeferredOffset>& deferred) {
    std::vector<zip::EntrySpan> spans;
    if (directory.size > directory.end) return spans;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(directory.size));
    const std::uint64_t start = directory.end - directory.size;
    if (!readAt(file, start, bytes.data(), bytes.size())) return spans;
    // Bytes in front of the archive (a stub) shift every recorded offset, as the reader reckons them.
    const std::uint64_t before = start >= directory.offset ? start - directory.offset : 0;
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
        if (header.localHeaderOffset == zip::kMax32 && offset != zip::kMax32)
            deferred.push_back({directory.offset + at, offset + before});
        spans.push_back(zip::entrySpan(offset, header.nameLength, compressed));
        at += length;
    }
    return spans;
}

// The position of the last end record signature in tail whatever its comment length; tail.size() when none.
std::size_t lastEndSignature(const std::vector<std::uint8_t>& tail) {
    if (tail.size() < zip::kEndSize) return tail.size();
    for (std::size_t at = tail.size() - zip::kEndSize + 1; at-- > 0;) {
        if (zip::get32(tail.data() + at) == zip::kEndSig) return at;
    }
    return tail.size();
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
    std::size_t found = zip::findEndRecord(tail.data(), tail.size());
    layout.hasEndRecord = found != tail.size();
    if (!layout.hasEndRecord) {
        // The ZIP reader also takes an end record whose comment would run past the end of the file: its
        // entries are checked all the same.
        found = lastEndSignature(tail);
        if (found == tail.size()) return layout;
    }
    layout.endRecord = tailStart + found;
    const std::uint8_t* end = tail.data() + found;

    const std::vector<CentralDirectory> directories = candidateDirectories(file, layout.endRecord, end);
    const CentralDirectory& directory = directories.front();
    const bool endsFile =
        layout.endRecord + zip::kEndSize + zip::get16(end + zip::end_field::kCommentLength) == layout.fileSize;
    layout.withoutEntries = layout.endRecord == 0 && endsFile && directory.count == 0 && directory.size == 0 &&
                            directory.offset == 0 && zip::get16(end + zip::end_field::kDiskCount) == 0;
    if (directory.size <= directory.end) {
        layout.directoryStart = directory.end - directory.size;
        layout.directoryEnd = layout.endRecord;
    }
    for (const CentralDirectory& candidate : directories)
        layout.overlapping =
            layout.overlapping || zip::entriesOverlap(entrySpans(file, candidate, layout.deferredOffsets));
    std::stable_sort(layout.deferredOffsets.begin(), layout.deferredOffsets.end(),
                     [](const auto& a, const auto& b) { return a.record < b.record; });
    return layout;
}

const std::uint64_t* deferredLocalHeader(const PackageLayout& layout, std::uint64_t record) {
    const auto& offsets = layout.deferredOffsets;
    const auto found = std::lower_bound(offsets.begin(), offsets.end(), record,
                                        [](const auto& deferred, std::uint64_t key) { return deferred.record < key; });
    return found != offsets.end() && found->record == record ? &found->localHeader : nullptr;
}

namespace {

struct KeptLayout {
    platform::FileIdentity identity;
    bool settled = false;  // the file had not changed for a while when the layout was read
    std::shared_ptr<const HeldLayout> held;
    std::vector<unsigned char> scratch;  // the bytes read to compare with the held ones, kept for the next time
};

KeptLayout& keptLayout() {
    static KeptLayout kept;
    return kept;
}

// Reads the file's bytes from start to its end into target (sized to fit); false when they cannot be read.
bool readToEnd(std::FILE* file, std::uint64_t start, std::uint64_t fileSize, std::vector<unsigned char>& target) {
    target.resize(static_cast<std::size_t>(fileSize - start));
    return readAt(file, start, target.data(), target.size());
}

// The kept layout serves when the file is the same file in the same state. A file settled when its layout
// was read would show any later change in its identity; one changed just before is compared byte for byte.
// A settled file's layout serves without its bytes too: a directory too large to hold is then not read and
// checked again at every call.
bool stillHeld(std::FILE* file, const platform::FileIdentity& identity, KeptLayout& kept) {
    if (!kept.held || !kept.identity.matches(identity)) return false;
    const HeldLayout& held = *kept.held;
    if (held.layout.fileSize != identity.size) return false;
    if (kept.settled) return true;
    return !held.bytes.empty() && readToEnd(file, held.bytesStart, held.layout.fileSize, kept.scratch) &&
           std::memcmp(kept.scratch.data(), held.bytes.data(), held.bytes.size()) == 0;
}

}  // namespace

std::shared_ptr<const HeldLayout> holdPackageLayout(std::FILE* file, const platform::FileIdentity& identity) {
    KeptLayout& kept = keptLayout();
    if (stillHeld(file, identity, kept)) return kept.held;

    const bool settled = platform::settledBefore(identity);
    auto held = std::make_shared<HeldLayout>();
    held->layout = readPackageLayout(file);
    const PackageLayout& layout = held->layout;
    const std::uint64_t tailStart = layout.fileSize - std::min<std::uint64_t>(layout.fileSize, zip::kEndSearchSize);
    const std::uint64_t start =
        layout.directoryEnd > layout.directoryStart ? std::min(layout.directoryStart, tailStart) : tailStart;
    if (layout.fileSize - start <= kReadAheadLimits.heldDirectory + zip::kEndSearchSize &&
        readToEnd(file, start, layout.fileSize, held->bytes)) {
        held->bytesStart = start;
    } else {
        held->bytes.clear();
    }
    kept.identity = identity;
    kept.settled = settled;
    kept.held = held;
    return held;
}

void forgetPackageLayout() {
    keptLayout() = KeptLayout{};
}

}  // namespace qxpack
