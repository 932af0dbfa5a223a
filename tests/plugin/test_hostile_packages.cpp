// Packages made to hurt the engine that loads them: sizes that the file cannot hold, entries that share
// bytes, special files where a package or an extracted file is expected, names with control characters and
// comments of every length. Calls that could exhaust memory or block run in a child process, under an
// address-space limit and an alarm, so a fault fails the test instead of the machine or the run.
#include "plugin_harness.h"

#include "package/zip_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/zip_surgery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace qxtest {
namespace {

namespace zip = qx::zip;

const std::string kLine = "\nQX Engine: ";

using zord::test::centralRecords;
using zord::test::ChildResult;
using zord::test::runInChild;
using zord::test::withDirectory;

void put32At(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::string field;
    zip::put32(field, value);
    bytes.replace(at, 4, field);
}

// Sets an entry's sizes in its local header and its central record (the entry whose local header is the
// n-th in the file; the packages here have their records in the same order).
void setSizes(std::string& bytes, int n, std::uint32_t compressed, std::uint32_t uncompressed) {
    std::size_t local = bytes.find("PK\x03\x04");
    std::size_t central = bytes.find("PK\x01\x02");
    for (int i = 0; i < n; ++i) {
        local = bytes.find("PK\x03\x04", local + 4);
        central = bytes.find("PK\x01\x02", central + 4);
    }
    put32At(bytes, local + 18, compressed);
    put32At(bytes, local + 22, uncompressed);
    put32At(bytes, central + 20, compressed);
    put32At(bytes, central + 24, uncompressed);
}

// Sets an entry's compression method in its local header and its central record (the n-th entry, as above).
void setMethod(std::string& bytes, int n, std::uint16_t method) {
    std::size_t local = bytes.find("PK\x03\x04");
    std::size_t central = bytes.find("PK\x01\x02");
    for (int i = 0; i < n; ++i) {
        local = bytes.find("PK\x03\x04", local + 4);
        central = bytes.find("PK\x01\x02", central + 4);
    }
    std::string field;
    zip::put16(field, method);
    bytes.replace(local + 8, 2, field);
    bytes.replace(central + 10, 2, field);
}

class HostilePackages : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        start();
    }

    int extractall(const fs::path& package, const fs::path& destination) {
        return code(QX_EXPORT(QX_extractall_)(S(package.string()), S(destination.string())));
    }

    // A package written in the test, then changed byte for byte.
    fs::path hostile(const std::string& name, const std::vector<Entry>& entries,
                     const std::function<void(std::string&)>& change) {
        const fs::path path = dir / name;
        writePackage(path, entries, "pw");
        std::string bytes = readFile(path);
        change(bytes);
        writeFile(path, bytes);
        return path;
    }
};

TEST_F(HostilePackages, MemoryFollowsTheBytesOfTheFileNotTheDeclaredSizes) {
    // Each call runs under an address space of 256 MiB more than the process has.
    const fs::path declared4GiB = hostile("declared.gsr", {{"a.bin", "0123456789"}}, [](std::string& bytes) {
        setSizes(bytes, 0, zip::get32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 18), 0xFFFFFF00u);
    });
    ASSERT_LT(fs::file_size(declared4GiB), 200u);
    const std::string lane = sampleData(3u << 20, 7);
    std::vector<Entry> many = {{"lane.bin", lane, false}};
    for (int i = 0; i < 40; ++i) many.push_back({"r" + std::to_string(i) + ".bin", "x", false});
    const fs::path beyondEnd = hostile("beyond.gsr", many, [](std::string& bytes) {
        for (int i = 1; i <= 40; ++i) setSizes(bytes, i, 60000000u, 60000000u - 12);
    });
    const fs::path lastBeyondEnd = hostile("last.gsr", {{"lane.bin", lane, false}, {"r.bin", "x"}},
                                           [](std::string& bytes) { setSizes(bytes, 1, 60000000u, 60000000u); });
    const fs::path out = dir / "out";
    fs::create_directory(out);

    struct Case {
        const char* what;
        fs::path package;
        bool extract;
        int code;
    };
    // A declared size beyond what the data holds ends in a short read whose count is the code; data beyond
    // the end of the file is the reader's failure (-1); records whose data runs past the file's end
    // overlap the entries after them.
    for (const Case& c : {Case{"4 GiB declared, load", declared4GiB, false, 10},
                          Case{"4 GiB declared, extract", declared4GiB, true, 10},
                          Case{"60 MB beyond the end, 40 records", beyondEnd, false, -103},
                          Case{"60 MB beyond the end, after an entry read ahead", lastBeyondEnd, false, -1}}) {
        SCOPED_TRACE(c.what);
        const ChildResult result = runInChild([&] {
            const int opened = open(c.package, "pw");
            if (opened != 0) return opened;
            return c.extract ? extractall(c.package, out) : addall(c.package);
        });
        ASSERT_TRUE(result.finished) << result.ending;
        EXPECT_EQ(result.code, c.code);
    }
}

TEST_F(HostilePackages, EntriesThatShareBytesMakeADamagedPackage) {
    const std::vector<Entry> entries = {{"bomb.txt", std::string(200000, 'a')}, {"other.txt", sampleData(300, 2)}};
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const std::vector<std::string>&)> records;
    };
    const Case cases[] = {
        {"many records at one entry's data",
         [](const std::vector<std::string>& records) { return std::vector<std::string>(50, records[0]); }},
        {"a record pointing into another entry's data",
         [](const std::vector<std::string>& records) {
             std::string inside = records[1];
             put32At(inside, 42, zip::get32(reinterpret_cast<const std::uint8_t*>(records[1].data()) + 42) - 40);
             return std::vector<std::string>{records[0], inside};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = hostile(std::string(c.what) + ".gsr", entries, [&](std::string& bytes) {
            bytes = withDirectory(bytes, c.records(centralRecords(bytes)));
        });
        EXPECT_EQ(open(path, "pw"), -103);
        EXPECT_EQ(take(), kLine + "QX_open_ " + path.string() + kLine + "QX_open_ bad file or file does not exists\n");
    }
    // Where else a ZIP reader finds a directory: behind an end record whose comment is said to run past the
    // end of the file, and in a ZIP64 end record that the end record does not defer to.
    const fs::path pastTheEnd = hostile("past the end.gsr", entries, [](std::string& bytes) {
        bytes = withDirectory(bytes, std::vector<std::string>(50, centralRecords(bytes)[0]));
        bytes[bytes.size() - 2] = bytes[bytes.size() - 1] = '\xff';
    });
    const fs::path inZip64 = hostile("zip64.gsr", entries, [](std::string& bytes) {
        const std::vector<std::string> records = centralRecords(bytes);
        const std::size_t centralOffset = bytes.find("PK\x01\x02");
        std::string out = bytes.substr(0, centralOffset) + records[0] + records[1];
        const std::size_t cleanSize = out.size() - centralOffset;
        const std::size_t overlapOffset = out.size();
        for (int i = 0; i < 50; ++i) out += records[0];
        const std::size_t zip64Offset = out.size();
        zip::put32(out, zip::kEnd64Sig);
        zip::put64(out, zip::kEnd64Size - 12);
        zip::put32(out, (45u << 16) | 45u);
        zip::put64(out, 0);
        zip::put64(out, 50);
        zip::put64(out, 50);
        zip::put64(out, zip64Offset - overlapOffset);
        zip::put64(out, overlapOffset);
        zip::put32(out, zip::kEnd64LocatorSig);
        zip::put32(out, 0);
        zip::put64(out, zip64Offset);
        zip::put32(out, 1);
        zip::appendEnd(out, 2, centralOffset, cleanSize, out.size(), "");
        bytes = out;
    });
    for (const fs::path& path : {pastTheEnd, inZip64}) {
        SCOPED_TRACE(path.filename());
        EXPECT_EQ(open(path, "pw"), -103);
        take();
    }
    // The same records in another order are no overlap: the package opens and loads.
    const fs::path reordered = hostile("reordered.gsr", entries, [](std::string& bytes) {
        const std::vector<std::string> records = centralRecords(bytes);
        bytes = withDirectory(bytes, {records[1], records[0]});
    });
    ASSERT_EQ(open(reordered, "pw"), 0);
    EXPECT_EQ(addall(reordered), 0);
    EXPECT_EQ(registered("bomb.txt"), entries[0].data);
}

TEST_F(HostilePackages, OnlyARegularFileOpensAsAPackageAndNothingWaits) {
    const fs::path fifo = dir / "fifo.gsr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.gsr");
    for (const fs::path& path : {fifo, dir / "folder.gsr", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path);
        const ChildResult result = runInChild([&] { return open(path, "pw"); });
        ASSERT_TRUE(result.finished) << result.ending;
        EXPECT_EQ(result.code, -103);
    }
}

// A file linked from outside the destination is replaced, never written through; a pipe (or a device) is never
// replaced: its entry fails with -1 and the node stays.
TEST_F(HostilePackages, ExtractionReplacesAFileAtTheOutputPathButNeverAPipe) {
    const fs::path package = dir / "game.gsr";
    writePackage(package, {{"notes.txt", "new notes"}, {"level.dat", sampleData(5000, 3)}}, "pw");
    ASSERT_EQ(open(package, "pw"), 0);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // A file linked from outside the destination, and a pipe nobody reads.
    const fs::path outside = dir / "outside.txt";
    writeFile(outside, "keep me");
    fs::create_hard_link(outside, out / "notes.txt");
    ASSERT_EQ(::mkfifo((out / "level.dat").c_str(), 0644), 0);
    take();

    const ChildResult result = runInChild([&] { return extractall(package, out); });
    ASSERT_TRUE(result.finished) << result.ending;
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(readFile(out / "notes.txt"), "new notes");
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_TRUE(fs::is_fifo(out / "level.dat"));
    std::vector<fs::path> left;
    for (const auto& item : fs::directory_iterator(out)) left.push_back(item.path().filename());
    EXPECT_EQ(left.size(), 2u) << "no temporary file stays behind";
}

TEST_F(HostilePackages, NamesWithControlCharactersAreShownEscapedAndNeverBecomeFiles) {
    const fs::path package = dir / "names.gsr";
    writePackage(package, {{"fine.txt", "fine"}, {"a\nQX Engine: forged\x1b.txt", "data"}}, "pw");
    ASSERT_EQ(open(package, "pw"), 0);
    take();
    EXPECT_EQ(addall(package), 0);
    EXPECT_EQ(take(), kLine + "QX_addall_ " + package.string() + kLine + "+ fine.txt" + kLine +
                          "+ a\\nQX Engine: forged\\x1b.txt");
    EXPECT_EQ(registered("a\nQX Engine: forged\x1b.txt"), "data") << "the engine gets the name as it is";

    const fs::path out = dir / "out";
    fs::create_directory(out);
    EXPECT_EQ(extractall(package, out), -1);
    EXPECT_EQ(take(), kLine + "QX_extractall_ " + package.string() + kLine + "x " + (out / "fine.txt").string() +
                          kLine + "a\\nQX Engine: forged\\x1b.txt is corrupted in " + package.string() + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(S(package.string()), S("no\tsuch"))), -100);
    EXPECT_EQ(take(), kLine + "QX_itemexists_ " + package.string() + kLine +
                          "QX_itemexists_ no\\tsuch was not found in the " + package.string());
}

TEST_F(HostilePackages, NamesThatWindowsTakesForADeviceADriveOrAStreamNeverBecomeFiles) {
    // Each would write elsewhere than its name says on Windows (the console, the other file's stream, a file
    // without the dot) or fail there only: refused everywhere, so both builds write the same files.
    const fs::path out = dir / "out";
    for (const char* name :
         {"CON", "nul.txt", "Com1.log", "C:relative.txt", "stream.txt:hidden", "trailing. ", "what?.txt"}) {
        SCOPED_TRACE(name);
        const fs::path package = dir / (std::string("p") + std::to_string(std::strlen(name)) + ".gsr");
        writePackage(package, {{std::string("dir/") + name, "data"}, {"after.txt", "after"}}, "pw");
        ASSERT_EQ(open(package, "pw"), 0);
        fs::remove_all(out);
        fs::create_directory(out);
        take();
        EXPECT_EQ(extractall(package, out), -1);
        EXPECT_EQ(take(), kLine + "QX_extractall_ " + package.string() + kLine + name + " is corrupted in " +
                              package.string() + "\n");
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_EQ(addall(package), 0) << "loading into memory takes any name";
        EXPECT_EQ(registered(name), "data");
    }
}

TEST_F(HostilePackages, EntryDataThatCannotBeDecodedIsReportedByEveryWalk) {
    // bzip2 (12) passes the ZIP reader's own check of the method, LZMA (14) does not; neither is decoded. An
    // encrypted entry shorter than its 12-byte encryption header has no data to decipher.
    const std::vector<Entry> entries = {{"first.txt", "first"}, {"bad.bin", sampleData(2000, 9)}};
    const fs::path packages[] = {
        hostile("bzip2.gsr", entries, [](std::string& bytes) { setMethod(bytes, 1, 12); }),
        hostile("lzma.gsr", entries, [](std::string& bytes) { setMethod(bytes, 1, 14); }),
        hostile("no cipher header.gsr", entries, [](std::string& bytes) { setSizes(bytes, 1, 11, 11); }),
    };
    const fs::path out = dir / "out";
    fs::create_directory(out);
    for (const fs::path& package : packages) {
        SCOPED_TRACE(package.filename());
        ASSERT_EQ(open(package, "pw"), 0);
        take();
        const std::string corrupted = kLine + "bad.bin is corrupted in " + package.string() + "\n";
        EXPECT_EQ(addall(package), -103);
        EXPECT_EQ(take(), kLine + "QX_addall_ " + package.string() + kLine + "+ first.txt" + corrupted);
        EXPECT_EQ(addone(package, "bad.bin"), -103);
        EXPECT_EQ(take(), kLine + "QX_addone_ " + package.string() + corrupted);
        EXPECT_EQ(code(QX_EXPORT(QX_addn_)(S(package.string()), 1 << 10)), -103);
        EXPECT_EQ(take(), kLine + "QX_addn_ " + package.string() + corrupted);
        EXPECT_EQ(extractall(package, out), -103);
        EXPECT_EQ(take(), kLine + "QX_extractall_ " + package.string() + kLine + "x " + (out / "first.txt").string() +
                              corrupted);
        EXPECT_EQ(registered("first.txt"), "first");
        EXPECT_FALSE(engine->file("bad.bin"));
        EXPECT_FALSE(fs::exists(out / "bad.bin"));
    }
}

TEST_F(HostilePackages, CommentsOfEveryLengthTheFormatAllowsAreRead) {
    for (const std::size_t length : {std::size_t{65513}, std::size_t{65514}, std::size_t{65535}}) {
        SCOPED_TRACE(length);
        const fs::path path =
            hostile("comment" + std::to_string(length) + ".gsr", {{"a.txt", "text"}}, [&](std::string& bytes) {
                bytes.resize(bytes.size() - 2);
                zip::put16(bytes, static_cast<std::uint16_t>(length));
                bytes += std::string(length, 'c');
            });
        ASSERT_EQ(open(path, "pw"), 0);
        EXPECT_EQ(addall(path), 0);
        EXPECT_EQ(registered("a.txt"), "text");
    }
    // An archive without entries, with the longest comment, is still a package.
    std::string empty;
    zip::appendEnd(empty, 0, 0, 0, 0, std::string(65535, 'c'));
    writeFile(dir / "empty.gsr", empty);
    ASSERT_EQ(open(dir / "empty.gsr", "pw"), 0);
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S((dir / "empty.gsr").string()))), 0);
}

}  // namespace
}  // namespace qxtest
