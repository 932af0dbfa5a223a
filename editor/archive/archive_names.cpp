/*
 * Works on names as text: it matches them against wildcards, judges which may be stored, and turns
 * an entry's name into a relative path for extraction. Nothing keeps state between calls. Storing,
 * renaming and extracting rest on the same test, qx::isPortableFileName, so a name accepted when
 * stored also passes as the file's own name on extraction. Refusals come back as false or an empty
 * optional, without a reason.
 */
#include "editor/archive/archive_names.h"

#include "package/conventions.h"
#include "package/portable_names.h"

#include <vector>

namespace zord {

namespace {

// Bytes outside A to Z pass unchanged, so the result does not depend on the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the latest '*' is remembered for going back. With "a*bc" and "abbc" the star first stands
// for nothing, 'c' then fails against the second 'b', and the retry lets the star take one 'b',
// after which the rest matches.
bool globMatch(std::string_view p, std::string_view n) {
    std::size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && lower(p[pi]) == lower(n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    return globMatch(pattern, name);
}

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool isStorableEntryName(std::string_view name) {
    return !name.empty() && qx::isPortableFileName(name);
}

std::optional<std::string> validNewEntryName(std::string_view name) {
    std::string trimmed = qx::trimPassword(name);  // the same blank trimming
    if (trimmed.empty()) return std::nullopt;
    // ".tar.gz" passes, because a second dot follows the first.
    if (trimmed.front() == '.' && trimmed.find('.', 1) == std::string::npos) return std::nullopt;  // ".txt"
    if (!qx::isPortableFileName(trimmed)) return std::nullopt;
    return trimmed;
}

std::optional<std::string> safeExtractPath(std::string_view entryName, bool keepFolders, bool* reduced) {
    if (reduced) *reduced = false;
    if (entryName.find('\0') != std::string_view::npos) return std::nullopt;
    bool escapes = false;
    std::string_view rest = entryName;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        // "C:\dir\a.txt" ends as "a.txt" with reduced set.
        escapes = true;
        rest.remove_prefix(2);
    }
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) escapes = true;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = rest.find_first_of("/\\", start);
        const std::string_view part =
            rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..")
            escapes = true;
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    // The last part of the name is what remains when the name is reduced.
    std::size_t lastSep = rest.find_last_of("/\\");
    std::string_view base = lastSep == std::string_view::npos ? rest : rest.substr(lastSep + 1);
    // A name ending in a separator, such as "dir/", has parts but no file name, and stops here.
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    // The file's own name must be one file on every system, as the engine plug-in requires: "a:b.txt" is
    // refused, not reduced to "b.txt".
    const std::size_t nameSep = entryName.find_last_of("/\\");
    if (!qx::isPortableFileName(nameSep == std::string_view::npos ? entryName : entryName.substr(nameSep + 1)))
        return std::nullopt;
    // Set only when folders are dropped for leaving the target, not when keepFolders is false.
    if (escapes && reduced) *reduced = true;
    if (escapes || !keepFolders) return std::string(base);
    std::string path;
    for (auto part : parts) {
        // Empty and "." parts are already gone: "a//./b" gives "a/b".
        if (!qx::isPortableFileName(part)) return std::nullopt;
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

}  // namespace zord
