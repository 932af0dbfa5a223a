/*
 * Splits mask lists, matches names against them and compares texts without regard to case.
 * MaskList lower-cases its masks once and each tested name once, then runs the case-sensitive
 * matchMask on the results. All case mapping goes through mapCase, which takes ASCII from a table
 * kept per thread and the other characters from the wide-character functions. UpperCaseOrder holds
 * its own copy of the upper-case table, so its ASCII path needs neither a locale query nor a new
 * string.
 */
#include "masks.h"

#include "package/codepage.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cwctype>
#include <string>

namespace zord {
namespace {

// Length in bytes of the UTF-8 character that starts at text[pos]; a byte that does not start a valid
// sequence counts as one character of its own.
std::size_t charLength(std::string_view text, std::size_t pos) {
    // 0x80 to 0xC1 and 0xF8 upwards cannot lead a character here, so such a byte has length 1. The
    // same holds when the text ends too early or a following byte is not of the form 10xxxxxx. The
    // result is at least 1, so loops that step by it come to an end.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = (lead < 0xF0) ? 3 : 1;
    else if (lead >= 0xC2)
        length = 2;
    if (pos + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
    return length;
}

// Needs the length charLength gave for the same position, as nothing is checked again here. For
// example the bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[pos + i])); };
    switch (length) {
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        default:
            return b(0);
    }
}

// Control characters count as blanks, but not the zero character, which ends a list in
// splitMaskList.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ' && c != '\0';
}

}  // namespace

// Walks both texts together and calls itself for the part after a "*". For "b.txt" and "*.txt" the
// rest ".txt" fails at "b" and matches one character later. The comparison is exact, so callers
// that ignore case must map both sides first. The dot is an ordinary character: "readme" does not
// match "*.*".
MaskResult matchMask(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            if (p == pattern.size()) return MaskResult::Match;
            const std::string_view rest = pattern.substr(p);
            while (n < name.size()) {
                const MaskResult result = matchMask(name.substr(n), rest);
                // Abort is passed up as well as Match: if an inner "*" ran out of name, starting
                // the outer one later leaves even less name. This spares patterns with several
                // stars a great many useless retries.
                if (result != MaskResult::NoMatch) return result;
                n += charLength(name, n);
            }
            // Something must still follow the "*", but the name is used up. So "*?" does not match
            // an empty name, although a "?" alone does.
            return MaskResult::Abort;
        }
        const std::size_t patternChar = charLength(pattern, p);
        if (pattern[p] == '?') {
            // consumes one character of the name, or nothing at its end
        } else {
            if (n >= name.size()) return MaskResult::NoMatch;
            const std::size_t nameChar = charLength(name, n);
            if (nameChar != patternChar || name.compare(n, nameChar, pattern.substr(p, patternChar)) != 0)
                return MaskResult::NoMatch;
        }
        // At the end of the name only a "?" gets this far, and it moves on in the pattern alone:
        // "a?" matches "a".
        if (n < name.size()) n += charLength(name, n);
        p += patternChar;
    }
    return n >= name.size() ? MaskResult::Match : MaskResult::NoMatch;
}

std::vector<std::string> splitMaskList(std::string_view list) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < list.size() && isBlank(list[i])) ++i;
    while (i < list.size()) {
        std::string item;
        if (list[i] == '"') {
            ++i;
            while (i < list.size()) {
                if (list[i] == '"') {
                    if (i + 1 < list.size() && list[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
        } else {
            const std::size_t start = i;
            while (i < list.size() && !isBlank(list[i]) && list[i] != ',' && list[i] != '\0') ++i;
            item.assign(list.substr(start, i - start));
            // A zero character outside quotes ends the whole list, whatever comes after it.
            if (i < list.size() && list[i] == '\0') i = list.size();
        }
        items.push_back(std::move(item));
        while (i < list.size() && isBlank(list[i])) ++i;
        // The comma is optional after an item, so blanks alone separate too. For "a," the empty
        // item is added here, because the loop ends before it could read one; for "a,,b" the next
        // round yields it.
        if (i < list.size() && list[i] == ',') {
            if (i + 1 == list.size()) items.emplace_back();
            do ++i;
            while (i < list.size() && isBlank(list[i]));
        }
    }
    return items;
}

namespace {

// The case mappings of the ASCII characters in the current locale, made again when LC_CTYPE changes
// (in a Turkish locale the upper case of "i" is not ASCII): names are mostly ASCII, and a table spares
// the wide-character functions for every character of them.
struct AsciiCaseTable {
    std::string locale;
    bool made = false;
    std::array<char32_t, 128> upper{};
    std::array<char32_t, 128> lower{};
};

// The setlocale call with a null pointer only asks for the name. That name is copied into the
// table, since a later setlocale may overwrite the returned text. The reference stays valid for
// the thread, but its contents change when a later call finds another locale.
const AsciiCaseTable& asciiCaseTable() {
    thread_local AsciiCaseTable table;
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (!current) current = "";
    if (!table.made || table.locale != current) {
        table.locale = current;
        for (std::wint_t c = 0; c < 128; ++c) {
            table.upper[c] = static_cast<char32_t>(std::towupper(c));
            table.lower[c] = static_cast<char32_t>(std::towlower(c));
        }
        table.made = true;
    }
    return table;
}

// The result can differ in length from the text, because a mapped character may need more or fewer
// bytes; positions in one must not be used in the other.
template <typename Map>
std::string mapCase(std::string_view text, const std::array<char32_t, 128>& ascii, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const char32_t mapped = ascii[byte];
            if (mapped < 0x80)
                out += static_cast<char>(mapped);
            else
                qx::appendUtf8(out, mapped);
            ++i;
            continue;
        }
        const std::size_t length = charLength(text, i);
        const char32_t c = decode(text, i, length);
        if (length == 1) {
            out += text[i];  // a stray byte stays as it is
        } else {
            qx::appendUtf8(out, static_cast<char32_t>(map(static_cast<std::wint_t>(c))));
        }
        i += length;
    }
    return out;
}

}  // namespace

std::string lowerName(std::string_view text) {
    return mapCase(text, asciiCaseTable().lower, [](std::wint_t c) { return std::towlower(c); });
}

std::string upperName(std::string_view text) {
    return mapCase(text, asciiCaseTable().upper, [](std::wint_t c) { return std::towupper(c); });
}

UpperCaseOrder::UpperCaseOrder() : upper_(asciiCaseTable().upper) {}

int UpperCaseOrder::compare(std::string_view a, std::string_view b) const {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // The tests for 0x80 come first, since the table has only 128 entries. Everything before i
        // is ASCII, so both substrings start at a whole character.
        if (x >= 0x80 || y >= 0x80 || upper_[x] >= 0x80 || upper_[y] >= 0x80) {
            // From here on the characters need the wide-character rules: the same prefix lies behind.
            const int order = upperName(a.substr(i)).compare(upperName(b.substr(i)));
            return (order > 0) - (order < 0);
        }
        if (upper_[x] != upper_[y]) return upper_[x] < upper_[y] ? -1 : 1;
    }
    // One text is the start of the other here, and the shorter one goes first: "ab" before "abc".
    return (a.size() > b.size()) - (a.size() < b.size());
}

// "ab" gives 0x41 and 0x42, moved up by six bytes to 0x4142000000000000. Equal prefixes decide
// nothing, so the full compare is still needed then.
std::uint64_t UpperCaseOrder::prefix(std::string_view text) const {
    std::uint64_t prefix = 0;
    std::size_t i = 0;
    for (; i < 8 && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || upper_[c] >= 0x80) break;
        prefix = (prefix << 8) | upper_[c];
    }
    if (i < 8 && i < text.size()) {
        const std::string rest = upperName(text.substr(i));
        for (std::size_t j = 0; i < 8 && j < rest.size(); ++i, ++j)
            prefix = (prefix << 8) | static_cast<unsigned char>(rest[j]);
    }
    // Shifting a 64-bit value by 64 is undefined, so the empty text gets its 0 separately.
    return i == 0 ? 0 : prefix << (8 * (8 - i));
}

MaskList::MaskList(std::string_view maskList) {
    for (const std::string& mask : splitMaskList(maskList)) {
        if (mask == "*") matchesAll_ = true;
        masks_.push_back(lowerName(mask));
    }
}

// An empty list matches no name. An empty mask, as left by a last comma, matches only an empty
// name.
bool MaskList::matches(std::string_view name) const {
    if (matchesAll_) return true;
    if (masks_.empty()) return false;
    const std::string lowered = lowerName(name);
    for (const std::string& mask : masks_)
        if (matchMask(lowered, mask) == MaskResult::Match) return true;
    return false;
}

bool matchesMaskList(std::string_view name, std::string_view maskList) {
    return MaskList(maskList).matches(name);
}

// A mask that is already there is not moved to the top, and the length of the history has no limit
// here.
bool addMaskToHistory(std::vector<std::string>& history, const std::string& mask) {
    const std::string lower = lowerName(mask);
    for (const std::string& item : history)
        if (lowerName(item) == lower) return false;
    history.insert(history.begin(), mask);
    return true;
}

}  // namespace zord
