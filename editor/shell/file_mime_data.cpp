#include "editor/shell/file_mime_data.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace zord {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCutSelection = QStringLiteral("application/x-kde-cutselection");

QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

}  // namespace

QByteArray uriListBytes(const FilePaths& files) {
    QByteArray bytes;
    for (const std::string& file : files) bytes += fileUrl(file).toEncoded() + "\r\n";
    return bytes;
}

QByteArray copiedFilesBytes(const FilePaths& files) {
    QByteArray bytes("copy");
    for (const std::string& file : files) bytes += '\n' + fileUrl(file).toEncoded();
    return bytes;
}

FileListMimeData::FileListMimeData(FilePaths files, RenderFiles render) : list_(std::move(files), std::move(render)) {}

QStringList FileListMimeData::formats() const {
    if (list_.files().empty()) return {};
    return {kUriList, kGnomeCopiedFiles, kKdeCutSelection};
}

bool FileListMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant FileListMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) return QMimeData::retrieveData(mimeType, type);
    const FilePaths& files = list_.request();
    if (files.empty()) return {};
    if (mimeType == kKdeCutSelection) return QByteArray("0");  // a copy, not a cut
    if (mimeType == kGnomeCopiedFiles) return copiedFilesBytes(files);
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        QVariantList urls;
        for (const std::string& file : files) urls << fileUrl(file);
        return urls;
    }
    return uriListBytes(files);
}

// The list's own bytes, not Qt's URLs: those decode escapes as UTF-8 and lose a name in another encoding.
std::optional<FilePaths> localFilesOf(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QByteArray list = data->data(kUriList);
    return localFilesOfUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

bool holdsLocalFiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    if (const auto* deferred = qobject_cast<const FileListMimeData*>(data)) return !deferred->files().empty();
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

namespace {

// Feeds the drag loop's keyboard and mouse to the drop source. It watches the whole application and lets every
// event through: the toolkit's loop still sees them and ends the drag itself.
class DragWatcher final : public QObject {
public:
    explicit DragWatcher(FileDropSource& source) : source_(source) {}
    bool dropped() const { return step_ == FileDropSource::Step::Drop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (step_ == FileDropSource::Step::Continue) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                step_ = source_.queryContinueDrag(true, true);
            else if (event->type() == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                step_ = source_.queryContinueDrag(false, false);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FileDropSource& source_;
    FileDropSource::Step step_ = FileDropSource::Step::Continue;
};

}  // namespace

bool runFileDrag(QObject* dragSource, const FilePaths& files, RenderFiles render) {
    FileDropSource source(files, std::move(render));
    DragWatcher watcher(source);
    auto* drag = new QDrag(dragSource);
    drag->setMimeData(new FileListMimeData(files, nullptr));
    // The toolkit's loop installs its own application filter when it starts; installed after it, this one
    // sees the release before the loop ends the drag on it.
    QPointer<DragWatcher> guard(&watcher);
    QTimer::singleShot(0, &watcher, [guard] {
        if (guard) qApp->installEventFilter(guard);
    });
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    qApp->removeEventFilter(&watcher);
    return watcher.dropped() && action == Qt::CopyAction;
}

}  // namespace zord
