/*
 * Turns bytes into printable text and back, six bits per character, highest bits first. Encoding
 * scrambles and then packs; decoding must unpack before it unscrambles. Both loops keep the bits
 * not yet written in an accumulator, and the reverse lookup table is built at compile time.
 */
#include "info_codec.h"

#include "scramble.h"

#include <array>
#include <cstdint>

namespace qx {
namespace {

constexpr std::array<int, 256> makeIndexTable() {
    std::array<int, 256> table{};
    // -1 marks a byte outside the alphabet, where unpackText() stops.
    for (auto& entry : table) entry = -1;
    for (std::size_t i = 0; i < kPackingAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kPackingAlphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> kIndexOf = makeIndexTable();

}  // namespace

std::string packText(std::string_view bytes) {
    std::string out;
    // Rounds up: 4 bytes are 32 bits, and 37 / 6 gives 6 characters.
    out.reserve((bytes.size() * 8 + 5) / 6);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : bytes) {
        accumulator = (accumulator << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kPackingAlphabet[(accumulator >> bits) & 0x3F]);
            accumulator &= (1u << bits) - 1;
        }
    }
    // Zero bits fill the last character: the byte 0x41 packs to "QQ".
    if (bits > 0) out.push_back(kPackingAlphabet[(accumulator << (6 - bits)) & 0x3F]);
    return out;
}

std::string unpackText(std::string_view packed) {
    std::string out;
    out.reserve(packed.size() * 6 / 8);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : packed) {
        const int index = kIndexOf[static_cast<unsigned char>(c)];
        if (index < 0) break;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
            // Keeps only the unused bits; for "QQ" four zero bits remain and are dropped.
            accumulator &= (1u << bits) - 1;
        }
    }
    return out;
}

std::string encodeInfoText(std::string_view bytes) {
    return packText(scramble(bytes));
}

std::string decodeInfoText(std::string_view packed) {
    return unscramble(unpackText(packed));
}

}  // namespace qx
