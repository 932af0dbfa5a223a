// The comment file managers show for a file (Dolphin's "Comment"): the extended attribute "user.xdg.comment"
// of the freedesktop.org common attributes. A file system without user attributes simply has none.
#pragma once

#include <optional>
#include <string>

namespace zord {

std::optional<std::string> fileComment(const std::string& path);
// Sets the comment (an empty text removes it); false when the file system or the file refuses.
bool setFileComment(const std::string& path, const std::string& comment);

// The comment of a package: its info block's project and package names, as many as it has.
std::string packageComment(const std::string& project, const std::string& package);

}  // namespace zord
