// What the plug-in checks of a package file before the ZIP reader sees it: where the end record lies
// (behind a comment of any length the format allows), whether the archive is one without entries, and
// whether two entries share bytes (several directory records pointing at one entry's data), which makes the
// package a damaged one.
#pragma once

#include "platform.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace qxpack {

struct PackageLayout {
    std::uint64_t fileSize = 0;
    bool hasEndRecord = false;    // an end record whose comment ends within the file
    std::uint64_t endRecord = 0;  // its position
    bool withoutEntries = false;  // an end record alone, counting no entries: every entry deleted
    bool overlapping = false;     // two entries share bytes
    // The central directory the end record gives, up to the end record: the bytes the ZIP reader moves
    // through from entry to entry (empty when the end record names none within the file).
    std::uint64_t directoryStart = 0;
    std::uint64_t directoryEnd = 0;
    // The entries whose directory record leaves the local header's offset to its ZIP64 field, where the ZIP
    // reader does not look for it: the record's position as the reader counts it (from the start of the
    // archive, as unzGetOffset64 gives it) and where the local header is in the file. Sorted by record.
    struct DeferredOffset {
        std::uint64_t record = 0;
        std::uint64_t localHeader = 0;
    };
    std::vector<DeferredOffset> deferredOffsets;
};

// The file position of the local header of the directory record at record (as the reader counts it) when
// that record's offset is in its ZIP64 field; null otherwise.
const std::uint64_t* deferredLocalHeader(const PackageLayout& layout, std::uint64_t record);

// Reads the end record and the central directory of the open file. Records after the first damaged one are
// left to the ZIP reader, which reports them in its own way. The file position is left anywhere.
PackageLayout readPackageLayout(std::FILE* file);

// A layout with the file's bytes from the start of its central directory (or of the end record search,
// whichever comes first) to the end of the file, when those are a few MiB at most.
struct HeldLayout {
    PackageLayout layout;
    std::uint64_t bytesStart = 0;
    std::vector<unsigned char> bytes;  // empty when not held
};

// The layout of the open file with the bytes it comes from. The last layout read is kept: while the file
// has the same identity and still holds the same bytes at its end, it serves again without parsing the
// directory, so a package opened call after call is parsed once. The file position is left anywhere.
std::shared_ptr<const HeldLayout> holdPackageLayout(std::FILE* file, const platform::FileIdentity& identity);

// Frees the layout kept.
void forgetPackageLayout();

}  // namespace qxpack
