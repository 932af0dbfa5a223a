// The file-list block a Windows drop or clipboard hands out (the shell's DROPFILES layout), built without any
// system call so the Windows build fills its global memory from it and every platform can test it.
//
// Layout, little-endian: offset of the name list (20), drop point x, drop point y, non-client flag (-1 when
// set, 0 otherwise), wide flag (0); from offset 20 every name in the system's ANSI code page followed by one
// zero byte, and a final zero byte. Size: 20 + sum(name length + 1) + 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zord {

inline constexpr std::size_t kDropFilesHeaderSize = 20;

struct DropPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// names: the file names already in the ANSI code page (a name must not hold a zero byte; one that does is cut
// there, as the reader of the block would cut it).
std::vector<std::uint8_t> buildDropFiles(const std::vector<std::string>& names, DropPoint point, bool nonClient);

}  // namespace zord
