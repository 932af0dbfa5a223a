/*
 * Tests the repair of damaged zip packages, from the scan for local headers to the repaired file
 * on disk. Most tests pass bytes to repair(), which scans, rebuilds and runs checkRebuilt over the
 * output, so a test adds just the expectations of its own case. Whole packages come from
 * makePackage, while localEntry and descriptor build single records whose fields can be made to
 * disagree. Bad input is scanned from a GuardedCopy, where a read outside the data faults. The
 * last tests call repairFile, where the input can change or be no regular file.
 */
#include "editor/repair/repair_file.h"
#include "editor/repair/repair_scanner.h"

#include "guarded_memory.h"
#include "rebuilt_check.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace repairtest;
using zord::ByteView;
using zord::FoundEntry;
using zord::RepairScanner;

namespace {

const std::string kPassword = "Pa55 word";

// One onFileFound report. The comparison and the stream operator let gtest compare whole lists of
// reports and print the differing ones in readable form.
struct Found {
    std::string name;
    bool ok;
    bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << '"' << f.name << "\" " << (f.ok ? "ok" : "rejected");
}

struct Repair {
    std::vector<Found> found;
    std::vector<FoundEntry> accepted;  // as scanned, with offsets in the damaged file
    Bytes output;
};

// The callback is set after scan(), so the reports in found come from rebuild() alone. They cover
// rejected candidates as well, which is why found can be longer than accepted. The output is
// checked here against accepted for all callers.
Repair repair(const Bytes& input) {
    Repair r;
    RepairScanner fix;
    const ByteView view(input);
    r.accepted = fix.scan(view);
    fix.onFileFound = [&](RepairScanner* sender, const std::string& name, bool ok) {
        EXPECT_EQ(sender, &fix);
        r.found.push_back({name, ok});
    };
    zord::VectorSink sink(r.output);
    fix.rebuild(&view, &sink);
    EXPECT_EQ(checkRebuilt(view, r.accepted, r.output), "");
    return r;
}

// Repeated words give text that deflate shrinks well; resize cuts the last word to reach the exact
// size. The same seed gives the same bytes on every run, since mt19937 is fully specified.
std::string text(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    const char* words[] = {"level ", "brick ", "coin ", "goal ", "sky ", "ball\n"};
    std::string s;
    while (s.size() < size) s += words[rng() % 6];
    s.resize(size);
    return s;
}

// Takes the low byte of each random number, which leaves deflate nothing to shrink.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Six files, a count that the plug-in test below also expects as the text = 6, so adding one here
// means changing that text.
const std::vector<FileSpec>& sampleFiles() {
    static const std::vector<FileSpec> files = {
        {"readme.txt", text(3000, 1)},  {"logo.png", noise(1500, 2), true}, {"empty.cfg", ""}, {"tiny.txt", "hi"},
        {"noise.ogg", noise(40000, 3)},  // deflated although deflate cannot shrink it
        {"level.map", text(70000, 4)},
    };
    return files;
}

// Drops the central directory and everything after it, which leaves the local entries whole and
// forces recovery to work from their headers.
Bytes cutDirectory(const Bytes& package) {
    const Layout layout = layoutOf(package);
    return Bytes(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(layout.directoryStart));
}

TEST(ZipFixRebuild, HealthyPackageKeepsEntriesAndDataButNotCommentOrAttributes) {
    const Bytes package = makePackage(sampleFiles(), kPassword, "QXBL9712info");
    // Shows that the comment was readable beforehand, so its absence after the repair means
    // something.
    ASSERT_EQ(readArchive(package, kPassword).comment, "QXBL9712info");

    const Repair r = repair(package);
    const ReadArchive rebuilt = readArchive(r.output, kPassword);
    ASSERT_TRUE(rebuilt.opened);
    EXPECT_EQ(rebuilt.comment, "");
    ASSERT_EQ(rebuilt.entries.size(), sampleFiles().size());
    for (std::size_t i = 0; i < sampleFiles().size(); ++i) {
        EXPECT_EQ(rebuilt.entries[i].name, sampleFiles()[i].name);
        EXPECT_EQ(rebuilt.entries[i].data, sampleFiles()[i].data) << sampleFiles()[i].name;
        EXPECT_TRUE(rebuilt.entries[i].crcGood) << sampleFiles()[i].name;
        EXPECT_EQ(r.found[i], (Found{sampleFiles()[i].name, true}));
    }
    EXPECT_EQ(r.found.size(), sampleFiles().size());

    // The directory has version-made-by 0 and no attributes (the writer had set both).
    const Layout layout = layoutOf(r.output);
    std::uint64_t p = layout.directoryStart;
    for (std::size_t i = 0; i < sampleFiles().size(); ++i) {
        EXPECT_EQ(get16(r.output, p + 4), 0);
        EXPECT_EQ(get16(r.output, p + 36), 0);
        EXPECT_EQ(get32(r.output, p + 38), 0u);
        // Steps to the next directory header: 46 fixed bytes plus the name, whose length is at
        // offset 28. Extra field and comment need no step because the rebuilt directory has
        // neither.
        p += 46 + get16(r.output, p + 28);
    }
}

TEST(ZipFixRebuild, CutDirectoryRecoversEveryEntryAndTheResultTestsGood) {
    const Bytes damaged = cutDirectory(makePackage(sampleFiles(), kPassword, "QXBL9712info"));
    const Repair r = repair(damaged);
    const ReadArchive rebuilt = readArchive(r.output, kPassword);
    ASSERT_EQ(rebuilt.entries.size(), sampleFiles().size());
    for (const ReadEntry& e : rebuilt.entries) EXPECT_TRUE(e.crcGood) << e.name;
    // A wrong password shows as failed entries, so the good CRCs above do test decryption.
    for (const ReadEntry& e : readArchive(r.output, "other").entries)
        EXPECT_FALSE(e.crcGood && !e.data.empty()) << e.name;
}

// Info-ZIP's zip writes every encrypted entry with a data descriptor (flag bit 3). The rebuilt archive keeps
// them, so Info-ZIP's unzip tests it good (it refuses entries whose descriptor is missing).
TEST(ZipFixRebuild, InfoZipPackageWithDescriptorsTestsGoodInUnzip) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
        GTEST_SKIP() << "zip or unzip missing";
    TempDir dir;
    writeFile(dir.path("a.txt"), bytesOf(text(5000, 12)));
    writeFile(dir.path("b.png"), bytesOf(noise(3000, 13)));
    writeFile(dir.path("empty.cfg"), {});
    // The option -n .png stores b.png without compression and -P encrypts, so the package mixes
    // stored, deflated and empty entries.
    const std::string zipCommand =
        "cd '" + dir.dir() + "' && zip -q -9 -j -P secret -n .png pkg.zip a.txt b.png empty.cfg";
    ASSERT_EQ(std::system(zipCommand.c_str()), 0);
    const Bytes package = readFile(dir.path("pkg.zip"));
    // Offset 6 of the first local header holds its flags; bit 3 has the value 8.
    ASSERT_TRUE(get16(package, 6) & 8) << "zip wrote no data descriptor; this test needs one";

    const Repair r = repair(cutDirectory(package));
    EXPECT_EQ(r.found, (std::vector<Found>{{"a.txt", true}, {"b.png", true}, {"empty.cfg", true}}));
    writeFile(dir.path("rebuilt.zip"), r.output);
    EXPECT_EQ(std::system(("unzip -tqq -P secret '" + dir.path("rebuilt.zip") + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(
                  ("unzip -p -P secret '" + dir.path("rebuilt.zip") + "' a.txt | cmp -s - '" + dir.path("a.txt") + "'")
                      .c_str()),
              0);
}

// The rebuilt package opens in the engine plug-in, run by its stand-in host, and every entry loads.
TEST(ZipFixRebuild, RebuiltPackageLoadsInThePlugin) {
    const char* bin = std::getenv("QX_TEST_BIN");
    const std::string host = bin ? std::string(bin) + "/qxhost" : "";
    if (host.empty() || !std::filesystem::exists(host)) GTEST_SKIP() << "qxhost is not built";
    TempDir dir;
    writeFile(dir.path("rebuilt.gsr"), repair(cutDirectory(makePackage(sampleFiles(), kPassword, "QXBL9712"))).output);
    writeFile(dir.path("check.qxs"), bytesOf("QX_open_ \"rebuilt.gsr\" \"" + kPassword +
                                             "\"\nQX_getfcount_ \"rebuilt.gsr\"\n"
                                             "QX_addall_ \"rebuilt.gsr\"\nfiles\n"));
    const std::string command = "cd '" + dir.dir() + "' && '" + host + "' check.qxs > out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes raw = readFile(dir.path("out.txt"));
    const std::string out(raw.begin(), raw.end());
    EXPECT_NE(out.find("QX_open_ rebuilt.gsr\n= 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("QX_getfcount_ rebuilt.gsr\n= 6\n"), std::string::npos) << out;
    const std::size_t addall = out.find("QX_addall_ rebuilt.gsr\n");
    ASSERT_NE(addall, std::string::npos) << out;
    // The search starts at the QX_addall_ line, because the = 0 printed for QX_open_ would
    // otherwise satisfy it.
    EXPECT_NE(out.find("\n= 0\n", addall), std::string::npos) << out;
    EXPECT_EQ(out.find("corrupted"), std::string::npos) << out;
    for (const FileSpec& f : sampleFiles())
        EXPECT_NE(out.find("\n" + f.name + " " + std::to_string(f.data.size()) + "\n"), std::string::npos)
            << f.name << out;
}

TEST(ZipFixRebuild, MissingStreamRaisesAndNothingAcceptedWritesNothing) {
    RepairScanner fix;
    Bytes out;
    zord::VectorSink sink(out);
    const Bytes input = bytesOf("no zip here");
    const ByteView view(input);
    for (auto [in, o] :
         {std::pair<const ByteView*, zord::ByteSink*>{nullptr, &sink}, {&view, nullptr}, {nullptr, nullptr}}) {
        try {
            fix.rebuild(in, o);
            ADD_FAILURE() << "no exception";
        } catch (const zord::RepairError& e) {
            EXPECT_EQ(e.kind(), zord::RepairError::Kind::MissingStream);
        }
    }
    // Candidates that are all rejected are still reported, and the output stays empty.
    const Bytes rejectedOnly =
        localEntry({.name = "", .data = bytesOf("x")}) + localEntry({.name = "a\tb", .data = bytesOf("y")});
    // The second name holds a tab, so it is reported as empty like the first.
    const Repair r = repair(rejectedOnly);
    EXPECT_EQ(r.found, (std::vector<Found>{{"", false}, {"", false}}));
    EXPECT_TRUE(r.output.empty());
}

TEST(ZipFixScan, NameLengthLimits) {
    struct Case {
        std::size_t length;
        bool accepted;
    };
    // Both limits are tried from either side: 1 and 80 are accepted, 0 and 81 are rejected and
    // reported without a name.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{80, true}, Case{81, false}}) {
        const std::string name(c.length, 'n');
        const Repair r = repair(localEntry({.name = name, .data = bytesOf("data")}) + bytesOf("tail"));
        ASSERT_EQ(r.found.size(), 1u) << c.length;
        EXPECT_EQ(r.found[0], (Found{c.accepted ? name : "", c.accepted})) << c.length;
    }
    // A name length that reaches past the end of the file is unusable as well.
    const Repair cut = repair(localEntry({.name = "abc", .data = {}, .nameLength = 10}));
    // The header claims a name of 10 bytes but only 3 follow it.
    EXPECT_EQ(cut.found, (std::vector<Found>{{"", false}}));
}

TEST(ZipFixScan, ControlCharactersInNamesLoseTheName) {
    // The explicit length 8 keeps the zero byte and what follows it; the plain literal would end
    // at nul.
    for (const std::string& name :
         {std::string("a\x01.txt"), std::string("tab\t.txt"), std::string("\x1f"), std::string("nul\0.txt", 8)}) {
        const Repair r = repair(localEntry({.name = name, .data = bytesOf("data")}));
        EXPECT_EQ(r.found, (std::vector<Found>{{"", false}})) << name;
    }
    // Printable and 8-bit characters are kept as they are.
    for (const std::string& name : {std::string(" space.txt"), std::string("caf\xe9.txt"), std::string("~!.\x7f")}) {
        // The limit lies at 0x20: a blank passes and so do 0x7F and 0xE9. The last is negative
        // where char is signed, so a signed comparison with the limit would drop it.
        const Repair r = repair(localEntry({.name = name, .data = bytesOf("data")}));
        EXPECT_EQ(r.found, (std::vector<Found>{{name, true}})) << name;
    }
}

TEST(ZipFixScan, SizeTests) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::uint16_t method;
        std::uint32_t compressed;
        std::uint32_t uncompressed;
        bool accepted;
    };
    // Flag bit 0 marks encryption, which allows 12 more bytes of data. Stored data may then be 112
    // bytes for a file of 100, but not 113. Deflate may also grow: for 40000 bytes up to 24, so
    // 40036 passes and 40037 fails. In the last case 0x80000000 is negative as a signed number, so
    // 16 counts as larger and the entry is rejected.
    const Case cases[] = {
        {"stored encrypted, data 12 bytes longer than the file", 1, 0, 112, 100, true},
        {"stored encrypted, one byte more", 1, 0, 113, 100, false},
        {"stored plain, data longer than the file", 0, 0, 101, 100, false},
        {"stored plain, same size", 0, 0, 100, 100, true},
        {"deflated encrypted empty file", 1, 8, 14, 0, true},
        {"deflated encrypted incompressible data, at deflate's bound", 1, 8, 40000 + 12 + 24, 40000, true},
        {"deflated encrypted, one byte past deflate's bound", 1, 8, 40000 + 12 + 25, 40000, false},
        {"deflated far larger than deflate can make it", 1, 8, 40000, 1000, false},
        {"unknown method, larger", 1, 12, 200, 100, false},
        {"sizes compared as signed numbers", 0, 0, 16, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        // The file really holds as many data bytes as the header claims, so a rejection cannot
        // come from data running past the end.
        const Bytes data(c.compressed, 0x5A);
        const Repair r = repair(localEntry({.name = "entry.bin",
                                            .data = data,
                                            .flags = c.flags,
                                            .method = c.method,
                                            .uncompressedSize = c.uncompressed}));
        ASSERT_EQ(r.found.size(), 1u) << c.what;
        EXPECT_EQ(r.found[0].ok, c.accepted) << c.what;
        // Failing the size test does not cost the entry its name, unlike a bad name length or a
        // control character.
        EXPECT_EQ(r.found[0].name, "entry.bin") << c.what;
    }
}

TEST(ZipFixScan, DataPastTheEndIsRejectedAndHeadersInsideItAreFound) {
    // "outer" claims more data than the file holds; its data holds a whole entry, which is found because
    // the search resumes four bytes after the rejected header.
    const Bytes inner = localEntry({.name = "inner.txt", .data = bytesOf("inner data")});
    // 6000 is larger than 5000, so the size test passes and only the overrun past the end rejects
    // the entry.
    const Bytes outer = localEntry(
        {.name = "outer.txt", .data = bytesOf("xx") + inner, .compressedSize = 5000, .uncompressedSize = 6000});
    const Repair r = repair(localEntry({.name = "first.txt", .data = bytesOf("first")}) + outer);
    EXPECT_EQ(r.found, (std::vector<Found>{{"first.txt", true}, {"outer.txt", false}, {"inner.txt", true}}));
    ASSERT_EQ(r.accepted.size(), 2u);
    EXPECT_EQ(r.accepted[1].name, "inner.txt");

    // Data ending exactly at the end of the file is inside it.
    const Repair exact = repair(localEntry({.name = "last.txt", .data = bytesOf("to the last byte")}));
    EXPECT_EQ(exact.found, (std::vector<Found>{{"last.txt", true}}));
}

TEST(ZipFixScan, CutAnywhereKeepsExactlyTheEntriesBeforeTheCut) {
    const Bytes package =
        makePackage({{"a.txt", text(700, 5)}, {"b.png", noise(300, 6), true}, {"c.txt", text(900, 7)}}, kPassword, "");
    const Layout layout = layoutOf(package);
    std::vector<std::uint64_t> ends;  // where each entry's data ends
    // Entries lie back to back, so one ends where the next header starts and the last one ends at
    // the directory.
    for (std::size_t i = 0; i < layout.localHeaders.size(); ++i)
        ends.push_back(i + 1 < layout.localHeaders.size() ? layout.localHeaders[i + 1] : layout.directoryStart);
    // Every cut length is tried, including 0 and the exact end of the last entry.
    for (std::size_t cut = 0; cut <= layout.directoryStart; ++cut) {
        const Bytes damaged(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(cut));
        // One copy catches reads past the end, the other reads before the start.
        for (auto guard : {GuardedCopy::Guard::After, GuardedCopy::Guard::Before}) {
            const GuardedCopy copy(damaged, guard);
            RepairScanner fix;
            const auto accepted = fix.scan(copy.view());
            // An entry counts when its end is at or before the cut, since a cut exactly at its end
            // loses none of it.
            std::size_t expected = 0;
            while (expected < ends.size() && ends[expected] <= cut) ++expected;
            ASSERT_EQ(accepted.size(), expected) << "cut at " << cut;
            ASSERT_EQ(repairAndCheck(copy.view()), "") << "cut at " << cut;
        }
    }
}

TEST(ZipFixScan, DataDescriptorMustFollowTheData) {
    const Bytes data = bytesOf("0123456789abcdef0123");  // 20 bytes: a stored entry with a 12-byte header
    // Flag bit 3 says that CRC and sizes follow the data, so the header leaves them zero and the
    // scanner has to find the data's end from the descriptor.
    const LocalEntry withFlag{
        .name = "d.bin", .data = data, .flags = 1 | 8, .compressedSize = 0, .uncompressedSize = 0, .crc = 0};
    const Bytes next = localEntry({.name = "next.txt", .data = bytesOf("next")});

    // Descriptor right where the data ends: accepted with the descriptor's CRC and sizes.
    {
        // The 20 data bytes are a 12-byte encryption header and 8 bytes of content, and the
        // descriptor gives the sizes as 20 and 8.
        const Repair r = repair(localEntry(withFlag) + descriptor(0xCAFEF00D, 20, 8) + next);
        EXPECT_EQ(r.found, (std::vector<Found>{{"d.bin", true}, {"next.txt", true}}));
        ASSERT_EQ(r.accepted.size(), 2u);
        EXPECT_EQ(r.accepted[0].crc32, 0xCAFEF00Du);
        EXPECT_EQ(r.accepted[0].compressedSize, 20u);
        EXPECT_EQ(r.accepted[0].uncompressedSize, 8u);
        // The descriptor is copied with its entry, and flag bit 3 stays.
        const Layout layout = layoutOf(r.output);
        // The second header lies at 71: 30 fixed bytes, 5 of name, 20 of data and 16 of
        // descriptor.
        EXPECT_EQ(layout.localHeaders, (std::vector<std::uint64_t>{0, 30 + 5 + 20 + 16}));
        EXPECT_EQ(get32(r.output, 30 + 5 + 20), 0x08074B50u);
        EXPECT_EQ(get32(r.output, 30 + 5 + 20 + 4), 0xCAFEF00Du);
        EXPECT_EQ(get16(r.output, layout.directoryStart + 8), 1 | 8);
        EXPECT_EQ(get32(r.output, layout.directoryStart + 16), 0xCAFEF00Du);
    }
    // The first descriptor found says the data is longer than it is: rejected, the next entry survives.
    {
        // The descriptor claims 24 bytes while 20 lie between the data's start and its own
        // signature.
        const Repair r = repair(localEntry(withFlag) + descriptor(1, 24, 8) + next);
        EXPECT_EQ(r.found, (std::vector<Found>{{"d.bin", false}, {"next.txt", true}}));
    }
    // A descriptor later in the file (here after the next entry) is not where the data ends.
    {
        // The claimed 20 bytes are right, but next.txt lies between that point and the descriptor,
        // so the distance does not match.
        const Repair r = repair(localEntry(withFlag) + next + descriptor(1, 20, 8));
        EXPECT_EQ(r.found.front(), (Found{"d.bin", false}));
    }
    // No descriptor at all.
    {
        const Repair r = repair(localEntry(withFlag) + bytesOf(std::string(40, 'z')));
        EXPECT_EQ(r.found, (std::vector<Found>{{"d.bin", false}}));
    }
    // A descriptor that ends the file (the directory was cut right after it) is found.
    {
        const Repair r = repair(localEntry(withFlag) + descriptor(2, 20, 8));
        EXPECT_EQ(r.found, (std::vector<Found>{{"d.bin", true}}));
    }
    // Descriptor sizes pass the same size test.
    {
        // 4 bytes of content plus 12 for encryption allow 16 stored bytes, and the descriptor
        // claims 20.
        const Repair r = repair(localEntry(withFlag) + descriptor(2, 20, 4));
        EXPECT_EQ(r.found, (std::vector<Found>{{"d.bin", false}}));
    }
}

TEST(ZipFixRebuild, LocalExtraFieldIsCopiedAndTheDirectoryHasNone) {
    const Bytes extra = {0x55, 0x54, 0x05, 0x00, 0x01, 0x10, 0x20, 0x30, 0x40};
    const Bytes input = localEntry({.name = "x.txt", .data = bytesOf("payload"), .extra = extra});
    const Repair r = repair(input);
    ASSERT_EQ(r.accepted.size(), 1u);
    EXPECT_EQ(r.accepted[0].extraLength, extra.size());
    // The output begins with the input unchanged, so the 9 extra bytes stay in the local entry;
    // rebuilt directory headers carry no extra field.
    EXPECT_EQ(Bytes(r.output.begin(), r.output.begin() + static_cast<std::ptrdiff_t>(input.size())), input);
    EXPECT_EQ(get16(r.output, layoutOf(r.output).directoryStart + 30), 0);
}

TEST(ZipFixRebuild, MoreEntriesThanSixteenBitCountsGetAZip64EndRecord) {
    // More than 65535, the largest count the 16-bit field of the plain end record can hold.
    const std::size_t count = 70000;
    Bytes input;
    input.reserve(count * 50);
    char name[16];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "f%06zu", i);
        const Bytes entry = localEntry({.name = name, .data = bytesOf("0123456789ab")});
        input.insert(input.end(), entry.begin(), entry.end());
    }
    const Repair r = repair(input);
    EXPECT_EQ(r.accepted.size(), count);
    const ReadArchive rebuilt = readArchive(r.output, kPassword);
    ASSERT_TRUE(rebuilt.opened);
    // A count cut to 16 bits would read as 4464.
    EXPECT_EQ(rebuilt.count, count);
    ASSERT_EQ(rebuilt.entries.size(), count);
    EXPECT_EQ(rebuilt.entries.back().name, "f069999");
}

// Headers whose fields hold extreme values never make the scanner read outside the input.
TEST(ZipFixBadInput, ExtremeHeaderFields) {
    // The values sit at the edges of 32-bit arithmetic: 0x80000000 turns negative when signed,
    // 0xFFFFFFF3 plus 12 just reaches 0xFFFFFFFF, and anything added to 0xFFFFFFFF wraps.
    const std::uint32_t sizes[] = {0, 1, 12, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF3u, 0xFFFFFFFFu};
    const std::uint16_t lengths[] = {0, 1, 80, 81, 0x7FFF, 0xFFFF};
    for (std::uint16_t flags : {std::uint16_t{1}, std::uint16_t{9}, std::uint16_t{0xFFFF}})
        for (std::uint32_t comp : sizes)
            for (std::uint32_t uncomp : sizes)
                for (std::uint16_t extra : lengths) {
                    Bytes header = localEntry(
                        {.name = "n", .data = {}, .flags = flags, .compressedSize = comp, .uncompressedSize = uncomp});
                    // Offset 28 is the extra field length. It is written after the header is
                    // built, so the claimed extra bytes do not exist.
                    put16(header, 28, extra);
                    // Three endings: nothing, a descriptor that repeats the header's sizes, and
                    // one with zero sizes.
                    for (const Bytes& input :
                         {header, header + descriptor(0, comp, uncomp), header + descriptor(0, 0, 0)}) {
                        for (auto guard : {GuardedCopy::Guard::After, GuardedCopy::Guard::Before}) {
                            const GuardedCopy copy(input, guard);
                            ASSERT_EQ(repairAndCheck(copy.view()), "")
                                << flags << ' ' << comp << ' ' << uncomp << ' ' << extra;
                        }
                    }
                }
    for (std::uint16_t length : lengths) {
        Bytes header = localEntry({.name = "name", .data = bytesOf("data")});
        // Offset 26 is the name length, which is really 4; none of the tried values agrees with
        // it.
        put16(header, 26, length);
        const GuardedCopy copy(header, GuardedCopy::Guard::After);
        EXPECT_EQ(repairAndCheck(copy.view()), "") << length;
    }
}

TEST(ZipFixBadInput, EmptyRandomAndSignatureOnlyFiles) {
    // Several inputs sit around the 30-byte local header: 29 bytes are too short for one, the
    // signature with 26 bytes makes exactly one, and with 27 there is one byte to spare.
    const std::vector<Bytes> inputs = {
        {},
        {0x50},
        {0x50, 0x4B, 0x03, 0x04},
        bytesOf(std::string(29, 'x')),
        Bytes{0x50, 0x4B, 0x03, 0x04} + Bytes(26, 0xFF),
        Bytes{0x50, 0x4B, 0x03, 0x04} + Bytes(27, 0xFF),
        Bytes(64, 0x04),
        bytesOf(noise(100000, 11)),
    };
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (auto guard : {GuardedCopy::Guard::After, GuardedCopy::Guard::Before}) {
            const GuardedCopy copy(inputs[i], guard);
            EXPECT_EQ(repairAndCheck(copy.view()), "") << "input " << i;
        }
    // Signatures packed densely: every window a header.
    Bytes dense;
    // 40000 bytes in which local header and descriptor signatures alternate every 4 bytes, so the
    // fields read from one header are made of other signatures.
    for (int i = 0; i < 5000; ++i) dense = dense + Bytes{0x50, 0x4B, 0x03, 0x04, 0x50, 0x4B, 0x07, 0x08};
    const GuardedCopy copy(dense, GuardedCopy::Guard::After);
    EXPECT_EQ(repairAndCheck(copy.view()), "");
}

// The deterministic stand-in for the fuzz target: a package mutated in many seeded ways.
TEST(ZipFixBadInput, MutatedPackages) {
    const Bytes package =
        makePackage({{"a.txt", text(500, 8)}, {"b.png", noise(200, 9), true}, {"c.txt", "c"}}, kPassword, "QXBL9712x");
    // Local header and descriptor signatures, all bits set, and 0x80000000 in little-endian order.
    const Bytes signatures[] = {
        {0x50, 0x4B, 0x03, 0x04}, {0x50, 0x4B, 0x07, 0x08}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}};
    // The fixed seed repeats the same mutations in each run, so a reported round number is enough
    // to reproduce a failure, as long as the rounds before it run too, because they share the
    // generator.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        Bytes input = package;
        const int edits = 1 + static_cast<int>(rng() % 8);
        // An earlier edit may have cut the input to nothing, and the modulo below cannot take a
        // size of 0.
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const std::size_t at = rng() % input.size();
            switch (rng() % 5) {
                case 0:
                    input[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    input[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
                case 2: {  // a signature or an extreme 32-bit value written over the bytes
                    const Bytes& s = signatures[rng() % 4];
                    for (std::size_t k = 0; k < 4 && at + k < input.size(); ++k) input[at + k] = s[k];
                    break;
                }
                case 3:
                    input.resize(at);
                    break;
                default:
                    // Removes 1 to 64 bytes, fewer at the end of the input, so all later offsets
                    // shift.
                    input.erase(
                        input.begin() + static_cast<std::ptrdiff_t>(at),
                        input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 1 + rng() % 64)));
            }
        }
        const GuardedCopy copy(input, round % 2 ? GuardedCopy::Guard::After : GuardedCopy::Guard::Before);
        ASSERT_EQ(repairAndCheck(copy.view()), "") << "round " << round;
    }
}

// Repairing a file on disk. The damaged file may change while it is read: the repair reports it, never
// crashes, and leaves no output.
std::vector<std::string> folderListing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RepairFile, DamagedFileChangingWhileReadIsReportedAndNothingIsWritten) {
    TempDir dir;
    // Several read chunks of entries, the directory cut off.
    std::vector<FileSpec> files;
    for (int i = 0; i < 6; ++i) files.push_back({"part" + std::to_string(i) + ".bin", noise(700000, 10 + i), true});
    const Bytes damaged = cutDirectory(makePackage(files, kPassword, ""));
    const std::string input = dir.path("damaged.gsr"), output = dir.path("fixed.gsr");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"shrinks", [&] { ASSERT_EQ(::truncate(input.c_str(), 100), 0); }},
        {"is cut to nothing", [&] { ASSERT_EQ(::truncate(input.c_str(), 0), 0); }},
        {"grows", [&] { ASSERT_EQ(::truncate(input.c_str(), static_cast<off_t>(damaged.size() + 5000)), 0); }},
    };
    for (const auto& c : cases) {
        // The previous case changed the file, so each one starts from a fresh copy.
        writeFile(input, damaged);
        RepairScanner fix;
        int found = 0;
        fix.onFileFound = [&](RepairScanner*, const std::string&, bool) { ++found; };
        int chunks = 0;
        const zord::RepairFileResult result = zord::repairFile(input, output, fix, [&](std::uint64_t) {
            // Changing the file at the first chunk puts the change after the read has begun and
            // before it ends.
            if (++chunks == 1) c.change();
        });
        ASSERT_TRUE(result.error) << c.what;
        EXPECT_EQ(result.error->kind, zord::RepairFileError::Kind::InputChanged) << c.what;
        // No entry is reported, so the change is noticed before any result reaches the caller.
        EXPECT_EQ(found, 0) << c.what;
        // The listing would also show a leftover temporary file, not just a written output.
        EXPECT_EQ(folderListing(dir.dir()), (std::vector<std::string>{"damaged.gsr"})) << c.what;
    }
    // Left alone, the same file is repaired.
    writeFile(input, damaged);
    RepairScanner fix;
    const zord::RepairFileResult result = zord::repairFile(input, output, fix);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.accepted, files.size());
    EXPECT_EQ(folderListing(dir.dir()), (std::vector<std::string>{"damaged.gsr", "fixed.gsr"}));
}

TEST(RepairFile, OnlyARegularFileIsRead) {
    ::alarm(60);  // a read that waits on the FIFO ends the test instead of hanging it
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.path("fifo.gsr").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path("folder.gsr"));
    // A missing path is unreadable, while a path that exists but is no regular file gets its own
    // kind. Reading /dev/zero would never reach an end, so the type has to be checked before the
    // read.
    const struct {
        std::string path;
        zord::RepairFileError::Kind kind;
    } cases[] = {
        {dir.path("fifo.gsr"), zord::RepairFileError::Kind::InputNotAFile},
        {dir.path("folder.gsr"), zord::RepairFileError::Kind::InputNotAFile},
        {"/dev/zero", zord::RepairFileError::Kind::InputNotAFile},
        {dir.path("missing.gsr"), zord::RepairFileError::Kind::InputUnreadable},
    };
    for (const auto& c : cases) {
        RepairScanner fix;
        const zord::RepairFileResult result = zord::repairFile(c.path, dir.path("fixed.gsr"), fix);
        ASSERT_TRUE(result.error) << c.path;
        EXPECT_EQ(result.error->kind, c.kind) << c.path;
    }
    ::alarm(0);
    // No output appeared for any of the four inputs.
    EXPECT_EQ(folderListing(dir.dir()), (std::vector<std::string>{"fifo.gsr", "folder.gsr"}));
}

}  // namespace
