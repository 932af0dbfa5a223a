#include "masks.h"

#include "package/codepage.h"

#include <cwctype>

namespace zord {
namespace {

// Length in bytes of the UTF-8 character that starts at text[pos]; a byte that does not start a valid
// sequence counts as one character of its own.
std::size_t charLength(std::string_view text, std::size_t pos) {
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

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ' && c != '\0';
}

}  // namespace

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
                if (result != MaskResult::NoMatch) return result;
                n += charLength(name, n);
            }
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
            if (i < list.size() && list[i] == '\0') i = list.size();
        }
        items.push_back(std::move(item));
        while (i < list.size() && isBlank(list[i])) ++i;
        if (i < list.size() && list[i] == ',') {
            if (i + 1 == list.size()) items.emplace_back();
            do ++i;
            while (i < list.size() && isBlank(list[i]));
        }
    }
    return items;
}

namespace {

template <typename Map>
std::string mapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = charLength(text, i);
        const char32_t c = decode(text, i, length);
        if (length == 1 && c >= 0x80) {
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
    return mapCase(text, [](std::wint_t c) { return std::towlower(c); });
}

std::string upperName(std::string_view text) {
    return mapCase(text, [](std::wint_t c) { return std::towupper(c); });
}

MaskList::MaskList(std::string_view maskList) {
    for (const std::string& mask : splitMaskList(maskList)) {
        if (mask == "*") matchesAll_ = true;
        masks_.push_back(lowerName(mask));
    }
}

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

bool addMaskToHistory(std::vector<std::string>& history, const std::string& mask) {
    const std::string lower = lowerName(mask);
    for (const std::string& item : history)
        if (lowerName(item) == lower) return false;
    history.insert(history.begin(), mask);
    return true;
}

}  // namespace zord
