// Packages made to hurt the editor: entries that share bytes, sizes the data cannot yield and names with
// control characters. A call that could exhaust memory runs in a child process under an address-space limit.
#include "archive_fixture.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>

using namespace archive_test;
using namespace zord;

namespace {

// The central records of an archive written by storedArchive (no comments), in order.
std::vector<std::string> centralRecords(const std::string& bytes) {
    std::vector<std::string> records;
    const std::size_t end = bytes.rfind("PK\x05\x06");
    for (std::size_t at = bytes.find("PK\x01\x02"); at < end;) {
        const std::size_t next = std::min(bytes.find("PK\x01\x02", at + 4), end);
        records.push_back(bytes.substr(at, next - at));
        at = next;
    }
    return records;
}

// The archive with its central directory replaced by the records given.
std::string withDirectory(const std::string& bytes, const std::vector<std::string>& records) {
    const std::size_t centralOffset = bytes.find("PK\x01\x02");
    std::string out = bytes.substr(0, centralOffset);
    for (const std::string& record : records) out += record;
    zip::appendEnd(out, records.size(), centralOffset, out.size() - centralOffset, out.size(), "");
    return out;
}

// The process's address space now, in bytes.
std::uint64_t addressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Runs call in a forked child whose address space may grow by at most extraBytes (one malloc arena, so
// threads reserve no arenas of their own); its result, or -1000 when the child did not report one.
int runInChild(const std::function<int()>& call, std::uint64_t extraBytes) {
    int ends[2];
    if (pipe(ends) != 0) return -1001;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        alarm(30);
        mallopt(M_ARENA_MAX, 1);
        const rlimit limit{addressSpace() + extraBytes, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const int result = call();
        _exit(write(ends[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    close(ends[1]);
    int result = -1000;
    if (read(ends[0], &result, sizeof result) != sizeof result) result = -1000;
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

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
