/*
 * Checks the configuration store from the outside: where its files lie, what a missing or damaged
 * file leads to, and how typed keys turn stored text into values. The fixture keeps the files in a
 * temporary folder and opens the store with a key file instead of the secret service. Typed reads
 * through value() apply defaults and ranges, while readInteger, readString and the raw file text
 * show what was really stored; many tests compare the two. Where a value has to survive on disk, a
 * second store opens the same paths.
 */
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
using keys = zord::keys;

// Keeps the tests off the desktop's secret service, so that protected values depend on a key file
// alone.
zord::PasswordProtector::Options noKeyring() {
    zord::PasswordProtector::Options options;
    options.useSecretService = false;
    return options;
}

class ConfigStoreTest : public ::testing::Test {
protected:
    // The base name is given here, so the files are called zord whatever the test program is
    // called. No key folder is given, which leaves the key file in the configuration folder.
    zord::UserDataPaths paths() const { return {zord::userDataFolder(), "zord"}; }
    // Gives a report when the file was damaged and nothing otherwise, which is why a plain
    // EXPECT_FALSE(open()) means a clean start.
    std::optional<zord::DamagedFileReport> open() {
        const auto options = noKeyring();
        return store.open(paths(), &options);
    }

    // Declared before the store, so the folder is made first and is still there when the store is
    // destroyed.
    zord::test::TempFolder temp;
    ConfigStore store;
};

TEST_F(ConfigStoreTest, UserDataFolderAndFileNames) {
    // The empty last part makes the path end in a separator. Path comparison tells that apart from
    // the same path without one, so the function has to return the trailing form.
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
    // The mask drops bits beyond read, write and execute, leaving exactly 0700 to compare.
    EXPECT_EQ(fs::status(paths().folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(paths().configFile()));
    EXPECT_FALSE(store.readOnly());
}

TEST_F(ConfigStoreTest, DamagedFileIsReportedOnceMovedAsideAndDefaultsApply) {
    fs::create_directories(paths().folder);
    // An earlier damaged copy stands in the way; the new one has to replace it, as the contents
    // check below shows.
    writeAll(paths().configDamagedCopy(), "older copy");
    // The closing Configuration tag is absent, so this is not well-formed XML, though the Skinned
    // value in it could be read.
    writeAll(paths().configFile(), "<Configuration><Visual><Skinned>TRUE</Skinned></Visual>");
    int reports = 0;
    zord::DamagedFileReport seen;
    // Set before open(), the call that finds the damage. Callback and return value both carry the
    // report.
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
    // The damaged text said TRUE, so FALSE here is the default and nothing was salvaged from the
    // broken file.
    EXPECT_FALSE(store.value(keys::VisualSkinned));
    EXPECT_FALSE(fs::exists(paths().configFile()));  // no file until the first write
    // Opening again with the same paths changes nothing and reports nothing.
    EXPECT_FALSE(open());
    EXPECT_EQ(reports, 1);
    // Shows that the store is still writable after the damage and the second open.
    ASSERT_TRUE(store.setValue(keys::VisualSkinned, true));
    EXPECT_TRUE(store.value(keys::VisualSkinned));
}

TEST_F(ConfigStoreTest, EmptyConfigurationReadsEveryDefaultWithoutWriting) {
    open();
    // Defaults come from the keys and are not written into the document, so exists() stays false
    // while value() has an answer.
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
    // A list key takes its fallback from the caller, not from the key table.
    EXPECT_EQ(store.value(keys::AddCustomStoreFiles, {"kept"}), std::vector<std::string>{"kept"});
    EXPECT_TRUE(store.value(keys::DefaultsPassword).password.empty());
    // A password that was never stored is empty and usable; unusable is kept for a stored value
    // that cannot be opened.
    EXPECT_TRUE(store.value(keys::DefaultsPassword).usable);
    EXPECT_FALSE(fs::exists(paths().configFile()));
}

// Every key of the table, read through the store as the windows read it: its default while the file lacks it,
// what was written once written (kept in the file under its own path), clamped into its range where it has
// one, and a password never in clear.
class KeyRoundTrip {
public:
    explicit KeyRoundTrip(ConfigStore& store) : store_(store) {}

    // Writes the opposite of the default, so a read that ignored the stored value would be
    // noticed.
    void operator()(const zord::BoolKey& key) {
        EXPECT_EQ(store_.value(key), key.defaultValue) << key.path;
        store_.setValue(key, !key.defaultValue);
        EXPECT_EQ(store_.value(key), !key.defaultValue) << key.path;
        EXPECT_TRUE(store_.exists(key.path)) << key.path;
    }
    void operator()(const zord::IntKey& key) {
        EXPECT_EQ(store_.value(key), key.defaultValue) << key.path;
        // One step beyond either end must read back as that end. For VisualPauseHint, with its
        // range of 900 to 15000, 899 reads as 900 and 15001 as 15000.
        if (key.ranged) {
            EXPECT_LE(key.low, key.defaultValue) << key.path;
            EXPECT_LE(key.defaultValue, key.high) << key.path;
            store_.setValue(key, key.low - 1);
            EXPECT_EQ(store_.value(key), key.low) << key.path;
            store_.setValue(key, key.high + 1);
            EXPECT_EQ(store_.value(key), key.high) << key.path;
            // readInteger knows nothing of the range and shows the raw value.
            EXPECT_EQ(store_.readInteger(key.path, 0), key.high + 1) << "the file keeps what was written";
        } else {
            // Without a range even a value far below the default comes back unchanged.
            store_.setValue(key, key.defaultValue - 12345);
            EXPECT_EQ(store_.value(key), key.defaultValue - 12345) << key.path;
        }
    }
    void operator()(const zord::NumberKey& key) {
        EXPECT_EQ(store_.value(key), key.defaultValue) << key.path;
        // One above the top reads as the top, then the lower end itself must pass unchanged.
        store_.setValue(key, key.high + 1);
        EXPECT_EQ(store_.value(key), key.high) << key.path;
        store_.setValue(key, key.low);
        EXPECT_EQ(store_.value(key), key.low) << key.path;
    }
    void operator()(const zord::StringKey& key) {
        EXPECT_EQ(store_.value(key), key.defaultValue) << key.path;
        // The non-ASCII letter checks that the text encoding survives writing and reading.
        store_.setValue(key, "written \u00e4");
        EXPECT_EQ(store_.value(key), "written \u00e4") << key.path;
    }
    void operator()(const zord::ListKey& key) {
        EXPECT_EQ(store_.value(key, {"fallback"}), std::vector<std::string>{"fallback"}) << key.path;
        // The blank in the second item shows that items are not split at spaces.
        store_.setValue(key, {"a", "b c"});
        EXPECT_EQ(store_.value(key), (std::vector<std::string>{"a", "b c"})) << key.path;
    }
    // Numbered lists go through their own pair of calls, and a missing one reads as empty without
    // a fallback.
    void operator()(const zord::NumberedListKey& key) {
        EXPECT_TRUE(store_.readNumberedItems(key.path).empty()) << key.path;
        ASSERT_TRUE(store_.writeNumberedItems(key.path, {"/a.gsr", "/b.gsr"}));
        EXPECT_EQ(store_.readNumberedItems(key.path), (std::vector<std::string>{"/a.gsr", "/b.gsr"})) << key.path;
    }
    void operator()(const zord::ProtectedKey& key) {
        EXPECT_EQ(store_.value(key).password, "") << key.path;
        // The path is part of the password, so two keys mixed up with each other would not compare
        // equal.
        store_.setValue(key, "pw-of-" + std::string(key.path));
        EXPECT_EQ(store_.value(key).password, "pw-of-" + std::string(key.path));
        // Searches the whole document for the common prefix, so a clear password left by a key
        // handled earlier would be found too.
        EXPECT_EQ(store_.documentText().find("pw-of-"), std::string::npos) << key.path;
    }
    void operator()(const zord::ProtectedListKey& key) {
        EXPECT_TRUE(store_.value(key).empty()) << key.path;
        // Both items share the ending -secret, so one search covers them.
        store_.setValue(key, {"first-secret", "second-secret"});
        EXPECT_EQ(store_.value(key), (std::vector<std::string>{"first-secret", "second-secret"})) << key.path;
        EXPECT_EQ(store_.documentText().find("-secret"), std::string::npos) << key.path;
    }

private:
    // Held by reference, so a copy of this object made on the way through forEachKey still works
    // on the same store.
    ConfigStore& store_;
};

TEST_F(ConfigStoreTest, EveryKeyRoundTripsWithItsDefaultAndRange) {
    open();
    std::set<std::string> seen;
    // Paths must be unique: with a shared path, the write for one key would spoil the default
    // check of the next.
    zord::forEachKey([&](const auto& key) { EXPECT_TRUE(seen.insert(key.path).second) << "twice: " << key.path; });
    // The overload is picked by the type of the key, so a new kind of key needs an operator() of
    // its own here.
    zord::forEachKey(KeyRoundTrip(store));
    // What was written reads back from the file itself.
    ConfigStore again;
    const auto options = noKeyring();
    again.open(paths(), &options);
    // The last value written to this key was high + 1, so the new store reads 15001 from the file
    // and clamps it to 15000.
    EXPECT_EQ(again.value(keys::VisualPauseHint), keys::VisualPauseHint.high);
    EXPECT_EQ(again.value(keys::NewsWindowNormPos), "written \u00e4");
}

TEST_F(ConfigStoreTest, RangesClampOnReadingWhileTheFileKeepsTheValue) {
    open();
    // stored is what goes into the file, applied is what value() must make of it.
    // FavoritesCapacity written as 80 reads as 50 and stays 80 in the file; FileListSortColumn
    // takes -3 as it is.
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
        // The raw read after the clamped one shows that clamping did not write the corrected value
        // back.
        EXPECT_EQ(store.readInteger(c.key.path, 0), c.stored) << c.key.path;
    }
}

TEST_F(ConfigStoreTest, PasswordLengthAcceptsFloatAndIntegerText) {
    open();
    // The text is read as a number, rounded, then clamped: 15.6 becomes 16, 5 is raised to 10 and
    // 300 is lowered to 250. Text that gives no usable number, nan included, yields the default of
    // 12.
    const struct {
        const char* text;
        int applied;
    } cases[] = {{"12", 12}, {"16.0", 16}, {"15.6", 16}, {"5", 10}, {"300", 250}, {"lots", 12}, {"nan", 12}};
    for (const auto& c : cases) {
        ASSERT_TRUE(store.writeString(keys::GeneratorPasswordLength.path, c.text));
        EXPECT_EQ(store.value(keys::GeneratorPasswordLength), c.applied) << c.text;
    }
    // A whole number is written without a decimal point, so it can also be read as an integer.
    ASSERT_TRUE(store.writeFloat(keys::GeneratorPasswordLength.path, 20));
    EXPECT_EQ(store.readString(keys::GeneratorPasswordLength.path), "20");
}

TEST_F(ConfigStoreTest, StoreFilesKeyBeginningWithADigitRoundTrips) {
    open();
    const int sevenZip = 21;
    ASSERT_EQ(std::string(zord::storeFilesKey(sevenZip).path), "Compression\\Add\\StoreFiles\\7Zp");
    ASSERT_TRUE(store.setValue(zord::storeFilesKey(sevenZip), false));
    // Index 0 is written as well, so that both an ordinary position and the one with the odd name
    // are covered.
    ASSERT_TRUE(store.setValue(zord::storeFilesKey(0), false));
    // XML does not allow a name to begin with a digit, yet the element is written this way, so the
    // reader must accept it.
    EXPECT_NE(readAll(paths().configFile()).find("<7Zp>FALSE</7Zp>"), std::string::npos);
    ConfigStore again;
    const auto options = noKeyring();
    EXPECT_FALSE(again.open(paths(), &options));  // a file with such a name is not damaged
    EXPECT_FALSE(again.value(zord::storeFilesKey(sevenZip)));
    EXPECT_FALSE(again.value(zord::storeFilesKey(0)));
    // Index 1 was not written and still has its default of true, so the indexes do not share a
    // path.
    EXPECT_TRUE(again.value(zord::storeFilesKey(1)));
}

TEST_F(ConfigStoreTest, GeneralSettingsReadClampedAndWritten) {
    open();
    // Written by path, without the typed keys, to plant values outside the ranges: 999 must read
    // as 360 and the text -20 as 0.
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
    // The second argument takes the place of BlueGauze as the skin name when none is stored.
    EXPECT_EQ(zord::readGeneralSettings(store, "").skinName, "");

    // The fields are filled by position, so their order in GeneralSettings matters here. 120 and
    // 40 lie within the ranges and come back unclamped.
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
    // The screen size is added to the last part of the path, NormPos becoming NormPos_1024x768_,
    // so another size has a placement of its own.
    ASSERT_TRUE(store.writeString(zord::placementKey(keys::MainWndNormPos.path, 1024, 768), "1,2,3,4"));
    EXPECT_NE(readAll(paths().configFile()).find("<NormPos_1024x768_>1,2,3,4</NormPos_1024x768_>"), std::string::npos);
    EXPECT_EQ(store.readString(zord::placementKey(keys::MainWndNormPos.path, 1024, 768)), "1,2,3,4");
}

TEST_F(ConfigStoreTest, ProtectedKeysNeverHoldTheClearPassword) {
    open();
    // The characters that mean something in XML must survive the round trip as well.
    ASSERT_TRUE(store.setValue(keys::DefaultsPassword, "s3cret & <pass>"));
    ASSERT_TRUE(store.setValue(keys::HistoryDefaultPasswords, {"first-pass", "second-pass"}));
    // Read from disk, not from the store, since the file is what must not show the passwords.
    const std::string text = readAll(paths().configFile());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("first-pass"), std::string::npos);
    // The marker shows that the value was sealed and not merely left out.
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
    // Storing the first password is what brings the key file into being, as the check below relies
    // on.
    ASSERT_TRUE(store.setValue(keys::DefaultsPassword, "kept"));
    const fs::path former = paths().folder / "zordProtect.key";
    ASSERT_TRUE(fs::exists(former));
    // The key's bytes are kept to show later that the file was moved and not made anew.
    const std::string key = readAll(former);

    ConfigStore moved;
    const auto options = noKeyring();
    // The third path names the key folder, which differs from the configuration folder this time.
    moved.open({zord::userDataFolder(), "zord", zord::userKeyFolder()}, &options);
    // This read needs the key, so it comes before the checks on where the key file now lies.
    EXPECT_EQ(moved.value(keys::DefaultsPassword).password, "kept");
    EXPECT_FALSE(fs::exists(former));
    EXPECT_EQ(readAll(keyFolder / "zordProtect.key"), key);
    // The folder made for the key is as private as the configuration folder: 0700.
    EXPECT_EQ(fs::status(keyFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
