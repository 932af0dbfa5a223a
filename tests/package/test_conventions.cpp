#include "package/conventions.h"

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
    EXPECT_EQ(qx::storedSuffixSet(kinds, ".OGG, wav;;Tga: .x"),
              (std::vector<std::string>{".png", ".ogg", ".wav", ".tga", ".x"}));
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
    for (const auto& c : cases) EXPECT_EQ(qx::hasStoredSuffix(c.name, suffixes), c.stored) << c.name;
}

TEST(EntryNames, FlatNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(qx::flatEntryName("C:\\data\\tex\\wall.png"), "wall.png");
    EXPECT_EQ(qx::flatEntryName("/home/u/levels/x.txt"), "x.txt");
    EXPECT_EQ(qx::flatEntryName("x.txt"), "x.txt");
    EXPECT_EQ(qx::flatEntryName("dir/"), "");
}

TEST(Passwords, TrimRemovesOuterBlanksOnly) {
    EXPECT_EQ(qx::trimPassword("  a b \t\r\n"), "a b");
    EXPECT_EQ(qx::trimPassword("   "), "");
}

}  // namespace
