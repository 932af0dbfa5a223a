/*
 * Checks how the choices of the add dialog are merged into an AddRequest and how its starting
 * values are read from the settings, both without a window. Merging replaces the lists and the
 * option bits it owns and keeps foreign bits; loading falls back to a default where no value is
 * stored.
 */
#include "editor/addfiles/add_request.h"
#include "editor/config/settings_access.h"

#include <gtest/gtest.h>

namespace zord {
namespace {

AddChoices sampleChoices() {
    AddChoices choices;
    choices.folder = "/game";
    choices.level = 6;
    choices.selection = {{"textures", true}, {"a.txt", false}};
    choices.storedKinds.set();
    return choices;
}

TEST(applyAddChoices, RootAndFileSpecifications) {
    AddRequest settings;
    // An old entry, to show that the list is replaced and not appended to.
    settings.files = {"stale"};
    applyAddChoices(sampleChoices(), settings);
    EXPECT_EQ(settings.rootFolder, "/game/");
    EXPECT_EQ(settings.files, (std::vector<std::string>{"textures/*.*", "a.txt"}));
    EXPECT_EQ(settings.level, 6);
}

TEST(applyAddChoices, ModeBitsReplaceOnlyTheirOwn) {
    constexpr unsigned kForeignBit = 1u << 20;
    struct Case {
        AddMode mode;
        bool recurse;
        unsigned expected;
    };
    const Case cases[] = {
        {AddMode::Add, false, 0},
        {AddMode::Move, false, AddMove},
        {AddMode::Freshen, true, AddFreshen | AddRecurseDirs},
        {AddMode::Update, false, AddUpdate},
    };
    for (const Case& c : cases) {
        AddRequest settings;
        // Starts with bits from several modes set, so one left behind would show: in the Add case
        // only kForeignBit may remain.
        settings.options = kForeignBit | AddMove | AddUpdate | AddRecurseDirs;
        AddChoices choices = sampleChoices();
        choices.mode = c.mode;
        choices.recurse = c.recurse;
        applyAddChoices(choices, settings);
        EXPECT_EQ(settings.options, c.expected | kForeignBit) << static_cast<int>(c.mode);
    }
}

TEST(applyAddChoices, CustomStoredOnlyWithExtKindAndExclusionsSplit) {
    AddRequest settings;
    AddChoices choices = sampleChoices();
    choices.customStored = "pak,wad";
    choices.excluded = "*.bak, *.tmp";
    applyAddChoices(choices, settings);
    EXPECT_EQ(settings.customStoredSuffixes, "pak,wad");
    EXPECT_EQ(settings.excluded, (std::vector<std::string>{"*.bak", "*.tmp"}));

    // The same request is used again, so the second call has to clear the suffixes the first one
    // stored.
    choices.storedKinds.reset(qx::kCustomSuffixKind);
    applyAddChoices(choices, settings);
    EXPECT_EQ(settings.customStoredSuffixes, "");
    EXPECT_FALSE(settings.storedKinds.test(qx::kCustomSuffixKind));
    EXPECT_TRUE(settings.storedKinds.test(0));
}

TEST(loadAddDialogPreset, DefaultsAndStoredValues) {
    MemorySettings empty;
    const AddDialogPreset defaults = loadAddDialogPreset(empty);
    EXPECT_TRUE(defaults.saveVisited);
    EXPECT_EQ(defaults.level, 9);
    EXPECT_EQ(defaults.mode, AddMode::Add);
    EXPECT_TRUE(defaults.storedKinds.all());
    EXPECT_FALSE(defaults.recurse);

    MemorySettings stored;
    stored.setValue(keys::AddLevel, 42);
    stored.setValue(keys::AddMode, 2);
    stored.setValue(storeFilesKey(21), false);
    stored.setValue(keys::AddCustomExcludedFiles, {"*.bak", "old file.*"});
    const AddDialogPreset preset = loadAddDialogPreset(stored);
    // 42 lies above the highest level, so it comes back as 9.
    EXPECT_EQ(preset.level, 9);  // clamped
    EXPECT_EQ(preset.mode, AddMode::Freshen);
    EXPECT_FALSE(preset.storedKinds.test(21));
    // The name with a blank is put in quotes, so that splitting the text again gives one mask and
    // not two.
    EXPECT_EQ(preset.customExcluded, "*.bak,\"old file.*\"");
}

}  // namespace
}  // namespace zord
