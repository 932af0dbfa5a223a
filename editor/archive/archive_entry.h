// One entry of a package as the archive component lists it. Plain data shared by the archive component,
// the file list and every command that works on entries.
#pragma once

#include <cstdint>
#include <string>

namespace zord {

struct ArchiveEntry {
    std::string name;                  // entry name as stored (8-bit text, no folder part in a package)
    std::uint64_t compressedSize = 0;  // bytes of data in the archive, encryption header included
    std::uint64_t uncompressedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t dosDate = 0;  // MS-DOS date and time fields of the entry's time stamp
    std::uint16_t dosTime = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    bool encrypted = false;
    std::string comment;  // entry comment, usually empty
};

}  // namespace zord
