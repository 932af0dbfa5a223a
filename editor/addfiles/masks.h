// Wildcard masks that select items of a file list by name, and the history of masks the user typed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

enum class MaskResult { NoMatch, Match, Abort };

// Tests a name against one pattern of literal characters, "?" and "*". Characters are whole UTF-8
// characters; "?" at the end of the name consumes nothing. Abort means no later start position can match.
MaskResult matchMask(std::string_view name, std::string_view pattern);

// Splits a list of masks (or of file-name wildcards): items are separated by commas or blanks, leading
// blanks are skipped, an item in double quotes may hold blanks and commas ("" inside stands for one "),
// and a comma at the very end adds an empty item.
std::vector<std::string> splitMaskList(std::string_view list);

// Lower-cases a name with the current locale's rules, character by character.
std::string lowerName(std::string_view text);
// Upper-cases a text the same way.
std::string upperName(std::string_view text);

// Orders texts as their upper-cased forms (upperName) order, bytes unsigned, in the locale of the moment it
// was made; ASCII characters are compared without making the upper-cased forms.
class UpperCaseOrder {
public:
    UpperCaseOrder();
    // -1, 0 or 1 as upperName(a) is less than, equal to or greater than upperName(b).
    int compare(std::string_view a, std::string_view b) const;
    // The first eight bytes of upperName(text) as a big-endian number, zero bytes after a shorter text:
    // where two prefixes differ, the texts compare as they do.
    std::uint64_t prefix(std::string_view text) const;

private:
    std::array<char32_t, 128> upper_;
};

// True when the name matches one of the masks of the list; "*" matches every name. Case is ignored.
bool matchesMaskList(std::string_view name, std::string_view maskList);

// A mask list split and lower-cased once, for testing many names against it.
class MaskList {
public:
    explicit MaskList(std::string_view maskList);
    bool matches(std::string_view name) const;

private:
    std::vector<std::string> masks_;  // lower-cased
    bool matchesAll_ = false;         // the list holds a mask that is exactly "*"
};

// Puts a mask at the top of the history unless the history already holds it (compared ignoring case).
// Returns true when the history changed.
bool addMaskToHistory(std::vector<std::string>& history, const std::string& mask);

}  // namespace zord
