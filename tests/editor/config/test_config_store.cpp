#include "editor/config/config_store.h"

#include "package/conventions.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using zord::ConfigStore;
using zord::test::readAll;
using zord::test::writeAll;
namespace keys = zord::keys;

zord::PasswordProtector::Options noKeyring() {
    zord::PasswordProtector::Options options;
    options.useSecretService = false;
    return options;
}

class ConfigStoreTest : public ::testing::Test {
protected:
    zord::UserDataPaths paths() const { return {zord::userDataFolder(), "zord"}; }
    std::optional<zord::DamagedFileReport> open() {
        const auto options = noKeyring();
        return store.open(paths(), &options);
    }

    zord::test::TempFolder temp;
    ConfigStore store;
};

TEST_F(ConfigStoreTest, UserDataFolderAndFileNames) {
    EXPECT_EQ(zord::userDataFolder(), temp.path() / "Varnok" / "ZORD" / "");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(zord::userDataFolder(), temp.path() / ".config" / "Varnok" / "ZORD" / "");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
    EXPECT_EQ(zord::userDataFolder(), temp.path() / ".config" / "Varnok" / "ZORD" / "");
    ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
    const zord::UserDataPaths p = paths();
    EXPECT_EQ(p.configFile(), temp.path() / "Varnok" / "ZORD" / "zord.xml");
    EXPECT_EQ(p.configDamagedCopy(), temp.path() / "Varnok" / "ZORD" / "zordOld.xml");
    EXPECT_EQ(p.passwordsFile(), temp.path() / "Varnok" / "ZORD" / "zordPassDB.xml");
    EXPECT_EQ(p.passwordsDamagedCopy(), temp.path() / "Varnok" / "ZORD" / "zordPassDBOld.xml");
    EXPECT_EQ(zord::programBaseName(), "test_config");
}

TEST_F(ConfigStoreTest, OpeningCreatesThePrivateFolderButNoFile) {
    EXPECT_FALSE(open());
    EXPECT_TRUE(fs::is_directory(paths().folder));
    EXPECT_EQ(fs::status(paths().folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(paths().configFile()));
    EXPECT_FALSE(store.readOnly());
}

TEST_F(ConfigStoreTest, DamagedFileIsReportedOnceMovedAsideAndDefaultsApply) {
    fs::create_directories(paths().folder);
    writeAll(paths().configDamagedCopy(), "older copy");
    writeAll(paths().configFile(), "<Configuration><Visual><Skinned>TRUE</Skinned></Visual>");
    int reports = 0;
    zord::DamagedFileReport seen;
    store.onDamagedFile = [&](const zord::DamagedFileReport& report) {
        ++reports;
        seen = report;
    };
    const auto report = open();
    ASSERT_TRUE(report);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(seen.error.kind, zord::StoreReadError::Kind::NotXml);
    EXPECT_EQ(seen.error.file, paths().configFile());
    EXPECT_EQ(seen.damagedCopy.filename(), "zordOld.xml");
    EXPECT_EQ(readAll(paths().configDamagedCopy()), "<Configuration><Visual><Skinned>TRUE</Skinned></Visual>");
    EXPECT_FALSE(fs::exists(paths().configFile()));
    EXPECT_FALSE(store.value(keys::VisualSkinned));
    EXPECT_FALSE(fs::exists(paths().configFile()));  // no file until the first write
    // Opening again with the same paths changes nothing and reports nothing.
    EXPECT_FALSE(open());
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(store.setValue(keys::VisualSkinned, true));
    EXPECT_TRUE(store.value(keys::VisualSkinned));
}

TEST_F(ConfigStoreTest, EmptyConfigurationReadsEveryDefaultWithoutWriting) {
    open();
    for (const auto& key : zord::keyTable()) EXPECT_FALSE(store.exists(key.path)) << key.path;
    EXPECT_EQ(store.value(keys::GeneralLanguage), "en");
    EXPECT_EQ(store.value(keys::GeneralDefaultQuickAction), 2);
    EXPECT_TRUE(store.value(keys::VisualShowHint));
    EXPECT_FALSE(store.value(keys::VisualSkinned));
    EXPECT_EQ(store.value(keys::VisualPauseHint), 9000);
    EXPECT_EQ(store.value(keys::FileListViewStyle), 3);
    EXPECT_TRUE(store.value(keys::ConfirmDelete));
    EXPECT_FALSE(store.value(keys::ConfirmExit));
    EXPECT_EQ(store.value(keys::HistoryCurrentFileMask), "*.*");
    EXPECT_EQ(store.value(keys::GeneratorPasswordLength), 12);
    EXPECT_EQ(store.value(keys::VisualSkinName), "BlueGauze");
    EXPECT_TRUE(store.value(zord::storeFilesKey(21)));
    EXPECT_EQ(store.value(keys::AddCustomStoreFiles, {"kept"}), std::vector<std::string>{"kept"});
    EXPECT_TRUE(store.value(keys::DefaultsPassword).password.empty());
    EXPECT_TRUE(store.value(keys::DefaultsPassword).usable);
    EXPECT_FALSE(fs::exists(paths().configFile()));
}

TEST_F(ConfigStoreTest, KeyTableHoldsEveryKeyWithItsTypeDefaultAndRange) {
    using zord::KeyType;
    const struct {
        const char* path;
        KeyType type;
        const char* defaultText;
        int low;
        int high;  // low > high: no range
    } expected[] = {
        {"General\\Language", KeyType::String, "en", 1, 0},
        {"General\\DefaultQuickAction", KeyType::Integer, "2", 0, 4},
        {"Visual\\ShowHint", KeyType::Boolean, "TRUE", 1, 0},
        {"Visual\\PauseHint", KeyType::Integer, "9000", 900, 15000},
        {"Visual\\Skinned", KeyType::Boolean, "FALSE", 1, 0},
        {"Visual\\Skin\\Name", KeyType::String, "BlueGauze", 1, 0},
        {"Visual\\Skin\\HueOffset", KeyType::Integer, "0", 0, 360},
        {"Visual\\Skin\\Saturation", KeyType::Integer, "0", 0, 100},
        {"Visual\\FileList\\GridLines", KeyType::Boolean, "FALSE", 1, 0},
        {"Visual\\FileList\\RowColoring", KeyType::Boolean, "TRUE", 1, 0},
        {"Visual\\FileList\\GroupByType", KeyType::Boolean, "FALSE", 1, 0},
        {"Visual\\FileList\\Icons\\AutoArrange", KeyType::Boolean, "TRUE", 1, 0},
        {"Visual\\FileList\\Icons\\WrapText", KeyType::Boolean, "TRUE", 1, 0},
        {"Visual\\FileList\\Icons\\Arrangement", KeyType::Integer, "0", 0, 1},
        {"Visual\\FileList\\ViewStyle", KeyType::Integer, "3", 0, 3},
        {"Visual\\FileList\\SortColumn", KeyType::Integer, "0", 1, 0},
        {"Visual\\ToolBar\\Visible", KeyType::Boolean, "TRUE", 1, 0},
        {"Confirmation\\Add", KeyType::Boolean, "FALSE", 1, 0},
        {"Confirmation\\AddOptions", KeyType::Boolean, "FALSE", 1, 0},
        {"Confirmation\\Clear", KeyType::Boolean, "TRUE", 1, 0},
        {"Confirmation\\Delete", KeyType::Boolean, "TRUE", 1, 0},
        {"Confirmation\\Destroy", KeyType::Boolean, "TRUE", 1, 0},
        {"Confirmation\\Exit", KeyType::Boolean, "FALSE", 1, 0},
        {"Confirmation\\Extract", KeyType::Boolean, "FALSE", 1, 0},
        {"Confirmation\\Overwrite", KeyType::Boolean, "FALSE", 1, 0},
        {"Confirmation\\Rename", KeyType::Boolean, "FALSE", 1, 0},
        {"ShellExtensions\\Register\\Mode", KeyType::Boolean, "FALSE", 1, 0},
        {"ShellExtensions\\DragAndDrop\\DragFilesOut", KeyType::Boolean, "TRUE", 1, 0},
        {"ShellExtensions\\DragAndDrop\\DropFilesIn", KeyType::Boolean, "TRUE", 1, 0},
        {"ShellExtensions\\ExternalEditor\\Command", KeyType::String, "", 1, 0},
        {"Managers\\Favorites\\AutoFix", KeyType::Boolean, "FALSE", 1, 0},
        {"Managers\\Favorites\\Capacity", KeyType::Integer, "50", 0, 50},
        {"Managers\\RecentDocs\\Capacity", KeyType::Integer, "10", 0, 50},
        {"Managers\\Passwords\\AutoManage", KeyType::Boolean, "TRUE", 1, 0},
        {"Managers\\Passwords\\GroupByProject", KeyType::Boolean, "FALSE", 1, 0},
        {"Managers\\Passwords\\MarkUnavailable", KeyType::Boolean, "TRUE", 1, 0},
        {"Managers\\News\\UnfoldedView", KeyType::Boolean, "FALSE", 1, 0},
        {"Managers\\News\\ProviderURL", KeyType::String, zord::kDefaultNewsProviderUrl, 1, 0},
        {"Tools\\PasswordGenerator\\Dictionary\\LowCase", KeyType::Boolean, "TRUE", 1, 0},
        {"Tools\\PasswordGenerator\\Dictionary\\UpCase", KeyType::Boolean, "FALSE", 1, 0},
        {"Tools\\PasswordGenerator\\Dictionary\\Num", KeyType::Boolean, "FALSE", 1, 0},
        {"Tools\\PasswordGenerator\\Dictionary\\Char", KeyType::Boolean, "FALSE", 1, 0},
        {"Tools\\PasswordGenerator\\Dictionary\\Ext", KeyType::Boolean, "FALSE", 1, 0},
        {"Tools\\PasswordGenerator\\PasswordLength", KeyType::Number, "12", 10, 250},
        {"Compression\\Add\\Level", KeyType::Integer, "9", 0, 9},
        {"Compression\\Add\\Mode", KeyType::Integer, "0", 0, 3},
        {"Compression\\Add\\StoreFiles\\GIF", KeyType::Boolean, "TRUE", 1, 0},
        {"Compression\\Add\\StoreFiles\\EXT", KeyType::Boolean, "TRUE", 1, 0},
        {"Compression\\Add\\StoreFiles\\7Zp", KeyType::Boolean, "TRUE", 1, 0},
        {"Compression\\Add\\StoreFiles\\AVI", KeyType::Boolean, "TRUE", 1, 0},
        {"Compression\\Add\\CustomStoreFiles", KeyType::List, "", 1, 0},
        {"Compression\\Add\\CustomExcludedFiles", KeyType::List, "", 1, 0},
        {"Compression\\Add\\RecurseDirs", KeyType::Boolean, "FALSE", 1, 0},
        {"Compression\\Extract\\Mode", KeyType::Integer, "0", 0, 2},
        {"Compression\\Extract\\OverwriteExisting", KeyType::Boolean, "TRUE", 1, 0},
        {"Defaults\\UsePassword", KeyType::Boolean, "FALSE", 1, 0},
        {"Defaults\\Password", KeyType::Protected, "", 1, 0},
        {"History\\Author", KeyType::List, "", 1, 0},
        {"History\\Copyrights", KeyType::List, "", 1, 0},
        {"History\\ProjectName", KeyType::List, "", 1, 0},
        {"History\\PackageName", KeyType::List, "", 1, 0},
        {"History\\FileMask", KeyType::List, "", 1, 0},
        {"History\\CurrentFileMask", KeyType::String, "*.*", 1, 0},
        {"History\\Add\\DefaultFolder", KeyType::String, "", 1, 0},
        {"History\\Add\\SaveLastVisited", KeyType::Boolean, "TRUE", 1, 0},
        {"History\\DefaultPasswords", KeyType::ProtectedList, "", 1, 0},
        {"MainWnd\\FormVersion", KeyType::Integer, "0", 1, 0},
        {"MainWnd\\Flags", KeyType::Integer, "0", 1, 0},
        {"MainWnd\\PixelsPerInch", KeyType::Integer, "96", 1, 0},
        {"MainWnd\\MinMaxPos", KeyType::String, "", 1, 0},
        {"MainWnd\\NormPos", KeyType::String, "", 1, 0},
        {"MainWnd\\TMF.MRUManager", KeyType::NumberedList, "", 1, 0},
        {"MainWnd\\TMF.FavManager", KeyType::NumberedList, "", 1, 0},
    };
    std::map<std::string, zord::KeyInfo> table;
    for (const auto& key : zord::keyTable())
        EXPECT_TRUE(table.emplace(key.path, key).second) << "duplicate " << key.path;
    for (const auto& e : expected) {
        const auto it = table.find(e.path);
        ASSERT_NE(it, table.end()) << e.path;
        EXPECT_EQ(it->second.type, e.type) << e.path;
        EXPECT_EQ(it->second.defaultText, e.defaultText) << e.path;
        EXPECT_EQ(it->second.ranged, e.low <= e.high) << e.path;
        if (e.low <= e.high) {
            EXPECT_EQ(it->second.low, e.low) << e.path;
            EXPECT_EQ(it->second.high, e.high) << e.path;
        }
    }
    for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind) {
        EXPECT_TRUE(table.count(zord::storeFilesKey(kind).path)) << kind;
        EXPECT_TRUE(zord::storeFilesKey(kind).defaultValue);
    }
    // 69 keys besides the one key per suffix kind.
    EXPECT_EQ(table.size(), 69u + qx::kStoredSuffixKindCount);
}

TEST_F(ConfigStoreTest, RangesClampOnReadingWhileTheFileKeepsTheValue) {
    open();
    const struct {
        const zord::IntKey& key;
        int stored;
        int applied;
    } cases[] = {
        {keys::FavoritesCapacity, 80, 50},
        {keys::FavoritesCapacity, -5, 0},
        {keys::FavoritesCapacity, 20, 20},
        {keys::RecentDocsCapacity, 51, 50},
        {keys::VisualPauseHint, 100, 900},
        {keys::VisualPauseHint, 20000, 15000},
        {keys::VisualSkinHueOffset, 400, 360},
        {keys::VisualSkinSaturation, -1, 0},
        {keys::AddLevel, 12, 9},
        {keys::GeneralDefaultQuickAction, 5, 4},
        {keys::FileListSortColumn, -3, -3},
        {keys::ExtractMode, 3, 2},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.setValue(c.key, c.stored));
        EXPECT_EQ(store.value(c.key), c.applied) << c.key.path << " " << c.stored;
        EXPECT_EQ(store.readInteger(c.key.path, 0), c.stored) << c.key.path;
    }
}

TEST_F(ConfigStoreTest, PasswordLengthAcceptsFloatAndIntegerText) {
    open();
    const struct {
        const char* text;
        int applied;
    } cases[] = {{"12", 12}, {"16.0", 16}, {"15.6", 16}, {"5", 10}, {"300", 250}, {"lots", 12}, {"nan", 12}};
    for (const auto& c : cases) {
        ASSERT_TRUE(store.writeString(keys::GeneratorPasswordLength.path, c.text));
        EXPECT_EQ(store.value(keys::GeneratorPasswordLength), c.applied) << c.text;
    }
    ASSERT_TRUE(store.writeFloat(keys::GeneratorPasswordLength.path, 20));
    EXPECT_EQ(store.readString(keys::GeneratorPasswordLength.path), "20");
}

TEST_F(ConfigStoreTest, StoreFilesKeyBeginningWithADigitRoundTrips) {
    open();
    const int sevenZip = 21;
    ASSERT_EQ(std::string(zord::storeFilesKey(sevenZip).path), "Compression\\Add\\StoreFiles\\7Zp");
    ASSERT_TRUE(store.setValue(zord::storeFilesKey(sevenZip), false));
    ASSERT_TRUE(store.setValue(zord::storeFilesKey(0), false));
    EXPECT_NE(readAll(paths().configFile()).find("<7Zp>FALSE</7Zp>"), std::string::npos);
    ConfigStore again;
    const auto options = noKeyring();
    EXPECT_FALSE(again.open(paths(), &options));  // a file with such a name is not damaged
    EXPECT_FALSE(again.value(zord::storeFilesKey(sevenZip)));
    EXPECT_FALSE(again.value(zord::storeFilesKey(0)));
    EXPECT_TRUE(again.value(zord::storeFilesKey(1)));
}

TEST_F(ConfigStoreTest, GeneralSettingsReadClampedAndWritten) {
    open();
    store.writeInteger(keys::VisualSkinHueOffset.path, 999);
    store.writeString(keys::VisualSkinSaturation.path, "-20");
    store.writeString(keys::GeneralLanguage.path, "ru");
    store.writeBoolean(keys::VisualShowHint.path, false);
    zord::GeneralSettings settings = zord::readGeneralSettings(store);
    EXPECT_EQ(settings.language, "ru");
    EXPECT_FALSE(settings.showHint);
    EXPECT_FALSE(settings.skinned);
    EXPECT_EQ(settings.skinName, "BlueGauze");
    EXPECT_EQ(settings.hueOffset, 360);
    EXPECT_EQ(settings.saturation, 0);
    EXPECT_EQ(zord::readGeneralSettings(store, "").skinName, "");

    settings = {"de", true, true, "Other", 120, 40};
    ASSERT_TRUE(zord::writeGeneralSettings(store, settings));
    const auto back = zord::readGeneralSettings(store);
    EXPECT_EQ(back.language, "de");
    EXPECT_TRUE(back.skinned);
    EXPECT_EQ(back.skinName, "Other");
    EXPECT_EQ(back.hueOffset, 120);
    EXPECT_EQ(back.saturation, 40);
}

TEST_F(ConfigStoreTest, PlacementKeysGetTheScreenSizeInTheirElementName) {
    open();
    ASSERT_TRUE(store.writeString(zord::placementKey(keys::MainWndNormPos.path, 1024, 768), "1,2,3,4"));
    EXPECT_NE(readAll(paths().configFile()).find("<NormPos_1024x768_>1,2,3,4</NormPos_1024x768_>"), std::string::npos);
    EXPECT_EQ(store.readString(zord::placementKey(keys::MainWndNormPos.path, 1024, 768)), "1,2,3,4");
}

TEST_F(ConfigStoreTest, ProtectedKeysNeverHoldTheClearPassword) {
    open();
    ASSERT_TRUE(store.setValue(keys::DefaultsPassword, "s3cret & <pass>"));
    ASSERT_TRUE(store.setValue(keys::HistoryDefaultPasswords, {"first-pass", "second-pass"}));
    const std::string text = readAll(paths().configFile());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("first-pass"), std::string::npos);
    EXPECT_NE(text.find("<Password>{ZP1}"), std::string::npos);
    const auto stored = store.value(keys::DefaultsPassword);
    EXPECT_TRUE(stored.usable);
    EXPECT_EQ(stored.password, "s3cret & <pass>");
    EXPECT_EQ(store.value(keys::HistoryDefaultPasswords), (std::vector<std::string>{"first-pass", "second-pass"}));
}

// The key of protected values lives in the user's data folder, apart from the configuration it protects;
// a key file still in the configuration folder moves there, and what it protects stays readable.
TEST_F(ConfigStoreTest, KeyFileLivesInTheDataFolderApartFromTheConfiguration) {
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(zord::userKeyFolder(), temp.path() / ".local" / "share" / "Varnok" / "ZORD" / "");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    EXPECT_EQ(zord::userKeyFolder(), temp.path() / ".local" / "share" / "Varnok" / "ZORD" / "");
    ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    const fs::path keyFolder = temp.path() / "data" / "Varnok" / "ZORD" / "";
    EXPECT_EQ(zord::userKeyFolder(), keyFolder);

    open();  // as before: the key file in the configuration folder
    ASSERT_TRUE(store.setValue(keys::DefaultsPassword, "kept"));
    const fs::path former = paths().folder / "zordProtect.key";
    ASSERT_TRUE(fs::exists(former));
    const std::string key = readAll(former);

    ConfigStore moved;
    const auto options = noKeyring();
    moved.open({zord::userDataFolder(), "zord", zord::userKeyFolder()}, &options);
    EXPECT_EQ(moved.value(keys::DefaultsPassword).password, "kept");
    EXPECT_FALSE(fs::exists(former));
    EXPECT_EQ(readAll(keyFolder / "zordProtect.key"), key);
    EXPECT_EQ(fs::status(keyFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
