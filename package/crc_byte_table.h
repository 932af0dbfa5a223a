// The byte-wise table of the ZIP CRC-32 (reflected polynomial 0xEDB88320), which the traditional
// encryption's key updates use. A constant: no set-up, no guard on each use.
#pragma once

#include <array>
#include <cstdint>

namespace qx::zip {

inline constexpr std::array<std::uint32_t, 256> kCrcByteTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}();

}  // namespace qx::zip
