// Packages written by the component open in the engine plug-in (through qxhost) and in Info-ZIP unzip;
// packages Info-ZIP zip writes open in the component. Passwords reach the peers as argument bytes.
#include "archive_fixture.h"

#include "editor/archive/deflate_blocks.h"
#include "package/conventions.h"
#include "package/install_settings.h"

#include <libdeflate.h>

#include <random>

using namespace archive_test;
using namespace zord;

namespace {

// Adds source files of different character to the archive fixture: compressible text, an empty
// file, a file in a subfolder and bytes that hardly compress. Each test then passes a package
// between the component and a peer and compares the results with these sources.
class InteropTest : public ArchiveTest {
protected:
    void SetUp() override {
        // Must come first: it creates the folders and sets a password of its own, which the next
        // line replaces.
        ArchiveTest::SetUp();
        setPassword(qx::scramble(plain));
        writeAll(src / "level1.wmb", text(120000, 'l'));
        writeAll(src / "skin.png", text(20000, 's'));
        writeAll(src / "empty.txt", "");
        writeAll(src / "sub" / "script.c", text(7000, 'c'));
        std::string binary(65536, '\0');
        // Takes bits 13 to 20 of the product, so byte 0 is 0 and byte 1 is 187. The bytes look
        // random but are the same on every run.
        for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 2654435761u) >> 13);
        writeAll(src / "noise.bin", binary);
    }
    // What the peers receive as password: the scrambled bytes up to the first zero byte.
    std::string cipherPassword() const { return qx::cipherKey(qx::scramble(plain)); }

    // Expects all files directly in dir, as packages without folder names extract; script.c is the
    // one whose source lies in a subfolder.
    void expectSameFiles(const fs::path& dir, const std::vector<std::string>& files) {
        for (const auto& name : files) {
            // A missing file ends this helper, not the test that called it.
            ASSERT_TRUE(fs::exists(dir / name)) << name;
            const fs::path original = name == "script.c" ? src / "sub" / name : src / name;
            EXPECT_TRUE(readAll(dir / name) == readAll(original)) << name;
        }
    }

    // Kept unscrambled because the plug-in's script takes this form. The component is given the
    // scrambled form and Info-ZIP the result of cipherPassword.
    const std::string plain = "Game Password 7";
    const std::vector<std::string> files{"level1.wmb", "skin.png", "empty.txt", "script.c", "noise.bin"};
};

TEST_F(InteropTest, InfoZipUnzipReadsComponentPackages) {
    writeAll(src / "caf\xc3\xa9.txt", "accent");
    adding.options |= AddRecurseDirs;
    // The comment is set before the package exists, and addFiles names the same package again. The
    // unzip -z call below shows that the comment has reached the file all the same.
    zm.setZipFileName(package.string());
    zm.setComment("QXBL9712comment");
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    std::string output;
    EXPECT_EQ(run({"unzip", "-t", "-P", cipherPassword(), package.string()}, &output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    // Recursion finds sub/script.c, but the add options do not ask for folder names, so it is
    // looked for directly in out.
    EXPECT_EQ(run({"unzip", "-q", "-P", cipherPassword(), package.string(), "-d", out.string()}, &output), 0) << output;
    expectSameFiles(out, files);
    EXPECT_EQ(readAll(out / "caf\xc3\xa9.txt"), "accent");  // UTF-8 names are marked as such
    EXPECT_EQ(run({"unzip", "-z", package.string()}, &output), 0);
    EXPECT_NE(output.find("QXBL9712comment"), std::string::npos) << output;
    // Shows that the entries are really encrypted: unzip would ignore a wrong password on plain
    // ones and succeed.
    EXPECT_NE(run({"unzip", "-t", "-P", "wrong", package.string()}, &output), 0);
}

// Small files go to the workers in groups and deflate with the fast parser below 16 KiB: files on both sides
// of each limit (group of 64 files, group of 1 MiB, the 16 KiB size, a streamed file between groups) come out
// of unzip as they went in and in the order named, each compressed as its size asks.
TEST_F(InteropTest, FilesAcrossTheGroupAndSizeLimitsAddInOrderAndUnzipAsTheyWent) {
    std::mt19937 random(1218);
    std::vector<std::string> names;
    // Writes text with a random byte every 7 to 46 positions, so that the data is neither trivial
    // nor incompressible. The loop condition leaves files of up to 7 bytes as plain text. The
    // number in a name is the file's position, which the level check further down relies on.
    const auto addFile = [&](std::size_t size) {
        const std::string name = "f" + std::to_string(names.size()) + ".dat";
        std::string bytes = text(size, static_cast<char>('a' + names.size() % 26));
        for (std::size_t i = 0; i + 7 < bytes.size(); i += 7 + random() % 40) bytes[i] = static_cast<char>(random());
        writeAll(src / "many" / name, bytes);
        names.push_back(name);
    };
    // These become f0 to f129: two full groups of 64 and two files over.
    for (int i = 0; i < 130; ++i) addFile(1 + random() % 3000);  // more than two groups of 64
    // These become f130, f131 and f132, the names the level check uses. Adding or removing files
    // before them would shift those numbers.
    for (std::size_t size : {16383u, 16384u, 16385u}) addFile(size);
    // Three of them come to about 900000 bytes and the fourth passes 1048576, so the size limit is
    // met long before the limit of 64 files.
    for (int i = 0; i < 5; ++i) addFile(300000 + random() % 1000);  // past 1 MiB within a group
    // One byte more than 32 MiB, with small files after it, so that order is also checked across
    // the change from streaming back to groups.
    addFile((32u << 20) + 1);                                        // streamed: a group of its own
    for (int i = 0; i < 70; ++i) addFile(1 + random() % 100);
    std::vector<std::string> specs;
    // Each file is named by its full path, so the expected order is that of this list and not the
    // order in which a folder is read.
    for (const auto& name : names) specs.push_back((src / "many" / name).string());
    ASSERT_EQ(addFiles(specs), ZipError::Ok) << events.all();

    std::string output;
    // Prints one name per line in the order of the archive's directory, which makes the order
    // check a plain string comparison.
    ASSERT_EQ(run({"unzip", "-Z1", package.string()}, &output), 0) << output;
    std::string expectedOrder;
    for (const auto& name : names) expectedOrder += name + "\n";
    EXPECT_EQ(output, expectedOrder);
    ASSERT_EQ(run({"unzip", "-q", "-P", cipherPassword(), package.string(), "-d", out.string()}, &output), 0) << output;
    for (const auto& name : names) EXPECT_TRUE(readAll(out / name) == readAll(src / "many" / name)) << name;

    // The deflated size of the files around 16 KiB is what libdeflate's level 4 gives below, and its level 10
    // from it, with the blocks chosen anew where that is smaller.
    zm.setZipFileName(package.string());
    // The limit is strict: 16383 bytes still get level 4, while 16384 and 16385 get level 10.
    const std::vector<std::pair<std::string, int>> levels{{"f130.dat", 4}, {"f131.dat", 10}, {"f132.dat", 10}};
    for (const auto& [name, level] : levels) {
        const std::string bytes = readAll(src / "many" / name);
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        std::string deflated(libdeflate_deflate_compress_bound(compressor, bytes.size()), '\0');
        deflated.resize(
            libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), deflated.data(), deflated.size()));
        libdeflate_free_compressor(compressor);
        if (level == 10) {
            // The rewrite has to succeed here, or the expected size would be that of the
            // deflater's own blocks and the rewriting in the component would go untested. The same
            // string serves as input and output.
            EXPECT_TRUE(archive::reblockDeflateStream(bytes, deflated, deflated)) << name;
        }
        const ArchiveEntry* entry = find(name);
        ASSERT_NE(entry, nullptr) << name;
        // The cipher keeps the length of the data, so an encrypted entry is larger than its
        // deflated bytes by exactly the encryption header.
        EXPECT_EQ(entry->compressedSize, deflated.size() + zip::kCryptHeaderSize) << name << " at level " << level;
    }
}

TEST_F(InteropTest, ComponentReadsInfoZipPackages) {
    const fs::path zipped = root / "infozip.gsr";
    std::string output;
    // Option -n stores .png files uncompressed, so the package holds stored and deflated entries.
    // Option -j drops the folder, so script.c carries no path. The names are relative, which is
    // why zip runs in src.
    ASSERT_EQ(run({"zip", "-q", "-9", "-j", "-P", cipherPassword(), "-n", ".png", zipped.string(), "level1.wmb",
                   "skin.png", "empty.txt", "sub/script.c", "noise.bin"},
                  &output, src.string()),
              0)
        << output;
    zm.setZipFileName(zipped.string());
    EXPECT_FALSE(events.errors()) << events.all();
    ASSERT_EQ(zm.count(), 5);
    EXPECT_TRUE(
        std::all_of(zm.entries().begin(), zm.entries().end(), [](const ArchiveEntry& e) { return e.encrypted; }));
    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::Ok) << events.all();
    EXPECT_EQ(zm.successCount(), 5);
    extracting.destination = out.string();
    extracting.options = ExtrDirNames | ExtrForceDirs;
    // An empty list selects every entry, as the comparison of all five files below requires.
    extracting.entries = {};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok) << events.all();
    expectSameFiles(out, files);

    // The component's changes keep Info-ZIP's entries readable by Info-ZIP.
    ASSERT_EQ(zm.rename({{"skin.png", "renamed.png"}}), ZipError::Ok) << events.all();
    // Runs after the rename and before the comment, so the package is changed three times in a row
    // before unzip reads it again.
    ASSERT_EQ(zm.deleteEntries({{"empty.txt"}}), ZipError::Ok);
    ASSERT_EQ(zm.setComment("QXBL9712after"), ZipError::Ok);
    EXPECT_EQ(run({"unzip", "-t", "-P", cipherPassword(), zipped.string()}, &output), 0) << output;
    // unzip -t lists the entries it tests, so its output shows the new name.
    EXPECT_NE(output.find("renamed.png"), std::string::npos) << output;

    // The package stays as it is and only the password in the request changes. The count of 0 also
    // shows that successes from the earlier calls are not carried over.
    setPassword(qx::scramble("not it"));
    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::BadData);
    EXPECT_EQ(zm.successCount(), 0);
}

TEST_F(InteropTest, FolderEntriesOfForeignArchivesAreCountedAndRecreated) {
    const fs::path zipped = root / "tree.zip";
    std::string output;
    ASSERT_EQ(
        run({"zip", "-q", "-r", "-P", cipherPassword(), zipped.string(), "sub", "skin.png"}, &output, src.string()), 0)
        << output;
    zm.setZipFileName(zipped.string());
    // Option -r gives the folder sub an entry of its own. count() leaves it out and sees
    // sub/script.c and skin.png; the test call below does include it, so three successes are
    // expected.
    EXPECT_EQ(zm.count(), 2);
    EXPECT_EQ(zm.folderEntryCount(), 1);
    EXPECT_EQ(zm.test({{"*.*"}, password}), ZipError::Ok);
    EXPECT_EQ(zm.successCount(), zm.count() + zm.folderEntryCount());
    extracting.destination = out.string();
    extracting.options = ExtrDirNames | ExtrForceDirs;
    extracting.entries = {};
    ASSERT_EQ(zm.extract(extracting), ZipError::Ok);
    // Here the folder names are stored in the package and kept on extraction, so the file is
    // expected under sub.
    EXPECT_TRUE(readAll(out / "sub" / "script.c") == readAll(src / "sub" / "script.c"));
}

TEST_F(InteropTest, EnginePluginLoadsAndExtractsComponentPackages) {
    const char* bin = std::getenv("QX_TEST_BIN");
    // The null check must come first, because a path cannot be built from a null pointer. Without
    // the host program the test is skipped and not failed.
    if (!bin || !fs::exists(fs::path(bin) / "qxhost")) GTEST_SKIP() << "qxhost is not built";
    adding.options |= AddRecurseDirs;
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    const fs::path script = root / "script.txt";
    const fs::path dest = root / "engine-out";
    fs::create_directories(dest);
    // Opening comes first and is the only command that carries the password; the later ones name
    // the package alone. The quotes keep each path a single argument.
    writeAll(script, "QX_open_ \"" + package.string() + "\" \"" + plain + "\"\n" + "QX_getfcount_ \"" +
                         package.string() + "\"\n" + "QX_addall_ \"" + package.string() + "\"\n" + "files\n" +
                         "QX_extractall_ \"" + package.string() + "\" \"" + dest.string() + "/\"\n" + "QX_close_ \"" +
                         package.string() + "\"\n");
    std::string output;
    EXPECT_EQ(run({(fs::path(bin) / "qxhost").string(), script.string()}, &output), 0) << output;
    for (const auto& name : files) {
        // The line break after the size belongs to the match; without it, 7000 would also be found
        // in 70001.
        const std::string size = std::to_string(fs::file_size(name == "script.c" ? src / "sub" / name : src / name));
        EXPECT_NE(output.find(name + " " + size + "\n"), std::string::npos) << name << "\n" << output;
    }
    expectSameFiles(dest, files);
}

TEST_F(InteropTest, PluginAgreesOnDefaultPasswordAndZeroBytes) {
    const char* bin = std::getenv("QX_TEST_BIN");
    if (!bin || !fs::exists(fs::path(bin) / "qxhost")) GTEST_SKIP() << "qxhost is not built";
    // Loaded from the settings that belong to the folder of the plug-in under test, so both sides
    // work with the same default.
    const std::string defaultPassword =
        qx::InstallSettings::load(qx::InstallSettings::pathFor(bin)).defaultPackagePassword();
    ASSERT_FALSE(defaultPassword.empty());
    // A password whose third scrambled byte is zero: the cipher sees two bytes, on both sides.
    std::string zeroed = "ab?d";
    // Picks the character that cancels what scrambling adds to the third byte: if that sum were
    // 200, the character would be 56, and 256 wraps to 0 in a byte. The assertion below confirms
    // it, so a change to the scrambling stops the test here.
    zeroed[2] = static_cast<char>((256 - (qx::kScrambleTable[3] + 3 + 4)) % 256);
    ASSERT_EQ(qx::scramble(zeroed)[2], '\0');
    struct Case {
        const char* what;
        std::string packagePassword;  // plain, as the editor holds it before scrambling
        std::string scriptPassword;   // as the game script passes it, C escapes allowed
    };
    char escaped[8];
    // The cast to unsigned char keeps a negative char from being widened and printed as eight hex
    // digits, which would not fit the buffer.
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(zeroed[2]));
    const Case cases[] = {
        {"empty password", defaultPassword, ""},
        {"default password", defaultPassword, defaultPassword},
        {"zero byte", zeroed, std::string("ab") + escaped + "d"},
    };
    for (const auto& c : cases) {
        // The case's text is part of the package and folder names, so cases do not share files. It
        // contains spaces, which is why the script quotes its paths.
        const fs::path pack = root / (std::string(c.what) + ".gsr");
        // Also sets the password in the add request, so it has to happen before zm.add.
        setPassword(qx::scramble(c.packagePassword));
        zm.setZipFileName(pack.string());
        adding.rootFolder = src.string();
        // The request is filled in here because addFiles would write to the fixture's own package
        // instead of this case's.
        adding.files = {"level1.wmb"};
        ASSERT_EQ(zm.add(adding), ZipError::Ok) << c.what;
        std::string output;
        const fs::path dest = root / (std::string(c.what) + "-out");
        fs::create_directories(dest);
        writeAll(root / "s.txt", "QX_open_ \"" + pack.string() + "\" \"" + c.scriptPassword + "\"\nQX_extractall_ \"" +
                                     pack.string() + "\" \"" + dest.string() + "/\"\n");
        EXPECT_EQ(run({(fs::path(bin) / "qxhost").string(), (root / "s.txt").string()}, &output), 0) << c.what;
        EXPECT_TRUE(readAll(dest / "level1.wmb") == readAll(src / "level1.wmb")) << c.what << "\n" << output;
        // A program argument cannot hold a zero byte. The key ends before the first one, so in the
        // zero byte case unzip gets two bytes and still has to open the package.
        EXPECT_EQ(run({"unzip", "-tq", "-P", qx::cipherKey(qx::scramble(c.packagePassword)), pack.string()}, &output),
                  0)
            << c.what << "\n"
            << output;
    }
}

TEST_F(InteropTest, ManyEntriesUseTheLargeDirectoryFormat) {
    // More than 65535 entries need the ZIP64 end records: written by the component when it rewrites such
    // an archive, and read back by Info-ZIP and the component alike.
    const int count = 66000;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("f" + std::to_string(i) + ".txt");
    // Built with the record writers, without encryption and with one byte of data per entry, which
    // keeps 66000 entries quick to make.
    writeAll(package, storedArchive(names, "x"));
    zm.setZipFileName(package.string());
    ASSERT_EQ(zm.count(), count) << events.all();
    // Renaming one entry makes the component write the whole directory itself, end records
    // included; until then the file is the work of the test helper.
    ASSERT_EQ(zm.rename({{"f0.txt", "first.txt"}}), ZipError::Ok) << events.all();
    std::string output;
    EXPECT_EQ(run({"unzip", "-tq", package.string()}, &output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    // unzip returns an error when no entry matches the name, so exit status 0 is enough to show
    // that the rename arrived.
    EXPECT_EQ(run({"unzip", "-Z1", package.string(), "first.txt"}, &output), 0) << output;
    // A new object has to read everything from the file, so nothing that zm remembers can hide an
    // error in what was written.
    zord::PackageArchive reader;
    reader.setZipFileName(package.string());
    EXPECT_TRUE(reader.isValidArchive());
    EXPECT_EQ(reader.count(), count);
    // The renamed entry keeps its place at the front of the directory.
    EXPECT_EQ(reader.entry(0).name, "first.txt");
}

}  // namespace
