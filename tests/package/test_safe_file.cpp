/*
 * Exercises the replacement of files through a temporary beside the target, together with the
 * helpers around it: stale temporary removal, rewrite locks, opening of regular files and the
 * check for rewritable targets. SafeFile is driven in the order open, write, commit; replaceFile()
 * does the whole sequence in one call. Both report through an error code, where false means
 * success. The tests work in a fresh folder and often count its entries at the end, because a
 * forgotten temporary would raise the count.
 */
#include "package/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    // The process id and the test's name form the folder name, so tests running in parallel
    // processes do not delete each other's files.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("safefile-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Gives the owner full access again first, since a folder without write permission could
        // not be emptied.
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
    // Counts direct children only, hidden names included, so a temporary starting with a dot is
    // seen while files in subfolders are not.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }
    // Keeps the set-id and sticky bits as well as the nine permission bits, so a stray special bit
    // fails a comparison.
    static fs::perms mode(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }

    fs::path folder;
};

TEST_F(SafeFileTest, ReplacesContentsAndLeavesNoTemporary) {
    const fs::path target = folder / "zord.xml";
    write(target, "old contents");
    // With no access argument the default applies; this test looks only at contents and leftovers,
    // not at the mode.
    ASSERT_FALSE(qx::replaceFile(target, "new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFileTest, CreatesMissingFolders) {
    const fs::path target = folder / "a" / "b" / "file.bin";
    // The explicit length is needed: the data starts with a zero byte, and a plain literal would
    // convert to an empty string.
    ASSERT_FALSE(qx::replaceFile(target, std::string("\0\1\2", 3)));
    EXPECT_EQ(read(target), std::string("\0\1\2", 3));
}

TEST_F(SafeFileTest, ModeFollowsTheRequestedAccess) {
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms shared = rw | fs::perms::group_read | fs::perms::others_read;
    // The mask belongs to the whole process, so the old value is kept and put back after the loop.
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
            // Under the mask 077 the file was just created as 0600. Setting 0644 explicitly makes
            // the rows differ: Private must tighten it to 0600, while the two keeping modes must
            // leave it at 0644.
            fs::permissions(target, shared);
        }
        ASSERT_FALSE(qx::replaceFile(target, "data", c.access)) << c.name;
        EXPECT_EQ(mode(target), c.expected) << c.name;
    }
    ::umask(oldMask);
}

// A replaced file keeps its user attributes (a file manager's comment) when its mode is kept; a private
// rewrite and other namespaces take none. Skipped where the file system keeps no user attributes.
TEST_F(SafeFileTest, ReplacedFilesKeepTheirUserAttributes) {
    const auto attribute = [](const fs::path& file, const char* name) {
        char value[64] = {};
        const ssize_t size = ::getxattr(file.c_str(), name, value, sizeof value);
        return size < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(size));
    };
    for (const auto& [name, access, kept] : {std::tuple{"package", qx::FileAccess::KeepOrShared, true},
                                             std::tuple{"settings", qx::FileAccess::Private, false}}) {
        const fs::path target = folder / name;
        write(target, "old");
        if (::setxattr(target.c_str(), "user.xdg.comment", "Levels", 6, 0) != 0) GTEST_SKIP() << "no user attributes";
        ASSERT_FALSE(qx::replaceFile(target, "new", access)) << name;
        EXPECT_EQ(attribute(target, "user.xdg.comment"), kept ? "Levels" : "<none>") << name;
        // The second replacement starts from the file made by the first, which shows that the
        // attribute was really carried over to the new file and survives repeated saves.
        ASSERT_FALSE(qx::replaceFile(target, "newer", access)) << name;
        EXPECT_EQ(attribute(target, "user.xdg.comment"), kept ? "Levels" : "<none>") << name;
    }
}

// The inner block ends the SafeFile's life without a commit. Until then the new bytes exist only
// in the temporary; its destruction has to remove that file and leave the target alone.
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

// The second writer may open and write although the target already exists; the refusal comes at
// commit, the moment that decides who wins. Its object is still alive when the entries are
// counted, so the failed commit itself must have removed the temporary.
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
    // The inner folder shows afterwards that the failed replacement did not touch what the target
    // contained.
    fs::create_directories(target / "inside");
    EXPECT_EQ(qx::replaceFile(target, "x"), std::make_error_code(std::errc::is_a_directory));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries(), 1u);
    // A folder that cannot be made is reported by open().
    write(folder / "plain", "file");
    qx::SafeFile file;
    // The parent, "plain", is a regular file, so no folder can be made there. Only failure is
    // required, not a particular code.
    EXPECT_TRUE(file.open(folder / "plain" / "below"));
    EXPECT_FALSE(file.isOpen());
}

// The file system's name limit is 255 bytes: temporary names must fit it whatever the target's length.
TEST_F(SafeFileTest, LongestNamesGetATemporaryBesideThem) {
    // 255 bytes is the longest legal name, so adding anything to it would fail; the temporary has
    // to use a shortened form of the target's name.
    for (std::size_t length : {240u, 254u, 255u}) {
        const fs::path target = folder / std::string(length, 'n');
        ASSERT_FALSE(qx::replaceFile(target, "data", qx::FileAccess::KeepOrShared)) << length;
        EXPECT_EQ(read(target), "data") << length;
    }
    // A cut never splits a character of UTF-8 text.
    const std::string accented = std::string(236, 'a') + "\xC3\xA9";
    // The name is 238 bytes long: 236 letters and one character of two bytes. A temporary adds a
    // leading dot, a dot, 12 digits and ".tmp", 18 bytes in all, which leaves 237 for the name.
    // Cutting there would split the character, so the cut moves back to 236.
    EXPECT_EQ(qx::temporaryNamePrefix(folder / accented), "." + std::string(236, 'a'));
    ASSERT_FALSE(qx::replaceFile(folder / accented, "x"));
    // Three long names and the accented one; each save left its target and nothing else.
    EXPECT_EQ(entries(), 4u);
}

TEST_F(SafeFileTest, StaleTemporariesAreRemovedAndHeldOnesKept) {
    const fs::path target = folder / "pack.gsr";
    write(target, "package");
    // The form that counts as a temporary of pack.gsr: a dot, the target's name, a dot, 12
    // lower-case hexadecimal digits and ".tmp".
    const char* stale[] = {".pack.gsr.0123456789ab.tmp", ".pack.gsr.ffffffffffff.tmp"};
    // Near misses that must survive, in order: another target's temporary, upper-case digits, no
    // digits, no leading dot, and extra text after ".tmp".
    const char* others[] = {".other.gsr.0123456789ab.tmp", ".pack.gsr.0123456789AB.tmp", ".pack.gsr.tmp",
                            "pack.gsr.0123456789ab.tmp", ".pack.gsr.0123456789ab.tmp.x"};
    for (const char* name : stale) write(folder / name, "left by a killed writer");
    for (const char* name : others) write(folder / name, "not ours");
    // A live writer's temporary: created by the safe file, and one held by another process's lock.
    qx::SafeFile live;
    // Left open on purpose: its name fits the pattern, and only its being in use keeps it from
    // being removed.
    ASSERT_FALSE(live.open(target, qx::FileAccess::KeepOrShared));
    const fs::path held = folder / ".pack.gsr.00000000beef.tmp";
    write(held, "held");
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // cleanup's own attempt even within one process, just as another process's lock would.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // Four names fit the pattern, the two stale ones, the live one and the held one, but only the
    // two without a holder are removed.
    EXPECT_EQ(qx::removeStaleTemporaries(target), 2u);
    for (const char* name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(live.temporaryPath()));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_EQ(read(target), "package");
    ::close(holder);
    // Closing the descriptor dropped the lock, so the held file has become stale. The count is 1
    // and not 2 because the live writer still has its own temporary open.
    EXPECT_EQ(qx::removeStaleTemporaries(target), 1u);
    EXPECT_FALSE(fs::exists(held));
}

TEST_F(SafeFileTest, RewriteLockMakesASecondWriterWaitAndFollowsTheReplacement) {
    const fs::path target = folder / "pack.gsr";
    write(target, "v1");
    qx::RewriteLock first;
    ASSERT_FALSE(first.acquire(target));
    qx::RewriteLock second;
    // The wait is bounded: after 100 milliseconds the caller gets an error it can tell apart from
    // others, and the lock object holds nothing.
    EXPECT_EQ(second.acquire(target, std::chrono::milliseconds(100)),
              std::make_error_code(std::errc::resource_unavailable_try_again));
    EXPECT_FALSE(second.held());
    // The first writer replaces the file and lets go: the second locks the new file, which a third then waits for.
    ASSERT_FALSE(qx::replaceFile(target, "v2", qx::FileAccess::KeepOrShared));
    first.release();
    // The replacement put a new file under the same path while the first lock was on the old one.
    // Had the second writer locked the old file, the third would get the new one at once and both
    // would write.
    ASSERT_FALSE(second.acquire(target, std::chrono::milliseconds(100)));
    qx::RewriteLock third;
    EXPECT_TRUE(third.acquire(target, std::chrono::milliseconds(50)));
    second.release();
    EXPECT_FALSE(third.acquire(target, std::chrono::milliseconds(50)));
    third.release();

    // A file that does not exist yet is locked through its folder until it exists.
    const fs::path fresh = folder / "new.gsr";
    // Nothing exists under this name yet, so the folder is what gets locked. Once the file has
    // been made, the next writers must meet on the file itself, which the lines below check by
    // swapping the roles.
    ASSERT_FALSE(first.acquire(fresh));
    EXPECT_TRUE(second.acquire(fresh, std::chrono::milliseconds(50)));
    ASSERT_FALSE(qx::replaceFile(fresh, "made", qx::FileAccess::KeepOrShared));
    first.release();
    ASSERT_FALSE(second.acquire(fresh, std::chrono::milliseconds(100)));
    EXPECT_TRUE(first.acquire(fresh, std::chrono::milliseconds(50)));
    second.release();

    // Missing folders: the nearest existing folder stands for the file.
    const fs::path deep = folder / "a" / "b" / "deep.gsr";
    ASSERT_FALSE(first.acquire(deep));
    EXPECT_TRUE(second.acquire(deep, std::chrono::milliseconds(50)));
    // A different file, yet it waits: it does not exist either, so it falls back to the same
    // folder that stands for deep.gsr. Missing files near each other therefore block one another.
    EXPECT_TRUE(second.acquire(folder / "other.gsr", std::chrono::milliseconds(50)));
    // Taking a lock must not create the missing folders.
    EXPECT_FALSE(fs::exists(folder / "a"));
}

// A device, FIFO or socket where the new file would go is never replaced (a file renamed over /dev/full
// would remove the device): refused at open, and at commit when it appeared meanwhile. Nothing is left behind.
TEST_F(SafeFileTest, SpecialFilesAreNeverReplaced) {
    const fs::path fifo = folder / "full";
    // A FIFO stands in for a device here because making one needs no special rights.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    qx::SafeFile file;
    EXPECT_EQ(file.open(fifo), std::make_error_code(std::errc::not_supported));
    EXPECT_TRUE(fs::is_fifo(fifo));

    const fs::path later = folder / "later";
    // The same object is opened again after a refused open, so a failure must leave it reusable.
    ASSERT_FALSE(file.open(later));
    ASSERT_FALSE(file.write("bytes"));
    // The FIFO appears after open() found the path free, so only a second look at commit can catch
    // it, even though the caller asked for Replace.
    ASSERT_EQ(::mkfifo(later.c_str(), 0600), 0);
    EXPECT_EQ(file.commit(qx::ExistingTarget::Replace, qx::Durability::FolderLater),
              std::make_error_code(std::errc::not_supported));
    EXPECT_TRUE(fs::is_fifo(later));
    // Creating a device node is reserved for the superuser, so other users skip this part.
    if (::geteuid() == 0) {
        const fs::path device = folder / "device";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // the numbers of /dev/full
        EXPECT_EQ(file.open(device), std::make_error_code(std::errc::not_supported));
        EXPECT_TRUE(fs::is_character_file(device));
    }
    // The FIFOs "full" and "later" remain, and for the superuser the device as well.
    EXPECT_EQ(entries(), ::geteuid() == 0 ? 3u : 2u) << "no temporary file left";
}

TEST_F(SafeFileTest, OnlyRegularFilesOpenForReading) {
    write(folder / "plain", "bytes");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "sub");
    // An empty error code in a row means that the open must succeed.
    const struct {
        fs::path path;
        std::error_code expected;
    } cases[] = {
        {folder / "plain", {}},
        {folder / "fifo", std::make_error_code(std::errc::not_supported)},  // must not wait for a writer
        {folder / "sub", std::make_error_code(std::errc::not_supported)},
        {"/dev/null", std::make_error_code(std::errc::not_supported)},
        {folder / "missing", std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const auto& c : cases) {
        int descriptor = -1;
        qx::FileIdentity identity;
        // Opening a FIFO for reading normally blocks until a writer comes, so this call would
        // hang, not fail, if it opened the path in the ordinary way.
        EXPECT_EQ(qx::openRegularFile(c.path, descriptor, &identity), c.expected) << c.path;
        // The descriptor must be valid exactly when no error is returned; callers close it only in
        // that case.
        EXPECT_EQ(descriptor >= 0, !c.expected) << c.path;
        if (descriptor < 0) continue;
        char bytes[8] = {};
        // The buffer has room for 8 bytes, so a result of 5 means the whole file was read from its
        // start.
        EXPECT_EQ(::read(descriptor, bytes, sizeof bytes), 5);
        // The identity delivered with the descriptor must match one taken by path, as this is how
        // a caller can tell whether the path still names the file it opened.
        EXPECT_EQ(identity, qx::fileIdentity(c.path));
        EXPECT_EQ(identity.size, 5u);
        ::close(descriptor);
    }
}

TEST_F(SafeFileTest, ReadOnlyFilesAreNotRewritableAndModeAndOwnerAreKept) {
    const fs::path target = folder / "pack.gsr";
    EXPECT_FALSE(qx::checkRewritable(target)) << "a file yet to be made";
    write(target, "old");
    fs::permissions(target, fs::perms(0444));
    // Expected for the superuser too, whom the system would let write to a 0444 file, so the
    // decision has to rest on the mode bits and not on a trial open.
    EXPECT_EQ(qx::checkRewritable(target), std::make_error_code(std::errc::permission_denied));
    fs::permissions(target, fs::perms(0640));
    EXPECT_FALSE(qx::checkRewritable(target));
    const bool superuser = ::geteuid() == 0;
    // Only the superuser can give a file away. The new owner differs from the running one, so a
    // replacement that simply created a file would show the wrong ids.
    if (superuser) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_FALSE(qx::replaceFile(target, "new", qx::FileAccess::KeepOrShared));
    EXPECT_EQ(mode(target), fs::perms(0640));
    if (superuser) {
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

}  // namespace
