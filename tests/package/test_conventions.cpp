/*
 * Pins down the naming rules for package entries with tables of input and expected result. One
 * group turns a set of kinds plus a custom list into suffixes and matches file names against them.
 * The others cover flat names, the printable form of names, names usable as files on every system,
 * and password trimming. The tests share no state beyond the allKinds helper.
 */
#include "package/conventions.h"
#include "package/portable_names.h"

#include <gtest/gtest.h>

namespace {

qx::StoredKindSet allKinds() {
    return qx::StoredKindSet().set();
}

TEST(StoredSuffixes, AllKindsGiveTheTableSuffixesInKindOrder) {
    const auto suffixes = qx::storedSuffixSet(allKinds(), "");
    ASSERT_EQ(suffixes.size(), 26u);  // EXT adds nothing while the custom list is empty
    EXPECT_EQ(suffixes.front(), ".gif");
    EXPECT_EQ(suffixes[18], ".jpg");  // the kind after EXT
    EXPECT_EQ(suffixes.back(), ".avi");
}

TEST(StoredSuffixes, CustomListItemsAreNormalised) {
    qx::StoredKindSet kinds;
    kinds.set(qx::kCustomSuffixKind);
    kinds.set(1);  // PNG
    // Items may be split by commas, semicolons, colons or blanks. Each is lowered and given a
    // leading dot if it lacks one, and the empty item between the two semicolons is dropped. The
    // custom items keep their list order.
    EXPECT_EQ(qx::storedSuffixSet(kinds, ".OGG, wav;;Tga: .x"),
              (std::vector<std::string>{".png", ".ogg", ".wav", ".tga", ".x"}));
    // Without its kind selected, the custom list has no effect even when it is filled.
    kinds.reset(qx::kCustomSuffixKind);
    EXPECT_EQ(qx::storedSuffixSet(kinds, ".ogg"), (std::vector<std::string>{".png"}));
}

TEST(StoredSuffixes, MatchingTable) {
    const auto suffixes = qx::storedSuffixSet(allKinds(), "");
    struct Case {
        const char* name;
        bool stored;
    } cases[] = {
        {"photo.JPG", true},   {"pack.7z", false}, {"pack.7zp", true},       {"show.dvr-ms", true}, {"a.z", true},
        {"readme.txt", false}, {"gif", false},     {"archive.tar.GZ", true}, {"zip", false},
    };
    // The whole suffix must match, whatever its case: .7z is not accepted for the sake of .7zp,
    // and a bare "gif" has no dot and so no suffix.
    for (const auto& c : cases) EXPECT_EQ(qx::hasStoredSuffix(c.name, suffixes), c.stored) << c.name;
}

TEST(EntryNames, FlatNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(qx::flatEntryName("C:\\data\\tex\\wall.png"), "wall.png");
    EXPECT_EQ(qx::flatEntryName("/home/u/levels/x.txt"), "x.txt");
    EXPECT_EQ(qx::flatEntryName("x.txt"), "x.txt");
    EXPECT_EQ(qx::flatEntryName("dir/"), "");
}

TEST(EntryNames, PrintableNamesEscapeControlCharactersOnly) {
    struct Case {
        // This is a std::string because a plain C string would end at the NUL of the "nul" case,
        // whose length of 5 is given explicitly.
        std::string name;
        std::string shown;
        bool control;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt", false},
        {"a\nQX Engine: forged", "a\\nQX Engine: forged", true},
        {"tab\there\r", "tab\\there\\r", true},
        {std::string("nul\0x", 5), "nul\\x00x", true},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f", true},
        {"tex\\wall.png", "tex\\wall.png", false},  // a backslash is a name character, shown as it is
        {"caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt", false},  // UTF-8 unchanged
        {"\x9b\xff", "\x9b\xff", false},                                          // code-page bytes unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qx::printableName(c.name), c.shown) << c.shown;
        EXPECT_EQ(qx::hasControlCharacter(c.name), c.control) << c.shown;
        // The printable form must itself be free of control characters, so a name with a line feed
        // still prints on one line.
        EXPECT_FALSE(qx::hasControlCharacter(qx::printableName(c.name))) << c.shown;
    }
}

TEST(EntryNames, PortableFileNamesAreThoseEverySystemKeepsAsOneFile) {
    struct Case {
        const char* name;
        bool portable;
    };
    // Device names are compared without regard to case, on the part before the first dot and
    // without its trailing blanks, so "Nul.tar.gz" and "con .txt" are refused.
    const Case cases[] = {
        {"readme.txt", true},
        {"caf\xc3\xa9.txt", true},
        {".hidden", true},
        {"console.txt", true},  // only the device name itself
        {"com10.txt", true},
        {"lpt.txt", true},
        {"a.b.c", true},
        {"..", false},
        {".", false},
        {"a\x1b.txt", false},
        {"C:relative.txt", false},   // drive-relative on Windows
        {"file.txt:stream", false},  // a data stream of file.txt on NTFS
        {"what?.txt", false},
        {"star*.txt", false},
        {"<tag>", false},
        {"pipe|name", false},
        {"quote\"d", false},
        {"tex\\wall.png", false},
        {"trailing.", false},  // Windows drops the dot and writes another file
        {"trailing ", false},
        {"CON", false},
        {"con.txt", false},
        {"Nul.tar.gz", false},
        {"aux", false},
        {"PRN.log", false},
        {"COM1", false},
        {"lpt9.dat", false},
        {"con .txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(qx::isPortableFileName(c.name), c.portable) << c.name;
}

TEST(Passwords, TrimRemovesOuterBlanksOnly) {
    EXPECT_EQ(qx::trimPassword("  a b \t\r\n"), "a b");
    EXPECT_EQ(qx::trimPassword("   "), "");
}

}  // namespace
