/*
 * Measures the names, allocates one zeroed block of that size, then writes the header and copies
 * the names in; the zeros left over serve as terminators.
 */
#include "editor/shell/drop_files.h"

#include <cstring>

namespace zord {

namespace {

// Shifting an unsigned copy gives little-endian bytes on any host.
void putInt32(std::vector<std::uint8_t>& block, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) block[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> buildDropFiles(const std::vector<std::string>& names, DropPoint point, bool nonClient) {
    std::size_t size = kDropFilesHeaderSize + 1;
    // Both loops must measure with strlen, or the copy could overrun the block. "a.txt" and "bc"
    // need 20 + 1 + 6 + 3 = 30 bytes.
    for (const std::string& name : names) size += std::strlen(name.c_str()) + 1;
    std::vector<std::uint8_t> block(size, 0);
    putInt32(block, 0, static_cast<std::int32_t>(kDropFilesHeaderSize));
    putInt32(block, 4, point.x);
    putInt32(block, 8, point.y);
    putInt32(block, 12, nonClient ? -1 : 0);
    putInt32(block, 16, 0);  // names are ANSI, not wide
    std::size_t at = kDropFilesHeaderSize;
    for (const std::string& name : names) {
        const std::size_t length = std::strlen(name.c_str());
        std::memcpy(block.data() + at, name.data(), length);
        at += length + 1;  // the zero byte is already there
    }
    return block;
}

}  // namespace zord
