// The password generator's core: the five character sets, the dictionary built from the checked sets,
// the uniform random draw and the strength estimate shown beside a generated password.
#pragma once

#include "editor/config/config_keys.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zord::passwords {

// Positions of the sets in the dictionary check list, in their fixed order.
enum CharSet : int { SetLowCase = 0, SetUpCase = 1, SetNum = 2, SetChar = 3, SetExt = 4 };
inline constexpr int kCharSetCount = 5;

struct CharSetInfo {
    const char* caption;        // item caption in the check list (translated by the window)
    std::u32string_view chars;  // the characters, in order
    const BoolKey& key;         // configuration key of its check state
};

extern const std::array<CharSetInfo, kCharSetCount> kCharSets;

using CharSetMask = std::bitset<kCharSetCount>;

inline constexpr int kMinPasswordLength = keys::GeneratorPasswordLength.low;
inline constexpr int kMaxPasswordLength = keys::GeneratorPasswordLength.high;
inline constexpr int kDefaultPasswordLength = keys::GeneratorPasswordLength.defaultValue;

// At least one set is always checked: an empty mask stands for the lower-case set.
CharSetMask effectiveSets(CharSetMask sets);

// The concatenation, in set order, of the checked sets (the lower-case set when none is checked).
std::u32string buildDictionary(CharSetMask sets);

// The whole part of a length value brought into 10..250.
int clampLength(double length);

// Draws `length` characters (at least one) from the dictionary, each independently and uniformly, with a
// cryptographically secure generator. An empty dictionary falls back to the lower-case set. Nothing when the
// secure generator cannot start (the window layer tells the user).
std::optional<std::u32string> generatePassword(const std::u32string& dictionary, int length);

// Colour of the estimate's shadow.
enum class ShadowColour { Red, Yellow, Green, Lime };

// The number of passwords of a length over a dictionary, N = n^L, and how it is presented.
struct Estimate {
    bool exact = false;       // N fits 2^63 - 1 and `count` holds it
    std::uint64_t count = 0;  // N when exact
    int mantissaTenths = 0;   // when not exact: N ~ (mantissaTenths / 10) * 10^exponent, 10..99
    int exponent = 0;
    int blur = 4;
    ShadowColour colour = ShadowColour::Red;
};

Estimate crackEstimate(CharSetMask sets, int length);
// The same for a dictionary size n >= 1 and a length L >= 1.
Estimate estimateFor(std::uint64_t n, int length);

// The number of the estimate as text: the whole number with `thousands` between groups of three digits,
// or the scientific form "d<decimal>dE+ddd" (sign always, at least three exponent digits).
std::string formatEstimateNumber(const Estimate& estimate, std::string_view thousands, std::string_view decimal);

// UTF-8 form of a generated password or of a dictionary.
std::string toUtf8(std::u32string_view text);

}  // namespace zord::passwords
