/*
 * Checks the settings access against a real XML file in both directions: a store attached to the
 * file feeds the add dialog's preset, and a value set through the same access object is read back
 * by a second store.
 */
#include "editor/addfiles/add_request.h"
#include "editor/config/store_settings_access.h"
#include "editor/config/xml_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace zord {
namespace {

// The dialog's preset read from a real settings file, through the store.
TEST(StoreSettingsAccess, PresetFromASettingsFile) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zord-addfiles-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "zord.xml";
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?><Configuration><Compression><Add><Level>3</Level><StoreFiles><7Zp>false</7Zp>"
               "</StoreFiles><CustomExcludedFiles><Count>2</Count><Item0>*.bak</Item0><Item1>*.tmp</Item1>"
               "</CustomExcludedFiles></Add></Compression></Configuration>";
    }
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(store.attach(file).has_value());
    StoreSettingsAccess settings(store);
    const AddDialogPreset preset = loadAddDialogPreset(settings);
    EXPECT_EQ(preset.level, 3);
    // The file sets 7Zp to false under StoreFiles, which clears bit 21; bit 0, for which the file
    // has no element, stays set.
    EXPECT_FALSE(preset.storedKinds.test(21));
    EXPECT_TRUE(preset.storedKinds.test(0));
    EXPECT_EQ(preset.customExcluded, "*.bak,*.tmp");

    settings.setValue(keys::HistoryAddDefaultFolder, "/game");
    // A second store attached to the same path sees "/game" only if setValue has already written
    // it to the file.
    XmlStore again("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(again.attach(file).has_value());
    EXPECT_EQ(again.readString("History\\Add\\DefaultFolder"), "/game");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zord
