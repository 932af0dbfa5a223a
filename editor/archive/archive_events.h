// The editor services' answers to the archive component's events: engine errors (worded by
// archiveErrorText) and the overwrite question as message boxes (through the editor's message seam), progress to the
// progress window, the directory update to the main window's file list.
#pragma once

#include "editor/archive/package_archive.h"

#include <QFontMetrics>
#include <QString>

#include <functional>

class QWidget;

namespace zord {

class ProgressWindow;

// A path shortened to fit `width` pixels: folder parts are replaced by "..." from the left, then the
// root goes, and at last the file name itself is elided.
QString shortenPathToWidth(const QString& path, const QFontMetrics& metrics, int width);

class ArchiveEvents {
public:
    // mainWindow gives the main window while it exists (else null); refreshFileList rebuilds and re-sorts
    // its file list.
    ArchiveEvents(PackageArchive& archive, ProgressWindow* progress, std::function<QWidget*()> mainWindow,
                  std::function<void()> refreshFileList);

    // Binds every handler to the component's events.
    void attach();
    // Delete and rename run without the progress window.
    void detachProgress();
    void attachProgress();

    // Errors are shown; notes (kind Ok) are not.
    void showArchiveMessage(const ArchiveError& error);
    void showArchiveProgress(ProgressKind kind, const std::string& name, std::int64_t number);
    bool askToOverwrite(const std::string& path);
    bool askToKeepDamagedFile(const std::string& fileName);
    void refreshFromArchive();

private:
    PackageArchive& archive_;
    ProgressWindow* progress_;
    std::function<QWidget*()> mainWindow_;
    std::function<void()> refreshFileList_;
};

}  // namespace zord
