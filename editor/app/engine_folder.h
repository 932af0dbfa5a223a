// Locating the game engine's installation folder through the registry layer.
#pragma once

#include <string>
#include <string_view>

namespace zord {

class RegistryHive;

inline constexpr const char* kEngineIconKey = "Acknex map file\\DefaultIcon";
inline constexpr const char* kEngineEditorCommandKey = "Applications\\sed.exe\\shell\\open\\command";

// The first item of a command text split at blanks and commas, a double-quoted run forming one item
// (doubled quotes inside it standing for one).
std::string firstCommandItem(std::string_view text);

// The engine folder with its trailing separator, or "" when neither registry key leads to an existing
// folder: first the folder of the map-file icon, then the folder of the script editor's open command.
std::string findEngineFolder(RegistryHive& hive);

}  // namespace zord
