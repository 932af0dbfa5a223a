// Wildcard masks that select items of a file list by name, and the history of masks the user typed.
#pragma once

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
