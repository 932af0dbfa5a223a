// The settings the main window applies from the configuration when it is created (and after the options
// dialog) and writes back when it closes.
#pragma once

#include "editor/config/config_keys.h"
#include "editor/ui/view_style.h"

#include <string>

namespace zord {

class SettingsAccess;

// Each field starts at its key's default.
struct MainWindowSettings {
    bool usePassword = keys::DefaultsUsePassword.defaultValue;
    std::string userPassword;  // the user default password
    QuickAction quickAction = static_cast<QuickAction>(keys::GeneralDefaultQuickAction.defaultValue);
    int pauseHint = keys::VisualPauseHint.defaultValue;  // ms
    bool gridLines = keys::FileListGridLines.defaultValue;
    bool rowColoring = keys::FileListRowColoring.defaultValue;
    bool autoArrange = keys::FileListIconsAutoArrange.defaultValue;
    bool wrapText = keys::FileListIconsWrapText.defaultValue;
    bool groupByType = keys::FileListGroupByType.defaultValue;
    int arrangement = keys::FileListIconsArrangement.defaultValue;
    ViewStyle viewStyle = static_cast<ViewStyle>(keys::FileListViewStyle.defaultValue);
    int sortColumn = keys::FileListSortColumn.defaultValue;
    bool toolBarVisible = keys::ToolBarVisible.defaultValue;
    bool confirmClear = keys::ConfirmClear.defaultValue;
    bool confirmDelete = keys::ConfirmDelete.defaultValue;
    bool confirmDestroy = keys::ConfirmDestroy.defaultValue;
    bool confirmExit = keys::ConfirmExit.defaultValue;
    bool confirmExtract = keys::ConfirmExtract.defaultValue;
    bool confirmOverwrite = keys::ConfirmOverwrite.defaultValue;
    bool confirmRename = keys::ConfirmRename.defaultValue;
    bool confirmAdd = keys::ConfirmAdd.defaultValue;
    bool confirmAddOptions = keys::ConfirmAddOptions.defaultValue;
    bool dragFilesOut = keys::DragFilesOut.defaultValue;
    bool dropFilesIn = keys::DropFilesIn.defaultValue;
    bool favoritesAutoFix = keys::FavoritesAutoFix.defaultValue;
    int favoritesCapacity = keys::FavoritesCapacity.defaultValue;
    int recentCapacity = keys::RecentDocsCapacity.defaultValue;
    bool autoManagePasswords = keys::PasswordsAutoManage.defaultValue;
};

// Reads every key, clamping values outside their ranges.
MainWindowSettings loadMainWindowSettings(SettingsAccess& settings);
// Writes the keys the main window owns: not the quick action, the hint pause, grouping by type or the
// drag-and-drop keys; the user default password only when it is not blank.
void saveMainWindowSettings(const MainWindowSettings& values, SettingsAccess& settings);

}  // namespace zord
