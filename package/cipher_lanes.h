// Deciphering many traditional-encryption streams side by side with vector instructions. Each stream is a
// chain of dependent steps; 32 of them advance together, one byte each per step, so a step costs about what
// one byte of a single stream costs alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::zip::lanes {

// A stream's three keys and the bytes it deciphers in place.
struct LaneStream {
    std::uint32_t k0, k1, k2;
    std::uint8_t* data;
    std::size_t size;
};

// Fewer streams than this are faster deciphered without the wide lanes.
constexpr std::size_t kWideLanesFrom = 5;

// Whether this processor runs the wide lanes (x86-64 with AVX2).
bool wideLanesAvailable();

// Deciphers the streams, taking them in the given order (longest first keeps the lanes full), until fewer
// than kWideLanesFrom are left with bytes: each stream's keys and data and size are left as they stand,
// size 0 when it is done. Only when wideLanesAvailable().
void decryptWide(LaneStream* streams, std::size_t count);

}  // namespace qx::zip::lanes
