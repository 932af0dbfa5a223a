// Extraction to disk: output paths, stored times, destinations, replacement and refusals.
#include "plugin_harness.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qxtest {
namespace {

// Calls the extraction exports on a real package and folder, then compares the return code, the
// exact log text and the files left on disk. Before each test the fixture's SetUp writes and opens
// a four-entry package, creates an empty output folder and drains the log with take(). A test can
// then expect take() to hold only the text of the calls it made since the last drain. Tests
// needing another archive write and open their own, and still extract into the shared out_dir.
const std::string kLine = "\nQX Engine: ";

// Uses lstat, so a symbolic link reports its own time and not its target's. A path that can't be
// read gives -1, which also counts as "not the stored time" in an inequality check.
std::int64_t mtimeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

class Extraction : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        start();
        package = dir / "game.gsr";
        // Two entries share the base name x.bin but differ in data, time and compression: "first"
        // is deflated, the 9000-byte one is stored. Whichever one ends up on disk can therefore be
        // told from both its bytes and its time.
        writePackage(package,
                     {{"readme.txt", sampleData(500, 1), true, true, kSampleDosTime},
                      {"one/x.bin", "first", true, true, kSampleDosTime},
                      {"two/x.bin", sampleData(9000, 2), false, true, kSampleDosTime + 2},
                      {"empty.dat", ""}},
                     "s3cret");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with p still
        // null.
        ASSERT_EQ(open(package, "s3cret"), 0);
        p = S(package.string());
        out_dir = dir / "out";
        fs::create_directory(out_dir);
        // Drops what opening the package logged; without this, the first comparison in every test
        // would see extra text.
        take();
    }
    // The caller passes the function name with its trailing space, because the package path is
    // appended directly.
    std::string head(const char* function) const { return kLine + function + package.string(); }
    fs::path package;
    fs::path out_dir;
    A6String* p = nullptr;
};

TEST_F(Extraction, ExtractAllWritesBaseNamesWithTheirStoredTimes) {
    EXPECT_EQ(code(QX_EXPORT(QX_extractall_)(p, S(out_dir.string()))), 0);
    const std::string d = out_dir.string() + "/";
    // Both x.bin entries get a line with the same path, in package order: the second one
    // overwrites the first and is not skipped.
    EXPECT_EQ(take(), head("QX_extractall_ ") + kLine + "x " + d + "readme.txt" + kLine + "x " + d + "x.bin" + kLine +
                          "x " + d + "x.bin" + kLine + "x " + d + "empty.dat");
    EXPECT_EQ(readFile(out_dir / "readme.txt"), sampleData(500, 1));
    EXPECT_EQ(readFile(out_dir / "x.bin"), sampleData(9000, 2)) << "the later entry of the same base name remains";
    EXPECT_TRUE(fs::exists(out_dir / "empty.dat"));
    EXPECT_EQ(fs::file_size(out_dir / "empty.dat"), 0u);
    EXPECT_EQ(mtimeOf(out_dir / "readme.txt"), localEpochOfDosTime(kSampleDosTime));
    // The later entry's time is 2 above the other's in DOS form, so this shows that the time was
    // replaced together with the bytes.
    EXPECT_EQ(mtimeOf(out_dir / "x.bin"), localEpochOfDosTime(kSampleDosTime + 2));
    EXPECT_FALSE(fs::exists(out_dir / "one")) << "no folder is created";
    EXPECT_TRUE(engine->addBufferLog().empty()) << "extraction never touches the engine's files";
}

TEST_F(Extraction, SizesInAZip64ExtraFieldReadLikeAnyOther) {
    // Info-ZIP's "-fz" writes every size into a ZIP64 extra field, as several tools always do.
    const fs::path sources = dir / "sources";
    fs::create_directory(sources);
    writeFile(sources / "readme.txt", sampleData(500, 1));
    writeFile(sources / "big.bin", sampleData(9000, 2));
    const fs::path wide = dir / "wide.gsr";
    // zip receives the key that cipherKeyOf derives, while open() below takes the plain password.
    // Running in the sources folder keeps the stored names free of any path.
    const ProcessResult zipped = runProcess(
        {"/usr/bin/zip", "-q", "-fz", "-P", cipherKeyOf("s3cret"), wide.string(), "readme.txt", "big.bin"}, sources);
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
    ASSERT_EQ(open(wide, "s3cret"), 0);
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_extractall_)(S(wide.string()), S(out_dir.string()))), 0);
    const std::string d = out_dir.string() + "/";
    EXPECT_EQ(take(), kLine + "QX_extractall_ " + wide.string() + kLine + "x " + d + "readme.txt" + kLine + "x " + d +
                          "big.bin");
    EXPECT_EQ(readFile(out_dir / "readme.txt"), sampleData(500, 1));
    EXPECT_EQ(readFile(out_dir / "big.bin"), sampleData(9000, 2));
}

TEST_F(Extraction, DestinationsWithAndWithoutTrailingSeparatorBuildTheSamePath) {
    for (const std::string& destination : {out_dir.string(), out_dir.string() + "/"}) {
        // The upper-case request finds the entry whatever its case, and the output takes the
        // stored spelling, readme.txt.
        EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(destination), S("README.TXT"))), 0) << destination;
        EXPECT_EQ(take(), head("QX_extractone_ ") + kLine + "x " + out_dir.string() + "/readme.txt") << destination;
    }
    // On this system a backslash is part of a name: "out\\" names no existing folder.
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(out_dir.string() + "\\"), S("readme.txt"))), -102);
    // A folder whose name ends in a backslash is the folder checked and the folder written into.
    const fs::path odd = out_dir.string() + "\\";
    fs::create_directories(odd);
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(odd.string()), S("readme.txt"))), 0);
    EXPECT_EQ(take(), head("QX_extractone_ ") + kLine + "x " + odd.string() + "/readme.txt");
    EXPECT_EQ(readFile(odd / "readme.txt"), sampleData(500, 1));
    // This path would appear if the trailing backslash were taken as a separator and the name
    // joined on without a slash.
    EXPECT_FALSE(fs::exists(out_dir.string() + "\\readme.txt"));
}

TEST_F(Extraction, WithoutDestinationFilesGoToTheCurrentDirectory) {
    // The current directory belongs to the whole process, so it is put back at the end. The loop
    // uses EXPECT rather than ASSERT, since a fatal assertion would return before that.
    const fs::path previous = fs::current_path();
    fs::current_path(out_dir);
    for (A6String* destination : {static_cast<A6String*>(nullptr), S("")}) {
        // Removes the first round's file so that the second round can't pass on it; on the first
        // round there is nothing to remove, which is no error.
        fs::remove(out_dir / "readme.txt");
        EXPECT_EQ(code(QX_EXPORT(QX_extractn_)(p, destination, 0)), 0);
        EXPECT_EQ(take(), head("QX_extractn_ ") + kLine + "x readme.txt");
        EXPECT_EQ(readFile(out_dir / "readme.txt"), sampleData(500, 1));
    }
    fs::current_path(previous);
}

TEST_F(Extraction, AMissingDestinationIsRefusedAfterThePackageLine) {
    const fs::path missing = dir / "no-such-folder";
    EXPECT_EQ(code(QX_EXPORT(QX_extractall_)(p, S(missing.string()))), -102);
    EXPECT_EQ(take(), head("QX_extractall_ ") + kLine + "QX_extractall_ wrong parameter(s)\n");
    EXPECT_EQ(code(QX_EXPORT(QX_extract_)(p, S(missing.string()), T({S("readme.txt")}))), -102);
    EXPECT_EQ(take(), head("QX_extract_ ") + kLine + "QX_extract_ wrong parameter(s)\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Extraction, IndexEqualToTheCountIsRefusedWithoutMessage) {
    // Indices are passed shifted left by 10 bits, so 4 << 10 is index 4, one past the last of the
    // four entries (0 to 3).
    EXPECT_EQ(code(QX_EXPORT(QX_extractn_)(p, S(out_dir.string()), 4 << 10)), -102);
    EXPECT_EQ(take(), head("QX_extractn_ "));
    EXPECT_TRUE(fs::is_empty(out_dir));
}

TEST_F(Extraction, AnExistingFileIsReplaced) {
    // The old file is far longer than the 500-byte entry, so writing over it without dropping the
    // rest would leave a tail of 'z'.
    writeFile(out_dir / "readme.txt", std::string(100000, 'z'));
    ASSERT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(out_dir.string()), S("readme.txt"))), 0);
    EXPECT_EQ(readFile(out_dir / "readme.txt"), sampleData(500, 1));
}

TEST_F(Extraction, ListsExtractNamedEntriesAndDelegateWhenEmpty) {
    // The null and empty items are passed over without an error or a line. "one/X.BIN" matches by
    // full path in any case, so it picks "first" and not the later x.bin.
    EXPECT_EQ(code(QX_EXPORT(QX_extract_)(p, S(out_dir.string()), T({nullptr, S("one/X.BIN"), S("")}))), 0);
    EXPECT_EQ(take(), head("QX_extract_ ") + kLine + "x " + out_dir.string() + "/x.bin");
    EXPECT_EQ(readFile(out_dir / "x.bin"), "first");
    EXPECT_EQ(code(QX_EXPORT(QX_extract_)(p, S(out_dir.string()), nullptr)), 0);
    // rfind with position 0 tests for a prefix: a null list is logged under QX_extractall_, not
    // QX_extract_.
    EXPECT_EQ(take().rfind(head("QX_extractall_ "), 0), 0u);
    EXPECT_EQ(readFile(out_dir / "x.bin"), sampleData(9000, 2));
}

TEST_F(Extraction, AnOutputThatCannotBeCreatedFailsWithMinusOne) {
    // A path longer than the file system allows is refused by the system, never cut or overflowed.
    const std::string longName = std::string(300, 'n') + ".txt";
    const fs::path longPackage = dir / "long.gsr";
    writePackage(longPackage, {{longName, "data"}, {"after.txt", "after"}}, "pw");
    ASSERT_EQ(open(longPackage, "pw"), 0);
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_extractall_)(S(longPackage.string()), S(out_dir.string()))), -1);
    EXPECT_EQ(take(), kLine + "QX_extractall_ " + longPackage.string() + kLine + longName + " is corrupted in " +
                          longPackage.string() + "\n");
    EXPECT_FALSE(fs::exists(out_dir / "after.txt")) << "the walk stopped at the failing entry";
}

TEST_F(Extraction, ASymbolicLinkAtTheOutputPathIsNotFollowed) {
    const fs::path victim = dir / "victim.txt";
    writeFile(victim, "keep me");
    fs::create_symlink(victim, out_dir / "readme.txt");
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(out_dir.string()), S("readme.txt"))), -1);
    EXPECT_EQ(readFile(victim), "keep me");
}

// A device, FIFO or socket named like an entry is never replaced: -1 with the entry's line, the node kept.
TEST_F(Extraction, ADeviceOrFifoAtTheOutputPathIsLeftAlone) {
    const fs::path fifo = out_dir / "readme.txt";
    // Nothing reads this pipe, so an ordinary blocking open for writing would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(out_dir.string()), S("readme.txt"))), -1);
    EXPECT_EQ(take(), head("QX_extractone_ ") + kLine + "readme.txt is corrupted in " + package.string() + "\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Creating a device node normally needs root, so other users finish after the FIFO part.
    if (::geteuid() != 0) return;
    const fs::path device = out_dir / "empty.dat";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // the numbers of /dev/full
    // empty.dat has no bytes to write, so the -1 can't come from a write failing on a full device;
    // the node itself has to be refused.
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, S(out_dir.string()), S("empty.dat"))), -1);
    EXPECT_TRUE(fs::is_character_file(device));
}

TEST_F(Extraction, AWrongPasswordLeavesNoStoredTimeAndReportsTheEntry) {
    // Deflated entries fail in the decompressor, stored ones on their checksum.
    for (const bool deflate : {true, false}) {
        SCOPED_TRACE(deflate);
        const fs::path other = dir / (deflate ? "other.gsr" : "other-stored.gsr");
        writePackage(other, {{"a.txt", sampleData(4000, 4), deflate}}, "right");
        // Opening succeeds even with the wrong password; the mismatch only shows once an entry's
        // data is read.
        ASSERT_EQ(open(other, "wrong"), 0);
        take();
        // Only the sign is checked, because the two kinds of entry fail at different stages.
        EXPECT_LT(code(QX_EXPORT(QX_extractall_)(S(other.string()), S(out_dir.string()))), 0);
        EXPECT_EQ(take(), kLine + "QX_extractall_ " + other.string() + kLine + "a.txt is corrupted in " +
                              other.string() + "\n");
        EXPECT_NE(mtimeOf(out_dir / "a.txt"), localEpochOfDosTime(kSampleDosTime));
        EXPECT_NE(readFile(out_dir / "a.txt"), sampleData(4000, 4));
    }
}

}  // namespace
}  // namespace qxtest
