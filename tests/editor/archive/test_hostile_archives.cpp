// Packages made to hurt the editor: entries that share bytes, sizes the data cannot yield and names with
// control characters. A call that could exhaust memory runs in a child process under an address-space limit.
#include "archive_fixture.h"

#include "tests/support/child_process.h"
#include "tests/support/zip_surgery.h"

#include <cstring>
#include <functional>

using namespace archive_test;
using namespace zord;

namespace {

// The code of a call run in a child process under an address-space limit, or -1000 when it reported none.
int runInChild(const std::function<int()>& call, std::uint64_t extraBytes) {
    const test::ChildResult result = test::runInChild(call, extraBytes);
    return result.finished ? result.code : -1000;
}

using test::centralRecords;
using test::withDirectory;

TEST_F(ArchiveTest, EntriesThatShareBytesAreADamagedPackage) {
    const std::string good = storedArchive({"a.txt", "b.txt"}, text(3000));
    const std::vector<std::string> records = centralRecords(good);
    ASSERT_EQ(records.size(), 2u);
    std::string inside = records[1];
    const std::uint32_t secondOffset = zip::get32(reinterpret_cast<const std::uint8_t*>(inside.data()) + 42);
    std::string field;
    zip::put32(field, secondOffset - 100);  // the second header inside the first entry's data
    inside.replace(42, 4, field);
    struct Case {
        const char* what;
        std::vector<std::string> records;
        bool overlap;
    };
    const Case cases[] = {
        {"many records at one entry's data", std::vector<std::string>(40, records[0]), true},
        {"a record pointing into another entry's data", {records[0], inside}, true},
        {"the records in another order", {records[1], records[0]}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = root / "overlap.gsr";
        writeAll(path, withDirectory(good, c.records));
        zip::File file;
        ASSERT_TRUE(file.open(path.string(), "rb"));
        zip::Directory dir;
        DirectoryProblem why = DirectoryProblem::None;
        EXPECT_EQ(zip::readDirectory(file, dir, why), c.overlap ? zip::ReadStatus::Damaged : zip::ReadStatus::Ok);
        EXPECT_EQ(why, c.overlap ? DirectoryProblem::EntriesOverlap : DirectoryProblem::None);

        zord::PackageArchive z;
        wire(z);
        events.messages.clear();
        EXPECT_EQ(z.setZipFileName(path.string()), c.overlap ? ZipError::NotArchive : ZipError::Ok);
        ExtractRequest request;
        request.destination = (root / "out").string();
        request.options = ExtrForceDirs | ExtrOverWrite;
        EXPECT_EQ(z.extract(request), c.overlap ? ZipError::NotArchive : ZipError::Ok);
        EXPECT_EQ(fs::exists(root / "out" / "a.txt"), !c.overlap);
        fs::remove_all(root / "out");
    }
}

TEST_F(ArchiveTest, SizesTheDataCannotYieldTakeNoMemoryForThem) {
    // Deflated entries of 15 bytes (one stored deflate block of ten bytes) that each declare 32 MiB, the
    // most the engine decodes in memory, extracted under an address space of 48 MiB more than the process
    // has: the entries are damaged, and nothing is allocated for what they declare.
    const std::string block(
        "\x01\x0a\x00\xf5\xff"
        "0123456789",
        15);
    std::string archive;
    std::vector<zip::CentralRecord> records;
    for (int i = 0; i < 8; ++i) {
        zip::CentralRecord rec;
        rec.entry.name = "big" + std::to_string(i) + ".bin";
        rec.entry.method = 8;
        rec.entry.crc = zip::crc32(0, "0123456789", 10);
        rec.entry.compressedSize = block.size();
        rec.entry.uncompressedSize = 32u << 20;
        rec.entry.dosDate = (40 << 9) | (1 << 5) | 1;
        rec.localHeaderOffset = archive.size();
        zip::appendLocalHeader(archive, rec, false);
        archive += block;
        records.push_back(rec);
    }
    const std::uint64_t cd = archive.size();
    for (const auto& rec : records) zip::appendCentralHeader(archive, rec);
    zip::appendEnd(archive, records.size(), cd, archive.size() - cd, archive.size(), "");
    writeAll(package, archive);
    ASSERT_EQ(zm.setZipFileName(package.string()), ZipError::Ok);
    zm.setThreadCount(2);
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs | ExtrOverWrite;
    setPassword("");
    const int result = runInChild([&] { return static_cast<int>(zm.extract(extracting)); }, 48u << 20);
    EXPECT_EQ(result, static_cast<int>(ZipError::BadData));
}

TEST_F(ArchiveTest, NamesWithControlCharactersAreNotExtracted) {
    const fs::path odd = root / "odd.gsr";
    writeAll(odd, storedArchive({"ok.txt", "bad\nQX Engine: name.txt", "esc\x1b[2J.txt", "dir\t/x.txt"}));
    zm.setZipFileName(odd.string());
    setPassword("");
    extracting.destination = out.string();
    extracting.options = ExtrDirNames | ExtrForceDirs | ExtrOverWrite;
    EXPECT_EQ(zm.extract(extracting), ZipError::BadName);
    EXPECT_EQ(listing(out), std::vector<std::string>{"ok.txt"});
    const std::string step = "step " + std::to_string(static_cast<int>(ArchiveStep::ExtractControlName)) + ": ";
    EXPECT_EQ(events.all(),
              "7: " + step + "bad\nQX Engine: name.txt\n7: " + step + "esc\x1b[2J.txt\n7: " + step + "dir\t/x.txt\n");
    EXPECT_EQ(zm.successCount(), 1);
}

}  // namespace
