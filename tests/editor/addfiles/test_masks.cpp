/*
 * Checks masks at each level: one mask against a name, the splitting of a typed list, a list
 * against a name, the mask history and the upper-case sort order. A list accepts a name when one
 * of its masks does, so how the text is split decides the result: an empty list matches nothing,
 * while a trailing comma adds an empty mask that matches the empty name.
 */
#include "editor/addfiles/masks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>
#include <vector>

namespace zord {
namespace {

struct MaskCase {
    const char* name;
    const char* list;
    bool expected;
};

TEST(matchesMaskList, WildcardSemantics) {
    // The long rows of "a" guard the running time: a matcher that retried every star at every
    // position would take far too long on the one that has no final "b".
    const MaskCase cases[] = {
        {"readme.txt", "*.*", true},
        {"a.b.c", "*.*", true},
        {"readme", "*.*", false},  // no dot, no match for *.*
        {"", "*", true},
        {"anything.at.all", "*", true},
        {"ab", "ab?", true},  // ? at the end of the name consumes nothing
        {"abc", "ab?", true},
        {"abcd", "ab?", false},
        {"ac", "a?c", false},
        {"abc", "a?c", true},
        {"notes.txt", "*.TXT", true},  // case is ignored
        {"NOTES.TXT", "*.txt", true},
        {"docs\\a.txt", "*.txt", true},  // a star crosses folder separators
        {"model.mdl", "*.fx,*.mdl", true},
        {"model.mdl", "*.fx *.mdl", true},
        {"model.wmb", "*.fx,*.mdl", false},
        {"my file.txt", "\"my file.txt\"", true},
        {"my file.txt", "my file.txt", false},  // unquoted blank separates two masks
        {"file.txt", "my file.txt", true},
        {"", "*.txt,", true},  // the trailing comma adds an empty mask
        {"x", "*.txt,", false},
        {"x", "", false},
        {"x", "   ", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*b", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*b", false},
        {"abc", "***c", true},
        {"abc", "a**", true},
        {"tex\xC3\xA4.dds", "tex?.dds", true},  // a two-byte character is one character
        {"TEX\xC3\x84.DDS", "*.dds", true},
        {"a.b", "a*.b", true},
        {"abab", "*ab", true},  // a later star position can still match
        {"ab", "a*?b", false},  // the star gives "?" nothing left to pair "b" with
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(matchesMaskList(c.name, c.list), c.expected) << '"' << c.name << "\" against \"" << c.list << '"';
}

// Abort means the name ran out behind a star, so moving an earlier star further right cannot help.
// "*x" tries every start in "abc" and finds no x, while "b*" fails on the first character with no
// star involved and gives NoMatch.
TEST(matchMask, AbortWhenNoLaterStartCanMatch) {
    EXPECT_EQ(matchMask("abc", "*x"), MaskResult::Abort);
    EXPECT_EQ(matchMask("", "*x"), MaskResult::Abort);
    EXPECT_EQ(matchMask("abc", "b*"), MaskResult::NoMatch);
    EXPECT_EQ(matchMask("abc", "a*c"), MaskResult::Match);
    EXPECT_EQ(matchMask("", ""), MaskResult::Match);
    EXPECT_EQ(matchMask("a", ""), MaskResult::NoMatch);
}

TEST(splitMaskList, CommaTextRules) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitMaskList("*.fx,*.mdl"), (V{"*.fx", "*.mdl"}));
    EXPECT_EQ(splitMaskList("  *.fx   *.mdl  "), (V{"*.fx", "*.mdl"}));
    EXPECT_EQ(splitMaskList("*.fx, *.mdl"), (V{"*.fx", "*.mdl"}));
    // Two commas in a row hold an empty mask between them, whereas a run of blanks counts as one
    // separator.
    EXPECT_EQ(splitMaskList("a,,b"), (V{"a", "", "b"}));
    EXPECT_EQ(splitMaskList("a,"), (V{"a", ""}));
    EXPECT_EQ(splitMaskList("a, "), (V{"a"}));
    EXPECT_EQ(splitMaskList("\"a b,c\",d"), (V{"a b,c", "d"}));
    // Within quotes a doubled quote stands for one quote character.
    EXPECT_EQ(splitMaskList("\"say \"\"hi\"\"\""), (V{"say \"hi\""}));
    EXPECT_EQ(splitMaskList("\"unterminated x"), (V{"unterminated x"}));
    EXPECT_TRUE(splitMaskList("").empty());
    EXPECT_TRUE(splitMaskList(" \t ").empty());
}

TEST(MaskHistory, NewestFirstWithoutCaseDuplicates) {
    std::vector<std::string> history{"*.dds"};
    EXPECT_TRUE(addMaskToHistory(history, "*.wmb"));
    // False means the list was left alone: "*.dds" is already there, and it keeps its place and
    // its spelling.
    EXPECT_FALSE(addMaskToHistory(history, "*.DDS"));
    EXPECT_TRUE(addMaskToHistory(history, "*.fx"));
    EXPECT_EQ(history, (std::vector<std::string>{"*.fx", "*.wmb", "*.dds"}));
}

// The order used to sort large lists must be exactly the order of the upper-cased names, whatever mix of
// ASCII, other UTF-8 characters and stray bytes they hold, and its prefixes must agree with it.
TEST(UpperCaseOrder, AgreesWithTheUpperCasedNames) {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The "_" tells upper-casing from lower-casing: it sorts after "A" but before "a".
    const char* pieces[] = {"a", "B", "z", "_", "0", " ", "~", "\x7f", "\xc3\xa4", "\xc3\x84", "\xd1\x8f",
                            "\xd0\xaf", "\xc3\x9f", "\xff", "\xc3", "res", "RES0"};
    // A fixed seed gives the same names in every run, so a failing pair can be found again.
    std::mt19937 random(7);
    std::vector<std::string> texts{""};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j) text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    const UpperCaseOrder order;
    // std::string::compare promises only the sign of its result, while order.compare is expected
    // to give exactly -1, 0 or 1.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    // Packs the first eight bytes with the first one highest and zeros behind a short name, so
    // comparing the numbers compares the bytes: "AB" gives 0x4142000000000000. The cast keeps
    // bytes from 0x80 up from turning negative.
    const auto leadingBytes = [](const std::string& text) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | (i < text.size() ? std::uint8_t(text[i]) : 0u);
        return value;
    };
    for (const std::string& a : texts) {
        ASSERT_EQ(order.prefix(a), leadingBytes(upperName(a))) << a;
        for (const std::string& b : texts) {
            const int expected = sign(upperName(a).compare(upperName(b)));
            ASSERT_EQ(order.compare(a, b), expected) << a << " / " << b;
            // A smaller prefix must settle the order by itself. Equal prefixes settle nothing,
            // since the names can still differ after the eighth byte.
            if (order.prefix(a) < order.prefix(b)) {
                ASSERT_EQ(expected, -1) << a << " / " << b;
            }
        }
    }
    EXPECT_EQ(order.compare("straße", "STRASSE"), sign(upperName("straße").compare("STRASSE")));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace zord
