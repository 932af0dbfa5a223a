/*
 * Checks how shortenPath fits a path into a given width, where the width is measured by a function
 * the caller passes in.
 */
#include "editor/ui/path_text.h"

#include <gtest/gtest.h>

namespace zord {
namespace {

TEST(ShortenPathTest, FoldersGiveWayFromTheLeftThenTheRootThenTheEllipsis) {
    // One unit per byte keeps the widths in the table countable by hand.
    const auto chars = [](const std::string& s) { return static_cast<int>(s.size()); };
    const std::string win = "C:\\alpha\\beta\\gamma\\file.gsr";  // 28 characters
    struct Case {
        std::string path;
        int width;
        const char* expected;
    };
    // At width 25, dropping only alpha still leaves 26 characters, so beta goes too and 21 remain.
    const Case table[] = {
        {win, 28, "C:\\alpha\\beta\\gamma\\file.gsr"},
        {win, 27, "C:\\...\\beta\\gamma\\file.gsr"},
        {win, 25, "C:\\...\\gamma\\file.gsr"},
        {win, 20, "C:\\...\\file.gsr"},
        {win, 14, "...\\file.gsr"},
        {win, 11, "file.gsr"},
        {win, 3, "file.gsr"},  // the file name itself is never cut
        {"/home/user/games/level1.gsr", 22, "/.../games/level1.gsr"},
        {"/home/user/games/level1.gsr", 14, ".../level1.gsr"},
        {"/level1.gsr", 5, "level1.gsr"},
        {"level1.gsr", 5, "level1.gsr"},
    };
    for (const Case& c : table)
        EXPECT_EQ(shortenPath(c.path, c.width, chars), c.expected) << c.path << " @ " << c.width;
}

}  // namespace
}  // namespace zord
