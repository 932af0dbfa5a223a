// The file-list block of a Windows drop and the contracts of the drop target, drop source and data object.
#include "editor/shell/drop_files.h"
#include "editor/shell/file_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace zord;

namespace {

// Reads four bytes as a little-endian signed number. The caller must leave at least four bytes
// from `at` on, since the index is not checked.
std::int32_t int32At(const std::vector<std::uint8_t>& block, std::size_t at) {
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts it up: 14 00 00 00 gives 0x14, which is 20, and FF FF
    // FF FF gives -1 after the cast.
    for (int i = 3; i >= 0; --i) value = (value << 8) | block[at + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(value);
}

// Collects the render calls with their first flag. The callback points at this object, so each
// test declares the log before the source or list that uses it.
struct RenderLog {
    std::vector<std::pair<FilePaths, bool>> calls;
    RenderFiles render() {
        return [this](const FilePaths& files, bool first) { calls.emplace_back(files, first); };
    }
};

// Escapes become single raw bytes: "%E9" yields the byte E9, not its UTF-8 form, so names in other
// encodings survive. Scheme case does not matter and "localhost" counts as this machine, while
// another host, a web address, a comment and a relative path are skipped. Incomplete escapes such
// as "%zz" and a final "%4" stay as written, but a name with "%00" is dropped as a whole.
TEST(UriListTest, LocalFilesKeepTheBytesOfTheirNames) {
    const struct {
        const char* list;
        FilePaths files;
    } cases[] = {
        {"file:///home/u/b%20c.txt\r\nfile:///tmp/caf%E9.txt\r\n", {"/home/u/b c.txt", "/tmp/caf\xe9.txt"}},
        {"# a comment\nFILE://localhost/a%2fb\n\nhttps://example.org/x\nfile://other-host/etc/passwd\n", {"/a/b"}},
        {"file:///100%25%zz%4\r\nfile:///a%00b\r\nfile:relative\r\nfile:///last", {"/100%%zz%4", "/last"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(localFilesOfUriList(c.list), c.files) << c.list;
}

}  // namespace

TEST(DropFilesBlockTest, TwoTenCharacterNamesMakeFortyThreeBytes) {
    // The size is 20 bytes of header, then 10 characters and a NUL for each name, then one more
    // NUL to end the list: 20 + 11 + 11 + 1 = 43.
    const std::vector<std::uint8_t> block = buildDropFiles({"C:\\T\\a.txt", "C:\\T\\b.dat"}, {100, 100}, true);
    ASSERT_EQ(block.size(), 43u);
    // The first field is the offset of the names from the start of the block, equal to the
    // header's size.
    EXPECT_EQ(int32At(block, 0), 20);
    EXPECT_EQ(int32At(block, 4), 100);
    EXPECT_EQ(int32At(block, 8), 100);
    EXPECT_EQ(int32At(block, 12), -1);  // non-client flag set
    EXPECT_EQ(int32At(block, 16), 0);   // ANSI names
    const std::string names(block.begin() + 20, block.end());
    // The length 23 is given explicitly because the text holds NUL bytes, and a plain C string
    // would stop after the first name.
    EXPECT_EQ(names, std::string("C:\\T\\a.txt\0C:\\T\\b.dat\0\0", 23));
}

TEST(DropFilesBlockTest, EmptyListAndSignedPointWithoutNonClientFlag) {
    const std::vector<std::uint8_t> block = buildDropFiles({}, {-5, 7}, false);
    // The header's 20 bytes and the single NUL that ends an empty list.
    ASSERT_EQ(block.size(), 21u);
    EXPECT_EQ(int32At(block, 4), -5);
    EXPECT_EQ(int32At(block, 8), 7);
    EXPECT_EQ(int32At(block, 12), 0);
    EXPECT_EQ(block[20], 0);
}

// The answer given at dragEnter holds for the rest of the drag: dragOver and drop repeat it, and
// onAccept is the one place where the window can refuse.
TEST(FileDropAcceptorTest, AcceptanceIsDecidedAtDragEnter) {
    struct Case {
        const char* what;
        // No value means the drag carries no file list, which differs from a list with nothing in
        // it. Both end in no effect.
        std::optional<FilePaths> dragged;
        bool refuse;
        DropEffect effect;
        std::size_t kept;
    };
    const FilePaths three{"/d/one.txt", "/d/two.bin", "/d/three"};
    const Case cases[] = {
        {"three files accepted", three, false, DropEffect::Copy, 3},
        {"refused by the window", three, true, DropEffect::None, 0},
        {"no file list at all", std::nullopt, false, DropEffect::None, 0},
        {"an empty list", FilePaths{}, false, DropEffect::None, 0},
    };
    for (const Case& c : cases) {
        FileDropAcceptor acceptor;
        FilePaths asked;
        // Acceptance is the starting value: the callback touches `accept` only to refuse, and the
        // first case is accepted without setting it.
        acceptor.onAccept = [&](const FilePaths& files, bool& accept) {
            asked = files;
            if (c.refuse) accept = false;
        };
        std::vector<FilePaths> dropped;
        acceptor.onDrop = [&](const FilePaths& files) { dropped.push_back(files); };
        EXPECT_EQ(acceptor.dragEnter(c.dragged), c.effect) << c.what;
        // For a drag without a list, `asked` must still be empty. This does not tell whether the
        // callback ran.
        EXPECT_EQ(asked, c.dragged.value_or(FilePaths{})) << c.what;
        EXPECT_EQ(acceptor.files().size(), c.kept) << c.what;
        EXPECT_EQ(acceptor.dragOver(), c.effect) << c.what;
        // Leaving does not forget the decision or the files, so a drop that follows still delivers
        // them with the same effect.
        acceptor.dragLeave();
        EXPECT_EQ(acceptor.drop(), c.effect) << c.what;
        if (c.effect == DropEffect::Copy) {
            ASSERT_EQ(dropped.size(), 1u) << c.what;
            EXPECT_EQ(dropped.front(), three) << c.what;  // the source's order
        } else {
            EXPECT_TRUE(dropped.empty()) << c.what;
        }
    }
}

TEST(FileDropAcceptorTest, ANewDragReplacesTheList) {
    FileDropAcceptor acceptor;
    // No onAccept is set here, and the first drag is still accepted, so that callback is optional.
    acceptor.onDrop = [](const FilePaths&) {};
    ASSERT_EQ(acceptor.dragEnter(FilePaths{"/a", "/b"}), DropEffect::Copy);
    // Entering without a list must clear the two files of the drag before it. Otherwise the drop
    // below would deliver files that are no longer being dragged.
    ASSERT_EQ(acceptor.dragEnter(std::nullopt), DropEffect::None);
    EXPECT_TRUE(acceptor.files().empty());
    EXPECT_EQ(acceptor.drop(), DropEffect::None);
}

TEST(FileDropSourceTest, RendersOnceOnReleaseAndNothingOnEscape) {
    RenderLog log;
    FileDropSource source({"/t/a.txt"}, log.render());
    // The first argument is the Escape key and the second tells whether the mouse button is still
    // down. The drag goes on while the button is held and Escape is not pressed, and rendering
    // waits for the release.
    EXPECT_EQ(source.queryContinueDrag(false, true), FileDropSource::Step::Continue);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(source.queryContinueDrag(false, false), FileDropSource::Step::Drop);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0], std::make_pair(FilePaths{"/t/a.txt"}, true));

    RenderLog cancelled;
    FileDropSource escaped({"/t/a.txt"}, cancelled.render());
    EXPECT_EQ(escaped.queryContinueDrag(false, true), FileDropSource::Step::Continue);
    EXPECT_EQ(escaped.queryContinueDrag(true, true), FileDropSource::Step::Cancel);
    // The cancelled source is asked again with the button up, and must neither drop nor render.
    EXPECT_EQ(escaped.queryContinueDrag(true, false), FileDropSource::Step::Cancel);  // Escape wins over the release
    EXPECT_TRUE(cancelled.calls.empty());
}

TEST(DeferredFileListTest, EveryRequestRendersAndOnlyTheFirstIsFirst) {
    RenderLog log;
    DeferredFileList list({"/t/a.txt", "/t/b.txt"}, log.render());
    EXPECT_EQ(list.files().size(), 2u);
    EXPECT_TRUE(log.calls.empty());  // the names are known before anything is rendered
    // A request returns the full list each time and calls the renderer each time. Only the flag
    // differs, true and then false.
    EXPECT_EQ(list.request(), (FilePaths{"/t/a.txt", "/t/b.txt"}));
    EXPECT_EQ(list.request(), (FilePaths{"/t/a.txt", "/t/b.txt"}));
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_TRUE(log.calls[0].second);
    EXPECT_FALSE(log.calls[1].second);

    DeferredFileList unrendered({"/t/a.txt"}, nullptr);  // the drag's data object renders nothing itself
    EXPECT_EQ(unrendered.request(), FilePaths{"/t/a.txt"});
}
