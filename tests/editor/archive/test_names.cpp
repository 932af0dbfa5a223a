/*
 * Pins down the rules for entry names with inputs and their expected outcomes. The four functions
 * under test share no state: one matches wildcards, one trims and checks a new name for an entry,
 * one decides whether a name may be stored, and one turns an entry name into a path below the
 * extraction folder.
 */
#include "editor/archive/archive_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveNames, WildcardsMatchWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern has to cover the whole name, so "*.txt" misses notes.txt.bak. "*.*" also takes a
    // name without a dot, and "?" needs exactly one character, so "a?c.png" misses ac.png.
    const Case cases[] = {
        {"*.*", "readme", true},
        {"*.*", "a.b.c", true},
        {"*", "x", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"a?c.png", "ABC.PNG", true},
        {"a?c.png", "ac.png", false},
        {"*.bak", "x.bak", true},
        {"tex*s.*", "textures.pak", true},
        {"exact.wmb", "exact.wmb", true},
        {"exact.wmb", "xexact.wmb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zord::matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(ArchiveNames, NewEntryNamesFollowTheRenameRules) {
    EXPECT_EQ(zord::validNewEntryName("  level1.wmb "), "level1.wmb");
    EXPECT_EQ(zord::validNewEntryName("a.b.c"), "a.b.c");
    EXPECT_EQ(zord::validNewEntryName(".hidden.txt"), ".hidden.txt");
    // A name that is nothing but a suffix, such as ".txt", is refused although ".hidden.txt"
    // passes. Device names are refused in mixed case and with a suffix too.
    for (const char* bad :
         {"", "   ", ".txt", "a\\b", "a/b", "c:x", "what?", "st*r", "q\"uote", "<x>", "a|b", "tab\there", "CON.txt",
          "nul", "com1", "Aux.PNG", "name."})
        EXPECT_FALSE(zord::validNewEntryName(bad)) << bad;
}

TEST(ArchiveNames, StorableNamesExcludeSeparatorsAndReservedCharacters) {
    EXPECT_TRUE(zord::isStorableEntryName("photo.JPG"));
    // Looser than the rename rule, which refuses a name whose only dot comes first.
    EXPECT_TRUE(zord::isStorableEntryName(".config"));
    // A device name counts only as the whole part before the dot: console and com10 pass, CON and
    // COM1.txt do not.
    EXPECT_TRUE(zord::isStorableEntryName("console.txt"));
    EXPECT_TRUE(zord::isStorableEntryName("com10.txt"));
    // What the engine plug-in cannot extract is not stored: device names, a trailing dot or blank.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a:b", "a*b", "line\nbreak", "aux.png", "CON", "COM1.txt",
                            "lpt9", "name.", "name "})
        EXPECT_FALSE(zord::isStorableEntryName(bad)) << bad;
}

TEST(ArchiveNames, ExtractPathsNeverLeaveTheDestination) {
    struct Case {
        const char* entry;
        bool keepFolders;
        const char* path;  // nullptr: refused
        bool reduced;
    };
    // "a/../../evil.txt" climbs above its start, so it comes out as evil.txt with reduced set.
    // Dropping folders because keepFolders is false does not count as reduced. "aux/file.txt" is
    // refused only while its folder is kept.
    const Case cases[] = {
        {"plain.txt", true, "plain.txt", false},
        {"sub/dir/file.txt", true, "sub/dir/file.txt", false},
        {"sub\\dir\\file.txt", true, "sub/dir/file.txt", false},
        {"sub/dir/file.txt", false, "file.txt", false},
        {"./a/./b.txt", true, "a/b.txt", false},
        {"../evil.txt", true, "evil.txt", true},
        {"a/../../evil.txt", true, "evil.txt", true},
        {"/etc/passwd", true, "passwd", true},
        {"\\windows\\win.ini", true, "win.ini", true},
        {"C:\\boot.ini", true, "boot.ini", true},
        // A name that is not one file on every system is refused, as the engine plug-in refuses it.
        {"c:relative.txt", false, nullptr, false},
        {"a:b.txt", true, nullptr, false},
        {"x.png:stream", true, nullptr, false},
        {"CON", true, nullptr, false},
        {"sub/nul.txt", false, nullptr, false},
        {"aux/file.txt", true, nullptr, false},
        {"aux/file.txt", false, "file.txt", false},
        {"..", true, nullptr, false},
        {"a/..", true, nullptr, false},
        {"dir/", true, nullptr, false},
        {"", true, nullptr, false},
    };
    for (const auto& c : cases) {
        bool reduced = false;
        const auto path = zord::safeExtractPath(c.entry, c.keepFolders, &reduced);
        if (!c.path) {
            EXPECT_FALSE(path) << c.entry;
            continue;
        }
        // Ends the test on a refusal, because the next line dereferences path.
        ASSERT_TRUE(path) << c.entry;
        EXPECT_EQ(*path, c.path) << c.entry;
        EXPECT_EQ(reduced, c.reduced) << c.entry;
    }
}

}  // namespace
