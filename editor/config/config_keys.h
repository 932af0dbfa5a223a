// The key table of the configuration file: every key with its path, type, default and range, in one place.
// Code reads and writes configuration keys only through these constants (ConfigStore::value / setValue).
//
// Ranges are applied when a value is read through its key: a value below the range reads as the low end,
// above as the high end; the file keeps what was written.
#pragma once

#include "package/conventions.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

struct keys;

// Keys are made only in the key table below (struct keys) and by storeFilesKey(): a key a window names but the
// table lacks does not compile.
struct BoolKey {
    const char* path;
    bool defaultValue;

private:
    constexpr BoolKey(const char* path, bool defaultValue) : path(path), defaultValue(defaultValue) {}
    friend struct keys;
    friend const BoolKey& storeFilesKey(int kind);
};
struct IntKey {
    const char* path;
    int defaultValue;
    int low = 0;
    int high = 0;
    bool ranged = false;

    // A value read through the key: clamped into its range when it has one.
    constexpr int clamped(int value) const { return !ranged ? value : value < low ? low : value > high ? high : value; }

private:
    constexpr IntKey(const char* path, int defaultValue) : path(path), defaultValue(defaultValue) {}
    constexpr IntKey(const char* path, int defaultValue, int low, int high)
        : path(path), defaultValue(defaultValue), low(low), high(high), ranged(true) {}
    friend struct keys;
};
// A whole number that may be stored as a float ("12" or "12.0"); read rounded and clamped.
struct NumberKey {
    const char* path;
    int defaultValue;
    int low;
    int high;

private:
    constexpr NumberKey(const char* path, int defaultValue, int low, int high)
        : path(path), defaultValue(defaultValue), low(low), high(high) {}
    friend struct keys;
};
struct StringKey {
    const char* path;
    const char* defaultValue;

private:
    constexpr StringKey(const char* path, const char* defaultValue) : path(path), defaultValue(defaultValue) {}
    friend struct keys;
};
// A list of strings ("Count", "Item0"...); never written reads as the caller's list.
struct ListKey {
    const char* path;

private:
    constexpr explicit ListKey(const char* path) : path(path) {}
    friend struct keys;
};
// A numbered list ("Item_0", "Item_1"... and no "Count"): XmlStore::readNumberedItems / writeNumberedItems.
struct NumberedListKey {
    const char* path;

private:
    constexpr explicit NumberedListKey(const char* path) : path(path) {}
    friend struct keys;
};
// A protected value (a stored password).
struct ProtectedKey {
    const char* path;

private:
    constexpr explicit ProtectedKey(const char* path) : path(path) {}
    friend struct keys;
};
// A list of protected values.
struct ProtectedListKey {
    const char* path;

private:
    constexpr explicit ProtectedListKey(const char* path) : path(path) {}
    friend struct keys;
};

// The name of the first built-in skin, the default of "Visual\Skin\Name".
inline constexpr const char* kFirstBuiltInSkin = "BlueGauze";
// The default address of the news feed.
inline constexpr const char* kDefaultNewsProviderUrl = "https://www.varnok.com/backend.php";

struct keys {
    // General
    static constexpr StringKey GeneralLanguage{"General\\Language", "en"};
    static constexpr IntKey GeneralDefaultQuickAction{"General\\DefaultQuickAction", 2, 0, 4};

    // Visual
    static constexpr BoolKey VisualShowHint{"Visual\\ShowHint", true};
    static constexpr IntKey VisualPauseHint{"Visual\\PauseHint", 9000, 900, 15000};
    static constexpr BoolKey VisualSkinned{"Visual\\Skinned", false};
    static constexpr StringKey VisualSkinName{"Visual\\Skin\\Name", kFirstBuiltInSkin};
    static constexpr IntKey VisualSkinHueOffset{"Visual\\Skin\\HueOffset", 0, 0, 360};
    static constexpr IntKey VisualSkinSaturation{"Visual\\Skin\\Saturation", 0, 0, 100};
    static constexpr BoolKey FileListGridLines{"Visual\\FileList\\GridLines", false};
    static constexpr BoolKey FileListRowColoring{"Visual\\FileList\\RowColoring", true};
    static constexpr BoolKey FileListGroupByType{"Visual\\FileList\\GroupByType", false};
    static constexpr BoolKey FileListIconsAutoArrange{"Visual\\FileList\\Icons\\AutoArrange", true};
    static constexpr BoolKey FileListIconsWrapText{"Visual\\FileList\\Icons\\WrapText", true};
    static constexpr IntKey FileListIconsArrangement{"Visual\\FileList\\Icons\\Arrangement", 0, 0, 1};
    static constexpr IntKey FileListViewStyle{"Visual\\FileList\\ViewStyle", 3, 0, 3};
    // Signed: k > 0 ascending by column k (from 1), k < 0 descending by column -k, 0 ascending by column 1; the
    // list has six columns.
    static constexpr IntKey FileListSortColumn{"Visual\\FileList\\SortColumn", 0, -6, 6};
    static constexpr BoolKey ToolBarVisible{"Visual\\ToolBar\\Visible", true};

    // Confirmation
    static constexpr BoolKey ConfirmAdd{"Confirmation\\Add", false};
    static constexpr BoolKey ConfirmAddOptions{"Confirmation\\AddOptions", false};
    static constexpr BoolKey ConfirmClear{"Confirmation\\Clear", true};
    static constexpr BoolKey ConfirmDelete{"Confirmation\\Delete", true};
    static constexpr BoolKey ConfirmDestroy{"Confirmation\\Destroy", true};
    static constexpr BoolKey ConfirmExit{"Confirmation\\Exit", false};
    static constexpr BoolKey ConfirmExtract{"Confirmation\\Extract", false};
    static constexpr BoolKey ConfirmOverwrite{"Confirmation\\Overwrite", false};
    static constexpr BoolKey ConfirmRename{"Confirmation\\Rename", false};

    // Shell extensions
    static constexpr BoolKey ShellRegisterMode{"ShellExtensions\\Register\\Mode", false};
    static constexpr BoolKey DragFilesOut{"ShellExtensions\\DragAndDrop\\DragFilesOut", true};
    static constexpr BoolKey DropFilesIn{"ShellExtensions\\DragAndDrop\\DropFilesIn", true};
    // The command line that edits an extracted entry ("%f" for the file, else it is appended); empty: the desktop's
    // default application for the file's type.
    static constexpr StringKey ExternalEditorCommand{"ShellExtensions\\ExternalEditor\\Command", ""};

    // Managers
    static constexpr BoolKey FavoritesAutoFix{"Managers\\Favorites\\AutoFix", false};
    static constexpr IntKey FavoritesCapacity{"Managers\\Favorites\\Capacity", 50, 0, 50};
    static constexpr IntKey RecentDocsCapacity{"Managers\\RecentDocs\\Capacity", 10, 0, 50};
    static constexpr BoolKey PasswordsAutoManage{"Managers\\Passwords\\AutoManage", true};
    static constexpr BoolKey PasswordsGroupByProject{"Managers\\Passwords\\GroupByProject", false};
    static constexpr BoolKey PasswordsMarkUnavailable{"Managers\\Passwords\\MarkUnavailable", true};
    static constexpr BoolKey NewsUnfoldedView{"Managers\\News\\UnfoldedView", false};
    static constexpr StringKey NewsProviderUrl{"Managers\\News\\ProviderURL", kDefaultNewsProviderUrl};
    // The news window's place on the screen, "%d,%d,%d,%d" (written a second time for the screen size).
    static constexpr StringKey NewsWindowNormPos{"NewsDownloaderWnd\\NormPos", ""};

    // Tools
    static constexpr BoolKey GeneratorLowCase{"Tools\\PasswordGenerator\\Dictionary\\LowCase", true};
    static constexpr BoolKey GeneratorUpCase{"Tools\\PasswordGenerator\\Dictionary\\UpCase", false};
    static constexpr BoolKey GeneratorNum{"Tools\\PasswordGenerator\\Dictionary\\Num", false};
    static constexpr BoolKey GeneratorChar{"Tools\\PasswordGenerator\\Dictionary\\Char", false};
    static constexpr BoolKey GeneratorExt{"Tools\\PasswordGenerator\\Dictionary\\Ext", false};
    static constexpr NumberKey GeneratorPasswordLength{"Tools\\PasswordGenerator\\PasswordLength", 12, 10, 250};

    // Compression
    static constexpr IntKey AddLevel{"Compression\\Add\\Level", 9, 0, 9};
    static constexpr IntKey AddMode{"Compression\\Add\\Mode", 0, 0, 3};
    static constexpr ListKey AddCustomStoreFiles{"Compression\\Add\\CustomStoreFiles"};
    static constexpr ListKey AddCustomExcludedFiles{"Compression\\Add\\CustomExcludedFiles"};
    static constexpr BoolKey AddRecurseDirs{"Compression\\Add\\RecurseDirs", false};
    static constexpr IntKey ExtractMode{"Compression\\Extract\\Mode", 0, 0, 2};
    static constexpr BoolKey ExtractOverwriteExisting{"Compression\\Extract\\OverwriteExisting", true};
    // "Compression\Add\StoreFiles\<name>" for the 27 suffix kinds: see storeFilesKey().

    // Defaults
    static constexpr BoolKey DefaultsUsePassword{"Defaults\\UsePassword", false};
    // Written only when the user default password is not empty after trimming.
    static constexpr ProtectedKey DefaultsPassword{"Defaults\\Password"};

    // History
    static constexpr ListKey HistoryAuthor{"History\\Author"};
    static constexpr ListKey HistoryCopyrights{"History\\Copyrights"};
    static constexpr ListKey HistoryProjectName{"History\\ProjectName"};
    static constexpr ListKey HistoryPackageName{"History\\PackageName"};
    static constexpr ListKey HistoryFileMask{"History\\FileMask"};
    static constexpr StringKey HistoryCurrentFileMask{"History\\CurrentFileMask", "*.*"};
    static constexpr StringKey HistoryAddDefaultFolder{"History\\Add\\DefaultFolder", ""};
    static constexpr BoolKey HistoryAddSaveLastVisited{"History\\Add\\SaveLastVisited", true};
    static constexpr ProtectedListKey HistoryDefaultPasswords{"History\\DefaultPasswords"};

    // Main window: written by the window-placement service and the recent/favorites lists.
    static constexpr IntKey MainWndFormVersion{"MainWnd\\FormVersion", 0};
    static constexpr IntKey MainWndFlags{"MainWnd\\Flags", 0};
    static constexpr IntKey MainWndPixelsPerInch{"MainWnd\\PixelsPerInch", 96};
    // "%d,%d,%d,%d"; each is written a second time under its name + "(<width>x<height>)", see placementKey().
    static constexpr StringKey MainWndMinMaxPos{"MainWnd\\MinMaxPos", ""};
    static constexpr StringKey MainWndNormPos{"MainWnd\\NormPos", ""};
    static constexpr NumberedListKey MainWndRecentList{"MainWnd\\TMF.MRUManager"};
    static constexpr NumberedListKey MainWndFavoritesList{"MainWnd\\TMF.FavManager"};
};

// "Compression\Add\StoreFiles\<key name>" of suffix kind 0..26 (in the order of qx::kStoredSuffixKinds), default
// true. The kind "7Zp" is stored under an element whose name begins with a digit.
const BoolKey& storeFilesKey(int kind);

// A placement value's screen-size twin: path + "(" + width + "x" + height + ")", e.g. "MainWnd\NormPos(1024x768)".
std::string placementKey(std::string_view path, int screenWidth, int screenHeight);

// Calls visit(key) for every key of the table, in the table's order, each with its own type.
template <class Visit>
void forEachKey(Visit&& visit) {
    visit(keys::GeneralLanguage);
    visit(keys::GeneralDefaultQuickAction);
    visit(keys::VisualShowHint);
    visit(keys::VisualPauseHint);
    visit(keys::VisualSkinned);
    visit(keys::VisualSkinName);
    visit(keys::VisualSkinHueOffset);
    visit(keys::VisualSkinSaturation);
    visit(keys::FileListGridLines);
    visit(keys::FileListRowColoring);
    visit(keys::FileListGroupByType);
    visit(keys::FileListIconsAutoArrange);
    visit(keys::FileListIconsWrapText);
    visit(keys::FileListIconsArrangement);
    visit(keys::FileListViewStyle);
    visit(keys::FileListSortColumn);
    visit(keys::ToolBarVisible);
    visit(keys::ConfirmAdd);
    visit(keys::ConfirmAddOptions);
    visit(keys::ConfirmClear);
    visit(keys::ConfirmDelete);
    visit(keys::ConfirmDestroy);
    visit(keys::ConfirmExit);
    visit(keys::ConfirmExtract);
    visit(keys::ConfirmOverwrite);
    visit(keys::ConfirmRename);
    visit(keys::ShellRegisterMode);
    visit(keys::DragFilesOut);
    visit(keys::DropFilesIn);
    visit(keys::ExternalEditorCommand);
    visit(keys::FavoritesAutoFix);
    visit(keys::FavoritesCapacity);
    visit(keys::RecentDocsCapacity);
    visit(keys::PasswordsAutoManage);
    visit(keys::PasswordsGroupByProject);
    visit(keys::PasswordsMarkUnavailable);
    visit(keys::NewsUnfoldedView);
    visit(keys::NewsProviderUrl);
    visit(keys::NewsWindowNormPos);
    visit(keys::GeneratorLowCase);
    visit(keys::GeneratorUpCase);
    visit(keys::GeneratorNum);
    visit(keys::GeneratorChar);
    visit(keys::GeneratorExt);
    visit(keys::GeneratorPasswordLength);
    visit(keys::AddLevel);
    visit(keys::AddMode);
    for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind) visit(storeFilesKey(kind));
    visit(keys::AddCustomStoreFiles);
    visit(keys::AddCustomExcludedFiles);
    visit(keys::AddRecurseDirs);
    visit(keys::ExtractMode);
    visit(keys::ExtractOverwriteExisting);
    visit(keys::DefaultsUsePassword);
    visit(keys::DefaultsPassword);
    visit(keys::HistoryAuthor);
    visit(keys::HistoryCopyrights);
    visit(keys::HistoryProjectName);
    visit(keys::HistoryPackageName);
    visit(keys::HistoryFileMask);
    visit(keys::HistoryCurrentFileMask);
    visit(keys::HistoryAddDefaultFolder);
    visit(keys::HistoryAddSaveLastVisited);
    visit(keys::HistoryDefaultPasswords);
    visit(keys::MainWndFormVersion);
    visit(keys::MainWndFlags);
    visit(keys::MainWndPixelsPerInch);
    visit(keys::MainWndMinMaxPos);
    visit(keys::MainWndNormPos);
    visit(keys::MainWndRecentList);
    visit(keys::MainWndFavoritesList);
}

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
