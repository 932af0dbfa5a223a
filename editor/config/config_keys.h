// The key table of the configuration file: every key with its path, type, default and range, in one place.
// Code reads and writes configuration keys only through these constants (ConfigStore::value / setValue).
//
// Ranges are applied when a value is read through its key: a value below the range reads as the low end,
// above as the high end; the file keeps what was written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

struct BoolKey {
    const char* path;
    bool defaultValue;
};
struct IntKey {
    const char* path;
    int defaultValue;
    int low;
    int high;
    bool ranged;
};
// A whole number that may be stored as a float ("12" or "12.0"); read rounded and clamped.
struct NumberKey {
    const char* path;
    int defaultValue;
    int low;
    int high;
};
struct StringKey {
    const char* path;
    const char* defaultValue;
};
// A list of strings ("Count", "Item0"...); never written reads as the caller's list.
struct ListKey {
    const char* path;
};
// A protected value (a stored password).
struct ProtectedKey {
    const char* path;
};
// A list of protected values.
struct ProtectedListKey {
    const char* path;
};

constexpr IntKey ranged(const char* path, int value, int low, int high) {
    return {path, value, low, high, true};
}
constexpr IntKey unranged(const char* path, int value) {
    return {path, value, 0, 0, false};
}

// The name of the first built-in skin, the default of "Visual\Skin\Name".
inline constexpr const char* kFirstBuiltInSkin = "BlueGauze";
// The default address of the news feed.
inline constexpr const char* kDefaultNewsProviderUrl = "https://www.varnok.com/backend.php";

namespace keys {

// General
inline constexpr StringKey GeneralLanguage{"General\\Language", "en"};
inline constexpr IntKey GeneralDefaultQuickAction = ranged("General\\DefaultQuickAction", 2, 0, 4);

// Visual
inline constexpr BoolKey VisualShowHint{"Visual\\ShowHint", true};
inline constexpr IntKey VisualPauseHint = ranged("Visual\\PauseHint", 9000, 900, 15000);
inline constexpr BoolKey VisualSkinned{"Visual\\Skinned", false};
inline constexpr StringKey VisualSkinName{"Visual\\Skin\\Name", kFirstBuiltInSkin};
inline constexpr IntKey VisualSkinHueOffset = ranged("Visual\\Skin\\HueOffset", 0, 0, 360);
inline constexpr IntKey VisualSkinSaturation = ranged("Visual\\Skin\\Saturation", 0, 0, 100);
inline constexpr BoolKey FileListGridLines{"Visual\\FileList\\GridLines", false};
inline constexpr BoolKey FileListRowColoring{"Visual\\FileList\\RowColoring", true};
inline constexpr BoolKey FileListGroupByType{"Visual\\FileList\\GroupByType", false};
inline constexpr BoolKey FileListIconsAutoArrange{"Visual\\FileList\\Icons\\AutoArrange", true};
inline constexpr BoolKey FileListIconsWrapText{"Visual\\FileList\\Icons\\WrapText", true};
inline constexpr IntKey FileListIconsArrangement = ranged("Visual\\FileList\\Icons\\Arrangement", 0, 0, 1);
inline constexpr IntKey FileListViewStyle = ranged("Visual\\FileList\\ViewStyle", 3, 0, 3);
// Signed: k > 0 ascending by column k (from 1), k < 0 descending by column -k, 0 ascending by column 1.
inline constexpr IntKey FileListSortColumn = unranged("Visual\\FileList\\SortColumn", 0);
inline constexpr BoolKey ToolBarVisible{"Visual\\ToolBar\\Visible", true};

// Confirmation
inline constexpr BoolKey ConfirmAdd{"Confirmation\\Add", false};
inline constexpr BoolKey ConfirmAddOptions{"Confirmation\\AddOptions", false};
inline constexpr BoolKey ConfirmClear{"Confirmation\\Clear", true};
inline constexpr BoolKey ConfirmDelete{"Confirmation\\Delete", true};
inline constexpr BoolKey ConfirmDestroy{"Confirmation\\Destroy", true};
inline constexpr BoolKey ConfirmExit{"Confirmation\\Exit", false};
inline constexpr BoolKey ConfirmExtract{"Confirmation\\Extract", false};
inline constexpr BoolKey ConfirmOverwrite{"Confirmation\\Overwrite", false};
inline constexpr BoolKey ConfirmRename{"Confirmation\\Rename", false};

// Shell extensions
inline constexpr BoolKey ShellRegisterMode{"ShellExtensions\\Register\\Mode", false};
inline constexpr BoolKey DragFilesOut{"ShellExtensions\\DragAndDrop\\DragFilesOut", true};
inline constexpr BoolKey DropFilesIn{"ShellExtensions\\DragAndDrop\\DropFilesIn", true};
// The command line that edits an extracted entry ("%f" for the file, else it is appended); empty: the desktop's
// default application for the file's type.
inline constexpr StringKey ExternalEditorCommand{"ShellExtensions\\ExternalEditor\\Command", ""};

// Managers
inline constexpr BoolKey FavoritesAutoFix{"Managers\\Favorites\\AutoFix", false};
inline constexpr IntKey FavoritesCapacity = ranged("Managers\\Favorites\\Capacity", 50, 0, 50);
inline constexpr IntKey RecentDocsCapacity = ranged("Managers\\RecentDocs\\Capacity", 10, 0, 50);
inline constexpr BoolKey PasswordsAutoManage{"Managers\\Passwords\\AutoManage", true};
inline constexpr BoolKey PasswordsGroupByProject{"Managers\\Passwords\\GroupByProject", false};
inline constexpr BoolKey PasswordsMarkUnavailable{"Managers\\Passwords\\MarkUnavailable", true};
inline constexpr BoolKey NewsUnfoldedView{"Managers\\News\\UnfoldedView", false};
inline constexpr StringKey NewsProviderUrl{"Managers\\News\\ProviderURL", kDefaultNewsProviderUrl};

// Tools
inline constexpr BoolKey GeneratorLowCase{"Tools\\PasswordGenerator\\Dictionary\\LowCase", true};
inline constexpr BoolKey GeneratorUpCase{"Tools\\PasswordGenerator\\Dictionary\\UpCase", false};
inline constexpr BoolKey GeneratorNum{"Tools\\PasswordGenerator\\Dictionary\\Num", false};
inline constexpr BoolKey GeneratorChar{"Tools\\PasswordGenerator\\Dictionary\\Char", false};
inline constexpr BoolKey GeneratorExt{"Tools\\PasswordGenerator\\Dictionary\\Ext", false};
inline constexpr NumberKey GeneratorPasswordLength{"Tools\\PasswordGenerator\\PasswordLength", 12, 10, 250};

// Compression
inline constexpr IntKey AddLevel = ranged("Compression\\Add\\Level", 9, 0, 9);
inline constexpr IntKey AddMode = ranged("Compression\\Add\\Mode", 0, 0, 3);
inline constexpr ListKey AddCustomStoreFiles{"Compression\\Add\\CustomStoreFiles"};
inline constexpr ListKey AddCustomExcludedFiles{"Compression\\Add\\CustomExcludedFiles"};
inline constexpr BoolKey AddRecurseDirs{"Compression\\Add\\RecurseDirs", false};
inline constexpr IntKey ExtractMode = ranged("Compression\\Extract\\Mode", 0, 0, 2);
inline constexpr BoolKey ExtractOverwriteExisting{"Compression\\Extract\\OverwriteExisting", true};
// "Compression\Add\StoreFiles\<name>" for the 27 suffix kinds: see storeFilesKey().

// Defaults
inline constexpr BoolKey DefaultsUsePassword{"Defaults\\UsePassword", false};
// Written only when the user default password is not empty after trimming.
inline constexpr ProtectedKey DefaultsPassword{"Defaults\\Password"};

// History
inline constexpr ListKey HistoryAuthor{"History\\Author"};
inline constexpr ListKey HistoryCopyrights{"History\\Copyrights"};
inline constexpr ListKey HistoryProjectName{"History\\ProjectName"};
inline constexpr ListKey HistoryPackageName{"History\\PackageName"};
inline constexpr ListKey HistoryFileMask{"History\\FileMask"};
inline constexpr StringKey HistoryCurrentFileMask{"History\\CurrentFileMask", "*.*"};
inline constexpr StringKey HistoryAddDefaultFolder{"History\\Add\\DefaultFolder", ""};
inline constexpr BoolKey HistoryAddSaveLastVisited{"History\\Add\\SaveLastVisited", true};
inline constexpr ProtectedListKey HistoryDefaultPasswords{"History\\DefaultPasswords"};

// Main window: written by the window-placement service and the recent/favorites lists.
inline constexpr IntKey MainWndFormVersion = unranged("MainWnd\\FormVersion", 0);
inline constexpr IntKey MainWndFlags = unranged("MainWnd\\Flags", 0);
inline constexpr IntKey MainWndPixelsPerInch = unranged("MainWnd\\PixelsPerInch", 96);
// "%d,%d,%d,%d"; each is written a second time under its name + "(<width>x<height>)", see placementKey().
inline constexpr StringKey MainWndMinMaxPos{"MainWnd\\MinMaxPos", ""};
inline constexpr StringKey MainWndNormPos{"MainWnd\\NormPos", ""};
// Numbered lists ("Item_0", "Item_1"... and no "Count"): XmlStore::readNumberedItems / writeNumberedItems.
inline constexpr ListKey MainWndRecentList{"MainWnd\\TMF.MRUManager"};
inline constexpr ListKey MainWndFavoritesList{"MainWnd\\TMF.FavManager"};

}  // namespace keys

// "Compression\Add\StoreFiles\<key name>" of suffix kind 0..26 (in the order of qx::kStoredSuffixKinds), default
// true. The kind "7Zp" is stored under an element whose name begins with a digit.
const BoolKey& storeFilesKey(int kind);

// A placement value's screen-size twin: path + "(" + width + "x" + height + ")", e.g. "MainWnd\NormPos(1024x768)".
std::string placementKey(std::string_view path, int screenWidth, int screenHeight);

// One row of the key table, for code that walks every key (the options dialog's reset, tests).
enum class KeyType { String, Integer, Number, Boolean, List, NumberedList, Protected, ProtectedList };
struct KeyInfo {
    std::string path;
    KeyType type;
    std::string defaultText;  // "" for lists and protected values; "TRUE"/"FALSE" for booleans
    bool ranged = false;
    int low = 0;
    int high = 0;
};
const std::vector<KeyInfo>& keyTable();

}  // namespace zord
