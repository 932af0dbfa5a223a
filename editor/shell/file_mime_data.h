// The file-list objects on Qt's clipboard and drag and drop. On this desktop a file list travels as
// "text/uri-list" together with the formats file managers read for copied files ("x-special/gnome-copied-files"
// and KDE's "application/x-kde-cutselection"), so a paste into a file manager copies the files.
#pragma once

#include "editor/shell/file_transfer.h"

#include <QMimeData>
#include <QStringList>

#include <optional>

class QObject;

namespace zord {

// A data object over a file list that exists before its files do: every request for one of its formats runs
// the render operation first (first flag true only the first time), so the files are made when a consumer
// first asks for them.
class FileListMimeData final : public QMimeData {
    Q_OBJECT
public:
    FileListMimeData(FilePaths files, RenderFiles render);
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // The list without rendering anything.
    const FilePaths& files() const { return list_.files(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    mutable DeferredFileList list_;
};

// The bytes of each file-list format for these full paths.
QByteArray uriListBytes(const FilePaths& files);
QByteArray copiedFilesBytes(const FilePaths& files);

// The local files a data object carries (a drop, the clipboard), in its order; nothing when it carries no file
// list. Entries that are not local files are left out.
std::optional<FilePaths> localFilesOf(const QMimeData* data);
// Whether it carries at least one local file, without asking a deferred list to render.
bool holdsLocalFiles(const QMimeData* data);

// Runs the toolkit's drag loop for a copy of the files: the drop source renders them when the left button is
// released and nothing when Escape ends the drag. Returns whether the files were dropped somewhere.
bool runFileDrag(QObject* dragSource, const FilePaths& files, RenderFiles render);

}  // namespace zord
