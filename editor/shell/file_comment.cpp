/*
 * Reads, writes and removes one extended attribute through the Linux calls, and composes a text
 * for it.
 */
#include "editor/shell/file_comment.h"

#include <sys/xattr.h>

#include <cerrno>
#include <vector>

namespace zord {
namespace {

constexpr const char* kCommentAttribute = "user.xdg.comment";

}  // namespace

std::optional<std::string> fileComment(const std::string& path) {
    // A zero size only asks for the length. If the value grows before the second call, that call
    // fails and the result is empty.
    const ssize_t size = ::getxattr(path.c_str(), kCommentAttribute, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), kCommentAttribute, value.data(), value.size());
    if (got < 0) return std::nullopt;
    return std::string(value.data(), static_cast<std::size_t>(got));
}

bool setFileComment(const std::string& path, const std::string& comment) {
    // Removing a comment that is not there counts as success.
    if (comment.empty()) return ::removexattr(path.c_str(), kCommentAttribute) == 0 || errno == ENODATA;
    return ::setxattr(path.c_str(), kCommentAttribute, comment.data(), comment.size(), 0) == 0;
}

std::string packageComment(const std::string& project, const std::string& package) {
    // Gives whichever name exists.
    if (project.empty() || package.empty()) return project + package;
    return project + " \u2013 " + package;
}

}  // namespace zord
