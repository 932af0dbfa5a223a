#include "editor/archive/load_archive_options.h"
#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"

#include "archive_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace zord;

class LoadArchiveOptionsTest : public archive_test::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        PasswordProtector::Options options;
        options.useSecretService = false;
        config.open({userDataFolder(), "zord"}, &options);
    }
    ConfigStore config;
};

TEST_F(LoadArchiveOptionsTest, DefaultsOfAnEmptyConfiguration) {
    zm.AddStoreSuffixes.reset();
    zm.ExtAddStoreSuffixes = "stale";
    zm.FSpecArgsExcl = {"stale"};
    zm.Password = "scrambled";
    zm.RootDir = "/root/dir";
    zm.ExtrBaseDir = "/extract/dir";
    zm.FSpecArgs = {"keep.txt"};
    loadArchiveOptions(zm, config);
    EXPECT_EQ(zm.AddCompLevel, 9);
    EXPECT_EQ(zm.AddOptions, unsigned(AddZipTime | AddResetArchive | AddEncrypt));
    EXPECT_TRUE(zm.AddStoreSuffixes.all());
    EXPECT_EQ(zm.ExtAddStoreSuffixes, "");
    EXPECT_TRUE(zm.FSpecArgsExcl.empty());
    EXPECT_EQ(zm.ExtrOptions, unsigned(ExtrDirNames | ExtrForceDirs | ExtrOverWrite));
    // Untouched.
    EXPECT_EQ(zm.Password, "scrambled");
    EXPECT_EQ(zm.RootDir, "/root/dir");
    EXPECT_EQ(zm.ExtrBaseDir, "/extract/dir");
    EXPECT_EQ(zm.FSpecArgs, std::vector<std::string>{"keep.txt"});
}

TEST_F(LoadArchiveOptionsTest, LevelsAndModesAreClamped) {
    struct Case {
        int level, addMode, extractMode;
        int expectLevel;
        unsigned expectAddMode, expectExtractMode;
    };
    const Case cases[] = {
        {-2, 7, 5, 0, AddUpdate, ExtrUpdate},
        {12, -1, -3, 9, 0, 0},
        {5, 1, 1, 5, AddMove, ExtrFreshen},
        {1, 2, 2, 1, AddFreshen, ExtrUpdate},
        {0, 3, 0, 0, AddUpdate, 0},
    };
    for (const auto& c : cases) {
        config.writeInteger("Compression\\Add\\Level", c.level);
        config.writeInteger("Compression\\Add\\Mode", c.addMode);
        config.writeInteger("Compression\\Extract\\Mode", c.extractMode);
        loadArchiveOptions(zm, config);
        EXPECT_EQ(zm.AddCompLevel, c.expectLevel) << c.level;
        EXPECT_EQ(zm.AddOptions & unsigned(AddMove | AddFreshen | AddUpdate), c.expectAddMode) << c.addMode;
        EXPECT_EQ(zm.ExtrOptions & unsigned(ExtrFreshen | ExtrUpdate), c.expectExtractMode) << c.extractMode;
    }
}

TEST_F(LoadArchiveOptionsTest, SuffixKindsCustomListExclusionRecursionAndOverwrite) {
    config.setValue(storeFilesKey(0), false);   // GIF
    config.setValue(storeFilesKey(21), false);  // 7Z, key "7Zp"
    config.setValue(keys::AddCustomStoreFiles, {"pak", ".DAT"});
    config.setValue(keys::AddCustomExcludedFiles, {"*.bak", "thumbs.db"});
    config.setValue(keys::AddRecurseDirs, true);
    config.setValue(keys::ExtractOverwriteExisting, false);
    loadArchiveOptions(zm, config);
    EXPECT_FALSE(zm.AddStoreSuffixes.test(0));
    EXPECT_FALSE(zm.AddStoreSuffixes.test(21));
    EXPECT_EQ(zm.AddStoreSuffixes.count(), 25u);
    EXPECT_EQ(zm.ExtAddStoreSuffixes, ".pak,.DAT");
    EXPECT_EQ(zm.FSpecArgsExcl, (std::vector<std::string>{"*.bak", "thumbs.db"}));
    EXPECT_TRUE(zm.AddOptions & AddRecurseDirs);
    EXPECT_FALSE(zm.ExtrOptions & ExtrOverWrite);

    // What the add makes of it: a.gif deflated, x.pak and y.dat stored, z.bak left out.
    for (const char* name : {"a.gif", "x.pak", "y.dat", "z.bak"}) archive_test::writeFile(src / name, archive_test::text(3000));
    ASSERT_EQ(addFiles({"*.*"}), ZipOk) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.gif", "x.pak", "y.dat"}));
    EXPECT_EQ(find("a.gif")->method, 8);
    EXPECT_EQ(find("x.pak")->method, 0);
    EXPECT_EQ(find("y.dat")->method, 0);

    config.setValue(storeFilesKey(qx::kCustomSuffixKind), false);  // EXT off: the custom list is not used
    loadArchiveOptions(zm, config);
    EXPECT_EQ(zm.ExtAddStoreSuffixes, "");
}

}  // namespace
