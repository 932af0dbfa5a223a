// What the add-files dialog hands the archive component on OK, and the choices it is made from.
#pragma once

#include "package/conventions.h"

#include <string>
#include <vector>

namespace zord {

class SettingsAccess;

// Add options of the archive component that the dialog sets or clears; every other bit is left alone.
enum AddOption : unsigned {
    AddRecurseDirs = 1u << 0,
    AddMove = 1u << 1,
    AddFreshen = 1u << 2,
    AddUpdate = 1u << 3,
};

enum class AddMode { Add = 0, Move = 1, Freshen = 2, Update = 3 };

// The add settings of the archive component, under the names it gives them.
struct AddSettings {
    std::string RootDir;                    // with a trailing separator
    int AddCompLevel = 9;
    unsigned AddOptions = 0;                // AddOption bits, plus any the component keeps
    qx::StoredKindSet AddStoreSuffixes;     // bit i for stored-suffix kind i
    std::string ExtAddStoreSuffixes;        // custom stored extensions, when kind EXT is set
    std::vector<std::string> FSpecArgsExcl; // excluded file-name wildcards
    std::vector<std::string> FSpecArgs;     // files and folders to add, relative to RootDir
};

// One selected item of the dialog's file list.
struct SelectedItem {
    std::string name;
    bool isDirectory = false;
};

// The state of the dialog's controls when OK is pressed.
struct AddChoices {
    std::string folder;                     // the folder the list shows
    int level = 9;
    AddMode mode = AddMode::Add;
    bool recurse = false;
    qx::StoredKindSet storedKinds;
    std::string customStored;               // text of the custom stored extensions field
    std::string excluded;                   // text of the excluded files field
    std::vector<SelectedItem> selection;    // in list order
};

// Fills the component's add settings from the dialog's choices. Folders become "name/*.*".
void ApplyAddChoices(const AddChoices& choices, AddSettings& settings);

// The dialog's starting values, from the configuration.
struct AddDialogPreset {
    bool saveVisited = true;
    std::string defaultFolder;
    int level = 9;
    AddMode mode = AddMode::Add;
    qx::StoredKindSet storedKinds;
    std::string customStored;               // the list joined as comma text
    std::string customExcluded;
    bool recurse = false;
};

AddDialogPreset LoadAddDialogPreset(SettingsAccess& settings);

// Joins a list as comma text: items holding blanks, commas or quotes are quoted ("" for a quote).
std::string JoinCommaText(const std::vector<std::string>& items);

}  // namespace zord
