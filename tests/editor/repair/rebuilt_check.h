// Checks a rebuilt archive against the records the scan accepted: every entry copied byte for byte from the
// damaged file (with its data descriptor when it has one), one central directory header per record with the record's
// fields, and an end record that describes the directory. Returns an empty text when the archive is sound, else what is
// wrong. Used by the tests and by the fuzz target, so it needs nothing but the scanner.
#pragma once

#include "editor/repair/repair_scanner.h"

#include <cstring>
#include <string>
#include <vector>

namespace repairtest {

inline std::string checkRebuilt(zord::ByteView input, const std::vector<zord::FoundEntry>& accepted,
                                const std::vector<std::uint8_t>& out) {
    auto u16 = [&](std::uint64_t at) -> std::uint32_t { return out[at] | (out[at + 1] << 8); };
    auto u32 = [&](std::uint64_t at) -> std::uint32_t { return u16(at) | (u16(at + 2) << 16); };
    if (accepted.empty()) return out.empty() ? "" : "output written without an accepted entry";

    std::uint64_t pos = 0;
    std::vector<std::uint64_t> offsets;
    for (const zord::FoundEntry& r : accepted) {
        const std::uint64_t length = 30ull + r.nameLength + r.extraLength + r.compressedSize + r.descriptorLength;
        if (r.descriptorLength != ((r.flags & 8) ? 16u : 0u)) return "descriptor not kept with " + r.name;
        if (r.sourceOffset + length > input.size()) return "record " + r.name + " reaches past the input";
        if (r.name.size() != r.nameLength || r.nameLength == 0 || r.nameLength > 80)
            return "bad name length of " + r.name;
        if (pos + length > out.size()) return "output too short for " + r.name;
        if (std::memcmp(out.data() + pos, input.data() + r.sourceOffset, length) != 0)
            return "entry not copied: " + r.name;
        offsets.push_back(pos);
        pos += length;
    }
    const std::uint64_t directory = pos;
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const zord::FoundEntry& r = accepted[i];
        if (pos + 46 + r.nameLength > out.size()) return "directory cut short";
        if (u32(pos) != 0x02014B50) return "no central header for " + r.name;
        const bool fields = u16(pos + 4) == 0 && u16(pos + 6) == r.versionNeeded && u16(pos + 8) == r.flags &&
                            u16(pos + 10) == r.method && u16(pos + 12) == r.time && u16(pos + 14) == r.date &&
                            u32(pos + 16) == r.crc32 && u32(pos + 20) == r.compressedSize &&
                            u32(pos + 24) == r.uncompressedSize && u16(pos + 28) == r.nameLength &&
                            u16(pos + 30) == 0 && u16(pos + 32) == 0 && u16(pos + 34) == 0 && u16(pos + 36) == 0 &&
                            u32(pos + 38) == 0 && u32(pos + 42) == offsets[i];
        if (!fields) return "central header fields differ for " + r.name;
        if (std::memcmp(out.data() + pos + 46, r.name.data(), r.nameLength) != 0)
            return "central name differs for " + r.name;
        pos += 46 + r.nameLength;
    }
    const std::uint64_t directorySize = pos - directory;
    const std::uint64_t count = accepted.size();
    if (count >= 0xFFFF) pos += 56 + 20;
    if (pos + 22 != out.size()) return "output size differs from its records";
    const std::uint32_t count16 = count >= 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(count);
    if (u32(pos) != 0x06054B50 || u16(pos + 4) != 0 || u16(pos + 6) != 0 || u16(pos + 8) != count16 ||
        u16(pos + 10) != count16 || u32(pos + 12) != directorySize || u32(pos + 16) != directory || u16(pos + 20) != 0)
        return "end record does not describe the directory";
    return "";
}

// Scans and rebuilds input, then checks the result.
inline std::string repairAndCheck(zord::ByteView input) {
    zord::RepairScanner fix;
    const std::vector<zord::FoundEntry> accepted = fix.scan(input);
    std::vector<std::uint8_t> out;
    zord::VectorSink sink(out);
    fix.rebuild(&input, &sink);
    return checkRebuilt(input, accepted, out);
}

}  // namespace repairtest
