// Password scramble shared by the editor and the engine plug-in.
//
// A package password of L bytes becomes, byte by byte,
//   out[i] = (in[i] + T[(i + 1) mod 15] + i + 1 + L) mod 256
// and the scrambled bytes are what the ZIP cipher receives. The inverse subtracts the same amounts.
// The info-block codec runs the same transform over whole texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// The scramble table: a constant of the package format, the same in every build of both deliverables.
inline constexpr std::array<std::uint8_t, 15> kScrambleTable = {7, 3, 11, 5, 13, 2, 17, 9, 4, 15, 6, 12, 1, 14, 8};

// Scrambles bytes; an empty input gives an empty result.
std::string scramble(std::string_view plain);

// Undoes scramble(); L is the length of the scrambled text.
std::string unscramble(std::string_view scrambled);

// What a traditional-encryption ZIP cipher actually uses of a scrambled password: the bytes up to the
// first zero byte (C string semantics on both sides).
std::string cipherKey(std::string_view scrambled);

}  // namespace qx
