/*
 * Connects a PackageArchive to the editor's windows. attach() installs handlers through which the
 * archive reports errors, asks questions, sends progress and announces directory changes; the
 * answer to a question goes back as the handler's return value. The main window is fetched through
 * a callback each time, because it may not exist when an event arrives.
 */
#include "editor/archive/archive_events.h"

#include "editor/archive/archive_messages.h"
#include "editor/archive/progress_window.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace zord {

// For "/home/work/docs/a.zip" the root is the empty part before the first slash, so the candidates
// are "/.../work/docs/a.zip", "/.../docs/a.zip", "/.../a.zip" and ".../a.zip"; the first that fits
// wins.
QString shortenPathToWidth(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const QChar separator = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    QStringList parts = path.split(separator);
    // Without a separator there are no folders to drop.
    if (parts.size() < 2) return metrics.elidedText(path, Qt::ElideMiddle, width);
    const QString root = parts.front();
    const QString name = parts.back();
    QStringList folders = parts.mid(1, parts.size() - 2);
    const QString dots = QStringLiteral("...");
    while (!folders.isEmpty()) {
        folders.removeFirst();
        const QString candidate = (QStringList{root, dots} + folders + QStringList{name}).join(separator);
        if (metrics.horizontalAdvance(candidate) <= width) return candidate;
    }
    const QString candidate = dots + separator + name;
    if (metrics.horizontalAdvance(candidate) <= width) return candidate;
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

ArchiveEvents::ArchiveEvents(PackageArchive& archive, ProgressWindow* progress, std::function<QWidget*()> mainWindow,
                             std::function<void()> refreshFileList)
    : archive_(archive),
      progress_(progress),
      mainWindow_(std::move(mainWindow)),
      refreshFileList_(std::move(refreshFileList)) {}

// The handlers capture this, so the object has to outlive their use by the archive.
void ArchiveEvents::attach() {
    archive_.OnMessage = [this](const ArchiveError& error) { showArchiveMessage(error); };
    archive_.OnConfirmOverwrite = [this](const std::string& path) { return askToOverwrite(path); };
    archive_.OnCRC32Error = [this](const std::string& name) { return askToKeepDamagedFile(name); };
    archive_.OnDirUpdate = [this] { refreshFromArchive(); };
    attachProgress();
    if (progress_) progress_->setArchive(&archive_);
}

// Only progress is unhooked; messages and questions still get through.
void ArchiveEvents::detachProgress() {
    archive_.OnProgress = nullptr;
}

void ArchiveEvents::attachProgress() {
    archive_.OnProgress = [this](ProgressKind kind, const std::string& name, std::int64_t number) {
        showArchiveProgress(kind, name, number);
    };
}

void ArchiveEvents::showArchiveMessage(const ArchiveError& error) {
    if (error.isNote()) return;
    messages().messageBox(mainWindow_ ? mainWindow_() : nullptr, tx("Error!"), archiveErrorText(error),
                          MessageKind::Error, ButtonOk);
}

// Without a progress window, pending events are processed here so that the interface keeps
// responding during a long operation.
void ArchiveEvents::showArchiveProgress(ProgressKind kind, const std::string& name, std::int64_t number) {
    if (progress_)
        progress_->showArchiveProgress(kind, name, number);
    else
        QApplication::processEvents();
}

bool ArchiveEvents::askToOverwrite(const std::string& path) {
    const QString text = tx("Overwrite the file %1?").arg(QString::fromStdString(path));
    return messages().messageBox(mainWindow_ ? mainWindow_() : nullptr, tx("Confirm"), text, MessageKind::Information,
                                 ButtonYes | ButtonNo) == ResultYes;
}

bool ArchiveEvents::askToKeepDamagedFile(const std::string& fileName) {
    QWidget* owner = mainWindow_ ? mainWindow_() : nullptr;
    const QFontMetrics metrics(owner ? owner->font() : QApplication::font());
    const QString shortened = shortenPathToWidth(QString::fromStdString(fileName), metrics, 300);
    // The text carries a "%s" placeholder, which QString::arg does not fill, hence the replace().
    const QString text =
        tx("File %s has bad CRC,").replace(QStringLiteral("%s"), shortened) + QLatin1Char('\n') + tx("process anyway?");
    return messages().messageBox(owner, tx("CRC Error"), text, MessageKind::Error, ButtonYes | ButtonNo) == ResultYes;
}

void ArchiveEvents::refreshFromArchive() {
    // The list is rebuilt only while the main window exists, as an update can arrive without one.
    if (mainWindow_ && mainWindow_() && refreshFileList_) refreshFileList_();
}

}  // namespace zord
