/*
 * Checks the rules of the main window that work without a window: the action table, the access
 * keys in menu titles, which actions are enabled, the steps of the hue button and the settings.
 * The states of the program are plain EnablingInput values; the tests set a few fields, pass them
 * to computeEnabling() and ask the result about single actions. The settings tests load from and
 * save to MemorySettings objects and look at which values were corrected and which keys were
 * written.
 */
#include "editor/config/settings_access.h"
#include "editor/mainwindow/actions.h"
#include "editor/mainwindow/main_settings.h"

#include <gtest/gtest.h>

namespace zord {
namespace {

TEST(ActionTable, EveryActionInItsSlotWithUniqueNames) {
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // An action's number must be its index in kActions. A row inserted in the table but not at
        // the same place in the enumeration shows up here.
        EXPECT_EQ(static_cast<std::size_t>(kActions[i].id), i) << kActions[i].name;
        for (std::size_t j = i + 1; j < kActionCount; ++j) {
            EXPECT_STRNE(kActions[i].name, kActions[j].name);
            // An empty shortcut means none and may occur more than once, so only real shortcuts
            // are compared. With j starting behind i each pair is looked at once.
            if (*kActions[i].shortcut) {
                EXPECT_STRNE(kActions[i].shortcut, kActions[j].shortcut) << kActions[i].name;
            }
        }
    }
}

// Titles are settled from left to right, each taking its first letter that is still free.
// "&Resource" loses R and E and gets S. "F&avorites" cannot have F, A or V, which "&View" holds by
// then, and gets O. "&Tools" therefore skips T and both o's and ends at L.
TEST(MenuTitles, AccessKeysMoveOffTheAltShortcuts) {
    // The table's Alt shortcuts take T, R, P, A, X, E and F.
    EXPECT_EQ(menuTitlesClearOfShortcuts({"&File", "&Resource", "&View", "F&avorites", "&Tools", "&Help"}),
              (std::vector<std::string>{"F&ile", "Re&source", "&View", "Fav&orites", "Too&ls", "&Help"}));
    // A literal "&&" is no access key; a title with no free letter loses its key; other scripts keep theirs.
    EXPECT_EQ(menuTitlesClearOfShortcuts({"&R&&E", "&Tube", "&Файл", "Plain"}),
              (std::vector<std::string>{"R&&E", "T&ube", "&Файл", "Plain"}));
    // Letters are characters, not bytes: Cyrillic titles keep their keys (most of them share a first byte in
    // UTF-8), and clash only on the same letter in either case.
    const std::vector<std::string> russian{"&Файл", "&Ресурсы", "&Вид", "&Избранное", "С&ервис", "&Справка"};
    // Cyrillic Р and е look like the Latin P and E that the shortcuts take, but they are other
    // characters, so these titles come back unchanged.
    EXPECT_EQ(menuTitlesClearOfShortcuts(russian), russian);
    // "&Фото" clashes with "&файл" although the case differs, and moves on to о. In the same way
    // "&ёлка" gives way to "&Ёж", and "&über" to "&Über".
    EXPECT_EQ(menuTitlesClearOfShortcuts({"&файл", "&Фото", "&Ёж", "&ёлка", "&Über", "&über"}),
              (std::vector<std::string>{"&файл", "Ф&ото", "&Ёж", "ё&лка", "&Über", "ü&ber"}));
}

TEST(ComputeEnabling, PackageStatesTable) {
    using A = ActionId;
    // These need an open package that can be edited. They are checked twice as a group, with
    // nothing open and with a package that is read-only, and must be off both times.
    const A entryCommands[] = {A::TestPackage,           A::AddFiles,   A::Extract, A::ExtractTo,
                               A::CopyReportToClipboard, A::Delete,     A::Rename,  A::CopyToClipboard,
                               A::ExtractAndOpen,        A::AddFavorite};
    EnablingInput none;
    const ActionEnabling closed = computeEnabling(none);
    for (A id : entryCommands) EXPECT_FALSE(enabledIn(closed, id)) << actionInfo(id).name;
    EXPECT_FALSE(enabledIn(closed, A::Properties));
    EXPECT_FALSE(enabledIn(closed, A::MoveToTrash));
    EXPECT_TRUE(enabledIn(closed, A::NewPackage));
    EXPECT_TRUE(enabledIn(closed, A::OpenPackage));
    EXPECT_FALSE(enabledIn(closed, A::InsertFromClipboard));
    // Files on the clipboard are enough to enable inserting, even with no package open.
    none.clipboardHasFiles = true;
    EXPECT_TRUE(enabledIn(computeEnabling(none), A::InsertFromClipboard));

    EnablingInput open;
    open.open = open.editable = open.packageFileExists = true;
    // With nothing selected the commands for the package as a whole are on, while Delete still
    // waits for a selection.
    const ActionEnabling noSelection = computeEnabling(open);
    EXPECT_TRUE(enabledIn(noSelection, A::TestPackage));
    EXPECT_TRUE(enabledIn(noSelection, A::AddFiles));
    EXPECT_TRUE(enabledIn(noSelection, A::AddFavorite));
    EXPECT_FALSE(enabledIn(noSelection, A::Delete));

    open.selectedCount = 1;
    const ActionEnabling one = computeEnabling(open);
    for (A id : {A::Delete, A::Rename, A::CopyToClipboard, A::ExtractAndOpen})
        EXPECT_TRUE(enabledIn(one, id)) << actionInfo(id).name;

    // Two selected entries switch off the commands that work on a single one; deleting and copying
    // take several.
    open.selectedCount = 2;
    const ActionEnabling two = computeEnabling(open);
    EXPECT_FALSE(enabledIn(two, A::Rename));
    EXPECT_FALSE(enabledIn(two, A::ExtractAndOpen));
    EXPECT_TRUE(enabledIn(two, A::Delete));
    EXPECT_TRUE(enabledIn(two, A::CopyToClipboard));

    // A package that is already among the favorites cannot be added again, although everything
    // else still allows it.
    open.favoritesHoldPackage = true;
    EXPECT_FALSE(enabledIn(computeEnabling(open), A::AddFavorite));

    // Here editable stays false. The commands for entries go off in spite of the selection, but
    // the properties and the trash deal with the file itself and need only that it exists.
    EnablingInput foreign;
    foreign.open = foreign.packageFileExists = true;
    foreign.selectedCount = 1;
    const ActionEnabling readOnly = computeEnabling(foreign);
    for (A id : entryCommands) EXPECT_FALSE(enabledIn(readOnly, id)) << actionInfo(id).name;
    EXPECT_TRUE(enabledIn(readOnly, A::Properties));
    EXPECT_TRUE(enabledIn(readOnly, A::MoveToTrash));
}

TEST(ComputeEnabling, ServicesOfOtherWindows) {
    EnablingInput in;
    ActionEnabling on = computeEnabling(in);
    for (ActionId id :
         {ActionId::PasswordManager, ActionId::OrganizeFavorites, ActionId::HelpContents, ActionId::HelpFaq,
          ActionId::GroupByType, ActionId::StorePassword, ActionId::RetrievePassword, ActionId::DeletePassword})
        EXPECT_FALSE(enabledIn(on, id)) << actionInfo(id).name;
    // Each field stands for something another part of the program provides, such as stored
    // passwords, favorites or a help file.
    in.passwordEntries = 1;
    in.favoritesCount = 1;
    in.helpFileExists = true;
    in.groupingAvailable = true;
    in.retrievePassAllowed = true;
    on = computeEnabling(in);
    for (ActionId id : {ActionId::PasswordManager, ActionId::OrganizeFavorites, ActionId::HelpContents,
                        ActionId::HelpFaq, ActionId::GroupByType, ActionId::RetrievePassword})
        EXPECT_TRUE(enabledIn(on, id)) << actionInfo(id).name;
    // None of the fields set above permits storing a password, so this stays off while retrieving
    // one is on.
    EXPECT_FALSE(enabledIn(on, ActionId::StorePassword));
}

// The offset climbs from 0 to 360 in 36 presses. Since 360 is a stop of its own and not yet the
// return to 0, the full round takes one press more.
TEST(HueButton, ThirtySevenPressesReturnToZero) {
    int hue = 0;
    for (int i = 0; i < 36; ++i) hue = nextHueOffset(hue);
    EXPECT_EQ(hue, 360);
    EXPECT_EQ(nextHueOffset(hue), 0);
}

TEST(MainWindowSettings, DefaultsClampsAndSavedKeys) {
    MemorySettings empty;
    const MainWindowSettings defaults = loadMainWindowSettings(empty);
    EXPECT_EQ(defaults.quickAction, QuickAction::ExtractAndOpen);
    EXPECT_EQ(defaults.pauseHint, 9000);
    EXPECT_EQ(defaults.viewStyle, ViewStyle::Report);
    EXPECT_TRUE(defaults.rowColoring);
    EXPECT_TRUE(defaults.confirmDelete);
    EXPECT_FALSE(defaults.confirmRename);

    MemorySettings stored;
    // Each value lies outside the usual range and is brought back on loading: the hint time 100
    // rises to 900, quick action 9 becomes Ask, view style -1 becomes Icons, 80 favorites are cut
    // to 50 and -5 recent files become 0. The sort column is the exception, as its minus sign
    // means descending order and has to survive.
    stored.setValue(keys::VisualPauseHint, 100);
    stored.setValue(keys::GeneralDefaultQuickAction, 9);
    stored.setValue(keys::FileListSortColumn, -4);
    stored.setValue(keys::FileListViewStyle, -1);
    stored.setValue(keys::FavoritesCapacity, 80);
    stored.setValue(keys::RecentDocsCapacity, -5);
    MainWindowSettings values = loadMainWindowSettings(stored);
    EXPECT_EQ(values.pauseHint, 900);
    EXPECT_EQ(values.quickAction, QuickAction::Ask);
    EXPECT_EQ(values.sortColumn, -4);
    EXPECT_EQ(values.viewStyle, ViewStyle::Icons);
    EXPECT_EQ(values.favoritesCapacity, 50);
    EXPECT_EQ(values.recentCapacity, 0);

    MemorySettings saved;
    // A password of nothing but spaces counts as none, so its key must not appear in the store.
    values.userPassword = "   ";
    values.sortColumn = 3;
    saveMainWindowSettings(values, saved);
    EXPECT_EQ(saved.value(keys::FileListSortColumn), 3);
    EXPECT_TRUE(saved.has(keys::ConfirmAddOptions));
    EXPECT_TRUE(saved.has(keys::PasswordsAutoManage));
    // These settings are not written back by this function, not even those it has loaded and
    // corrected, so saving cannot replace what is stored under their keys.
    EXPECT_FALSE(saved.has(keys::GeneralDefaultQuickAction));
    EXPECT_FALSE(saved.has(keys::VisualPauseHint));
    EXPECT_FALSE(saved.has(keys::FileListGroupByType));
    EXPECT_FALSE(saved.has(keys::DragFilesOut));
    EXPECT_FALSE(saved.has(keys::DropFilesIn));
    EXPECT_FALSE(saved.has(keys::DefaultsPassword));
    values.userPassword = "secret";
    // The second save goes into the same store and adds the password key now that the password is
    // not blank.
    saveMainWindowSettings(values, saved);
    EXPECT_EQ(saved.value(keys::DefaultsPassword), "secret");
}

}  // namespace
}  // namespace zord
