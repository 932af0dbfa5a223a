/*
 * Carries files between the open package and other programs by clipboard, drag and drop, and an
 * external editor. On the way out, selectionTargets only plans paths in a private folder, and a
 * callback extracts the entries when the receiver asks for them. On the way in, drops and pastes
 * meet in takeFiles, which opens a package or adds the files. External editing extracts one entry,
 * waits for the program and puts the result back. mouseDown_ and draggingOut_ link the mouse, drag
 * and drop handling, so a drag is not started twice and a drop can be judged knowing where it
 * began.
 */
#include "editor/session/file_exchange.h"

#include "editor/archive/package_archive.h"
#include "editor/config/config_keys.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/session/package_session.h"
#include "editor/session/wait_window.h"
#include "editor/shell/file_mime_data.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QTreeView>

#include <filesystem>

#include <sys/stat.h>

namespace zord {

namespace {

constexpr int kDragDistance = 10;       // horizontal plus vertical pixels before a drag starts
constexpr int kMissingNamesShown = 10;  // names a message lists before it counts the rest
constexpr int kTerminateWaitMs = 3000;  // how long an aborted editor is given to end before it is killed

// Paths are bytes in the file system's encoding on the std::string side and QString on the Qt
// side. Going through these two helpers keeps both directions on the same encoding.
QString fromLocal(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string toLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool pathExists(const std::string& path) {
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    // An error, such as a missing path, gives false instead of an exception. Links are followed,
    // so a link to a folder counts as a folder.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// A heading and the first of the files, one a line, with the count of the rest.
QString fileListMessage(const QString& heading, const FilePaths& files) {
    QString text = heading;
    // With 13 files, ten are listed and the last line says "... and 3 more".
    const int shown = std::min<int>(static_cast<int>(files.size()), kMissingNamesShown);
    for (int i = 0; i < shown; ++i) text += QLatin1Char('\n') + QDir::toNativeSeparators(fromLocal(files[i]));
    if (static_cast<int>(files.size()) > shown)
        text += QLatin1Char('\n') + tx("... and %1 more").arg(static_cast<int>(files.size()) - shown);
    return text;
}

void removeFolder(const QString& folder) {
    // Failure is ignored, since this is only cleaning up. Links inside the folder are removed
    // themselves, not what they point to.
    std::error_code ignored;
    std::filesystem::remove_all(toLocal(folder), ignored);
}

// The MIME types of a file, the most specific first, for looking up its default application.
std::vector<std::string> mimeTypesOf(const QString& file) {
    // A file that is not recognised still gets the default type application/octet-stream, so the
    // list has at least one element.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    std::vector<std::string> types{type.name().toStdString()};
    for (const QString& parent : type.allAncestors()) types.push_back(parent.toStdString());
    return types;
}

}  // namespace

FileExchange::FileExchange(MainWindow& window, PackageSession& session, PackageArchive& archive, ConfigStore& config,
                           QString transferBase, QObject* parent)
    : QObject(parent),
      window_(window),
      session_(session),
      archive_(archive),
      config_(config),
      transferBase_(transferBase.isEmpty() ? fromLocal(transferBaseFolder()) : transferBase) {
    // Runs before any action is connected, so no folder of this object exists yet when old ones
    // are cleared away.
    removeStaleTransferFolders(toLocal(transferBase_), std::chrono::system_clock::now());
    window_.setActionHandler(ActionId::CopyToClipboard, [this] { copyToClipboard(); });
    window_.setActionHandler(ActionId::InsertFromClipboard, [this] { insertFromClipboard(); });
    window_.setActionHandler(ActionId::ExtractAndOpen, [this] { extractAndOpen(); });
    connect(&window_, &MainWindow::packageChanged, this, &FileExchange::withdrawClipboardOffer);
    // The handler can only turn an accept into a refusal, not the other way round. The context is
    // taken anew at each call, so it reflects the package as it is then.
    acceptor_.onAccept = [this](const FilePaths& files, bool& accept) {
        accept = accept && acceptDroppedFiles(files, dropContext());
    };
    // After the drop event has returned, so the program the files came from is not kept waiting by the add.
    acceptor_.onDrop = [this](const FilePaths& files) {
        // The list is copied into the timer's callback because the original may be gone by then.
        // With this as context, the call is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [this, files] { takeFiles(files); });
    };
    // The casts give the two views one common type, which the braced list needs. Mouse and drag
    // events go to the viewports, so the drop flag and filter are set there.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(window_.fileView()), static_cast<QAbstractItemView*>(window_.iconView())}) {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
}

FileExchange::~FileExchange() {
    // The handlers capture this, so the window must not keep them beyond this object's life.
    for (ActionId id : {ActionId::CopyToClipboard, ActionId::InsertFromClipboard, ActionId::ExtractAndOpen})
        window_.setActionHandler(id, nullptr);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(window_.fileView()), static_cast<QAbstractItemView*>(window_.iconView())})
        view->viewport()->removeEventFilter(this);
}

// A snapshot for the drop rules. takeFiles takes its own instead of reusing the one from the drag,
// because the package may have changed in between.
DropContext FileExchange::dropContext() const {
    DropContext context;
    context.dropInEnabled = window_.mainSettings().dropFilesIn;
    context.draggingOut = draggingOut_;
    // An empty path stands for no open package.
    context.openPackage = session_.packageOpen() ? toLocal(session_.packageFileName()) : std::string();
    context.editable = session_.editable();
    context.idle = !archive_.busy();
    return context;
}

// --- events of the file list -------------------------------------------------------------------------------

bool FileExchange::eventFilter(QObject* watched, QEvent* event) {
    // Serves both views alike: the handlers work from the event and the window's selection, not
    // from the view watched.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return handleMouse(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            return handleDrag(event);
        default:
            return QObject::eventFilter(watched, event);
    }
}

bool FileExchange::handleMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The press is only noted and passed on, so the view still selects the line under the
        // pointer.
        if (mouse->button() == Qt::LeftButton) mouseDown_ = mouse->position().toPoint();
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (mouse->button() == Qt::LeftButton) mouseDown_.reset();
        return false;
    }
    // A drag needs a left press seen earlier on one of the views, the button still down, the
    // setting on and something selected. draggingOut_ stops a second drag from starting inside the
    // first.
    if (draggingOut_ || !mouseDown_ || !(mouse->buttons() & Qt::LeftButton) || !window_.mainSettings().dragFilesOut ||
        window_.selectedCount() == 0)
        return false;
    const QPoint moved = mouse->position().toPoint() - *mouseDown_;
    // The distance adds both directions: a move of 6 and 4 gives 10 and is still a click, 6 and 5
    // gives 11 and starts the drag.
    if (moved.manhattanLength() <= kDragDistance) return false;
    dragOut();
    // The move is consumed, so the view does not also treat it as a selection by dragging.
    return true;
}

// Each branch returns true, accepted or not, which keeps the views' own drop handling out of it.
bool FileExchange::handleDrag(QEvent* event) {
    const auto effectOf = [](DropEffect effect) { return effect == DropEffect::Copy; };
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            // Only the enter event hands over the file list; the later move and drop events ask
            // the acceptor without it.
            if (effectOf(acceptor_.dragEnter(localFilesOf(enter->mimeData())))) {
                // Set to copy whatever the source proposed, so the source is not told its files
                // were moved and has no cause to delete them.
                enter->setDropAction(Qt::CopyAction);
                enter->accept();
            } else {
                enter->ignore();
            }
            return true;
        }
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (effectOf(acceptor_.dragOver())) {
                move->setDropAction(Qt::CopyAction);
                move->accept();
            } else {
                move->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            acceptor_.dragLeave();
            return true;
        // Only Drop can get here, as eventFilter sends just four event types and the other three
        // have their own case.
        default: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (effectOf(acceptor_.drop())) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
    }
}

// --- leaving the package ------------------------------------------------------------------------------------

std::optional<FilePaths> FileExchange::selectionTargets(QString* folderOut) {
    // Extracts nothing, only works out where each selected entry would go. On failure the user has
    // been told and the result is empty, so callers just return.
    std::vector<std::string> names;  // in the file system's encoding
    for (const QString& name : window_.selectedNames()) names.push_back(toLocal(name));
    std::string refused;
    // Each call gets a folder of its own, so two offers of the same entry do not share a path.
    const auto folder = makePrivateFolder(toLocal(transferBase_));
    if (!folder) {
        showError(&window_,
                  tx("A private temporary folder could not be created in ") + QDir::toNativeSeparators(transferBase_));
        return std::nullopt;
    }
    auto targets = targetList(*folder, names, &refused);
    // One unusable name refuses the whole selection. The folder just made is removed at once,
    // because no caller learns of it.
    if (!targets) {
        removeFolder(fromLocal(*folder));
        showError(&window_,
                  tx("This entry name cannot be used as a file name outside the package: ") + fromLocal(refused));
        return std::nullopt;
    }
    // Filled only on success; a caller that passes it takes over removing the folder.
    if (folderOut) *folderOut = fromLocal(*folder);
    return targets;
}

RenderFiles FileExchange::renderFromOpenPackage() {
    // The callback can outlive this object, for example inside clipboard data, so it holds a
    // guarded pointer that becomes null and its own copy of the package path.
    QPointer<FileExchange> self(this);
    const QString package = session_.packageFileName();
    return [self, package](const FilePaths& files, bool first) {
        // The clipboard may be read after the package was closed or another one opened.
        if (!self || self->session_.packageFileName() != package) return;
        QStringList targets;
        for (const std::string& file : files) targets << fromLocal(file);
        self->session_.extractNamedEntries(targets, first);
    };
}

void FileExchange::copyToClipboard() {
    if (!session_.packageOpen() || window_.selectedCount() == 0) return;
    const auto targets = selectionTargets();
    if (!targets) return;
    // The clipboard takes ownership of the data. offered_ is kept only to recognise it later, and
    // the folder must remain because files are extracted into it at paste time.
    offered_ = new FileListMimeData(*targets, renderFromOpenPackage());
    QApplication::clipboard()->setMimeData(offered_);
}

// Files copied from a package are made from that package when a file manager pastes them; once another
// package is open (or none), the offer is withdrawn rather than left to list files that never come.
void FileExchange::withdrawClipboardOffer() {
    QClipboard* clipboard = QApplication::clipboard();
    // Clears only if the clipboard still holds this object's own offer; something copied since,
    // here or in another program, is left alone.
    if (offered_ && clipboard->mimeData() == offered_) clipboard->clear();
    offered_.clear();
}

void FileExchange::dragOut() {
    draggingOut_ = true;
    // The drag may swallow the button release, so the press is forgotten here. Otherwise the next
    // move could start another drag without a new press.
    mouseDown_.reset();
    // Resets the flag on every way out, including the early return below and an exception. A flag
    // left set would block all further drags.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{draggingOut_};
    const auto targets = selectionTargets();
    if (!targets) return;
    // When set, runDragLoop takes the place of the real drag and gets the same targets and
    // callback.
    if (runDragLoop)
        runDragLoop(*targets, renderFromOpenPackage());
    else
        runFileDrag(window_.fileView(), *targets, renderFromOpenPackage());
}

// --- entering the package -----------------------------------------------------------------------------------

bool FileExchange::refuseMissing(const FilePaths& files) {
    // Returns true when the request was refused and the user told, so callers must stop. One
    // missing file among five refuses all five.
    FilePaths missing;
    std::copy_if(files.begin(), files.end(), std::back_inserter(missing),
                 [](const std::string& file) { return !pathExists(file); });
    if (missing.empty()) return false;
    showError(&window_, fileListMessage(tx("These files no longer exist, so nothing was added:"), missing));
    return true;
}

bool FileExchange::refuseUnstorable(const FilePaths& files) {
    // Has the same contract as refuseMissing: true means refused and reported, and nothing is
    // added, not even the names that would fit.
    const FilePaths refused = unstorableFiles(files, isFolder);
    if (refused.empty()) return false;
    showError(&window_,
              fileListMessage(tx("These names cannot be stored in a package, so nothing was added:"), refused));
    return true;
}

void FileExchange::takeFiles(const FilePaths& files) {
    // Decided again here because the call from a drop comes later, through the timer. A plan of
    // any other kind ends without a message.
    const DropPlan plan = planDrop(files, dropContext(), isFolder);
    if (plan.kind == DropPlan::Kind::OpenPackage) {
        if (!refuseMissing({plan.package}))
            session_.openPackage(QFileInfo(fromLocal(plan.package)).absoluteFilePath(), true);
    } else if (plan.kind == DropPlan::Kind::AddFiles) {
        // Missing files are tested first, and the second test is skipped if that fails, so the
        // user sees one message at most.
        if (!refuseMissing(files) && !refuseUnstorable(files)) session_.addFileSpec(plan.addSpec);
    }
}

// Does nothing, and says nothing, when the clipboard offers no local files.
void FileExchange::insertFromClipboard() {
    // The same rules as a drop: one other package opens, otherwise the files are added.
    if (const auto files = localFilesOf(QApplication::clipboard()->mimeData()); files && !files->empty())
        takeFiles(*files);
}

// --- external editing ---------------------------------------------------------------------------------------

void FileExchange::extractAndOpen() {
    // Besides an open package, its file must still be on disk and exactly one entry selected,
    // which is why front() below has an element to return.
    if (!session_.packageOpen() || !QFileInfo::exists(session_.packageFileName()) || archive_.count() == 0 ||
        window_.selectedCount() != 1 || !session_.componentIdle())
        return;
    QString folder;
    const auto targets = selectionTargets(&folder);
    if (!targets) return;
    const QString entryName = window_.selectedNames().front();
    session_.extractEntryForEditing(entryName, folder);
    // Takes over the folder and removes it, except when it holds edits that could not be put back.
    runExternalEditor(folder, entryName);
}

// Finds a command, runs it on the extracted file, waits, then puts the file back or discards it.
// Every exit has to settle what happens to the folder.
void FileExchange::runExternalEditor(const QString& folder, const QString& entryName) {
    const QString file = folder + QLatin1Char('/') + entryName;
    if (!QFileInfo::exists(file)) {  // the extract failed and has said why
        removeFolder(folder);
        return;
    }
    const std::string configured = config_.value(keys::ExternalEditorCommand);
    EditorCommand command;
    // When set, resolveEditor replaces the lookup entirely. If it returns nothing, the arguments
    // stay empty and the error below is shown.
    if (resolveEditor) {
        if (auto arguments = resolveEditor(file)) command.arguments = std::move(*arguments);
    } else {
        command = editorCommand(configured, mimeTypesOf(file), XdgDirs::fromEnvironment(), toLocal(file));
    }
    const QString refusal =
        tx("The external editor command set in the options cannot open a file: ") + QString::fromStdString(configured);
    if (command.arguments.empty()) {
        removeFolder(folder);
        showError(&window_, (command.configuredRefused ? refusal + QLatin1Char('\n') : QString()) +
                                tx("No application is set to open this file: ") + entryName);
        return;
    }
    // The configured command was refused but another was found, so this is only a warning and the
    // editing goes on.
    if (command.configuredRefused)
        showWarning(&window_, refusal + QLatin1Char('\n') + tx("The desktop's default application opens it instead."));
    QProcess process;
    // The first element is the program and the rest are passed one by one. No shell is involved,
    // so spaces in a path need no quoting.
    process.setProgram(fromLocal(command.arguments.front()));
    QStringList arguments;
    for (std::size_t i = 1; i < command.arguments.size(); ++i) arguments << fromLocal(command.arguments[i]);
    process.setArguments(arguments);
    // Taken before the program starts; a stamp taken later could already include its first save
    // and hide the change.
    const FileStamp before = stampOf(toLocal(file));
    QElapsedTimer clock;
    qint64 ranFor = -1;
    // Fixes the run time at the moment the program ends. If it ran for 400 ms and is asked about
    // after 5 seconds, handedOver still works with 400.
    connect(&process, &QProcess::finished, &process, [&] { ranFor = clock.elapsed(); });
    clock.start();
    process.start();
    if (!process.waitForStarted()) {
        removeFolder(folder);
        showError(&window_, tx("The application could not be started: ") + process.program());
        return;
    }
    // A program may pass the file to an instance already running and end at once, so its end alone
    // does not show that editing is over. The run time and both stamps are the evidence used to
    // tell.
    const auto handedOver = [&] {
        const qint64 ran = ranFor < 0 ? clock.elapsed() : ranFor;
        return handedToRunningInstance(std::chrono::milliseconds(ran), before, stampOf(toLocal(file)));
    };
    const bool ended = waitForEditor ? waitForEditor(process, entryName, handedOver)
                                     : waitForExternalEditor(&window_, process, entryName, handedOver);
    if (ended) {
        session_.putBackEditedFile(folder, entryName);
        window_.selectEntry(entryName);
        window_.fileView()->setFocus();
        // The file still being there is taken as a failed put-back. Returning here skips
        // removeFolder, which would delete the user's edited copy.
        if (QFileInfo::exists(file)) {
            showError(&window_, tx("The edited file could not be placed back to the package. It is kept here: ") +
                                    QDir::toNativeSeparators(file));
            return;
        }
    } else if (process.state() != QProcess::NotRunning) {
        // The wait was given up while the program still runs. It is asked to end first and killed
        // after 3 seconds, so this can block for about 6 seconds in the worst case.
        process.terminate();
        if (!process.waitForFinished(kTerminateWaitMs)) {
            process.kill();
            process.waitForFinished(kTerminateWaitMs);
        }
    }
    // Reached after a successful put-back or an abort, where changes to the extracted file are
    // dropped. It comes after the program has been stopped, so the folder is not taken away while
    // it is being asked to end.
    removeFolder(folder);
}

}  // namespace zord
