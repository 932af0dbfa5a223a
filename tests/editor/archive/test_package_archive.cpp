/*
 * Runs the package component against real files: sources are written to src, added to package, and
 * then listed, tested, rewritten or extracted to out, with the results compared byte for byte
 * where it matters. The fixture's zm does the work, and its adding and extracting requests keep
 * their fields between steps of a test, so a step sets just what changes. Reports gather in
 * events, which some tests clear before they count. Failure cases damage package bytes, cancel
 * from the progress callback, or fork a child that is killed or runs into a file-size limit.
 */
#include "archive_fixture.h"

#include "editor/archive/zip_format.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <random>

using namespace archive_test;
using namespace zord;

namespace {

TEST_F(ArchiveTest, AddListExtractAndTestRoundTrip) {
    const std::string big = text(200000);
    writeAll(src / "level.wmb", big);
    writeAll(src / "photo.JPG", text(5000, 'p'));
    writeAll(src / "pack.7z", text(5000, 'z'));
    writeAll(src / "pack.7zp", text(5000, 'y'));
    writeAll(src / "empty.txt", "");
    setTime(src / "level.wmb", 1700000000);
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    EXPECT_FALSE(events.errors()) << events.all();
    EXPECT_EQ(zm.successCount(), 5);
    EXPECT_EQ(names(), (std::vector<std::string>{"empty.txt", "level.wmb", "pack.7z", "pack.7zp", "photo.JPG"}));
    EXPECT_GT(events.dirUpdates, 0);

    // Stored suffixes are stored whatever the level; other names are deflated; every entry is encrypted.
    struct Expect {
        const char* name;
        int method;
    };
    // The suffix 7zp is in the stored list and 7z is not, so two names that differ by one letter
    // end up with different methods. photo.JPG shows that letter case does not matter, and an
    // empty file is stored because there is nothing to deflate.
    for (const auto& x : {Expect{"level.wmb", 8}, Expect{"photo.JPG", 0}, Expect{"pack.7z", 8}, Expect{"pack.7zp", 0},
                          Expect{"empty.txt", 0}}) {
        const ArchiveEntry* e = find(x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->method, x.method) << x.name;
        EXPECT_TRUE(e->encrypted) << x.name;
        EXPECT_EQ(e->uncompressedSize, fs::file_size(src / x.name)) << x.name;
    }
    const ArchiveEntry* level = find("level.wmb");
    EXPECT_LT(level->compressedSize, big.size() / 4);
    // The checksum is that of the plain bytes, before compression and encryption.
    EXPECT_EQ(level->crc, zip::crc32(0, big.data(), big.size()));
    // DOS times count in steps of two seconds. 1700000000 is even, so it comes back exactly; an
    // odd time would not.
    EXPECT_EQ(zip::fromDosTime(level->dosDate, level->dosTime), 1700000000);
    // An empty entry still takes up room when encrypted, since the encryption header is stored in
    // front of its data.
    EXPECT_EQ(find("empty.txt")->compressedSize, zip::kCryptHeaderSize);

    extracting.destination = out.string();
    extracting.options = ExtrDirNames | ExtrForceDirs | ExtrOverWrite;
    // For an extraction an empty list means every entry, unlike for deleteEntries, where it means
    // none.
    extracting.entries = {};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    EXPECT_EQ(zm.successCount(), 5);
    for (const char* name : {"level.wmb", "photo.JPG", "pack.7z", "pack.7zp", "empty.txt"})
        EXPECT_EQ(readAll(out / name), readAll(src / name)) << name;
    EXPECT_EQ(timeOf(out / "level.wmb"), 1700000000);

    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::Ok);
    EXPECT_EQ(zm.successCount(), 5);
}

TEST_F(ArchiveTest, StoredSuffixesFollowTheEnabledKindsAndLevel) {
    writeAll(src / "a.gif", text(4000));
    writeAll(src / "b.dat", text(4000));
    writeAll(src / "c.pak", text(4000));
    adding.storedKinds.reset(0);  // GIF off
    // The custom list counts only while its kind is set, so both lines are needed. The suffix is
    // given without a dot here and still matches c.pak.
    adding.storedKinds.set(qx::kCustomSuffixKind);
    adding.customStoredSuffixes = "pak";
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    EXPECT_EQ(find("a.gif")->method, 8);
    EXPECT_EQ(find("b.dat")->method, 8);
    EXPECT_EQ(find("c.pak")->method, 0);

    adding.level = -2;  // clamped to 0: everything stored
    // The request keeps its root folder and password from the add above; only b.dat is added again
    // and replaces its entry.
    adding.files = {"b.dat"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    EXPECT_EQ(find("b.dat")->method, 0);
}

TEST_F(ArchiveTest, FlatNamesRecursionExclusionAndDuplicates) {
    writeAll(src / "x.txt", "top");
    writeAll(src / "one" / "x.txt", "nested duplicate");
    writeAll(src / "one" / "two" / "deep.mdl", "deep");
    writeAll(src / "one" / "skip.BAK", "excluded");
    // The lower-case pattern also has to catch skip.BAK.
    adding.excluded = {"*.bak"};
    ASSERT_NE(addFiles({"one\\*.*"}), ZipError::Busy);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.txt"}));  // no recursion: only the folder's own files

    adding.options |= AddRecurseDirs;
    // Entries are named without their folder, so src/x.txt and one/x.txt compete for one name. The
    // package already holds the nested one from the add above, and the listed order puts the top
    // one first. A folder named without a wildcard is walked because recursion is on, which brings
    // in deep.mdl from two levels down.
    adding.files = {"x.txt", "one"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"deep.mdl", "x.txt"}));
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    extracting.entries = {"x.txt"};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok);
    EXPECT_EQ(readAll(out / "x.txt"), "top");  // the first of the two x.txt wins
}

TEST_F(ArchiveTest, AddModesReplaceFreshenUpdateAndMove) {
    writeAll(src / "old.txt", "old v1");
    writeAll(src / "same.txt", "same v1");
    setTime(src / "old.txt", 1600000000);
    setTime(src / "same.txt", 1600000000);
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok);
    // Three situations are set up: old.txt has new content and a later time, same.txt has new
    // content under its old time, and new.txt is not in the package yet.
    writeAll(src / "old.txt", "old v2");
    setTime(src / "old.txt", 1700000000);
    writeAll(src / "same.txt", "same v2");
    setTime(src / "same.txt", 1600000000);
    writeAll(src / "new.txt", "new");

    auto contentOf = [&](const std::string& name) {
        fs::remove_all(out);
        extracting.destination = out.string();
        extracting.options = ExtrForceDirs;
        extracting.entries = {name};
        zm.extract(extracting);
        return fs::exists(out / name) ? readAll(out / name) : std::string("<none>");
    };
    adding.files = {"*.*"};
    // Freshen replaces entries that exist and are older than their file, so new.txt stays out and
    // same.txt, with equal times, keeps v1.
    adding.options = AddEncrypt | AddFreshen;
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"old.txt", "same.txt"}));
    EXPECT_EQ(contentOf("old.txt"), "old v2");
    EXPECT_EQ(contentOf("same.txt"), "same v1");

    adding.files = {"*.*"};
    // Update does what freshen does and also adds files the package lacks, which lets new.txt in.
    adding.options = AddEncrypt | AddUpdate;
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"new.txt", "old.txt", "same.txt"}));
    EXPECT_EQ(contentOf("same.txt"), "same v1");

    adding.files = {"same.txt"};
    adding.options = AddEncrypt;  // plain add replaces whatever the times
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    EXPECT_EQ(contentOf("same.txt"), "same v2");

    adding.files = {"new.txt"};
    // Move deletes the source once it is in the package. old.txt was not listed, so its file has
    // to stay.
    adding.options = AddEncrypt | AddMove;
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    EXPECT_FALSE(fs::exists(src / "new.txt"));
    EXPECT_TRUE(fs::exists(src / "old.txt"));
    EXPECT_EQ(contentOf("new.txt"), "new");
}

TEST_F(ArchiveTest, PackageTimeBecomesTheNewestEntryTime) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    setTime(src / "a.txt", 1500000000);
    setTime(src / "b.txt", 1650000000);
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok);
    // The later of the two entry times, 1650000000, is taken, not the moment of writing.
    EXPECT_EQ(timeOf(package), 1650000000);
}

TEST_F(ArchiveTest, ExtractOverwriteFreshenAndUpdateRules) {
    writeAll(src / "a.txt", "archived a");
    writeAll(src / "b.txt", "archived b");
    setTime(src / "a.txt", 1600000000);
    setTime(src / "b.txt", 1600000000);
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok);
    // The archived a.txt and b.txt carry the time 1600000000. On disk a.txt gets 1500000000 and
    // b.txt 1700000000, so one is older and the other newer than its entry.
    struct Case {
        unsigned options;
        const char* aAfter;  // a.txt exists older on disk
        const char* bAfter;  // b.txt exists newer on disk
        bool cCreated;       // c.txt missing on disk
    };
    writeAll(src / "c.txt", "c");
    adding.files = {"c.txt"};
    adding.options = AddEncrypt;
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    // With no mode flag an unattended extraction keeps what exists and still creates c.txt.
    // Freshen replaces a.txt because 1500000000 is before 1600000000, keeps the newer b.txt and
    // does not create c.txt. Update differs from freshen only in creating c.txt.
    const Case cases[] = {
        {ExtrForceDirs, "disk a", "disk b", true},
        {ExtrForceDirs | ExtrOverWrite, "archived a", "archived b", true},
        {ExtrForceDirs | ExtrFreshen, "archived a", "disk b", false},
        {ExtrForceDirs | ExtrUpdate, "archived a", "disk b", true},
    };
    for (const auto& c : cases) {
        // The folder is built anew for each case, otherwise files and times from the case before
        // would decide the outcome.
        fs::remove_all(out);
        writeAll(out / "a.txt", "disk a");
        writeAll(out / "b.txt", "disk b");
        setTime(out / "a.txt", 1500000000);
        setTime(out / "b.txt", 1700000000);
        extracting.destination = out.string();
        extracting.options = c.options;
        extracting.entries = {};
        // Entries skipped by the rules do not count as a failure.
        EXPECT_EQ(zm.extract(extracting), ZipError::Ok) << c.options;
        EXPECT_EQ(readAll(out / "a.txt"), c.aAfter) << c.options;
        EXPECT_EQ(readAll(out / "b.txt"), c.bAfter) << c.options;
        EXPECT_EQ(fs::exists(out / "c.txt"), c.cCreated) << c.options;
    }
    // Without the unattended flag the component asks before replacing.
    fs::remove_all(out);
    writeAll(out / "a.txt", "disk a");
    extracting.unattended = false;
    std::vector<std::string> asked;
    zm.OnConfirmOverwrite = [&](const std::string& path) {
        asked.push_back(path);
        return true;
    };
    extracting.options = ExtrForceDirs;
    extracting.entries = {"a.txt"};
    EXPECT_EQ(zm.extract(extracting), ZipError::Ok);
    // Checked before asked[0] is read; one existing file must give exactly one question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("a.txt"), std::string::npos);
    EXPECT_EQ(readAll(out / "a.txt"), "archived a");
}

TEST_F(ArchiveTest, DamagedEntriesAmongManyFailAloneInTestAndExtraction) {
    // Entries are decoded in batches of neighbours: each result must reach its own entry, whichever of them
    // is damaged (in its data or its local header), stored or empty.
    std::vector<std::string> all;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i) + (i % 5 == 0 ? ".png" : ".txt");
        // Sizes range from 500 to 60499 bytes with an empty file in between at every i with i % 17
        // == 3. For i = 57 the size is 500 + 451383 % 60000 = 31883, so the byte damaged below
        // lies well inside its data.
        writeAll(src / name, i % 17 == 3 ? "" : text(static_cast<std::size_t>(500 + (i * 7919) % 60000), 'a' + i % 20));
        all.push_back(name);
    }
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    std::string bytes = readAll(package);
    // The first occurrence of the name is the one in its local header, since the ZIP directory
    // that repeats it comes after the entries.
    const std::size_t at = bytes.find("f57.txt");
    ASSERT_NE(at, std::string::npos);
    // Skips the 7 letters of the name and the encryption header, then 40 bytes of the entry's
    // data.
    bytes[at + 7 + zip::kCryptHeaderSize + 40] ^= 0x20;  // its data
    // The name directly follows the fixed part of the local header, so stepping back by that size
    // gives the start of its signature. The assertion below guards that arithmetic before a byte
    // is changed.
    const std::size_t header = bytes.find("f81.txt") - zip::kLocalHeaderSize;
    ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0);
    bytes[header + 3] = 9;  // the local header of another one
    writeAll(package, bytes);

    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::BadData);
    // 300 entries less the two damaged ones.
    EXPECT_EQ(zm.successCount(), 298);
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs | ExtrOverWrite;
    extracting.entries = {};
    crcAnswer = false;
    EXPECT_EQ(zm.extract(extracting), ZipError::BadData);
    // Only the entry with bad data leads to a question. f81.txt, whose local header is broken,
    // fails without one.
    EXPECT_EQ(events.crcQuestions, (std::vector<std::string>{"f57.txt"}));
    EXPECT_FALSE(fs::exists(out / "f57.txt"));
    EXPECT_FALSE(fs::exists(out / "f81.txt"));
    for (const std::string& name : all)
        if (name != "f57.txt" && name != "f81.txt") {
            EXPECT_EQ(readAll(out / name), readAll(src / name)) << name;
        }
}

TEST_F(ArchiveTest, JobsOfManyMegabytesGiveEachEntryItsOwnResult) {
    // A job takes neighbouring entries up to a number of compressed bytes that depends on the threads (16 MiB
    // on two, 4 MiB on sixteen): stored entries of 3 MiB fall into jobs of one and of five, and the damaged
    // one fails alone either way.
    std::mt19937 random(9);
    for (int i = 0; i < 6; ++i) {
        std::string bytes(3u << 20, '\0');
        // Random bytes under a .png name are stored, so the entries keep their 3 MiB in the
        // package.
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        writeAll(src / ("m" + std::to_string(i) + ".png"), bytes);
    }
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    std::string bytes = readAll(package);
    // Passes the 6 letters of the name and the encryption header and flips one bit 2 MiB into the
    // 3 MiB of data.
    bytes[bytes.find("m4.png") + 6 + zip::kCryptHeaderSize + (2u << 20)] ^= 0x01;
    writeAll(package, bytes);
    // The same damaged package is tested under each setting. With a limit of 16 MiB five entries
    // (15 MiB) fit in one job; with 4 MiB a second entry would already make 6 MiB. The outcome
    // must be the same: five good entries and one bad.
    for (const unsigned threads : {1u, 2u, 16u}) {
        zm.setThreadCount(threads);
        EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::BadData) << threads << " threads";
        EXPECT_EQ(zm.successCount(), 5) << threads << " threads";
    }
}

TEST_F(ArchiveTest, SelectedEntriesAreDecodedWhereverTheyLie) {
    // A batch reads neighbouring entries in one go with what lies between them, but only across small gaps:
    // a selection that skips large entries, named out of stored order, still gets each entry's own bytes.
    std::mt19937 random(5);
    // This local list hides the fixture's names() for the rest of the test.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        // Odd numbers get 3000 bytes and even ones 70000 and more, for example 76000 for r6.bin,
        // so small entries lie between large ones.
        std::string bytes(i % 2 ? 3000 : 70000 + 1000 * static_cast<std::size_t>(i), '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        names.push_back("r" + std::to_string(i) + ".bin");
        writeAll(src / names.back(), bytes);
    }
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    // r5, r6 and r7 are neighbours, while reaching r11.bin from r7.bin means passing the
    // unselected r8.bin and r10.bin, both above 70000 bytes.
    const std::vector<std::string> selection = {"r11.bin", "r0.bin", "r5.bin", "r7.bin", "r6.bin", "r2.bin"};
    EXPECT_EQ(zm.test({selection, password}), ZipError::Ok) << events.all();
    EXPECT_EQ(zm.successCount(), 6);
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs | ExtrOverWrite;
    extracting.entries = selection;
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    // An entry outside the selection must not appear in the folder. No source is empty, so a
    // selected entry that failed to come out cannot pass as "".
    for (const std::string& name : names)
        EXPECT_EQ(fs::exists(out / name) ? readAll(out / name) : "",
                  std::find(selection.begin(), selection.end(), name) != selection.end() ? readAll(src / name) : "")
            << name;
}

TEST_F(ArchiveTest, WrongPasswordFailsTheTestAndAsksOnExtract) {
    writeAll(src / "a.txt", text(3000));
    writeAll(src / "b.png", text(3000, 'b'));
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok);
    // From here on the entries are read with a password they were not written with.
    setPassword(qx::scramble("wrong"));
    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::BadData);
    EXPECT_EQ(zm.successCount(), 0);
    // A test reports bad entries without asking; the question belongs to extraction.
    EXPECT_TRUE(events.crcQuestions.empty());

    // No: nothing is written and an existing file stays as it was. Yes: the entry is written anyway.
    writeAll(out / "a.txt", "keep me");
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs | ExtrOverWrite;
    extracting.entries = {};
    crcAnswer = false;
    EXPECT_EQ(zm.extract(extracting), ZipError::BadData);
    // The question is put once for each failing entry, deflated or stored.
    EXPECT_EQ(events.crcQuestions, (std::vector<std::string>{"a.txt", "b.png"}));
    EXPECT_EQ(readAll(out / "a.txt"), "keep me");
    EXPECT_FALSE(fs::exists(out / "b.png"));
    // The listing also shows that the refused data left no temporary file behind.
    EXPECT_EQ(listing(out), (std::vector<std::string>{"a.txt"}));
    crcAnswer = true;
    // Cleared so that the count below covers this extraction alone.
    events.crcQuestions.clear();
    extracting.entries = {"b.png"};
    // Once the user accepts the bad entry, the result is Ok and no longer BadData.
    EXPECT_EQ(zm.extract(extracting), ZipError::Ok);
    EXPECT_EQ(events.crcQuestions.size(), 1u);
    EXPECT_EQ(fs::file_size(out / "b.png"), 3000u);  // stored entry: decoded with the wrong key, but written
}

TEST_F(ArchiveTest, DeleteAndRenameKeepTheCommentAndRefuseBadNames) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    writeAll(src / "c.dat", "c");
    zm.setZipFileName(package.string());
    ASSERT_EQ(zm.setComment("QXBL9712info"), ZipError::Ok);
    EXPECT_FALSE(fs::exists(package));  // a new package keeps the comment until its first add
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok);
    EXPECT_EQ(zm.comment(), "QXBL9712info");

    ASSERT_EQ(zm.deleteEntries({{"*.TXT"}}), ZipError::Ok);
    EXPECT_EQ(zm.successCount(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.dat"}));
    EXPECT_EQ(zm.comment(), "QXBL9712info");
    // Contrast with extraction, where an empty list selects everything.
    EXPECT_EQ(zm.deleteEntries({{}}), ZipError::NothingToDo);  // an empty list never deletes everything
    EXPECT_EQ(zm.count(), 1);

    // The bytes are kept to show that a refused rename does not rewrite the package at all.
    const std::string before = readAll(package);
    for (const char* bad : {"", ".dat", "a/b.dat", "x:y", "what?"}) {
        EXPECT_EQ(zm.rename({{"c.dat", bad}}), ZipError::BadName) << bad;
    }
    EXPECT_EQ(zm.rename({{"missing.dat", "z.dat"}}), ZipError::NothingToDo);
    EXPECT_TRUE(readAll(package) == before);

    // The entry is found despite the other letter case, and blanks around the new name are trimmed
    // before it is stored.
    ASSERT_EQ(zm.rename({{"C.DAT", "  renamed.dat "}}), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"renamed.dat"}));
    EXPECT_EQ(zm.comment(), "QXBL9712info");
    writeAll(src / "other.dat", "o");
    adding.files = {"other.dat"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    // Names that differ only in letter case count as the same, so OTHER.DAT collides with
    // other.dat.
    EXPECT_EQ(zm.rename({{"renamed.dat", "OTHER.DAT"}}), ZipError::BadName);  // would make two entries of one name
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    extracting.entries = {};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok);
    // The renamed entry can still be decoded, so its data came through the deletion, the rename
    // and the later add.
    EXPECT_EQ(readAll(out / "renamed.dat"), "c");
}

TEST_F(ArchiveTest, RenameTakesTheEntryOfExactlyThatName) {
    // Another tool wrote two entries that differ only in letter case.
    writeAll(src / "A.txt", "upper");
    writeAll(src / "a.txt", "lower");
    // Removed first because zip would otherwise try to add to whatever package is there.
    fs::remove(package);
    ASSERT_EQ(run({"zip", "-q", package.string(), "A.txt", "a.txt"}, nullptr, src.string()), 0);
    zm.setZipFileName(package.string());
    // A lookup that ignored letter case and took the first match would rename A.txt. The exact
    // name has to win over such a match.
    ASSERT_EQ(zm.rename({{"a.txt", "small.txt"}}), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"A.txt", "small.txt"}));
}

TEST_F(ArchiveTest, APackageOpenedThroughALinkIsRewrittenWhereTheLinkPoints) {
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    const fs::path link = package.parent_path() / "link.gsr";
    fs::create_symlink(package, link);
    zm.setZipFileName(link.string());
    adding.files = {"b.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok) << events.all();
    // A second rewrite through the link, this time a deletion. Moving a finished file onto the
    // link's own path would replace the link by a plain file, which the next check rules out.
    ASSERT_EQ(zm.deleteEntries({{"a.txt"}}), ZipError::Ok) << events.all();
    EXPECT_TRUE(fs::is_symlink(link));
    // Opens the target directly, to see that both changes arrived there.
    zm.setZipFileName(package.string());
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
}

TEST_F(ArchiveTest, CommentOfAnExistingPackageIsWrittenInPlace) {
    writeAll(src / "a.txt", text(10000));
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    zm.setComment("QXBL9712first");
    const std::string first = readAll(package);
    // The end record of a ZIP file has 22 fixed bytes followed by the comment. What remains in
    // front is the entries and the directory, which a new comment must not touch.
    const std::size_t body = first.size() - 22 - std::string("QXBL9712first").size();
    // One comment is longer and the other shorter than the one it replaces, so the file has to
    // grow and then shrink. With "QX" it ends at body + 24.
    for (const std::string& comment : {std::string("QXBL9712a much longer second comment"), std::string("QX")}) {
        ASSERT_EQ(zm.setComment(comment), ZipError::Ok);
        const std::string now = readAll(package);
        EXPECT_EQ(now.size(), body + 22 + comment.size());
        // Compares up to body + 20 because the last two of the 22 fixed bytes hold the comment's
        // length, which changes.
        EXPECT_EQ(now.substr(0, body + 20), first.substr(0, body + 20));  // entries and directory untouched
        // A fresh reader takes the comment from the disk and not from what zm remembers.
        zord::PackageArchive reader;
        reader.setZipFileName(package.string());
        EXPECT_EQ(reader.comment(), comment);
        EXPECT_EQ(reader.count(), 1);
    }
}

TEST_F(ArchiveTest, CancelLeavesThePackageUnchangedAndNoTemporaryFile) {
    writeAll(src / "a.txt", "a");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    const std::string before = readAll(package);
    for (int i = 0; i < 6; ++i) writeAll(src / ("f" + std::to_string(i) + ".txt"), text(50000, char('a' + i)));
    int newFiles = 0;
    zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
        // The third NewFile comes when two files have been taken up, so the cancel falls in the
        // middle of the work.
        if (kind == ProgressKind::NewFile && ++newFiles == 3) zm.cancel();
    };
    adding.files = {"f*.txt"};
    EXPECT_EQ(zm.add(adding), ZipError::Cancelled);
    EXPECT_TRUE(readAll(package) == before);
    // No temporary file remains next to the package. There is no out folder either, since nothing
    // has been extracted yet.
    EXPECT_EQ(listing(root), (std::vector<std::string>{"pack.gsr", "src"}));
    EXPECT_EQ(zm.count(), 1);
    EXPECT_FALSE(zm.busy());

    zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
        // TotalSize comes before the entries are copied, so this cancels the deletion at its
        // start.
        if (kind == ProgressKind::TotalSize) zm.cancel();
    };
    EXPECT_EQ(zm.deleteEntries({{"a.txt"}}), ZipError::Cancelled);
    EXPECT_EQ(zm.count(), 1);
    EXPECT_TRUE(readAll(package) == before);
    EXPECT_FALSE(events.errors()) << events.all();  // a cancel is a note, not an error

    // An extract stops before its next entry; what it wrote is whole, nothing half-written is left.
    zm.OnProgress = nullptr;
    adding.files = {"f*.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    // The counter has already reached 3 in the cancelled add. Without the reset it would never
    // equal 3 again and the extraction would run to its end.
    newFiles = 0;
    zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
        if (kind == ProgressKind::NewFile && ++newFiles == 3) zm.cancel();
    };
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    extracting.entries = {"f*.txt"};
    EXPECT_EQ(zm.extract(extracting), ZipError::Cancelled);
    // Two of the six files were finished when the third was announced.
    EXPECT_EQ(zm.successCount(), 2);
    EXPECT_EQ(listing(out).size(), 2u);
}

TEST_F(ArchiveTest, KilledAddLeavesTheOriginalPackageReadable) {
    writeAll(src / "a.txt", "a");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    const std::string before = readAll(package);
    for (int i = 0; i < 4; ++i) writeAll(src / ("f" + std::to_string(i) + ".txt"), text(100000, char('a' + i)));
    // The child gets its own copy of zm and works on the same package file, so its death leaves
    // the test process intact.
    const pid_t pid = fork();
    if (pid == 0) {
        int updates = 0;
        zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
            // SIGKILL cannot be caught, so no clean-up code runs. The package can stay whole only
            // if the new one is written elsewhere first.
            if (kind == ProgressKind::NewFile && ++updates == 3) raise(SIGKILL);
        };
        adding.files = {"f*.txt"};
        zm.add(adding);
        // Reached only if the kill did not happen. _exit keeps the child from running on into the
        // rest of the tests.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Proves that the child died in the middle; an add that ran through would end in a normal
    // exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(readAll(package) == before);
    zord::PackageArchive reader;
    EXPECT_EQ(reader.setZipFileName(package.string()), ZipError::Ok);
    EXPECT_EQ(reader.count(), 1);
}

TEST_F(ArchiveTest, BadPackagesAreReportedAndNeverOverwritten) {
    writeAll(src / "a.txt", text(4000));
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    const std::string good = readAll(package);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The third case cuts 30 bytes, which takes the whole 22-byte end record and reaches into the
    // directory before it. A file of no bytes counts as damaged too, whereas a path without a file
    // is a new package.
    const Case cases[] = {
        {"not a zip", "This is plain text, not a package at all."},
        {"truncated", good.substr(0, good.size() / 2)},
        {"directory cut", good.substr(0, good.size() - 30)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const fs::path bad = root / "bad.gsr";
        writeAll(bad, c.bytes);
        events.messages.clear();
        // Each case gets its own component, wired to the same events, which are cleared above so
        // that errors() speaks for this case.
        zord::PackageArchive z;
        wire(z);
        EXPECT_EQ(z.setZipFileName(bad.string()), ZipError::NotArchive) << c.what;
        EXPECT_TRUE(events.errors()) << c.what;
        EXPECT_EQ(z.count(), 0) << c.what;
        adding.rootFolder = src.string();
        adding.files = {"a.txt"};
        // The failed opening must be remembered: an add that took the file for a new package would
        // overwrite it.
        EXPECT_EQ(z.add(adding), ZipError::NotArchive) << c.what;
        EXPECT_EQ(z.setComment("QXBL9712"), ZipError::NotArchive) << c.what;
        EXPECT_EQ(z.test({{"a.txt"}, password}), ZipError::NotArchive) << c.what;
        EXPECT_TRUE(readAll(bad) == c.bytes) << c.what;
    }
}

TEST_F(ArchiveTest, MissingSourcesAndBadNamesAreReportedAndTheRestIsAdded) {
    writeAll(src / "here.txt", "here");
    writeAll(src / "bad:name.txt", "a name no Windows reader can write");
    // Two kinds of failure occur in this add, and the one returned is BadName. The valid file is
    // still added.
    ASSERT_EQ(addFiles({"here.txt", "gone.txt", "nofolder\\*.*", "bad:name.txt"}), ZipError::BadName);
    EXPECT_EQ(names(), (std::vector<std::string>{"here.txt"}));
    int missing = 0, badNames = 0;
    for (const auto& m : events.messages) {
        missing += m.first == ZipError::SourceMissing;
        badNames += m.first == ZipError::BadName;
    }
    // The two are gone.txt and the pattern in a folder that does not exist.
    EXPECT_EQ(missing, 2) << events.all();
    EXPECT_EQ(badNames, 1) << events.all();

    events.messages.clear();
    adding.files = {"*.none"};
    EXPECT_EQ(zm.add(adding), ZipError::NothingToDo);
    EXPECT_TRUE(events.errors());
}

TEST_F(ArchiveTest, FullDiskFailsCleanly) {
    writeAll(src / "a.txt", "a");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    const std::string before = readAll(package);
    std::string noise(300000, '\0');
    std::uint32_t x = 12345;
    // The multiplication wraps in 32 bits, and the top byte of each value is used. Such noise
    // hardly compresses, so the 300000 bytes still exceed the limit of 100000 after deflating.
    for (auto& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    writeAll(src / "noise.dat", noise);
    // A child process whose file-size limit stands in for a full disk: every write past it fails.
    const pid_t pid = fork();
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which would end the child. With the signal ignored
        // the write fails with an error instead, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        // Set in the child only, so the test process can write larger files afterwards.
        setrlimit(RLIMIT_FSIZE, &limit);
        adding.files = {"noise.dat"};
        const ZipError code = zm.add(adding);
        // Failed expectations in a child would not reach the parent, so the exit status carries
        // the verdict: 0 only for a WriteError that was also reported.
        _exit(code == ZipError::WriteError && events.errors() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(readAll(package) == before);
    EXPECT_EQ(listing(root), (std::vector<std::string>{"pack.gsr", "src"}));

    // Extracting onto a full disk: reported, the file already there stays whole, nothing half-written.
    adding.files = {"noise.dat"};
    // Runs in the parent without the limit, so the package now holds the entry that the next child
    // tries to extract.
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    writeAll(out / "noise.dat", "older copy");
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        extracting.destination = out.string();
        extracting.options = ExtrOverWrite;
        extracting.entries = {"noise.dat"};
        const ZipError code = zm.extract(extracting);
        _exit(code == ZipError::WriteError && events.errors() ? 0 : 1);
    }
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(out / "noise.dat"), "older copy");
    EXPECT_EQ(listing(out), (std::vector<std::string>{"noise.dat"}));
}

TEST_F(ArchiveTest, SourceVanishingDuringTheAddIsReported) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) writeAll(src / name, text(2000));
    zm.OnProgress = [&](ProgressKind kind, const std::string& name, std::int64_t) {
        // An unnamed TotalSize opens the batch of files, after the pattern has been expanded. The
        // one for copying a package carries the package's name.
        if (kind == ProgressKind::TotalSize && name.empty()) fs::remove(src / "b.txt");  // listed, then gone
    };
    // The result names the failure, yet the other two files are in the package and can be read.
    EXPECT_EQ(addFiles({"*.txt"}), ZipError::SourceMissing);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(zm.successCount(), 2);
    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::Ok);
}

TEST_F(ArchiveTest, EntryCommentsAreListedAndSurviveRewrites) {
    writeAll(package, storedArchive({"a.txt", "b.txt"}, "data", "entry note"));
    zm.setZipFileName(package.string());
    ASSERT_EQ(zm.count(), 2);
    EXPECT_EQ(zm.entry(0).comment, "entry note");
    // The content "data" has four bytes.
    EXPECT_EQ(zm.entry(0).uncompressedSize, 4u);
    // The rename and the deletion both write the package again, and the comment has to move along
    // with its entry each time.
    ASSERT_EQ(zm.rename({{"a.txt", "c.txt"}}), ZipError::Ok);
    ASSERT_EQ(zm.deleteEntries({{"b.txt"}}), ZipError::Ok);
    ASSERT_EQ(zm.count(), 1);
    EXPECT_EQ(zm.entry(0).name, "c.txt");
    EXPECT_EQ(zm.entry(0).comment, "entry note");
}

TEST_F(ArchiveTest, ExtractionStaysInsideTheDestination) {
    const fs::path evil = root / "evil.zip";
    // The names try a parent folder, an absolute path, a drive letter, a climb from inside a
    // folder, and a folder that is a link on disk. Only sub/ok.txt is an ordinary one.
    writeAll(evil, storedArchive({"../escape1.txt", "/tmp/zord-abs-escape.txt", "C:\\win.txt", "a/../../escape2.txt",
                                  "sub/ok.txt", "link/through.txt"}));
    fs::create_directories(out);
    fs::create_directories(root / "elsewhere");
    // The link exists before the extraction, so the name link/through.txt looks harmless and only
    // the disk shows that it leads out.
    fs::create_symlink(root / "elsewhere", out / "link");
    zm.setZipFileName(evil.string());
    setPassword("");
    extracting.destination = out.string();
    extracting.options = ExtrDirNames | ExtrForceDirs | ExtrOverWrite;
    extracting.entries = {};
    // The result comes from the entry behind the link. Names that could be reduced to a path
    // inside the folder are written there and count as successes, five of six.
    EXPECT_EQ(zm.extract(extracting), ZipError::BadName);
    EXPECT_EQ(readAll(out / "escape1.txt"), "evil");
    EXPECT_EQ(readAll(out / "zord-abs-escape.txt"), "evil");
    EXPECT_EQ(readAll(out / "win.txt"), "evil");
    EXPECT_EQ(readAll(out / "escape2.txt"), "evil");
    EXPECT_EQ(readAll(out / "sub" / "ok.txt"), "evil");
    EXPECT_FALSE(fs::exists(root / "escape1.txt"));
    EXPECT_FALSE(fs::exists(root / "escape2.txt"));
    EXPECT_FALSE(fs::exists("/tmp/zord-abs-escape.txt"));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));  // the link would lead outside: refused
    EXPECT_EQ(zm.successCount(), 5);
}

// A FIFO (or a device) named like an entry is never replaced: that entry fails with a write error, the others
// are extracted.
TEST_F(ArchiveTest, AFifoAtAnOutputPathIsLeftAlone) {
    const fs::path plain = root / "plain.zip";
    writeAll(plain, storedArchive({"a.txt", "b.txt"}));
    fs::create_directories(out);
    // Opening a FIFO for writing waits until someone reads from it, so an extraction that simply
    // opened this path would hang.
    ASSERT_EQ(::mkfifo((out / "a.txt").c_str(), 0600), 0);
    zm.setZipFileName(plain.string());
    setPassword("");
    extracting.destination = out.string();
    // Even with overwriting allowed the FIFO has to stay.
    extracting.options = ExtrOverWrite;
    extracting.entries = {};
    EXPECT_EQ(zm.extract(extracting), ZipError::WriteError);
    EXPECT_TRUE(fs::is_fifo(out / "a.txt"));
    EXPECT_EQ(readAll(out / "b.txt"), "evil");
    // One message for the one failed entry; b.txt causes none.
    ASSERT_EQ(events.messages.size(), 1u) << events.all();
    EXPECT_EQ(events.messages[0].first, ZipError::WriteError);
}

TEST_F(ArchiveTest, ProgressReportsEveryEntryOnTheCallingThread) {
    writeAll(src / "a.txt", std::string(1000, 'a'));
    writeAll(src / "b.txt", "");
    writeAll(src / "c.txt", std::string(3000, 'c'));
    const auto caller = std::this_thread::get_id();
    std::vector<std::tuple<ProgressKind, std::string, std::int64_t>> seen;
    bool otherThread = false;
    zm.OnProgress = [&](ProgressKind kind, const std::string& name, std::int64_t number) {
        // Collects over all calls, so a single one from another thread is enough to fail the
        // check.
        otherThread |= std::this_thread::get_id() != caller;
        // Drops an unnamed Update of 0 bytes that directly follows another Update. Such repeats
        // carry no progress and would make the list's length vary.
        if (!(kind == ProgressKind::Update && name.empty() && number == 0 && !seen.empty() &&
              std::get<0>(seen.back()) == ProgressKind::Update))
            seen.emplace_back(kind, fs::path(name).filename().string(), number);
    };
    ASSERT_EQ(addFiles({"a.txt", "b.txt", "c.txt"}), ZipError::Ok);
    EXPECT_FALSE(otherThread);
    // Guards the indexing below.
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen.front(), std::make_tuple(ProgressKind::TotalFiles, std::string(), std::int64_t{3}));
    // 1000 + 0 + 3000 bytes; the empty file counts among the files but adds nothing to the size.
    EXPECT_EQ(seen[1], std::make_tuple(ProgressKind::TotalSize, std::string(), std::int64_t{4000}));
    EXPECT_EQ(std::get<0>(seen.back()), ProgressKind::EndOfBatch);
    std::int64_t updated = 0;
    std::vector<std::string> files;
    for (const auto& s : seen) {
        if (std::get<0>(s) == ProgressKind::NewFile) files.push_back(std::get<1>(s));
        // Unnamed Updates carry bytes of the files being added, and their sum must reach the
        // announced total. Named ones belong to the step on the package file.
        if (std::get<0>(s) == ProgressKind::Update && std::get<1>(s).empty()) updated += std::get<2>(s);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(updated, 4000);

    // Adding to an existing package first copies its entries: a long step on the package file.
    std::int64_t stored = 0;
    // The copy is measured in stored bytes, which include the encryption headers, and not in the
    // size of the files.
    for (const auto& e : zm.entries()) stored += static_cast<std::int64_t>(e.compressedSize);
    writeAll(src / "d.txt", "d");
    seen.clear();
    adding.files = {"d.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_tuple(ProgressKind::TotalSize, package.filename().string(), stored));
    const auto totalFiles =
        std::find(seen.begin(), seen.end(), std::make_tuple(ProgressKind::TotalFiles, std::string(), std::int64_t{1}));
    ASSERT_NE(totalFiles, seen.end());
    // The full stored amount is reported right before the batch begins, so the copy is complete by
    // then. Stepping back is possible because seen[0] is the TotalSize checked above.
    EXPECT_EQ(*std::prev(totalFiles), std::make_tuple(ProgressKind::Update, package.filename().string(), stored));
}

TEST_F(ArchiveTest, BusyComponentRefusesNestedOperations) {
    writeAll(src / "a.txt", "a");
    ZipError nested = ZipError::Ok;
    bool busyAdding = false;
    zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
        if (kind != ProgressKind::NewFile) return;
        busyAdding = zm.busy() && zm.busyAdding() && !zm.busyExtracting();
        // Called from inside the running add. It must return Busy at once and leave the outer add
        // undisturbed; nested starts as Ok, so a callback that never ran would show.
        nested = zm.deleteEntries({{"a.txt"}});
    };
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok);
    EXPECT_TRUE(busyAdding);
    EXPECT_EQ(nested, ZipError::Busy);
    bool busyExtracting = false;
    zm.OnProgress = [&](ProgressKind kind, const std::string&, std::int64_t) {
        if (kind == ProgressKind::NewFile) busyExtracting = zm.busyExtracting() && !zm.busyAdding();
    };
    // A test counts as extracting for the busy queries.
    EXPECT_EQ(zm.test({{"a.txt"}, password}), ZipError::Ok);
    EXPECT_TRUE(busyExtracting);
    EXPECT_FALSE(zm.busy());
}

TEST_F(ArchiveTest, LargeFilesAreStreamedAndReadBack) {
    // Above the in-memory limit: compressed and decoded in chunks by the calling thread.
    const std::string block = text(1 << 16);
    std::string big;
    big.reserve(40u << 20);
    while (big.size() < (40u << 20)) big += block;
    // Without this the data would be one 64 KiB block repeated 640 times. Changing every 4093rd
    // byte makes the copies differ, so a chunk returned from the wrong place shows up.
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i * 7);
    writeAll(src / "huge.bin", big);
    // The .png is stored, so a file above the limit takes the path without compression as well.
    writeAll(src / "huge.png", big.substr(0, 33u << 20));
    adding.level = 1;
    ASSERT_EQ(addFiles({"huge.*"}), ZipError::Ok) << events.all();
    EXPECT_EQ(find("huge.bin")->method, 8);
    EXPECT_EQ(find("huge.png")->method, 0);
    extracting.destination = out.string();
    extracting.options = ExtrForceDirs;
    extracting.entries = {};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 40 MiB.
    EXPECT_TRUE(readAll(out / "huge.bin") == big);
    EXPECT_EQ(fs::file_size(out / "huge.png"), 33u << 20);
    setPassword(qx::scramble("nope"));
    // An empty list tests every entry, and with the wrong password both fail.
    EXPECT_EQ(zm.test({{}, password}), ZipError::BadData);
    EXPECT_EQ(zm.successCount(), 0);
}

// Each operation reads its own request only: settings of an earlier request do not reach the next one.
TEST_F(ArchiveTest, RequestsDoNotLeakIntoTheNextOperation) {
    writeAll(src / "a.txt", text(4000));
    writeAll(src / "b.txt", text(4000, 'b'));
    writeAll(src / "skip.bak", "excluded once");
    zm.setZipFileName(package.string());
    AddRequest stored;
    stored.rootFolder = src.string();
    // skip.bak is listed and excluded in the same request, so this add leaves it out. The next one
    // lists it again without the exclusion and must take it.
    stored.files = {"a.txt", "skip.bak"};
    stored.excluded = {"*.bak"};
    stored.level = 0;
    stored.options = AddEncrypt | AddRecurseDirs;
    stored.password = qx::scramble("first");
    ASSERT_EQ(zm.add(stored), ZipError::Ok) << events.all();
    AddRequest plain;  // defaults: level 9, no exclusions, encrypted with its own password
    plain.rootFolder = src.string();
    plain.files = {"b.txt", "skip.bak"};
    plain.password = qx::scramble("second");
    ASSERT_EQ(zm.add(plain), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "skip.bak"}));
    EXPECT_EQ(find("a.txt")->method, 0);
    EXPECT_EQ(find("b.txt")->method, 8);
    // The password belongs to the entry and not to the package: a.txt opens with the first one and
    // b.txt only with the second.
    EXPECT_EQ(zm.test({{"a.txt"}, qx::scramble("first")}), ZipError::Ok);
    EXPECT_EQ(zm.test({{"b.txt"}, qx::scramble("first")}), ZipError::BadData);
    EXPECT_EQ(zm.test({{"b.txt", "skip.bak"}, qx::scramble("second")}), ZipError::Ok);

    // An extract with a destination, folders and overwrite, then one with none of them.
    const fs::path first = root / "first";
    ExtractRequest everything;
    everything.destination = first.string();
    everything.options = ExtrForceDirs | ExtrOverWrite;
    everything.password = qx::scramble("second");
    everything.entries = {"b.txt"};
    ASSERT_EQ(zm.extract(everything), ZipError::Ok) << events.all();
    EXPECT_EQ(readAll(first / "b.txt"), text(4000, 'b'));
    // Created by hand, since the next request does not ask for folders to be made.
    fs::create_directories(out);
    writeAll(out / "b.txt", "on disk");
    ExtractRequest cautious;
    cautious.destination = out.string();
    cautious.password = qx::scramble("second");
    cautious.entries = {"b.txt", "skip.bak"};
    // Keeping the existing b.txt is a skip and not an error, so the result is Ok.
    ASSERT_EQ(zm.extract(cautious), ZipError::Ok) << events.all();
    EXPECT_EQ(readAll(out / "b.txt"), "on disk");  // no overwrite this time
    EXPECT_EQ(readAll(out / "skip.bak"), "excluded once");
    EXPECT_EQ(listing(first), (std::vector<std::string>{"b.txt"}));  // nothing went to the earlier destination
}

// Rewrites go through qx::SafeFile: a package keeps its own permissions, a new one gets 0666 less the umask
// (as the exclusive fopen of before gave it), an extracted file that replaces another keeps that file's.
TEST_F(ArchiveTest, RewritesKeepThePermissionsOfWhatTheyReplace) {
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    writeAll(src / "a.txt", "a");
    writeAll(src / "b.txt", "b");
    ASSERT_EQ(addFiles({"a.txt"}), ZipError::Ok) << events.all();
    // With a umask of 022, for example, this is 0644.
    EXPECT_EQ(mode(package), 0666u & ~static_cast<unsigned>(mask));
    // 0600 differs from what a new file would get under a common umask, so a rewrite that forgot
    // the old permissions would show. The add, the rename and the deletion are checked in turn.
    fs::permissions(package, fs::perms::owner_read | fs::perms::owner_write);
    adding.files = {"b.txt"};
    ASSERT_EQ(zm.add(adding), ZipError::Ok) << events.all();
    EXPECT_EQ(mode(package), 0600u);
    ASSERT_EQ(zm.rename({{"b.txt", "c.txt"}}), ZipError::Ok) << events.all();
    EXPECT_EQ(mode(package), 0600u);
    ASSERT_EQ(zm.deleteEntries({{"a.txt"}}), ZipError::Ok) << events.all();
    EXPECT_EQ(mode(package), 0600u);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(listing(root), (std::vector<std::string>{"pack.gsr", "src"}));

    writeAll(out / "c.txt", "older");
    // Gives 0640, which the extracted file must take over although its content is replaced.
    fs::permissions(out / "c.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    extracting.destination = out.string();
    extracting.options = ExtrOverWrite;
    extracting.entries = {"c.txt"};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    EXPECT_EQ(readAll(out / "c.txt"), "b");
    EXPECT_EQ(mode(out / "c.txt"), 0640u);
    EXPECT_EQ(listing(out), (std::vector<std::string>{"c.txt"}));
}

}  // namespace
