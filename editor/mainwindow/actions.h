// The action list of the main window: every command with its category, caption, hint, shortcut and
// image, and the enabling rules as a pure function of the window's state.
#pragma once

#include <array>
#include <string>
#include <vector>
#include <cstddef>

namespace zord {

enum class ActionId {
    NewPackage,
    OpenPackage,
    SetDefaultPassword,
    TestPackage,
    RepairPackage,
    Properties,
    MoveToTrash,
    Options,
    Exit,
    ClearRecentList,
    ClosePackage,
    AddFiles,
    InsertFromClipboard,
    Extract,
    ExtractTo,
    ExtractAndOpen,
    CopyToClipboard,
    CopyReportToClipboard,
    Rename,
    Delete,
    GroupByType,
    AddFavorite,
    OrganizeFavorites,
    FixFavorites,
    StorePassword,
    RetrievePassword,
    DeletePassword,
    AutomatePasswords,
    PasswordManager,
    GeneratePassword,
    HelpContents,
    HelpTutorial,
    HelpFaq,
    HelpSearch,
    News,
    About,
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(ActionId::About) + 1;

struct ActionInfo {
    ActionId id;
    const char* name;  // object name, as "newPackageAction"
    const char* category;
    const char* caption;   // with "&" access keys
    const char* hint;      // may be empty
    const char* shortcut;  // portable key sequence text, may be empty
    const char* image;     // icon name in the editor's icon set
    bool checkable;
};
extern const std::array<ActionInfo, kActionCount> kActions;
const ActionInfo& actionInfo(ActionId id);

// What the enabling rules look at.
struct EnablingInput {
    bool open = false;      // a package is open
    bool editable = false;  // and this installation may edit it
    bool packageFileExists = false;
    int selectedCount = 0;
    bool clipboardHasFiles = false;
    int recentCount = 0;  // entries of the recent list
    int favoritesCount = 0;
    bool favoritesHoldPackage = false;
    int passwordEntries = 0;  // entries of the password database
    bool helpFileExists = false;
    bool groupingAvailable = false;
    bool storePassAllowed = false;  // the password actions' own rules
    bool retrievePassAllowed = false;
    bool deletePassAllowed = false;
};

using ActionEnabling = std::array<bool, kActionCount>;
ActionEnabling computeEnabling(const EnablingInput& input);

// The menu bar's titles with their access keys ("&" before a letter) kept off the letters that the action
// table's Alt+letter shortcuts use, so that both work: a title whose key is taken moves its "&" to the
// first letter of the title that neither a shortcut nor an earlier title takes, and loses it when there is
// none (the menu bar stays reachable through F10 and the arrow keys).
std::vector<std::string> menuTitlesClearOfShortcuts(const std::vector<std::string>& titles);

inline bool enabledIn(const ActionEnabling& enabling, ActionId id) {
    return enabling[static_cast<std::size_t>(id)];
}

// The title bar's hue button: +10, modulo 370.
inline int nextHueOffset(int hue) {
    return (hue + 10) % 370;
}

}  // namespace zord
