/*
 * Shortens a path for display by building ever shorter candidates and returning the first that
 * fits the caller's measure.
 */
#include "path_text.h"

#include <vector>

namespace zord {

std::string shortenPath(const std::string& path, int width, const std::function<int(const std::string&)>& measure) {
    if (measure(path) <= width) return path;
    const std::size_t lastSep = path.find_last_of("/\\");
    // Without a separator the text counts as a bare file name and is returned whole, even when too
    // wide.
    if (lastSep == std::string::npos) return path;
    // The last separator joins the rebuilt folders, so mixed separators come out uniform after the
    // root.
    const char sep = path[lastSep];
    const std::string file = path.substr(lastSep + 1);

    std::string drive;
    std::size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        pos = 2;
    }
    std::string lead;
    while (pos < lastSep && (path[pos] == '/' || path[pos] == '\\')) lead += path[pos++];
    std::vector<std::string> folders;
    while (pos < lastSep) {
        std::size_t next = path.find_first_of("/\\", pos);
        if (next == std::string::npos || next > lastSep) next = lastSep;
        if (next > pos) folders.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }

    bool ellipsis = false;
    bool rooted = true;  // drive and leading separator still shown
    // Each pass drops one thing and measures again. "C:/a/b/f.txt" is tried as "C:/.../b/f.txt",
    // "C:/.../f.txt", ".../f.txt" and "f.txt"; after that the name is returned whatever its width.
    for (;;) {
        if (!folders.empty()) {
            folders.erase(folders.begin());
            ellipsis = true;
        } else if (rooted && (!drive.empty() || !lead.empty())) {
            rooted = false;
        } else if (ellipsis) {
            ellipsis = false;
        } else {
            return file;
        }
        std::string text = rooted ? drive + lead : std::string();
        if (ellipsis) text += std::string("...") + sep;
        for (const std::string& folder : folders) text += folder + sep;
        text += file;
        if (measure(text) <= width) return text;
    }
}

}  // namespace zord
