// What a package rewrite meets besides the package itself: files that are no packages at all, a package
// the user may not write, temporary files a killed writer left, names at the file system's limit, and
// another program changing the same package at the same time.
#include "archive_fixture.h"

#include "package/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <csignal>

using namespace archive_test;
using namespace zord;

namespace {

std::string stepText(ArchiveStep step) {
    return "step " + std::to_string(static_cast<int>(step)) + ":";
}

bool reported(const Recorded& events, ZipError kind, ArchiveStep step) {
    for (const auto& m : events.messages) {
        if (m.first == kind && m.second.starts_with(stepText(step))) return true;
    }
    return false;
}

// A FIFO, a device or a folder named as the package is "not a package": reading never waits for a writer
// of the FIFO, and no operation writes there or beside it.
TEST_F(ArchiveTest, FoldersDevicesAndFifosAreNotPackages) {
    ::alarm(60);  // a read that waits on the FIFO ends the test instead of hanging it
    writeAll(src / "a.txt", "a");
    const fs::path fifo = root / "fifo.gsr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = root / "folder.gsr";
    fs::create_directory(folder);
    for (const fs::path& notPackage : {fifo, folder, fs::path("/dev/null")}) {
        events.messages.clear();
        zord::PackageArchive z;
        wire(z);
        EXPECT_EQ(z.setZipFileName(notPackage.string()), ZipError::NotArchive) << notPackage;
        EXPECT_TRUE(reported(events, ZipError::NotArchive, ArchiveStep::ReadDirectory)) << events.all();
        EXPECT_FALSE(z.isValidArchive());
        adding.rootFolder = src.string();
        adding.files = {"a.txt"};
        EXPECT_EQ(z.add(adding), ZipError::NotArchive) << notPackage;
        EXPECT_EQ(z.deleteEntries({{"*.*"}}), ZipError::NotArchive) << notPackage;
        EXPECT_EQ(z.setComment("QXBL9712"), ZipError::NotArchive) << notPackage;
    }
    ::alarm(0);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(listing(root), (std::vector<std::string>{"fifo.gsr", "folder.gsr", "src"}));
}

// A package nobody may write is refused as Info-ZIP's zip refuses it, and left as it was; a writable one
// keeps its mode through every rewrite.
TEST_F(ArchiveTest, ReadOnlyPackagesAreRefusedAndModesKept) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok) << events.all();
    const struct {
        unsigned mode;
        bool refused;
    } cases[] = {{0444, true}, {0400, true}, {0640, false}, {0604, false}};
    for (const auto& c : cases) {
        fs::permissions(package, fs::perms(c.mode));
        const std::string before = readAll(package);
        events.messages.clear();
        const ZipError expected = c.refused ? ZipError::WriteError : ZipError::Ok;
        adding.files = {"b.txt"};
        EXPECT_EQ(zm.add(adding), expected) << std::oct << c.mode;
        EXPECT_EQ(zm.rename({{"b.txt", "c.txt"}}), c.refused ? ZipError::WriteError : ZipError::Ok);
        EXPECT_EQ(zm.deleteEntries({{"c.txt"}}), c.refused ? ZipError::WriteError : ZipError::Ok);
        EXPECT_EQ(zm.setComment("QXBL9712 changed"), expected);
        EXPECT_EQ(reported(events, ZipError::WriteError, ArchiveStep::PackageReadOnly), c.refused) << events.all();
        if (c.refused) {
            EXPECT_TRUE(readAll(package) == before) << std::oct << c.mode;
        }
        EXPECT_EQ(static_cast<unsigned>(fs::status(package).permissions() & fs::perms::all), c.mode);
        EXPECT_EQ(listing(root), (std::vector<std::string>{"pack.gsr", "src"}));
    }
}

// A killed writer leaves its temporary file; the next rewrite of that package removes it, but never the
// temporary file of a writer that is still at work (it holds its file locked) nor another package's.
TEST_F(ArchiveTest, StaleTemporariesGoWithTheNextRewrite) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok) << events.all();
    const std::vector<std::string> stale = {".pack.gsr.0123456789ab.tmp", ".pack.gsr.5e5e5e5e5e5e.tmp"};
    for (const auto& name : stale) writeAll(root / name, text(5000));
    writeAll(root / ".other.gsr.0123456789ab.tmp", "another package's");
    const fs::path held = root / ".pack.gsr.00000000beef.tmp";
    writeAll(held, "a live writer's");
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    adding.files = {"b.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(listing(root), (std::vector<std::string>{".other.gsr.0123456789ab.tmp", ".pack.gsr.00000000beef.tmp",
                                                       "pack.gsr", "src"}));
    ::close(holder);
}

// The file system allows names of 255 bytes: an entry of 254 extracts, a package of 240 is made.
TEST_F(ArchiveTest, NamesNearTheFileSystemLimit) {
    const std::string entry = std::string(250, 'e') + ".txt";
    writeAll(src / entry, "long");
    package = root / (std::string(236, 'p') + ".gsr");
    ASSERT_EQ(addFiles({entry}), ZipError::Ok) << events.all();
    EXPECT_TRUE(fs::is_regular_file(package));
    EXPECT_EQ(names(), (std::vector<std::string>{entry}));
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    EXPECT_EQ(readAll(out / entry), "long");
    EXPECT_EQ(listing(out), (std::vector<std::string>{entry}));
}

// Two processes add to one package at the same time: the second waits for the first and builds on its
// result, so both files are in the package.
TEST_F(ArchiveTest, ConcurrentWritersBothKeepTheirChange) {
    writeAll(src / "base.txt", "base");
    ASSERT_EQ(addFiles({"base.txt"}), ZipError::Ok) << events.all();
    for (const char* name : {"first.txt", "second.txt"}) writeAll(src / name, text(300000, name[0]));
    int midway[2], go[2];
    ASSERT_EQ(::pipe(midway), 0);
    ASSERT_EQ(::pipe(go), 0);
    auto writer = [&](const char* file, bool pause) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        zord::PackageArchive z;
        z.setZipFileName(package.string());
        char byte = 0;
        if (pause) {
            // In the middle of its rewrite the first writer lets the second start, then takes its time.
            z.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
                if (kind != ProgressKind::NewFile) return;
                (void)!::write(midway[1], "m", 1);
                ::usleep(300000);
            };
        } else {
            (void)!::read(go[0], &byte, 1);
        }
        AddRequest request = adding;
        request.rootFolder = src.string();
        request.files = {file};
        _exit(z.add(request) == ZipError::Ok ? 0 : 1);
    };
    const pid_t first = writer("first.txt", true);
    char byte = 0;
    ASSERT_EQ(::read(midway[0], &byte, 1), 1);
    const pid_t second = writer("second.txt", false);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int firstStatus = 0, secondStatus = 0;
    waitpid(first, &firstStatus, 0);
    waitpid(second, &secondStatus, 0);
    for (int fd : {midway[0], midway[1], go[0], go[1]}) ::close(fd);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    zord::PackageArchive reader;
    ASSERT_EQ(reader.setZipFileName(package.string()), ZipError::Ok);
    std::vector<std::string> kept;
    for (const auto& e : reader.entries()) kept.push_back(e.name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"base.txt", "first.txt", "second.txt"}));
    EXPECT_EQ(reader.test({{"*.*"}, password}), ZipError::Ok);
    EXPECT_EQ(listing(root), (std::vector<std::string>{"pack.gsr", "src"}));
}

// A writer that holds the package longer than the wait makes a change fail clearly, the package untouched;
// the component sees that another program changed its package and reads it again before its next change.
TEST_F(ArchiveTest, ABlockedChangeFailsClearlyAndOtherChangesAreNoticed) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    writeAll(src / "c.txt", "c");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok) << events.all();
    zm.setRewriteLockWait(std::chrono::milliseconds(100));
    const std::string before = readAll(package);
    {
        qx::RewriteLock other;
        ASSERT_FALSE(other.acquire(package));
        adding.files = {"b.txt"};
        EXPECT_EQ(zm.add(adding), ZipError::WriteError);
        EXPECT_TRUE(reported(events, ZipError::WriteError, ArchiveStep::PackageLocked)) << events.all();
        EXPECT_EQ(zm.rename({{"a.txt", "z.txt"}}), ZipError::WriteError);
        EXPECT_EQ(zm.setComment("QXBL9712"), ZipError::WriteError);
        EXPECT_TRUE(readAll(package) == before);
    }
    EXPECT_FALSE(zm.changedOnDisk());
    zord::PackageArchive other;
    other.setZipFileName(package.string());
    adding.files = {"b.txt"};
    ASSERT_EQ(other.add(adding), ZipError::Ok);
    EXPECT_TRUE(zm.changedOnDisk());
    adding.files = {"c.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok) << events.all();
    EXPECT_FALSE(zm.changedOnDisk());
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

}  // namespace
