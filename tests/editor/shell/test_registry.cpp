#include "editor/shell/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace zord {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() /
                   ("zord-registry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "-" + std::to_string(::getpid()));
    std::string file = (dir / "sub" / "registry.reg").string();

    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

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
    const std::string awkward = "\"C:\\Program Files\\zord.exe\"  /N \"%1\"\nsecond line\ttab";
    {
        FileRegistryHive hive(file);
        EXPECT_FALSE(hive.keyExists(HKCR, ".gsr"));
        ASSERT_TRUE(hive.writeValue(HKCR, ".gsr\\ShellNew", "Command", awkward));
        ASSERT_TRUE(hive.writeValue(HKCR, ".gsr", "", "zord.3DGSQxPack"));
        ASSERT_TRUE(hive.writeValue(HKLM, "Software\\Approved", "{ABC}", "desc"));
    }
    FileRegistryHive again(file);
    EXPECT_EQ(again.readValue(HKCR, ".GSR\\shellnew", "command"), awkward);
    EXPECT_EQ(again.readDefault(HKCR, ".gsr"), "zord.3DGSQxPack");
    EXPECT_TRUE(again.keyExists(HKCR, "\\.gsr\\"));
    // Roots are separate.
    EXPECT_FALSE(again.keyExists(HKCR, "Software"));
    EXPECT_EQ(again.readValue(HKLM, "software\\approved", "{abc}"), "desc");
    // A missing value of an existing key, and a missing key, read as nothing.
    EXPECT_EQ(again.readValue(HKCR, ".gsr", "Other"), std::nullopt);
    EXPECT_EQ(again.readDefault(HKCR, ".gsr\\ShellNew"), std::nullopt);
    EXPECT_EQ(again.readDefault(HKCR, "nowhere"), std::nullopt);
    // Overwriting keeps one value.
    ASSERT_TRUE(again.writeValue(HKCR, ".gsr", "", "other"));
    EXPECT_EQ(again.readDefault(HKCR, ".GSR"), "other");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file is left beside the hive.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"registry.reg"});
}

TEST_F(RegistryTest, DeletingKeysAndTrees) {
    FileRegistryHive hive(file);
    hive.writeValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{A}", "", "{A}");
    hive.writeValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", "", "{B}");
    hive.createKey(HKCR, "zord.3DGSQxPack\\Shell\\Open\\Command");
    EXPECT_EQ(hive.subkeys(HKCR, "folder\\shellex\\columnhandlers"), (std::vector<std::string>{"{A}", "{B}"}));

    // One key at a time: a key with subkeys stays.
    EXPECT_FALSE(hive.deleteKey(HKCR, "Folder\\shellex"));
    EXPECT_TRUE(hive.deleteKey(HKCR, "Folder\\shellex\\ColumnHandlers\\{a}"));
    EXPECT_EQ(hive.subkeys(HKCR, "Folder\\shellex\\ColumnHandlers"), (std::vector<std::string>{"{B}"}));
    EXPECT_FALSE(hive.deleteKey(HKCR, "Folder\\shellex\\ColumnHandlers\\{A}"));

    EXPECT_TRUE(hive.deleteTree(HKCR, "zord.3DGSQxPack\\Shell"));
    EXPECT_TRUE(hive.keyExists(HKCR, "zord.3DGSQxPack"));
    EXPECT_FALSE(hive.hasSubkeys(HKCR, "zord.3DGSQxPack"));
    EXPECT_FALSE(hive.deleteTree(HKCR, "zord.3DGSQxPack\\Shell"));
    // The root itself is never deleted.
    EXPECT_FALSE(hive.deleteTree(HKCR, ""));

    EXPECT_TRUE(hive.deleteValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", ""));
    EXPECT_TRUE(hive.keyExists(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}"));
    EXPECT_FALSE(hive.deleteValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{B}", ""));
}

TEST_F(RegistryTest, DamagedFileKeepsWhatCanBeRead) {
    fs::create_directories(fs::path(file).parent_path());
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
    EXPECT_EQ(hive.readValue(HKCR, "Good", "also"), "kept");
    EXPECT_EQ(hive.readValue(HKCR, "Good", "trailing"), std::nullopt);
    EXPECT_EQ(hive.subkeys(HKCR, ""), (std::vector<std::string>{"Good"}));
    // The next write saves a clean file that reads back the same.
    ASSERT_TRUE(hive.writeValue(HKCR, "Good", "new", "1"));
    EXPECT_EQ(content().find("garbage"), std::string::npos);
    EXPECT_EQ(FileRegistryHive(file).readValue(HKCR, "Good", "also"), "kept");
}

TEST_F(RegistryTest, UnwritableLocationFailsCleanly) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "x";
    FileRegistryHive hive((dir / "blocker" / "registry.reg").string());
    EXPECT_FALSE(hive.writeValue(HKCR, ".gsr", "", "x"));
    EXPECT_FALSE(hive.keyExists(HKCR, ".gsr"));
    // Key names cannot hold line breaks.
    FileRegistryHive good(file);
    EXPECT_FALSE(good.writeValue(HKCR, "a\nb", "", "x"));
    EXPECT_FALSE(good.createKey(HKCR, "a\r"));
}

}  // namespace
}  // namespace zord
