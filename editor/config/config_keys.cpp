#include "config_keys.h"

#include "package/conventions.h"

#include <deque>

namespace zord {

const BoolKey& storeFilesKey(int kind) {
    static const std::vector<BoolKey> table = [] {
        static std::deque<std::string> paths;  // stable storage for the key paths
        std::vector<BoolKey> keys;
        for (const auto& suffixKind : qx::kStoredSuffixKinds) {
            paths.push_back(std::string("Compression\\Add\\StoreFiles\\") + suffixKind.keyName);
            keys.push_back({paths.back().c_str(), true});
        }
        return keys;
    }();
    return table.at(static_cast<std::size_t>(kind));
}

std::string placementKey(std::string_view path, int screenWidth, int screenHeight) {
    return std::string(path) + "(" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ")";
}

namespace {

KeyInfo info(const BoolKey& key) {
    return {key.path, KeyType::Boolean, key.defaultValue ? "TRUE" : "FALSE"};
}
KeyInfo info(const IntKey& key) {
    return {key.path, KeyType::Integer, std::to_string(key.defaultValue), key.ranged, key.low, key.high};
}
KeyInfo info(const NumberKey& key) {
    return {key.path, KeyType::Number, std::to_string(key.defaultValue), true, key.low, key.high};
}
KeyInfo info(const StringKey& key) {
    return {key.path, KeyType::String, key.defaultValue};
}
KeyInfo info(const ListKey& key) {
    return {key.path, KeyType::List, ""};
}
KeyInfo info(const ProtectedKey& key) {
    return {key.path, KeyType::Protected, ""};
}
KeyInfo info(const ProtectedListKey& key) {
    return {key.path, KeyType::ProtectedList, ""};
}

}  // namespace

const std::vector<KeyInfo>& keyTable() {
    using namespace keys;
    static const std::vector<KeyInfo> table = [] {
        std::vector<KeyInfo> rows = {info(GeneralLanguage),
                                     info(GeneralDefaultQuickAction),
                                     info(VisualShowHint),
                                     info(VisualPauseHint),
                                     info(VisualSkinned),
                                     info(VisualSkinName),
                                     info(VisualSkinHueOffset),
                                     info(VisualSkinSaturation),
                                     info(FileListGridLines),
                                     info(FileListRowColoring),
                                     info(FileListGroupByType),
                                     info(FileListIconsAutoArrange),
                                     info(FileListIconsWrapText),
                                     info(FileListIconsArrangement),
                                     info(FileListViewStyle),
                                     info(FileListSortColumn),
                                     info(ToolBarVisible),
                                     info(ConfirmAdd),
                                     info(ConfirmAddOptions),
                                     info(ConfirmClear),
                                     info(ConfirmDelete),
                                     info(ConfirmDestroy),
                                     info(ConfirmExit),
                                     info(ConfirmExtract),
                                     info(ConfirmOverwrite),
                                     info(ConfirmRename),
                                     info(ShellRegisterMode),
                                     info(DragFilesOut),
                                     info(DropFilesIn),
                                     info(ExternalEditorCommand),
                                     info(FavoritesAutoFix),
                                     info(FavoritesCapacity),
                                     info(RecentDocsCapacity),
                                     info(PasswordsAutoManage),
                                     info(PasswordsGroupByProject),
                                     info(PasswordsMarkUnavailable),
                                     info(NewsUnfoldedView),
                                     info(NewsProviderUrl),
                                     info(GeneratorLowCase),
                                     info(GeneratorUpCase),
                                     info(GeneratorNum),
                                     info(GeneratorChar),
                                     info(GeneratorExt),
                                     info(GeneratorPasswordLength),
                                     info(AddLevel),
                                     info(AddMode)};
        for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind) rows.push_back(info(storeFilesKey(kind)));
        for (const KeyInfo& row : {info(AddCustomStoreFiles),
                                   info(AddCustomExcludedFiles),
                                   info(AddRecurseDirs),
                                   info(ExtractMode),
                                   info(ExtractOverwriteExisting),
                                   info(DefaultsUsePassword),
                                   info(DefaultsPassword),
                                   info(HistoryAuthor),
                                   info(HistoryCopyrights),
                                   info(HistoryProjectName),
                                   info(HistoryPackageName),
                                   info(HistoryFileMask),
                                   info(HistoryCurrentFileMask),
                                   info(HistoryAddDefaultFolder),
                                   info(HistoryAddSaveLastVisited),
                                   info(HistoryDefaultPasswords),
                                   info(MainWndFormVersion),
                                   info(MainWndFlags),
                                   info(MainWndPixelsPerInch),
                                   info(MainWndMinMaxPos),
                                   info(MainWndNormPos)}) {
            rows.push_back(row);
        }
        KeyInfo recent = info(MainWndRecentList);
        recent.type = KeyType::NumberedList;
        KeyInfo favorites = info(MainWndFavoritesList);
        favorites.type = KeyType::NumberedList;
        rows.push_back(recent);
        rows.push_back(favorites);
        return rows;
    }();
    return table;
}

}  // namespace zord
