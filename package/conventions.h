// Container conventions both deliverables rely on: flat entry names, the stored-suffix kinds and
// the rule that turns the enabled kinds into the suffix set a writer stores without compression,
// and the normalisation of a package password.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

struct StoredSuffixKind {
    const char* caption;  // as the add-files dialog shows it
    const char* keyName;  // last part of the configuration key "Compression\Add\StoreFiles\<keyName>"
    const char* suffix;   // the suffix matched, without dot; empty for the custom kind
};

inline constexpr int kStoredSuffixKindCount = 27;
inline constexpr int kCustomSuffixKind = 18;  // "EXT": the user's own list

extern const std::array<StoredSuffixKind, kStoredSuffixKindCount> kStoredSuffixKinds;

using StoredKindSet = std::bitset<kStoredSuffixKindCount>;

// The suffix set sent to the writer, in kind order: ".suffix" for every enabled kind but EXT, then, when
// EXT is enabled, each item of the custom list (separated by commas, semicolons or colons; blanks trimmed;
// empty items skipped) with a leading dot added where missing, in lower case.
std::vector<std::string> storedSuffixSet(const StoredKindSet& enabled, std::string_view customList);

// True when the name ends in one of the suffixes (each given with its dot), compared without regard to case.
bool hasStoredSuffix(std::string_view name, const std::vector<std::string>& suffixes);

// The entry name of a source path: the part after its last slash or backslash.
std::string flatEntryName(std::string_view path);

// A package password as given by a user: leading and trailing blanks (spaces, tabs, line ends) removed.
std::string trimPassword(std::string_view text);

// ASCII case folding used by every case-insensitive comparison of entry names and suffixes.
std::string asciiLower(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Control characters, which no entry name may hold when it is added or extracted: the C0 controls (bytes
// below 0x20) and DEL. Other bytes, those of UTF-8 sequences and of code pages included, are not.
bool isControlCharacter(char c);
bool hasControlCharacter(std::string_view text);

// A name as a message or a diagnostic line shows it: a line feed, carriage return and tab as \n, \r and \t,
// every other control character as \xNN (two lower-case hexadecimal digits), every other byte unchanged. The
// result holds no control character, so a name cannot end a line or begin one of its own. It is for showing
// only: backslashes, common in names written on Windows, are not doubled, so the text cannot always be turned
// back into the name.
std::string printableName(std::string_view name);

}  // namespace qx
