// The three objects that carry file lists between the editor and other programs, as plain logic: the drop
// target of the package list, the drop source of a drag out, and the data object that hands out a file list at
// once and makes the files exist only when a consumer asks for them. The Qt side (file_mime_data.h) feeds them
// the toolkit's drag events and clipboard requests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

using FilePaths = std::vector<std::string>;

// Makes the listed files exist; `first` is true for the first request only.
using RenderFiles = std::function<void(const FilePaths& files, bool first)>;

enum class DropEffect { None, Copy };

// Drop target: decides at drag enter, from the dragged file list, whether the drag is accepted; drag over and
// drop only look at the list kept then.
class FileDropAcceptor {
public:
    // May refuse a list that is not empty (accept starts true for such a list).
    std::function<void(const FilePaths& files, bool& accept)> onAccept;
    std::function<void(const FilePaths& files)> onDrop;

    // files: the dragged file list, or nothing when the drag carries none.
    DropEffect dragEnter(const std::optional<FilePaths>& files);
    DropEffect dragOver() const;
    void dragLeave() {}
    DropEffect drop();
    const FilePaths& files() const { return files_; }

private:
    FilePaths files_;
};

// Drop source: what the drag loop does with the keyboard and the mouse. On the release of the left button the
// files are rendered (first flag true the first time) and the drop goes ahead; Escape cancels and renders nothing.
class FileDropSource {
public:
    enum class Step { Continue, Cancel, Drop };

    FileDropSource(FilePaths files, RenderFiles render) : files_(std::move(files)), render_(std::move(render)) {}
    Step queryContinueDrag(bool escapePressed, bool leftButtonDown);
    const FilePaths& files() const { return files_; }

private:
    bool first_ = true;
    FilePaths files_;
    RenderFiles render_;
};

// Data object: the file list is known at once; every request for it runs the render operation (when there is
// one) with the first flag true only the first time.
class DeferredFileList {
public:
    DeferredFileList(FilePaths files, RenderFiles render) : files_(std::move(files)), render_(std::move(render)) {}
    // One consumer request: renders, then gives the list (empty: the object has nothing to hand out).
    const FilePaths& request();
    const FilePaths& files() const { return files_; }
    bool firstRequestPending() const { return first_; }

private:
    FilePaths files_;
    RenderFiles render_;
    bool first_ = true;
};

// The local files of a "text/uri-list" (lines of URIs, "#" comment lines, CR LF or LF between them) as the
// file system names them: "file:" URIs of this computer (no host, or "localhost"), their percent escapes
// decoded to the bytes they stand for, whatever their encoding (a name that is not UTF-8 stays the name of
// its file). Other URIs are left out.
FilePaths localFilesOfUriList(std::string_view uriList);

}  // namespace zord
