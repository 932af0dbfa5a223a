// FileExchange: the main window's side of moving files between the open package and the desktop. It gives the
// window Copy to Clipboard, Insert from Clipboard and Extract and open, drags selected entries out of the file
// list, takes files dropped on it, and puts an entry edited in an external application back into the package.
//
// Entries that leave the package are rendered into private folders (file_exchange_core.h) when a consumer first
// asks for them; the rules that decide what a drop or paste does are there too.
#pragma once

#include "editor/session/file_exchange_core.h"
#include "editor/shell/file_transfer.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QProcess;
class QWidget;

namespace zord {

class ConfigStore;
class MainWindow;
class PackageArchive;
class PackageSession;

class FileExchange final : public QObject {
    Q_OBJECT
public:
    // Binds the window's actions and file list; transfer folders that earlier runs left for more than a day are
    // removed from `transferBase` (empty: the user's runtime or temporary folder).
    FileExchange(MainWindow& window, PackageSession& session, PackageArchive& archive, ConfigStore& config,
                 QString transferBase = {}, QObject* parent = nullptr);
    ~FileExchange() override;

    // --- hooks (unset ones use the system's) ---------------------------------------------------------------
    // Runs the drag loop over the target list; true when the files were dropped. Unset: runFileDrag.
    std::function<bool(const FilePaths& targets, RenderFiles render)> runDragLoop;
    // The program and arguments that edit the file. Unset: the configured editor command, else the desktop's
    // default application for the file's MIME type.
    std::function<std::optional<std::vector<std::string>>(const QString& file)> resolveEditor;
    // The wait window; true when editing has ended. Unset: waitForExternalEditor.
    std::function<bool(QProcess& process, const QString& fileName, std::function<bool()> handedOver)> waitForEditor;

    // --- commands ------------------------------------------------------------------------------------------
    void copyToClipboard();
    void insertFromClipboard();
    void extractAndOpen();
    // What a drop of these local files onto the list does (open one package, or add them).
    void takeFiles(const FilePaths& files);

    bool draggingOut() const { return draggingOut_; }
    const QString& transferBase() const { return transferBase_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropContext dropContext() const;
    bool handleMouse(QEvent* event);
    bool handleDrag(QEvent* event);
    void dragOut();
    // A new private folder and the targets of the selected entries in it; nothing (after a message) when either
    // cannot be had.
    std::optional<FilePaths> selectionTargets(QString* folder = nullptr);
    // Renders targets by extracting them from the package that is open now, while it is still that package.
    RenderFiles renderFromOpenPackage();
    void withdrawClipboardOffer();
    // Both show a message and return true when the files cannot be taken as they are.
    bool refuseMissing(const FilePaths& files);
    bool refuseUnstorable(const FilePaths& files);
    void runExternalEditor(const QString& folder, const QString& entryName);

    MainWindow& window_;
    PackageSession& session_;
    PackageArchive& archive_;
    ConfigStore& config_;
    QString transferBase_;
    FileDropAcceptor acceptor_;
    // The files last offered on the clipboard, withdrawn when their package is no longer the open one.
    QPointer<QMimeData> offered_;
    bool draggingOut_ = false;
    std::optional<QPoint> mouseDown_;
};

}  // namespace zord
