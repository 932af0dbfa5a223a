/*
 * Shifts each byte by an amount drawn from the table, its position and the text's length, so a
 * text must be turned back whole, not in pieces.
 */
#include "scramble.h"

namespace qx {
namespace {

std::string shift(std::string_view text, int direction) {
    std::string out(text.size(), '\0');
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned amount = kScrambleTable[(i + 1) % kScrambleTable.size()] + static_cast<unsigned>(i + 1 + length);
        const unsigned byte = static_cast<unsigned char>(text[i]);
        // Adding 256 keeps the sum positive when subtracting: byte 0 less 255 gives 1.
        out[i] = static_cast<char>((byte + direction * static_cast<int>(amount % 256) + 256) % 256);
    }
    return out;
}

}  // namespace

std::string scramble(std::string_view plain) {
    return shift(plain, +1);
}

std::string unscramble(std::string_view scrambled) {
    return shift(scrambled, -1);
}

std::string cipherKey(std::string_view scrambled) {
    const auto zero = scrambled.find('\0');
    return std::string(zero == std::string_view::npos ? scrambled : scrambled.substr(0, zero));
}

}  // namespace qx
