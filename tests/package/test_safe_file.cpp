#include "package/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("safefile-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }
    static fs::perms mode(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }

    fs::path folder;
};

TEST_F(SafeFileTest, ReplacesContentsAndLeavesNoTemporary) {
    const fs::path target = folder / "zord.xml";
    write(target, "old contents");
    ASSERT_FALSE(qx::replaceFile(target, "new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, CreatesMissingFolders) {
    const fs::path target = folder / "a" / "b" / "file.bin";
    ASSERT_FALSE(qx::replaceFile(target, std::string("\0\1\2", 3)));
    EXPECT_EQ(read(target), std::string("\0\1\2", 3));
}

TEST_F(SafeFileTest, ModeFollowsTheRequestedAccess) {
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms shared = rw | fs::perms::group_read | fs::perms::others_read;
    const ::mode_t oldMask = ::umask(077);  // a tight umask must not narrow an explicit mode
    struct Case {
        const char* name;
        bool exists;
        qx::FileAccess access;
        fs::perms expected;
    } cases[] = {
        {"settings", true, qx::FileAccess::Private, rw},  // secrets never keep a looser mode
        {"new-key", false, qx::FileAccess::KeepOrPrivate, rw},
        {"package", true, qx::FileAccess::KeepOrShared, shared},  // a replaced package keeps its mode
        {"kept-private", true, qx::FileAccess::KeepOrPrivate, shared},
    };
    for (const Case& c : cases) {
        const fs::path target = folder / c.name;
        if (c.exists) {
            write(target, "old");
            fs::permissions(target, shared);
        }
        ASSERT_FALSE(qx::replaceFile(target, "data", c.access)) << c.name;
        EXPECT_EQ(mode(target), c.expected) << c.name;
    }
    ::umask(oldMask);
}

TEST_F(SafeFileTest, AbandonedWriteLeavesTheOriginal) {
    const fs::path target = folder / "package.gsr";
    write(target, "original");
    {
        qx::SafeFile file;
        ASSERT_FALSE(file.open(target));
        ASSERT_FALSE(file.write("half of the new"));
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
    }
    EXPECT_EQ(read(target), "original");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, KeepExistingTargetLetsTheFirstWriterWin) {
    const fs::path target = folder / "key";
    qx::SafeFile first;
    ASSERT_FALSE(first.open(target));
    ASSERT_FALSE(first.write("first"));
    ASSERT_FALSE(first.commit(qx::ExistingTarget::Keep));
    qx::SafeFile second;
    ASSERT_FALSE(second.open(target));
    ASSERT_FALSE(second.write("second"));
    EXPECT_EQ(second.commit(qx::ExistingTarget::Keep), std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read(target), "first");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, FailedCommitIsReportedAndLeavesNothingBehind) {
    // A folder in the target's place cannot be replaced by a file.
    const fs::path target = folder / "isfolder";
    fs::create_directories(target / "inside");
    EXPECT_EQ(qx::replaceFile(target, "x"), std::make_error_code(std::errc::is_a_directory));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries(), 1u);
    // A folder that cannot be made is reported by open().
    write(folder / "plain", "file");
    qx::SafeFile file;
    EXPECT_TRUE(file.open(folder / "plain" / "below"));
    EXPECT_FALSE(file.isOpen());
}

}  // namespace
