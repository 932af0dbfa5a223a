#include "actions.h"

namespace zord {

const std::array<ActionInfo, kActionCount> kActions = {{
    {ActionId::acNew, "acNew", "File", "&New...", "Create new package", "Ctrl+N", "new", false},
    {ActionId::acOpen, "acOpen", "File", "&Open...", "Open existing package", "Ctrl+O", "open", false},
    {ActionId::acSetDefPass, "acSetDefPass", "File", "Default p&assword...", "Set default password", "", "defpass", false},
    {ActionId::acTest, "acTest", "File", "&Test", "Test package for errors", "Alt+T", "test", false},
    {ActionId::acRepair, "acRepair", "File", "Repair...", "Try to repair broken package", "Alt+R", "repair", false},
    {ActionId::acProperties, "acProperties", "File", "P&roperties", "Package properties (version, comments, etc.)", "Alt+P", "properties", false},
    {ActionId::acDestroy, "acDestroy", "File", "&Move to recycle bin", "Move whole package to recycle bin", "", "destroy", false},
    {ActionId::acOptions, "acOptions", "File", "O&ptions...", "Program setup", "", "options", false},
    {ActionId::acExit, "acExit", "File", "E&xit", "Exit program", "", "exit", false},
    {ActionId::acClearRecentList, "acClearRecentList", "File", "Clear recent list", "", "", "clear", false},
    {ActionId::acFileClose, "acFileClose", "File", "Close", "Close the package", "", "close", false},
    {ActionId::acAdd, "acAdd", "Resource", "&Add...", "Add files to package", "Alt+A", "add", false},
    {ActionId::acInsFromClpbrd, "acInsFromClpbrd", "Resource", "&Insert from Clipboard", "Insert files to package from Clipboard", "Ctrl+V", "paste", false},
    {ActionId::acExtract, "acExtract", "Resource", "&Extract", "Extract files from package to current folder", "Alt+X", "extract", false},
    {ActionId::acExtractTo, "acExtractTo", "Resource", "E&xtract to...", "Extract files from package to selected folder", "Alt+E", "extractto", false},
    {ActionId::acExtractNOpen, "acExtractNOpen", "Resource", "Extract && &Open", "Extract file to current folder and open it", "Ctrl+Alt+X", "extractopen", false},
    {ActionId::acCopyToClpbrd, "acCopyToClpbrd", "Resource", "&Copy to Clipboard", "Copy files from package to Clipboard", "Ctrl+C", "copy", false},
    {ActionId::acCopyRepToClbrd, "acCopyRepToClbrd", "Resource", "Copy re&port to Clipboard", "Copy package file list to Clipboard", "Ctrl+Alt+C", "report", false},
    {ActionId::acRename, "acRename", "Resource", "&Rename", "Rename selected file", "F2", "rename", false},
    {ActionId::acDelete, "acDelete", "Resource", "&Delete", "Delete selected files from package", "Ctrl+Del", "delete", false},
    {ActionId::acGrouped, "acGrouped", "View", "Group files", "Group files by file type", "", "group", true},
    {ActionId::acAddCurrent, "acAddCurrent", "Favorites", "Add current", "Add current package to Favorites list", "Alt+F", "favadd", false},
    {ActionId::acOrganizeFav, "acOrganizeFav", "Favorites", "Organize...", "Organize Favorites list", "Ctrl+F", "favorganize", false},
    {ActionId::acAutoFixFav, "acAutoFixFav", "Favorites", "Automated fix", "Automated fix of broken (non existing) links at ZORD tool start", "", "favfix", true},
    {ActionId::acStorePass, "acStorePass", "Tools", "Store password", "Store package password into the Password Manager", "Ctrl+S", "passstore", false},
    {ActionId::acRetrievePass, "acRetrievePass", "Tools", "Retrieve password", "Try to find password for package in the Password Manager", "Ctrl+R", "passretrieve", false},
    {ActionId::acDeletePass, "acDeletePass", "Tools", "Delete password", "", "", "passdelete", false},
    {ActionId::acAutoPM, "acAutoPM", "Tools", "Automated password managament", "", "", "passauto", true},
    {ActionId::acPassMan, "acPassMan", "Tools", "Password Manager...", "Manage stored passwords", "Ctrl+P", "passman", false},
    {ActionId::acGeneratePwd, "acGeneratePwd", "Tools", "Password Generator", "Generate random password", "Ctrl+G", "passgen", false},
    {ActionId::acHelpIndex, "acHelpIndex", "Help", "&Index", "Help index", "Ctrl+F1", "help", false},
    {ActionId::acHelpTut, "acHelpTut", "Help", "Tutorials", "Quick start tutorials", "", "tutorial", false},
    {ActionId::acFAQ, "acFAQ", "Help", "FAQ", "Frequently asked questions", "", "faq", false},
    {ActionId::acHelpSearch, "acHelpSearch", "Help", "Search for a help", "Search for a sentence in the ZORD's help", "", "helpsearch", false},
    {ActionId::acNews, "acNews", "Help", "&News...", "Read the latest news and updates from the makers of ZORD", "", "news", false},
    {ActionId::acAbout, "acAbout", "Help", "&About...", "About window", "", "about", false},
}};

const ActionInfo& actionInfo(ActionId id) { return kActions[static_cast<std::size_t>(id)]; }

ActionEnabling computeEnabling(const EnablingInput& in) {
    ActionEnabling on;
    on.fill(true);
    const auto set = [&](ActionId id, bool value) { on[static_cast<std::size_t>(id)] = value; };
    const bool test = in.open && in.editable;
    const bool del = test && in.selectedCount > 0;
    const bool rename = del && in.selectedCount == 1;
    set(ActionId::acTest, test);
    set(ActionId::acProperties, in.open);
    set(ActionId::acDestroy, in.open);
    set(ActionId::acDelete, del);
    set(ActionId::acRename, rename);
    set(ActionId::acCopyToClpbrd, del);
    set(ActionId::acExtract, test);
    set(ActionId::acExtractTo, test);
    set(ActionId::acCopyRepToClbrd, test);
    set(ActionId::acAdd, test);
    set(ActionId::acExtractNOpen, rename);
    set(ActionId::acInsFromClpbrd, in.clipboardHasFiles);
    set(ActionId::acOrganizeFav, in.favoritesCount > 0);
    set(ActionId::acAddCurrent, test && in.packageFileExists && !in.favoritesHoldPackage);
    set(ActionId::acStorePass, in.storePassAllowed);
    set(ActionId::acRetrievePass, in.retrievePassAllowed);
    set(ActionId::acDeletePass, in.deletePassAllowed);
    set(ActionId::acPassMan, in.passwordEntries > 0);
    set(ActionId::acHelpIndex, in.helpFileExists);
    set(ActionId::acFAQ, in.helpFileExists);
    set(ActionId::acGrouped, in.groupingAvailable);
    return on;
}

}  // namespace zord
