/*
 * Copies the main window's settings between the configuration store and a plain struct. Two tables
 * pair each boolean or integer key with the struct member that holds it, so loading and saving are
 * loops over the same rows. The enumerations and the password need conversions or conditions and
 * are handled by hand after the loops, which means a new setting of that sort must be added in
 * both functions.
 */
#include "main_settings.h"

#include "editor/config/settings_access.h"
#include "file_list.h"

namespace zord {
namespace {

// Ties a key to a struct member through a pointer to member. The key is held by reference, so it
// must be an object that lives as long as the table. Loading ignores the saved flag; saving skips
// rows where it is false, so their stored values stay as they were.
struct BoolSetting {
    const BoolKey& key;
    bool MainWindowSettings::*field;
    bool saved;
};

const BoolSetting kBoolSettings[] = {
    {keys::DefaultsUsePassword, &MainWindowSettings::usePassword, true},
    {keys::FileListGridLines, &MainWindowSettings::gridLines, true},
    {keys::FileListRowColoring, &MainWindowSettings::rowColoring, true},
    {keys::FileListIconsAutoArrange, &MainWindowSettings::autoArrange, true},
    {keys::FileListIconsWrapText, &MainWindowSettings::wrapText, true},
    {keys::FileListGroupByType, &MainWindowSettings::groupByType, false},
    {keys::ToolBarVisible, &MainWindowSettings::toolBarVisible, true},
    {keys::ConfirmClear, &MainWindowSettings::confirmClear, true},
    {keys::ConfirmDelete, &MainWindowSettings::confirmDelete, true},
    {keys::ConfirmDestroy, &MainWindowSettings::confirmDestroy, true},
    {keys::ConfirmExit, &MainWindowSettings::confirmExit, true},
    {keys::ConfirmExtract, &MainWindowSettings::confirmExtract, true},
    {keys::ConfirmOverwrite, &MainWindowSettings::confirmOverwrite, true},
    {keys::ConfirmRename, &MainWindowSettings::confirmRename, true},
    {keys::ConfirmAdd, &MainWindowSettings::confirmAdd, true},
    {keys::ConfirmAddOptions, &MainWindowSettings::confirmAddOptions, true},
    {keys::DragFilesOut, &MainWindowSettings::dragFilesOut, false},
    {keys::DropFilesIn, &MainWindowSettings::dropFilesIn, false},
    {keys::FavoritesAutoFix, &MainWindowSettings::favoritesAutoFix, true},
    {keys::PasswordsAutoManage, &MainWindowSettings::autoManagePasswords, true},
};

struct IntSetting {
    const IntKey& key;
    int MainWindowSettings::*field;
    bool saved;
};

const IntSetting kIntSettings[] = {
    {keys::VisualPauseHint, &MainWindowSettings::pauseHint, false},
    {keys::FileListIconsArrangement, &MainWindowSettings::arrangement, true},
    {keys::FileListSortColumn, &MainWindowSettings::sortColumn, true},
    {keys::FavoritesCapacity, &MainWindowSettings::favoritesCapacity, true},
    {keys::RecentDocsCapacity, &MainWindowSettings::recentCapacity, true},
};

}  // namespace

MainWindowSettings loadMainWindowSettings(SettingsAccess& settings) {
    MainWindowSettings values;
    // values.*s.field selects the member that this row names, so one loop serves fields of the
    // same type.
    for (const BoolSetting& s : kBoolSettings) values.*s.field = settings.value(s.key);
    for (const IntSetting& s : kIntSettings) values.*s.field = settings.value(s.key);
    // The keys' ranges are the enumerations' values.
    values.quickAction = static_cast<QuickAction>(settings.value(keys::GeneralDefaultQuickAction));
    // Goes through viewStyleOf to turn the stored integer into a style; saving casts the style
    // back to int.
    values.viewStyle = viewStyleOf(settings.value(keys::FileListViewStyle));
    values.userPassword = settings.value(keys::DefaultsPassword);
    return values;
}

void saveMainWindowSettings(const MainWindowSettings& values, SettingsAccess& settings) {
    for (const BoolSetting& s : kBoolSettings)
        if (s.saved) settings.setValue(s.key, values.*s.field);
    for (const IntSetting& s : kIntSettings)
        if (s.saved) settings.setValue(s.key, values.*s.field);
    settings.setValue(keys::FileListViewStyle, static_cast<int>(values.viewStyle));
    // A blank password leaves the stored one untouched, so emptying the field does not erase the
    // key.
    if (!trimBlanks(values.userPassword).empty()) settings.setValue(keys::DefaultsPassword, values.userPassword);
}

}  // namespace zord
