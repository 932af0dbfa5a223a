/*
 * Checks the byte-wise scrambling of passwords, its inverse, and the step that turns a scrambled
 * password into a cipher key.
 */
#include "package/scramble.h"

#include <gtest/gtest.h>

namespace {

// For "secret" the length is 6, so the first byte is 's' (115) plus table entry 1, plus position
// 1, plus 6, modulo 256. Positions count from one.
TEST(Scramble, FollowsTheFormulaByteForByte) {
    const std::string plain = "secret";
    const std::string scrambled = qx::scramble(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    const unsigned length = static_cast<unsigned>(plain.size());
    for (unsigned i = 0; i < length; ++i) {
        const unsigned expected =
            (static_cast<unsigned char>(plain[i]) + qx::kScrambleTable[(i + 1) % 15] + i + 1 + length) % 256;
        EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), expected) << "position " << i;
    }
}

TEST(Scramble, InverseRestoresEveryByteAndLength) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // Table indexes repeat every 15 positions, so 15 and 16 sit on either side of the wrap; 256
    // sends every byte value through.
    for (std::size_t length : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{80}, std::size_t{256}}) {
        const std::string plain = all.substr(0, length);
        EXPECT_EQ(qx::unscramble(qx::scramble(plain)), plain) << length;
    }
    EXPECT_EQ(qx::scramble(""), "");
}

TEST(Scramble, PositionAndLengthBothChangeTheResult) {
    EXPECT_NE(qx::scramble("aa")[0], qx::scramble("aa")[1]);
    EXPECT_NE(qx::scramble("a")[0], qx::scramble("ab")[0]);
}

TEST(Scramble, CipherKeyEndsAtTheFirstZeroByte) {
    // Find a one-byte password whose scrambled form is zero: the cipher then sees an empty key.
    const unsigned amount = (qx::kScrambleTable[1] + 1 + 1) % 256;
    // If the amount were 100, the byte would be 156, and 156 + 100 wraps to 0. The outer modulo
    // covers an amount of 0.
    const std::string plain(1, static_cast<char>((256 - amount) % 256));
    ASSERT_EQ(qx::scramble(plain), std::string(1, '\0'));
    EXPECT_EQ(qx::cipherKey(qx::scramble(plain)), "");
    EXPECT_EQ(qx::cipherKey(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(qx::cipherKey("abc"), "abc");
}

}  // namespace
