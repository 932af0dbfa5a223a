/*
 * Checks the password generator below the user interface: building a dictionary from the checked
 * character sets, drawing passwords from it, clamping the length and estimating how many passwords
 * are possible. The estimate is the dictionary size raised to the length, and its magnitude
 * decides the printed form, the blur and the colour. The tables pair inputs on both sides of a
 * limit, so a shifted boundary shows up as one failing row. Draws are random, so those tests rely
 * on enough repetitions to make a false failure practically impossible.
 */
#include "editor/passwords/password_generator.h"

#include <gtest/gtest.h>

#include <set>

namespace zp = zord::passwords;

namespace {

// Builds a mask from set indexes; their order in the list leaves no trace in the mask.
zp::CharSetMask maskOf(std::initializer_list<int> sets) {
    zp::CharSetMask mask;
    for (int s : sets) mask.set(s);
    return mask;
}

TEST(PasswordDictionary, SetsAreDisjointAndConcatenatedInOrder) {
    // Collects the characters without duplicates. If its size equals the plain sum of the set
    // sizes, no character occurs twice, neither within one set nor across two. A duplicate would
    // be drawn more often and would inflate the estimate.
    std::set<char32_t> all;
    std::size_t total = 0;
    for (const auto& set : zp::kCharSets) {
        total += set.chars.size();
        all.insert(set.chars.begin(), set.chars.end());
    }
    EXPECT_EQ(total, 162u);
    EXPECT_EQ(all.size(), 162u);
    EXPECT_EQ(zp::kCharSets[zp::SetChar].chars.size(), 28u);
    EXPECT_EQ(zp::kCharSets[zp::SetChar].chars.front(), U' ');
    EXPECT_EQ(zp::kCharSets[zp::SetExt].chars.size(), 72u);

    // The digits are named first but come out last: the order follows the table of sets, not the
    // caller.
    EXPECT_EQ(zp::buildDictionary(maskOf({zp::SetNum, zp::SetLowCase})), U"abcdefghijklmnopqrstuvwxyz0123456789");
    // No set checked falls back to the lower-case set.
    EXPECT_EQ(zp::buildDictionary({}), zp::kCharSets[zp::SetLowCase].chars);
    EXPECT_EQ(zp::buildDictionary(zp::CharSetMask().set()).size(), 162u);
}

TEST(PasswordGenerator, DrawsOnlyDictionaryCharactersOfTheRequestedLength) {
    // Dictionaries of 10, 100 and 162 characters.
    for (auto mask : {maskOf({zp::SetNum}), maskOf({zp::SetChar, zp::SetExt}), zp::CharSetMask().set()}) {
        const std::u32string dictionary = zp::buildDictionary(mask);
        std::set<char32_t> seen;
        for (int round = 0; round < 40; ++round) {
            // 40 rounds of 250 characters give the 10000 draws counted on below.
            const std::u32string password = zp::generatePassword(dictionary, 250).value();
            ASSERT_EQ(password.size(), 250u);
            for (char32_t c : password) {
                ASSERT_NE(dictionary.find(c), std::u32string::npos) << static_cast<unsigned>(c);
                seen.insert(c);
            }
        }
        // 10000 uniform draws reach every character of a dictionary of at most 162 (a miss has odds < 1e-25).
        EXPECT_EQ(seen.size(), dictionary.size());
    }
    // A requested length of 0 is raised to 1 instead of giving an empty password.
    EXPECT_EQ(zp::generatePassword(U"xy", 0).value().size(), 1u) << "at least one character is drawn";
}

// A space is one of 28 symbols, so up to 5000 draws miss it with odds of about 1 in 10^79. The
// loop stops at the first one found.
TEST(PasswordGenerator, SymbolSetProducesSpaces) {
    bool space = false;
    for (int round = 0; round < 20 && !space; ++round)
        space = zp::generatePassword(zp::buildDictionary(maskOf({zp::SetChar})), 250).value().find(U' ') !=
                std::u32string::npos;
    EXPECT_TRUE(space);
}

// Fractions are dropped, not rounded: 12.9 gives 12. Values outside 10 to 250 move to the nearer
// end, negative ones included.
TEST(PasswordGenerator, LengthIsClampedToWholeValuesInRange) {
    const std::pair<double, int> cases[] = {{5, 10}, {300, 250}, {12, 12}, {12.9, 12}, {10, 10}, {250, 250}, {-1, 10}};
    for (auto [in, out] : cases) EXPECT_EQ(zp::clampLength(in), out) << in;
}

// One row of the estimate table: the checked sets and length going in, the text, blur and colour
// expected out.
struct EstimateCase {
    std::initializer_list<int> sets;
    int length;
    const char* text;
    int blur;
    zp::ShadowColour colour;
};

TEST(updateCrackEstimate, TextBlurAndColourFollowTheNumberOfPasswords) {
    using C = zp::ShadowColour;
    // SetChar and SetExt together hold 28 + 72 = 100 characters, so those rows land on exact
    // powers of ten. The blur is 4 for the smallest and the largest counts and 2 between them,
    // while the colour climbs from red through yellow and green to lime at 10^18, 10^33 and
    // 10^100.
    const EstimateCase cases[] = {
        {{zp::SetNum}, 10, "10,000,000,000", 4, C::Red},
        {{zp::SetLowCase}, 10, "141,167,095,653,376", 4, C::Red},
        {{zp::SetLowCase, zp::SetUpCase}, 10, "144,555,105,949,057,024", 2, C::Red},
        {{zp::SetNum}, 17, "100,000,000,000,000,000", 2, C::Red},       // 10^17 exactly: blur 2
        {{zp::SetNum}, 18, "1,000,000,000,000,000,000", 2, C::Yellow},  // 10^18 exactly: yellow
        {{zp::SetNum}, 19, "1.0E+019", 2, C::Yellow},                   // above 2^63 - 1
        {{zp::SetChar, zp::SetExt}, 40, "1.0E+080", 2, C::Green},       // 100^40 = 10^80: still green
        {{zp::SetChar, zp::SetExt}, 50, "1.0E+100", 2, C::Lime},        // 10^100: blur 2, lime
        {{zp::SetChar, zp::SetExt}, 51, "1.0E+102", 4, C::Lime},
        {{zp::SetNum}, 33, "1.0E+033", 2, C::Green},
        {{zp::SetNum}, 32, "1.0E+032", 2, C::Yellow},
        {{zp::SetLowCase, zp::SetUpCase, zp::SetNum, zp::SetChar, zp::SetExt}, 250, "2.4E+552", 4, C::Lime},
        {{}, 10, "141,167,095,653,376", 4, C::Red},  // no set: lower case
    };
    for (const auto& c : cases) {
        const zp::Estimate e = zp::crackEstimate(maskOf(c.sets), c.length);
        // Names the row in a failure message, since the loop itself does not show which case
        // failed.
        const std::string where = std::string(c.text) + " at length " + std::to_string(c.length);
        EXPECT_EQ(zp::formatEstimateNumber(e, ",", "."), c.text) << where;
        EXPECT_EQ(e.blur, c.blur) << where;
        EXPECT_EQ(e.colour, c.colour) << where;
    }
}

TEST(updateCrackEstimate, ExactUpToInt64MaxAndLocaleSeparators) {
    // 2^62 fits, 2^63 does not.
    const zp::Estimate fits = zp::estimateFor(2, 62);
    EXPECT_TRUE(fits.exact);
    // Computed as an integer shift, so the comparison is exact to the last digit.
    EXPECT_EQ(fits.count, std::uint64_t(1) << 62);
    const zp::Estimate over = zp::estimateFor(2, 63);
    EXPECT_FALSE(over.exact);
    // 2^63 is about 9.22 * 10^18, one past the signed 64-bit maximum, so it switches to the
    // exponent form with three exponent digits. The swapped separators also reach the mantissa.
    EXPECT_EQ(zp::formatEstimateNumber(over, ".", ","), "9,2E+018");
    EXPECT_EQ(zp::formatEstimateNumber(zp::estimateFor(10, 10), ".", ","), "10.000.000.000");
    // Mantissa rounding that carries into the exponent: 99.9...^1 style values round up to 1.0E+n.
    EXPECT_EQ(zp::formatEstimateNumber(zp::estimateFor(999, 10), ",", "."), "9.9E+029");
    // 9999^10 is about 9.99 * 10^39; one decimal rounds the mantissa to 10.0, which must become
    // 1.0 with the exponent raised to 40. By contrast, 999^10 is about 9.90 * 10^29 and needs no
    // carry.
    EXPECT_EQ(zp::formatEstimateNumber(zp::estimateFor(9999, 10), ",", "."), "1.0E+040");
}

}  // namespace
