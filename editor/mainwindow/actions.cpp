/*
 * Holds the table of the main window's commands, works out which of them are enabled, and settles
 * the access keys of the menu titles. The table is constant data indexed by the value of ActionId,
 * and the flags from computeEnabling use the same index, so one id finds both a command's texts
 * and its state. The menu title pass first collects the letters of the table's shortcuts and then
 * takes the titles from first to last, each adding its own letter to those in use. No function
 * here keeps state between calls.
 */
#include "actions.h"

#include "editor/ui/translatable.h"
#include "package/codepage.h"
#include <string_view>

namespace zord {

// The rows must stand in the order of ActionId, since actionInfo uses the id's value as the index
// and does not look at the id field. A row out of place gives commands each other's texts. A
// missing row leaves the last element zeroed, and its null shortcut would break the string_view
// made in menuTitlesClearOfShortcuts.
const std::array<ActionInfo, kActionCount> kActions = {{
    {ActionId::NewPackage, "newPackageAction", "File", txNoop("&New..."), txNoop("Create new package"), "Ctrl+N", "new",
     false},
    {ActionId::OpenPackage, "openAction", "File", txNoop("&Open..."), txNoop("Open existing package"), "Ctrl+O", "open",
     false},
    {ActionId::SetDefaultPassword, "setDefaultPasswordAction", "File", txNoop("Default p&assword..."),
     txNoop("Set default password"), "", "defpass", false},
    {ActionId::TestPackage, "testPackageAction", "File", txNoop("&Test"), txNoop("Test package for errors"), "Alt+T",
     "test", false},
    {ActionId::RepairPackage, "repairPackageAction", "File", txNoop("Repair..."),
     txNoop("Try to repair broken package"), "Alt+R", "repair", false},
    {ActionId::Properties, "propertiesAction", "File", txNoop("P&roperties"),
     txNoop("Package properties (version, comments, etc.)"), "Alt+P", "properties", false},
    {ActionId::MoveToTrash, "moveToTrashAction", "File", txNoop("&Move to recycle bin"),
     txNoop("Move whole package to recycle bin"), "", "destroy", false},
    {ActionId::Options, "optionsAction", "File", txNoop("O&ptions..."), txNoop("Program setup"), "", "options", false},
    {ActionId::Exit, "exitAction", "File", txNoop("E&xit"), txNoop("Exit program"), "", "exit", false},
    {ActionId::ClearRecentList, "clearRecentListAction", "File", txNoop("Clear recent list"), "", "", "clear", false},
    {ActionId::ClosePackage, "closePackageAction", "File", txNoop("Close"), txNoop("Close the package"), "", "close",
     false},
    {ActionId::AddFiles, "addFilesAction", "Resource", txNoop("&Add..."), txNoop("Add files to package"), "Alt+A",
     "add", false},
    {ActionId::InsertFromClipboard, "insertFromClipboardAction", "Resource", txNoop("&Insert from Clipboard"),
     txNoop("Insert files to package from Clipboard"), "Ctrl+V", "paste", false},
    {ActionId::Extract, "extractAction", "Resource", txNoop("&Extract"),
     txNoop("Extract files from package to current folder"), "Alt+X", "extract", false},
    {ActionId::ExtractTo, "extractToAction", "Resource", txNoop("E&xtract to..."),
     txNoop("Extract files from package to selected folder"), "Alt+E", "extractto", false},
    {ActionId::ExtractAndOpen, "extractAndOpenAction", "Resource", txNoop("Extract && &Open"),
     txNoop("Extract file to current folder and open it"), "Ctrl+Alt+X", "extractopen", false},
    {ActionId::CopyToClipboard, "copyToClipboardAction", "Resource", txNoop("&Copy to Clipboard"),
     txNoop("Copy files from package to Clipboard"), "Ctrl+C", "copy", false},
    {ActionId::CopyReportToClipboard, "copyReportToClipboardAction", "Resource", txNoop("Copy re&port to Clipboard"),
     txNoop("Copy package file list to Clipboard"), "Ctrl+Alt+C", "report", false},
    {ActionId::Rename, "renameAction", "Resource", txNoop("&Rename"), txNoop("Rename selected file"), "F2", "rename",
     false},
    {ActionId::Delete, "deleteAction", "Resource", txNoop("&Delete"), txNoop("Delete selected files from package"),
     "Ctrl+Del", "delete", false},
    {ActionId::GroupByType, "groupByTypeAction", "View", txNoop("Group files"), txNoop("Group files by file type"), "",
     "group", true},
    {ActionId::AddFavorite, "addFavoriteAction", "Favorites", txNoop("Add current"),
     txNoop("Add current package to Favorites list"), "Alt+F", "favadd", false},
    {ActionId::OrganizeFavorites, "organizeFavoritesAction", "Favorites", txNoop("Organize..."),
     txNoop("Organize Favorites list"), "Ctrl+F", "favorganize", false},
    {ActionId::FixFavorites, "fixFavoritesAction", "Favorites", txNoop("Automated fix"),
     txNoop("Automated fix of broken (non existing) links at ZORD tool start"), "", "favfix", true},
    {ActionId::StorePassword, "storePasswordAction", "Tools", txNoop("Store password"),
     txNoop("Store package password into the Password Manager"), "Ctrl+S", "passstore", false},
    {ActionId::RetrievePassword, "retrievePasswordAction", "Tools", txNoop("Retrieve password"),
     txNoop("Try to find password for package in the Password Manager"), "Ctrl+R", "passretrieve", false},
    {ActionId::DeletePassword, "deletePasswordAction", "Tools", txNoop("Delete password"), "", "", "passdelete", false},
    {ActionId::AutomatePasswords, "automatePasswordsAction", "Tools", txNoop("Automated password managament"), "", "",
     "passauto", true},
    {ActionId::PasswordManager, "passwordManagerAction", "Tools", txNoop("Password Manager..."),
     txNoop("Manage stored passwords"), "Ctrl+P", "passman", false},
    {ActionId::GeneratePassword, "generatePasswordAction", "Tools", txNoop("Password Generator"),
     txNoop("Generate random password"), "Ctrl+G", "passgen", false},
    {ActionId::HelpContents, "helpContentsAction", "Help", txNoop("&Index"), txNoop("Help index"), "Ctrl+F1", "help",
     false},
    {ActionId::HelpTutorial, "helpTutorialAction", "Help", txNoop("Tutorials"), txNoop("Quick start tutorials"), "",
     "tutorial", false},
    {ActionId::HelpFaq, "helpFaqAction", "Help", txNoop("FAQ"), txNoop("Frequently asked questions"), "", "faq", false},
    {ActionId::HelpSearch, "helpSearchAction", "Help", txNoop("Search for a help"),
     txNoop("Search for a sentence in the ZORD's help"), "", "helpsearch", false},
    {ActionId::News, "newsAction", "Help", txNoop("&News..."),
     txNoop("Read the latest news and updates from the makers of ZORD"), "", "news", false},
    {ActionId::About, "aboutAction", "Help", txNoop("&About..."), txNoop("About window"), "", "about", false},
}};

// The index is not range-checked, so id must be one of the enumerators.
const ActionInfo& actionInfo(ActionId id) {
    return kActions[static_cast<std::size_t>(id)];
}

namespace {

// The code point of the character at text[at]; a malformed byte is no letter (kInvalidCodePoint).
char32_t codeAt(const std::string& text, std::size_t at) {
    // at is a copy, so the advance made by nextCodePoint stays here and the caller keeps its own
    // position.
    return qx::nextCodePoint(text, at);
}

// Letters an access key can take in the editor's languages: Latin (with Latin-1's accented letters) and
// Cyrillic, compared without case.
bool isKeyLetter(char32_t c) {
    // The two code points cut out of the Latin-1 range, 0xD7 and 0xF7, are the multiplication and
    // division signs.
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
           (c >= 0x400 && c <= 0x45F);
}
char32_t upperKey(char32_t c) {
    // In these three ranges a small letter lies 0x20 above its capital: U+0436 becomes U+0416.
    // 0xDF and 0xFF are left alone, because 0x20 less would be a different character and not their
    // capital.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    // These small letters lie 0x50 above their capitals: U+0451 becomes U+0401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// The byte position of the character after the title's "&" ("&&" is a literal ampersand), or npos.
std::size_t accessKeyPosition(const std::string& title) {
    // The bound i + 1 keeps title[i + 1] in range and ends at once for an empty title, where
    // size() - 1 would wrap around. A single "&" at the very end names no key.
    for (std::size_t i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != '&') continue;
        if (title[i + 1] != '&') return i + 1;
        // Together with the loop's own step this passes both characters of "&&"; otherwise the
        // second could be taken for the start of an access key. "Extract && &Open" gives the
        // position of the "O".
        ++i;
    }
    return std::string::npos;
}

// Puts the "&" before the first letter of the title not taken; a title without one has no access key.
void moveAccessKey(std::string& title, std::size_t key, const std::u32string& taken) {
    // key is the position of the letter, as accessKeyPosition returns it for this same title, so
    // the "&" is the byte before it. The scan then starts from the front, and the new key may
    // stand before the old one.
    title.erase(key - 1, 1);
    for (std::size_t i = 0; i < title.size();) {
        if (title[i] == '&') {
            i += 2;  // a literal "&&"
            continue;
        }
        // next moves past the whole character while i stays on its first byte, so the "&" lands in
        // front of a multi-byte letter and not inside it.
        std::size_t next = i;
        const char32_t code = qx::nextCodePoint(title, next);
        if (isKeyLetter(code) && taken.find(upperKey(code)) == std::u32string::npos) {
            title.insert(i, 1, '&');
            return;
        }
        i = next;
    }
}

}  // namespace

// With the table above, the Alt shortcuts take T, R, P, A, X, E and F. "&File" then becomes
// "F&ile" and adds I, "&Resource" passes over R and E to become "Re&source" and adds S, and
// "&View" keeps its V.
std::vector<std::string> menuTitlesClearOfShortcuts(const std::vector<std::string>& titles) {
    std::u32string taken;  // upper-case letters in use
    for (const ActionInfo& info : kActions) {
        const std::string_view shortcut(info.shortcut);
        // Five characters mean "Alt+" and a single key. "Ctrl+Alt+X" does not count, as it is a
        // different key combination.
        if (shortcut.size() == 5 && shortcut.starts_with("Alt+"))
            taken += upperKey(static_cast<unsigned char>(shortcut[4]));
    }
    std::vector<std::string> result;
    for (std::string title : titles) {
        const std::size_t key = accessKeyPosition(title);
        if (key != std::string::npos && taken.find(upperKey(codeAt(title, key))) != std::u32string::npos)
            moveAccessKey(title, key, taken);
        // Looked up again, because moveAccessKey may have moved the key or dropped it. The letter
        // is added for an unchanged title too, which is what keeps later titles off it.
        if (const std::size_t now = accessKeyPosition(title); now != std::string::npos)
            taken += upperKey(codeAt(title, now));
        result.push_back(std::move(title));
    }
    return result;
}

ActionEnabling computeEnabling(const EnablingInput& in) {
    ActionEnabling on;
    // Everything starts enabled and the rules below override only the actions they name, so a
    // command without a rule, such as NewPackage or Options, stays enabled. The same holds for a
    // new ActionId until it gets a rule.
    on.fill(true);
    const auto set = [&](ActionId id, bool value) { on[static_cast<std::size_t>(id)] = value; };
    // The three conditions build on each other: rename implies del, and del implies test. With an
    // editable package open and three files selected, Delete and CopyToClipboard are on, while
    // Rename and ExtractAndOpen, which need exactly one file, are off. Extract and ExtractTo use
    // test alone and need no selection.
    const bool test = in.open && in.editable;
    const bool del = test && in.selectedCount > 0;
    const bool rename = del && in.selectedCount == 1;
    set(ActionId::TestPackage, test);
    set(ActionId::Properties, in.open);
    set(ActionId::MoveToTrash, in.open);
    set(ActionId::Delete, del);
    set(ActionId::Rename, rename);
    set(ActionId::CopyToClipboard, del);
    set(ActionId::Extract, test);
    set(ActionId::ExtractTo, test);
    set(ActionId::CopyReportToClipboard, test);
    set(ActionId::AddFiles, test);
    set(ActionId::ExtractAndOpen, rename);
    set(ActionId::InsertFromClipboard, in.clipboardHasFiles);
    set(ActionId::ClearRecentList, in.recentCount > 0);
    set(ActionId::OrganizeFavorites, in.favoritesCount > 0);
    set(ActionId::AddFavorite, test && in.packageFileExists && !in.favoritesHoldPackage);
    set(ActionId::StorePassword, in.storePassAllowed);
    set(ActionId::RetrievePassword, in.retrievePassAllowed);
    set(ActionId::DeletePassword, in.deletePassAllowed);
    set(ActionId::PasswordManager, in.passwordEntries > 0);
    set(ActionId::HelpContents, in.helpFileExists);
    set(ActionId::HelpFaq, in.helpFileExists);
    set(ActionId::GroupByType, in.groupingAvailable);
    return on;
}

}  // namespace zord
