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

// A name the add step may store: not empty and one file on every system (qx::isPortableFileName, the rule
// the engine plug-in extracts by): no folder separators, control characters or : * ? " < > |, no trailing dot
// or blank, no Windows device name such as CON, aux.png or COM1.txt.
bool isStorableEntryName(std::string_view name);

// A new name for an entry: trimmed, not empty, not an extension alone (".txt"), and storable by the rule above.
// Returns the trimmed name, or nothing when the name is refused.
std::optional<std::string> validNewEntryName(std::string_view name);

// Where an entry goes below an extraction folder, as a relative path with '/' separators.
// With keepFolders the folder parts of the name are kept; a name that tries to leave the folder (a ".."
// part, a leading separator or a drive letter) is reduced to its last part, and reduced is set. Nothing
// is returned when no usable name is left ("", ".", "..") or when the entry's own name (after its last
// separator), or a kept folder part, is not one file on every system (CON, nul.txt, x.png:stream, a:b.txt).
std::optional<std::string> safeExtractPath(std::string_view entryName, bool keepFolders, bool* reduced = nullptr);

}  // namespace zord
