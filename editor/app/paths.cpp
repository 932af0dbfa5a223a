/*
 * Cuts and joins path text by looking at its characters; apart from the two existence checks,
 * nothing here looks at the disk. Folder part and file name are the text on either side of one
 * cut, the index from folderEnd, so joined together they give back the path unchanged.
 */
#include "paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zord {

bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

namespace {

// Index just past the folder part.
std::size_t folderEnd(std::string_view path) {
    // Counting one past the character looked at lets the unsigned index stop at 0: "a/b.gsr" gives
    // 2, "b.gsr" gives 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
#ifdef _WIN32
        if (isPathSeparator(c) || c == ':') return i;
#else
        if (isPathSeparator(c)) return i;
#endif
    }
    return 0;
}

}  // namespace

bool hasDirectoryPart(std::string_view path) {
    return folderEnd(path) > 0;
}

std::string folderPart(std::string_view path) {
    return std::string(path.substr(0, folderEnd(path)));
}

std::string fileNamePart(std::string_view path) {
    return std::string(path.substr(folderEnd(path)));
}

std::string extensionOf(std::string_view path) {
    // Searching the name alone keeps a folder's dot out: "v1.2/data" has no extension, "a.tar.gz"
    // has ".gz".
    const std::string name = fileNamePart(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string withTrailingSeparator(std::string_view path) {
    std::string result(path);
    if (result.empty() || !isPathSeparator(result.back())) result += kPathSeparator;
    return result;
}

std::string resolveAgainst(std::string_view base, std::string_view path) {
    const fs::path p{std::string(path)};
    if (p.is_absolute() || base.empty()) return std::string(path);
    return withTrailingSeparator(base) + std::string(path);
}

bool isExistingDirectory(const std::string& path) {
    // With an error code, a failed query gives false instead of an exception.
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
}

bool isExistingFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(fs::path(path), error);
}

}  // namespace zord
