/*
 * Exercises FileRegistryHive, a registry kept in one text file, through writes, reads, deletions
 * and reloads by further hives on the same path. The fixture gives a test its own folder and a
 * hive path in a subfolder that does not exist yet, so some tests leave creating it to the hive
 * while others plant damaged, oversized or non-regular files there first. Results are checked from
 * both ends: through the hive's answers, and through the bytes, permissions and names on disk. A
 * hive reports a file it set aside through onSetAside, so that callback has to be assigned before
 * the first key is asked for.
 */
#include "editor/shell/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace zord {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    // The test's name and the process id keep tests and parallel runs out of each other's folders.
    // It must be declared before `file`, which is built from it.
    fs::path dir = fs::temp_directory_path() /
                   ("zord-registry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "-" + std::to_string(::getpid()));
    // The "sub" folder is not created by the fixture, so a first write succeeds only if the hive
    // makes the folder itself.
    std::string file = (dir / "sub" / "registry.reg").string();

    // Removes what an aborted run with the same process id may have left. A missing folder is no
    // error for remove_all.
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Gives the raw bytes on disk, past the hive's parser. A file that cannot be opened reads as
    // empty text.
    std::string content() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

constexpr auto HKCR = RegistryRoot::ClassesRoot;
constexpr auto HKLM = RegistryRoot::LocalMachine;

TEST_F(RegistryTest, ValuesPersistAndNamesIgnoreCase) {
    // Quotes, backslashes, a line break and a tab would each upset a line-based format with quoted
    // values, so the round trip proves that they are escaped on writing and restored on reading.
    const std::string awkward = "\"C:\\Program Files\\zord.exe\"  /N \"%1\"\nsecond line\ttab";
    {
        // The inner scope ends this hive before the next one opens, so what is read afterwards can
        // only come from the file.
        FileRegistryHive hive(file);
        EXPECT_FALSE(hive.keyExists(HKCR, ".gsr"));
        ASSERT_TRUE(hive.writeValue(HKCR, ".gsr\\ShellNew", "Command", awkward));
        ASSERT_TRUE(hive.writeValue(HKCR, ".gsr", "", "zord.3DGSQxPack"));
        ASSERT_TRUE(hive.writeValue(HKLM, "Software\\Approved", "{ABC}", "desc"));
    }
    FileRegistryHive again(file);
    EXPECT_EQ(again.readValue(HKCR, ".GSR\\shellnew", "command"), awkward);
    EXPECT_EQ(again.readDefault(HKCR, ".gsr"), "zord.3DGSQxPack");
    // Backslashes at either end of a key path are ignored.
    EXPECT_TRUE(again.keyExists(HKCR, "\\.gsr\\"));
    // Roots are separate.
    EXPECT_FALSE(again.keyExists(HKCR, "Software"));
    EXPECT_EQ(again.readValue(HKLM, "software\\approved", "{abc}"), "desc");
    // A missing value of an existing key, and a missing key, read as nothing.
    EXPECT_EQ(again.readValue(HKCR, ".gsr", "Other"), std::nullopt);
    // This key has only the named value "Command". Its default value was never set, and that reads
    // as nothing rather than as empty text.
    EXPECT_EQ(again.readDefault(HKCR, ".gsr\\ShellNew"), std::nullopt);
    EXPECT_EQ(again.readDefault(HKCR, "nowhere"), std::nullopt);
    // Overwriting keeps one value.
    ASSERT_TRUE(again.writeValue(HKCR, ".gsr", "", "other"));
    EXPECT_EQ(again.readDefault(HKCR, ".GSR"), "other");
    // The hive file is readable and writable by its owner alone, whatever the umask would have
    // allowed.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file is left beside the hive.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"registry.reg"});
}

TEST_F(RegistryTest, DeletingKeysAndTrees) {
    FileRegistryHive hive(file);
    // Writing a value creates the missing keys above it, here "Folder", "shellex" and
    // "ColumnHandlers".
    hive.writeValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{A}", "", "{A}");
    hive.writeValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", "", "{B}");
    hive.createKey(HKCR, "zord.3DGSQxPack\\Shell\\Open\\Command");
    EXPECT_EQ(hive.subkeys(HKCR, "folder\\shellex\\columnhandlers"), (std::vector<std::string>{"{A}", "{B}"}));

    // One key at a time: a key with subkeys stays.
    EXPECT_FALSE(hive.deleteKey(HKCR, "Folder\\shellex"));
    // The name in another case still finds "{A}". The key has no subkeys, so it may go together
    // with its value.
    EXPECT_TRUE(hive.deleteKey(HKCR, "Folder\\shellex\\ColumnHandlers\\{a}"));
    EXPECT_EQ(hive.subkeys(HKCR, "Folder\\shellex\\ColumnHandlers"), (std::vector<std::string>{"{B}"}));
    // Deleting a key that is already gone reports false, so the result tells whether something was
    // removed.
    EXPECT_FALSE(hive.deleteKey(HKCR, "Folder\\shellex\\ColumnHandlers\\{A}"));

    // Takes "Shell" with "Open" and "Command" below it but leaves the parent, which is then a key
    // without subkeys.
    EXPECT_TRUE(hive.deleteTree(HKCR, "zord.3DGSQxPack\\Shell"));
    EXPECT_TRUE(hive.keyExists(HKCR, "zord.3DGSQxPack"));
    EXPECT_FALSE(hive.hasSubkeys(HKCR, "zord.3DGSQxPack"));
    EXPECT_FALSE(hive.deleteTree(HKCR, "zord.3DGSQxPack\\Shell"));
    // The root itself is never deleted.
    EXPECT_FALSE(hive.deleteTree(HKCR, ""));

    // Removing its last value does not remove the key. A second attempt finds no value and reports
    // false.
    EXPECT_TRUE(hive.deleteValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", ""));
    EXPECT_TRUE(hive.keyExists(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}"));
    EXPECT_FALSE(hive.deleteValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", ""));
}

TEST_F(RegistryTest, DamagedFileKeepsWhatCanBeRead) {
    fs::create_directories(fs::path(file).parent_path());
    // Each line breaks one rule of the format. Unreadable text, a value before any key and a value
    // under an unknown root are dropped. A value with a faulty quote or with text after its
    // closing quote is dropped alone, without ending the key it stands in.
    std::ofstream(file, std::ios::binary) << "\x01\x02 garbage\r\n"
                                             "\"orphan\"=\"value before any key\"\n"
                                             "[HKEY_NOWHERE\\x]\n"
                                             "\"lost\"=\"in an unknown root\"\n"
                                             "[HKEY_CLASSES_ROOT\\Good]\n"
                                             "@=\"kept\"\n"
                                             "\"broken=\"no closing quote\n"
                                             "\"trailing\"=\"x\" junk\n"
                                             "[HKEY_CLASSES_ROOT\\Half\n"
                                             "\"also\"=\"kept\"\n";
    FileRegistryHive hive(file);
    EXPECT_EQ(hive.readDefault(HKCR, "Good"), "kept");
    // The header of "Half" lacks its bracket and is skipped like any bad line, so "Good" is still
    // the current key and receives "also".
    EXPECT_EQ(hive.readValue(HKCR, "Good", "also"), "kept");
    EXPECT_EQ(hive.readValue(HKCR, "Good", "trailing"), std::nullopt);
    EXPECT_EQ(hive.subkeys(HKCR, ""), (std::vector<std::string>{"Good"}));
    // The next write saves a clean file that reads back the same.
    ASSERT_TRUE(hive.writeValue(HKCR, "Good", "new", "1"));
    // Saving writes out what was understood, not the old text with an addition, so the unreadable
    // parts disappear with the first write.
    EXPECT_EQ(content().find("garbage"), std::string::npos);
    EXPECT_EQ(FileRegistryHive(file).readValue(HKCR, "Good", "also"), "kept");
}

TEST_F(RegistryTest, UnwritableLocationFailsCleanly) {
    fs::create_directories(dir);
    // A regular file stands where the hive would need a folder, so neither the folder nor the hive
    // file can be made.
    std::ofstream(dir / "blocker") << "x";
    FileRegistryHive hive((dir / "blocker" / "registry.reg").string());
    EXPECT_FALSE(hive.writeValue(HKCR, ".gsr", "", "x"));
    // A write that could not be saved must not stay in memory either, or the hive would answer
    // with a key the disk does not have.
    EXPECT_FALSE(hive.keyExists(HKCR, ".gsr"));
    // Key names cannot hold line breaks.
    FileRegistryHive good(file);
    EXPECT_FALSE(good.writeValue(HKCR, "a\nb", "", "x"));
    EXPECT_FALSE(good.createKey(HKCR, "a\r"));
}


// "[HKEY_CLASSES_ROOT\k\k...]" with `depth` names in all (the root included).
std::string keyOfDepth(std::size_t depth) {
    // The root counts as the first level, so the loop adds depth - 1 names: a depth of 2 gives
    // "[HKEY_CLASSES_ROOT\k]".
    std::string line = "[HKEY_CLASSES_ROOT";
    for (std::size_t i = 1; i < depth; ++i) line += "\\k";
    return line + "]\r\n@=\"deep\"\r\n";
}

// A hive file that cannot be a hive is set aside beside it and reported once; the hive is then empty and
// writable. Each limit is crossed from both sides.
TEST_F(RegistryTest, AFileThatCannotBeAHiveIsSetAsideAndReportedOnce) {
    using Problem = FileRegistryHive::HiveProblem;
    // Holds kMaxKeyDepth - 1 names, each followed by a backslash. Without the last backslash it is
    // the deepest key allowed, and with another "k" it is one level too deep.
    const std::string deepest = [] {
        std::string path;
        for (std::size_t i = 1; i < FileRegistryHive::kMaxKeyDepth; ++i) path += "k\\";
        return path;
    }();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::optional<Problem> problem;  // nothing: read as a hive
    };
    const std::vector<Case> cases = {
        {"deepest key", [&] { std::ofstream(file, std::ios::binary) << keyOfDepth(FileRegistryHive::kMaxKeyDepth); },
         std::nullopt},
        {"one level deeper",
         [&] { std::ofstream(file, std::ios::binary) << keyOfDepth(FileRegistryHive::kMaxKeyDepth + 1); },
         Problem::TooDeep},
        {"400,000 levels", [&] { std::ofstream(file, std::ios::binary) << keyOfDepth(400000); }, Problem::TooDeep},
        {"largest file",
         [&] {
             // A real key comes first and filler brings the file to exactly the limit, so finding
             // "k" proves that the file was read and not merely tolerated.
             std::string bytes = keyOfDepth(2);
             bytes.resize(FileRegistryHive::kMaxHiveSize, ';');
             std::ofstream(file, std::ios::binary) << bytes;
         },
         std::nullopt},
        {"one byte larger",
         [&] { std::ofstream(file, std::ios::binary) << std::string(FileRegistryHive::kMaxHiveSize + 1, ';'); },
         Problem::TooLarge},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, Problem::NotAFile},
        {"a folder", [&] { fs::create_directories(file); }, Problem::NotAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty folder, so a file set aside by the case before cannot
        // satisfy the check for one. The "sub" folder must exist before make() writes into it.
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        c.make();
        FileRegistryHive hive(file);
        std::vector<FileRegistryHive::SetAsideReport> reports;
        // Set after construction and before the first question, because the file is examined when
        // the hive is first used.
        hive.onSetAside = [&](const FileRegistryHive::SetAsideReport& report) { reports.push_back(report); };
        const bool deepKey = hive.keyExists(HKCR, deepest.substr(0, deepest.size() - 1));
        EXPECT_EQ(hive.keyExists(HKCR, "k"), !c.problem.has_value());
        if (!c.problem) {
            EXPECT_TRUE(reports.empty());
            // Of the readable files only the first reaches the limit. The largest file holds a key
            // of depth 2, so the deep path is absent there.
            EXPECT_EQ(deepKey, c.what == std::string("deepest key"));
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].problem, *c.problem);
        EXPECT_TRUE(reports[0].moved);
        // Looks at the entry itself without opening it, so a FIFO or a folder that was moved
        // counts as well as a file.
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "sub" / "registryOld.reg")));
        EXPECT_TRUE(hive.writeValue(HKCR, ".gsr", "", "fresh"));
        EXPECT_EQ(hive.readValue(HKCR, ".gsr", ""), "fresh");
        // The write and the read after it must not report the same file again.
        EXPECT_EQ(reports.size(), 1u);
    }
    // No hive, or no folder for one (a file in its place), is an empty hive, not a damaged one.
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "sub") << "a file where the folder would be";
        // The path runs through a regular file, so there is no hive to move away and nothing to
        // report.
        FileRegistryHive blocked(file);
        bool told = false;
        blocked.onSetAside = [&](const FileRegistryHive::SetAsideReport&) { told = true; };
        EXPECT_FALSE(blocked.keyExists(HKCR, ".gsr"));
        EXPECT_FALSE(told);
        fs::remove_all(dir);
    }
    // Keys are never written deeper than they are read.
    FileRegistryHive hive(file);
    // The same limit holds for creating as for reading. A deeper key would be saved and then cause
    // the whole file to be set aside at the next load.
    EXPECT_TRUE(hive.createKey(HKCR, deepest.substr(0, deepest.size() - 1)));
    EXPECT_FALSE(hive.createKey(HKCR, deepest + "k"));
}

// 100,000 sibling keys and as many values are read in linear time, names still without regard to case.
TEST_F(RegistryTest, ManySiblingsAndValuesReadQuickly) {
    fs::create_directories(dir / "sub");
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "[HKEY_CLASSES_ROOT\\Key" + std::to_string(i) + "]\r\n";
    bytes += "[HKEY_CLASSES_ROOT\\Values]\r\n";
    for (int i = 0; i < 100000; ++i) bytes += "\"V" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\r\n";
    std::ofstream(file, std::ios::binary) << bytes;
    FileRegistryHive hive(file);
    // The 100,000 numbered keys and "Values".
    EXPECT_EQ(hive.subkeys(HKCR, "").size(), 100001u);
    EXPECT_TRUE(hive.keyExists(HKCR, "KEY99999"));
    EXPECT_EQ(hive.readValue(HKCR, "values", "v77777"), "77777");
    EXPECT_TRUE(hive.deleteValue(HKCR, "Values", "V5"));
    // Read after "V5" was deleted: the neighbours must still be found under their own names,
    // whatever the hive uses to look them up. The keys are checked in the same way below.
    EXPECT_EQ(hive.readValue(HKCR, "Values", "V6"), "6");
    EXPECT_FALSE(hive.readValue(HKCR, "Values", "V5"));
    EXPECT_TRUE(hive.deleteKey(HKCR, "Key5"));
    EXPECT_FALSE(hive.keyExists(HKCR, "key5"));
    EXPECT_TRUE(hive.keyExists(HKCR, "key6"));
}

}  // namespace
}  // namespace zord
