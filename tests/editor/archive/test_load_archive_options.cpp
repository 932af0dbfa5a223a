/*
 * Checks how stored settings become the requests for adding to and extracting from packages. The
 * fixture opens a configuration below the test's own folder, a test writes the keys it needs, and
 * loadArchiveOptions turns them into fields and flag bits to compare. The last test also hands the
 * loaded request to a real add, so the settings are seen acting on files.
 */
#include "tests/support/temp_config.h"
#include "editor/archive/load_archive_options.h"
#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"

#include "archive_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace zord;

class LoadArchiveOptionsTest : public archive_test::ArchiveTest {
protected:
    // The environment is changed before userDataFolder() is called, so a folder looked up through
    // these variables lies under root and not in the user's home. The base SetUp() has to run
    // first, as the lines below read root.
    void SetUp() override {
        ArchiveTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        test::openTestConfig(config, userDataFolder());
    }
    ConfigStore config;
};

TEST_F(LoadArchiveOptionsTest, DefaultsOfAnEmptyConfiguration) {
    const ArchiveOptions options = loadArchiveOptions(config);
    const AddRequest& add = options.add;
    EXPECT_EQ(add.level, 9);
    EXPECT_EQ(add.options, unsigned(AddZipTime | AddResetArchive | AddEncrypt));
    EXPECT_TRUE(add.storedKinds.all());
    EXPECT_EQ(add.customStoredSuffixes, "");
    EXPECT_TRUE(add.excluded.empty());
    EXPECT_EQ(options.extractOptions, unsigned(ExtrDirNames | ExtrForceDirs | ExtrOverWrite));
    // Left to the caller.
    EXPECT_EQ(add.password, "");
    EXPECT_EQ(add.rootFolder, "");
    EXPECT_TRUE(add.files.empty());
}

TEST_F(LoadArchiveOptionsTest, LevelsAndModesAreClamped) {
    struct Case {
        int level, addMode, extractMode;
        int expectLevel;
        unsigned expectAddMode, expectExtractMode;
    };
    // Levels are held to 0..9: -2 gives 0 and 12 gives 9. A mode number past the last becomes the
    // last, so add mode 7 gives AddUpdate; a negative one sets no mode bit.
    const Case cases[] = {
        {-2, 7, 5, 0, AddUpdate, ExtrUpdate}, {12, -1, -3, 9, 0, 0},      {5, 1, 1, 5, AddMove, ExtrFreshen},
        {1, 2, 2, 1, AddFreshen, ExtrUpdate}, {0, 3, 0, 0, AddUpdate, 0},
    };
    for (const auto& c : cases) {
        config.writeInteger("Compression\\Add\\Level", c.level);
        config.writeInteger("Compression\\Add\\Mode", c.addMode);
        config.writeInteger("Compression\\Extract\\Mode", c.extractMode);
        const ArchiveOptions options = loadArchiveOptions(config);
        EXPECT_EQ(options.add.level, c.expectLevel) << c.level;
        // The mask is needed because the same word also carries default flags such as AddEncrypt.
        EXPECT_EQ(options.add.options & unsigned(AddMove | AddFreshen | AddUpdate), c.expectAddMode) << c.addMode;
        EXPECT_EQ(options.extractOptions & unsigned(ExtrFreshen | ExtrUpdate), c.expectExtractMode) << c.extractMode;
    }
}

TEST_F(LoadArchiveOptionsTest, SuffixKindsCustomListExclusionRecursionAndOverwrite) {
    config.setValue(storeFilesKey(0), false);   // GIF
    config.setValue(storeFilesKey(21), false);  // 7Z, key "7Zp"
    config.setValue(keys::AddCustomStoreFiles, {"pak", ".DAT"});
    config.setValue(keys::AddCustomExcludedFiles, {"*.bak", "thumbs.db"});
    config.setValue(keys::AddRecurseDirs, true);
    config.setValue(keys::ExtractOverwriteExisting, false);
    const ArchiveOptions options = loadArchiveOptions(config);
    EXPECT_FALSE(options.add.storedKinds.test(0));
    EXPECT_FALSE(options.add.storedKinds.test(21));
    EXPECT_EQ(options.add.storedKinds.count(), 25u);
    // A missing dot is added, letter case is kept, and the parts are joined with a bare comma.
    EXPECT_EQ(options.add.customStoredSuffixes, ".pak,.DAT");
    EXPECT_EQ(options.add.excluded, (std::vector<std::string>{"*.bak", "thumbs.db"}));
    EXPECT_TRUE(options.add.options & AddRecurseDirs);
    EXPECT_FALSE(options.extractOptions & ExtrOverWrite);

    // What the add makes of it: a.gif deflated, x.pak and y.dat stored, z.bak left out.
    for (const char* name : {"a.gif", "x.pak", "y.dat", "z.bak"})
        archive_test::writeAll(src / name, archive_test::text(3000));
    adding = options.add;
    // The copy above brings in the empty password that loading leaves, so it is set again before
    // the add.
    adding.password = password;
    ASSERT_EQ(addFiles({"*.*"}), ZipError::Ok) << events.all();
    EXPECT_EQ(names(), (std::vector<std::string>{"a.gif", "x.pak", "y.dat"}));
    // Method 8 is deflate, 0 is stored. y.dat is stored through ".DAT", so suffixes compare
    // without regard to case.
    EXPECT_EQ(find("a.gif")->method, 8);
    EXPECT_EQ(find("x.pak")->method, 0);
    EXPECT_EQ(find("y.dat")->method, 0);

    config.setValue(storeFilesKey(qx::kCustomSuffixKind), false);  // EXT off: the custom list is not used
    EXPECT_EQ(loadArchiveOptions(config).add.customStoredSuffixes, "");
}

}  // namespace
