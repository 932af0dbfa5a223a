// The settings the main window applies from the configuration when it is created (and after the options
// dialog) and writes back when it closes.
#pragma once

#include <string>

namespace zord {

class SettingsAccess;

struct MainWindowSettings {
    bool usePassword = false;
    std::string userPassword;  // the user default password
    int quickAction = 2;       // 0..4
    int pauseHint = 9000;      // 900..15000 ms
    bool gridLines = false;
    bool rowColoring = true;
    bool autoArrange = true;
    bool wrapText = true;
    bool groupByType = false;
    int arrangement = 0;  // 0..1
    int viewStyle = 3;    // 0..3: icon, small icon, list, report
    int sortColumn = 0;   // -6..6
    bool toolBarVisible = true;
    bool confirmClear = true;
    bool confirmDelete = true;
    bool confirmDestroy = true;
    bool confirmExit = false;
    bool confirmExtract = false;
    bool confirmOverwrite = false;
    bool confirmRename = false;
    bool confirmAdd = false;
    bool confirmAddOptions = false;
    bool dragFilesOut = true;
    bool dropFilesIn = true;
    bool favoritesAutoFix = false;
    int favoritesCapacity = 50;  // 0..50
    int recentCapacity = 10;     // 0..50
    bool autoManagePasswords = true;
};

// Reads every key, clamping values outside their ranges.
MainWindowSettings loadMainWindowSettings(SettingsAccess& settings);
// Writes the keys the main window owns: not the quick action, the hint pause, grouping by type or the
// drag-and-drop keys; the user default password only when it is not blank.
void saveMainWindowSettings(const MainWindowSettings& values, SettingsAccess& settings);

}  // namespace zord
