/*
 * Passes a file list through a drop target, a drop source and a deferred list, and parses the URI
 * text such lists travel as. The acceptor settles its answer in dragEnter and keeps the list;
 * dragOver and drop look only at what was kept, so dragEnter has to come first. The source and the
 * deferred list follow one pattern: call the render callback if there is one, then clear the first
 * flag. The parser cuts the text into lines and turns each into a path or leaves it out.
 */
#include "editor/shell/file_transfer.h"

#include <algorithm>
#include <cctype>

namespace zord {

DropEffect FileDropAcceptor::dragEnter(const std::optional<FilePaths>& files) {
    files_ = files ? *files : FilePaths{};
    bool accept = !files_.empty();
    if (onAccept) onAccept(files_, accept);
    if (accept && !files_.empty()) return DropEffect::Copy;
    // Clearing the list is how a refusal is remembered: dragOver and drop then find it empty and
    // answer None.
    files_.clear();
    return DropEffect::None;
}

DropEffect FileDropAcceptor::dragOver() const {
    return files_.empty() ? DropEffect::None : DropEffect::Copy;
}

DropEffect FileDropAcceptor::drop() {
    if (!onDrop || files_.empty()) return DropEffect::None;
    onDrop(files_);
    return DropEffect::Copy;
}

FileDropSource::Step FileDropSource::queryContinueDrag(bool escapePressed, bool leftButtonDown) {
    if (escapePressed) return Step::Cancel;
    if (leftButtonDown) return Step::Continue;
    if (render_) render_(files_, first_);
    first_ = false;
    return Step::Drop;
}

const FilePaths& DeferredFileList::request() {
    if (render_) render_(files_, first_);
    first_ = false;
    return files_;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of one "file:" URI of this computer, its escapes decoded; nothing for any other URI.
std::optional<std::string> localPathOfUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        // An escape is decoded only when both hex digits are present: "%41" gives "A" (4 * 16 + 1
        // = 65), while "%4" and "%zz" stay as written.
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 && hexValue(uri[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2])));
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    // An escaped "%00" would end the name early in system calls that take C strings, so the whole
    // URI is refused.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace

FilePaths localFilesOfUriList(std::string_view uriList) {
    FilePaths files;
    while (!uriList.empty()) {
        // On a last line without a line feed, find gives npos and min turns it into the text's
        // length.
        const std::size_t end = std::min(uriList.find('\n'), uriList.size());
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(std::min(end + 1, uriList.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = localPathOfUri(line)) files.push_back(std::move(*path));
    }
    return files;
}

}  // namespace zord
