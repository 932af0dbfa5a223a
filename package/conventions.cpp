/*
 * Holds the rules for names, suffixes and passwords as functions without shared state.
 * storedSuffixSet turns the enabled kinds and the user's own list into dotted suffixes, the form
 * hasStoredSuffix expects when it tests a name. Case folding, blanks and control characters are
 * judged on single ASCII bytes, independent of the locale, so the bytes of multi-byte UTF-8
 * characters pass through unchanged.
 */
#include "conventions.h"

#include <algorithm>

namespace qx {

// A row's index is its bit in StoredKindSet, so moving a row changes what a set means, and the EXT
// row must stay at kCustomSuffixKind. The caption can differ from the suffix matched: DVR stands
// for "dvr-ms".
const std::array<StoredSuffixKind, kStoredSuffixKindCount> kStoredSuffixKinds = {{
    {"GIF", "GIF", "gif"},    {"PNG", "PNG", "png"},    {"Z", "Z", "z"},       {"ZIP", "ZIP", "zip"},
    {"ZOO", "ZOO", "zoo"},    {"ARC", "ARC", "arc"},    {"LZH", "LZH", "lzh"}, {"ARJ", "ARJ", "arj"},
    {"TAZ", "TAZ", "taz"},    {"TGZ", "TGZ", "tgz"},    {"LHA", "LHA", "lha"}, {"RAR", "RAR", "rar"},
    {"ACE", "ACE", "ace"},    {"CAB", "CAB", "cab"},    {"GZ", "GZ", "gz"},    {"GZIP", "GZIP", "gzip"},
    {"JAR", "JAR", "jar"},    {"EXE", "EXE", "exe"},    {"EXT", "EXT", ""},    {"JPG", "JPG", "jpg"},
    {"JPEG", "JPEG", "jpeg"}, {"7Z", "7Zp", "7zp"},     {"MP3", "MP3", "mp3"}, {"WMV", "WMV", "wmv"},
    {"WMA", "WMA", "wma"},    {"DVR", "DVR", "dvr-ms"}, {"AVI", "AVI", "avi"},
}};

// Letters beyond ASCII are not folded, so an accented capital and its small form compare as
// different.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the argument's characters and is valid only as long as they are.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Duplicates are kept. With only EXT enabled, the list " TXT;.Log,," gives ".txt" and ".log".
std::vector<std::string> storedSuffixSet(const StoredKindSet& enabled, std::string_view customList) {
    std::vector<std::string> suffixes;
    for (int kind = 0; kind < kStoredSuffixKindCount; ++kind) {
        if (kind != kCustomSuffixKind && enabled.test(kind))
            suffixes.push_back(std::string(".") + kStoredSuffixKinds[kind].suffix);
    }
    if (!enabled.test(kCustomSuffixKind)) return suffixes;
    std::size_t start = 0;
    // start may equal the size, after a final separator or for an empty list; substr accepts that
    // position and gives an empty item, which is skipped.
    while (start <= customList.size()) {
        const std::size_t end = customList.find_first_of(",;:", start);
        const std::string_view item =
            trimmed(customList.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // A lone dot is dropped because it would match every name that ends in a dot.
        if (!item.empty() && item != ".")
            suffixes.push_back(asciiLower(item.front() == '.' ? std::string(item) : "." + std::string(item)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return suffixes;
}

// The size test comes first because the subtraction would wrap around for a name shorter than the
// suffix. The leading dot matters: ".z" doesn't match "a.tgz".
bool hasStoredSuffix(std::string_view name, const std::vector<std::string>& suffixes) {
    const std::string lower = asciiLower(name);
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) {
        return lower.size() >= suffix.size() &&
               lower.compare(lower.size() - suffix.size(), suffix.size(), asciiLower(suffix)) == 0;
    });
}

// A path that ends in a separator gives an empty name.
std::string flatEntryName(std::string_view path) {
    const auto separator = path.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string trimPassword(std::string_view text) {
    return std::string(trimmed(text));
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// control characters.
bool isControlCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

std::string printableName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        if (!isControlCharacter(c)) {
            shown.push_back(c);
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            // Two digits are written even for small values: 0x1B becomes \x1b and 0x01 becomes
            // \x01.
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 15]);
        }
    }
    return shown;
}

}  // namespace qx
