#include "main_settings.h"

#include "editor/addfiles/settings_access.h"
#include "file_list.h"

#include <algorithm>

namespace zord {
namespace {

struct BoolKey {
    const char* key;
    bool MainWindowSettings::*field;
    bool saved;
};

const BoolKey kBoolKeys[] = {
    {"Defaults\\UsePassword", &MainWindowSettings::usePassword, true},
    {"Visual\\FileList\\GridLines", &MainWindowSettings::gridLines, true},
    {"Visual\\FileList\\RowColoring", &MainWindowSettings::rowColoring, true},
    {"Visual\\FileList\\Icons\\AutoArrange", &MainWindowSettings::autoArrange, true},
    {"Visual\\FileList\\Icons\\WrapText", &MainWindowSettings::wrapText, true},
    {"Visual\\FileList\\GroupByType", &MainWindowSettings::groupByType, false},
    {"Visual\\ToolBar\\Visible", &MainWindowSettings::toolBarVisible, true},
    {"Confirmation\\Clear", &MainWindowSettings::confirmClear, true},
    {"Confirmation\\Delete", &MainWindowSettings::confirmDelete, true},
    {"Confirmation\\Destroy", &MainWindowSettings::confirmDestroy, true},
    {"Confirmation\\Exit", &MainWindowSettings::confirmExit, true},
    {"Confirmation\\Extract", &MainWindowSettings::confirmExtract, true},
    {"Confirmation\\Overwrite", &MainWindowSettings::confirmOverwrite, true},
    {"Confirmation\\Rename", &MainWindowSettings::confirmRename, true},
    {"Confirmation\\Add", &MainWindowSettings::confirmAdd, true},
    {"Confirmation\\AddOptions", &MainWindowSettings::confirmAddOptions, true},
    {"ShellExtensions\\DragAndDrop\\DragFilesOut", &MainWindowSettings::dragFilesOut, false},
    {"ShellExtensions\\DragAndDrop\\DropFilesIn", &MainWindowSettings::dropFilesIn, false},
    {"Managers\\Favorites\\AutoFix", &MainWindowSettings::favoritesAutoFix, true},
    {"Managers\\Passwords\\AutoManage", &MainWindowSettings::autoManagePasswords, true},
};

struct IntKey {
    const char* key;
    int MainWindowSettings::*field;
    int low;
    int high;
    bool saved;
};

const IntKey kIntKeys[] = {
    {"General\\DefaultQuickAction", &MainWindowSettings::quickAction, 0, 4, false},
    {"Visual\\PauseHint", &MainWindowSettings::pauseHint, 900, 15000, false},
    {"Visual\\FileList\\Icons\\Arrangement", &MainWindowSettings::arrangement, 0, 1, true},
    {"Visual\\FileList\\ViewStyle", &MainWindowSettings::viewStyle, 0, 3, true},
    {"Visual\\FileList\\SortColumn", &MainWindowSettings::sortColumn, -kFileListColumns, kFileListColumns, true},
    {"Managers\\Favorites\\Capacity", &MainWindowSettings::favoritesCapacity, 0, 50, true},
    {"Managers\\RecentDocs\\Capacity", &MainWindowSettings::recentCapacity, 0, 50, true},
};

}  // namespace

MainWindowSettings loadMainWindowSettings(SettingsAccess& settings) {
    MainWindowSettings values;
    for (const BoolKey& k : kBoolKeys) values.*k.field = settings.readBool(k.key, values.*k.field);
    for (const IntKey& k : kIntKeys)
        values.*k.field = std::clamp(settings.readInt(k.key, values.*k.field), k.low, k.high);
    values.userPassword = settings.readProtected("Defaults\\Password");
    return values;
}

void saveMainWindowSettings(const MainWindowSettings& values, SettingsAccess& settings) {
    for (const BoolKey& k : kBoolKeys)
        if (k.saved) settings.writeBool(k.key, values.*k.field);
    for (const IntKey& k : kIntKeys)
        if (k.saved) settings.writeInt(k.key, values.*k.field);
    if (!trimBlanks(values.userPassword).empty()) settings.writeProtected("Defaults\\Password", values.userPassword);
}

}  // namespace zord
