#include "editor/shell/file_transfer.h"

namespace zord {

DropEffect FileDropAcceptor::dragEnter(const std::optional<FilePaths>& files) {
    files_ = files ? *files : FilePaths{};
    bool accept = !files_.empty();
    if (onAccept) onAccept(files_, accept);
    if (accept && !files_.empty()) return DropEffect::Copy;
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

}  // namespace zord
