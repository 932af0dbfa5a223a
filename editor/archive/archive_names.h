// Name rules of the archive component: wildcard matching of file specifications, which names may become
// entries, and where an entry may be written on extraction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zord {

// Matches a name against a file-name wildcard ('*' any run, '?' one character) without regard to ASCII
// case. "*" and "*.*" match every name, a name without a dot included.
bool matchesWildcard(std::string_view pattern, std::string_view name);
bool hasWildcard(std::string_view text);

// A name the add step may store: not empty, no folder separators, no control characters and none of
// : * ? " < > | (names a Windows reader of the package could not write).
bool isStorableEntryName(std::string_view name);

// A new name for an entry: trimmed, not empty, none of \ / : ? * " < > |, not an extension alone (".txt").
// Returns the trimmed name, or nothing when the name is refused.
std::optional<std::string> validNewEntryName(std::string_view name);

// Where an entry goes below an extraction folder, as a relative path with '/' separators.
// With keepFolders the folder parts of the name are kept; a name that tries to leave the folder (a ".."
// part, a leading separator or a drive letter) is reduced to its last part, and reduced is set. Nothing
// is returned when no usable name is left ("", ".", "..").
std::optional<std::string> safeExtractPath(std::string_view entryName, bool keepFolders, bool* reduced = nullptr);

}  // namespace zord
