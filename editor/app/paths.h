// Small path helpers of the editor's start-up and command line. Paths are 8-bit (UTF-8) text in the
// platform's own form: "/" separates folders on POSIX; "\" and "/" and a drive colon on Windows.
#pragma once

#include <string>
#include <string_view>

namespace zord {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

bool isPathSeparator(char c);

// Whether the path names a folder at all (a separator, or on Windows a drive colon).
bool hasDirectoryPart(std::string_view path);

// The folder part including its trailing separator ("" when there is none).
std::string folderPart(std::string_view path);

// The file-name part after the folder part.
std::string fileNamePart(std::string_view path);

// The extension of the file-name part with its dot (".gsr"), or "" when the name has none.
std::string extensionOf(std::string_view path);

// The path with a trailing separator added when it has none.
std::string withTrailingSeparator(std::string_view path);

// A relative path resolved against base (a folder); an absolute path is returned as it is.
std::string resolveAgainst(std::string_view base, std::string_view path);

bool isExistingDirectory(const std::string& path);
bool isExistingFile(const std::string& path);

}  // namespace zord
