// Paths as the windows show them where room is short (menus, questions, the title bar).
#pragma once

#include <functional>
#include <string>

namespace zord {

// A path shortened to `width` (measured by `measure`): from the left, folders become "..." one at a time;
// then the root or drive goes, then the ellipsis. The file name itself is never cut.
std::string shortenPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure);

}  // namespace zord
