// What the add-files dialog hands the archive component on OK, and the choices it is made from.
#pragma once

#include "editor/archive/package_archive.h"
#include "package/conventions.h"

#include <string>
#include <string_view>
#include <vector>

namespace zord {

class SettingsAccess;

enum class AddMode { Add = 0, Move = 1, Freshen = 2, Update = 3 };

// One selected item of the dialog's file list.
struct SelectedItem {
    std::string name;
    bool isDirectory = false;
};

// The state of the dialog's controls when OK is pressed.
struct AddChoices {
    std::string folder;  // the folder the list shows
    int level = 9;
    AddMode mode = AddMode::Add;
    bool recurse = false;
    qx::StoredKindSet storedKinds;
    std::string customStored;             // text of the custom stored extensions field
    std::string excluded;                 // text of the excluded files field
    std::vector<SelectedItem> selection;  // in list order
};

// Fills an add request from the dialog's choices: rootFolder, level, the mode and recursion bits of options
// (every other option is left as it was), the stored suffixes, the exclusions and the files. Folders become
// "name/*.*", relative to rootFolder.
void applyAddChoices(const AddChoices& choices, AddRequest& request);

// The dialog's starting values, read from the configuration (every field is set by loadAddDialogPreset).
struct AddDialogPreset {
    bool saveVisited = false;
    std::string defaultFolder;
    int level = 0;
    AddMode mode = AddMode::Add;
    qx::StoredKindSet storedKinds;
    std::string customStored;  // the list joined as comma text
    std::string customExcluded;
    bool recurse = false;
};

AddDialogPreset loadAddDialogPreset(SettingsAccess& settings);

// Joins a list as comma text: items holding blanks, commas or quotes are quoted ("" for a quote).
std::string joinCommaText(const std::vector<std::string>& items);
// Splits comma text: items are separated by commas, and by blanks outside double quotes; a quoted item keeps
// its blanks and commas ("" inside quotes for a quote). The inverse of joinCommaText.
std::vector<std::string> splitCommaText(std::string_view text);

}  // namespace zord
