/*
 * Turns the window's package and entry commands into calls on the archive and shows the outcome in
 * the window. A command first checks that the archive is idle and, where it matters, that a
 * package is open, has entries or may be edited; then it asks its questions, through a hook if one
 * is set or else a standard dialog, and runs the archive operation. The methods share the info
 * block, the current password, the editable flag and the extract destination. Most edits first
 * reread a package that another program changed, so that its info block is not overwritten with an
 * old one.
 */
#include "editor/session/package_session.h"

#include "editor/addfiles/add_files_dialog.h"
#include "editor/archive/load_archive_options.h"
#include "editor/bookmarks/bookmark_list.h"
#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/passwords/password_actions.h"
#include "editor/passwords/password_windows.h"
#include "editor/repair/repair_window.h"
#include "editor/shell/file_comment.h"
#include "editor/ui/path_text.h"
#include "editor/session/properties_dialog.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStandardPaths>

namespace zord {

namespace {

constexpr int kOpenDialogHelpContext = 1010;

// The std::string side holds UTF-8 in both directions, so names with non-ASCII letters come back
// unchanged from a round trip.
std::string toStd(const QString& text) {
    return text.toStdString();
}
QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The standard package file dialog, when no hook answers it.
QString packageFileDialog(QWidget* owner, const PackageSession::FileRequest& request) {
    QFileDialog dialog(owner, request.title);
    prepareDialog(&dialog, kOpenDialogHelpContext);
    dialog.setNameFilter(tx("3DGS Custom Resources") + QStringLiteral(" (*.GSR *.gsr)"));
    // A name typed without an extension gets this one: "mods" is returned as "mods.gsr".
    dialog.setDefaultSuffix(QStringLiteral("gsr"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!request.preset.isEmpty()) {
        // The preset is split because the dialog takes the folder and the file name separately.
        dialog.setDirectory(QFileInfo(request.preset).absolutePath());
        dialog.selectFile(QFileInfo(request.preset).fileName());
    }
    if (request.mustExist) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // New asks its own overwrite question.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    // An empty string stands for a cancelled dialog, and the callers stop on it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// The freedesktop trash. Qt builds the home trash inside the user's data folder but will not create that
// folder; without it the file would end up in a "files" folder below the working directory.
bool moveFileToTrash(const QString& path) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds when the folder is already there, so it can run before each move.
    if (!data.isEmpty()) QDir().mkpath(data);
    return QFile::moveToTrash(path);
}

}  // namespace

// The parameter is moved into identity_, and the initialisers of password_ and infoBlock_ read the
// member, not the parameter. Members are initialised in the order of their declaration, so
// identity_ has to stay declared before those two. The window, the archive and the config store
// are held by reference and must outlive the session.
PackageSession::PackageSession(MainWindow& window, PackageArchive& archive, ConfigStore& config, Identity identity,
                               QObject* parent)
    : QObject(parent),
      window_(window),
      archive_(archive),
      config_(config),
      identity_(std::move(identity)),
      password_(identity_.defaultPackagePassword),
      infoBlock_(identity_.creatorId, identity_.editorVersion) {
    // Each handler captures this, so an action bound here also has to be released in the
    // destructor; otherwise the window would call into a destroyed session.
    const auto bind = [this](ActionId id, void (PackageSession::*command)()) {
        window_.setActionHandler(id, [this, command] { (this->*command)(); });
    };
    bind(ActionId::NewPackage, &PackageSession::newPackage);
    bind(ActionId::OpenPackage, &PackageSession::choosePackageToOpen);
    bind(ActionId::ClosePackage, &PackageSession::closePackage);
    bind(ActionId::MoveToTrash, &PackageSession::movePackageToTrash);
    bind(ActionId::RepairPackage, &PackageSession::repairAndOpen);
    bind(ActionId::Properties, &PackageSession::editProperties);
    bind(ActionId::AddFiles, &PackageSession::addFiles);
    bind(ActionId::Extract, &PackageSession::extractSelection);
    bind(ActionId::ExtractTo, &PackageSession::extractSelectionTo);
    bind(ActionId::TestPackage, &PackageSession::testPackage);
    bind(ActionId::Delete, &PackageSession::deleteSelection);
    bind(ActionId::Rename, &PackageSession::renameSelection);
    window_.renameEntry = [this](const std::string& oldName, const std::string& newName) {
        renameEntry(oldName, newName);
    };
    window_.isBusy = [this] { return archive_.busy(); };
    // A handler that someone else has already set stays in place. ownsDirUpdate_ remembers which
    // case it was, so that the destructor clears the handler only when it belongs to the session.
    if (!archive_.OnDirUpdate) {
        archive_.OnDirUpdate = [this] { refreshList(); };
        ownsDirUpdate_ = true;
    }
    window_.installEventFilter(this);

    // The window starts with no package and the default package password.
    openPackage({}, false);
}

PackageSession::~PackageSession() {
    // Goes first, while the window still holds the wrapped enabling input: it puts back the
    // function that was there before and releases the three password commands.
    setPasswordActions(nullptr);
    for (ActionId id : {ActionId::NewPackage, ActionId::OpenPackage, ActionId::ClosePackage, ActionId::MoveToTrash,
                        ActionId::RepairPackage, ActionId::Properties, ActionId::AddFiles, ActionId::Extract,
                        ActionId::ExtractTo, ActionId::TestPackage, ActionId::Delete})
        window_.setActionHandler(id, nullptr);
    // Back to the window's own commands.
    MainWindow* window = &window_;
    // This handler stays in the window after the session is gone, so it captures the window's
    // pointer and not this.
    window_.setActionHandler(ActionId::Rename, [window] { window->startRename(); });
    window_.removeEventFilter(this);
    window_.renameEntry = nullptr;
    window_.isBusy = nullptr;
    if (ownsDirUpdate_) archive_.OnDirUpdate = nullptr;
}

// --- state ---------------------------------------------------------------------------------------------

QString PackageSession::packageFileName() const {
    return fromStd(archive_.zipFileName());
}

bool PackageSession::setCurrentPassword(const QString& text) {
    return password_.set(toStd(text));
}

QString PackageSession::userPassword() const {
    return fromStd(password_.user());
}

bool PackageSession::packageReady() const {
    // Stricter than packageOpen(): a package whose file does not exist yet, or that holds no
    // entries, is open but not ready. Adding needs only an open package, while extract, test and
    // delete need a ready one.
    return packageOpen() && QFileInfo::exists(packageFileName()) && archive_.count() > 0;
}

bool PackageSession::idle() const {
    return !archive_.busy();
}

// The automated password steps run while AutomatePasswords is checked.
bool PackageSession::autoManaged() const {
    // True only when password actions are attached, so code behind this check uses
    // passwordActions_ without a null test of its own.
    return passwordActions_ && window_.action(ActionId::AutomatePasswords)->isChecked();
}

int PackageSession::textWidth(const QString& text) const {
    return QFontMetrics(window_.font()).horizontalAdvance(text);
}

QString PackageSession::shortened(const QString& path, int width) const {
    // The width is in pixels: shortenPath measures its candidates through the callback, which uses
    // the window's own font.
    return fromStd(
        shortenPath(toStd(path), width, [this](const std::string& text) { return textWidth(fromStd(text)); }));
}

void PackageSession::packageClosedToRecent(const QString& path) {
    // The recent list holds packages that are not open: closing one adds it here, and opening one
    // takes it out through packageOpenedFromRecent(). Without a list attached both do nothing.
    if (recentList) recentList->add(toStd(path));
}

void PackageSession::packageOpenedFromRecent(const QString& path) {
    if (recentList) recentList->remove(toStd(path));
}

void PackageSession::refreshList() {
    window_.refreshFileList(archive_.sharedEntries());
}

// File managers that show a file's comment show the package's project and package names, set with the info
// block (a rewrite keeps the file's attributes). Only a package this installation may change gets one; a
// package without names gets none.
void PackageSession::showNamesInFileManagers() {
    if (!packageOpen() || !editable_ || !archive_.isValidArchive()) return;
    const std::string path = toStd(packageFileName());
    const std::string comment =
        packageComment(infoBlock_.field(qx::kFieldProject), infoBlock_.field(qx::kFieldPackage));
    // The comment is written only when it differs. A file without a comment counts as having an
    // empty one, so a package without names and without a comment is not touched.
    if (fileComment(path).value_or(std::string()) != comment) setFileComment(path, comment);
}

void PackageSession::rereadIfChanged() {
    // Does nothing while an operation runs, so a refresh cannot replace the entry list under it;
    // the change is picked up at a later call.
    if (!packageOpen() || !idle() || !archive_.changedOnDisk()) return;
    archive_.refresh();
    // A file that can no longer be read as an archive leaves the session's info block as it was.
    if (!archive_.isValidArchive()) return;
    // The block that program wrote; a package left without one keeps the session's, written with the next change.
    qx::InfoBlock fresh(identity_.creatorId, identity_.editorVersion);
    // Parsed into a separate block first, because a comment that holds no valid block must not
    // spoil infoBlock_.
    fresh.fromComment(archive_.comment());
    if (fresh.valid()) infoBlock_.fromComment(archive_.comment());
}

void PackageSession::writeInfoBlock() {
    // The info block is stored as the archive's comment. The file manager's comment follows, built
    // from the same fields, so both show the same names.
    archive_.setComment(infoBlock_.toComment());
    showNamesInFileManagers();
}

void PackageSession::runWithoutProgress(const std::function<void()>& operation) {
    // Delete and rename run without the progress window; the handler comes back whatever happens.
    auto progress = std::move(archive_.OnProgress);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    archive_.OnProgress = nullptr;
    // Puts the handler back in its destructor, so it also returns when the operation throws. It
    // refers to the local progress, which is declared before it and therefore still exists at that
    // moment.
    struct Restore {
        PackageArchive& archive;
        std::function<void(ProgressKind, const std::string&, std::int64_t)>& handler;
        ~Restore() { archive.OnProgress = std::move(handler); }
    } restore{archive_, progress};
    operation();
}

// --- opening and the caption ---------------------------------------------------------------------------

void PackageSession::openPackage(const QString& fileName, bool open) {
    if (open) {
        // Leaves before anything is changed, so a call during a running operation keeps the
        // package and its password. With open false the whole block is skipped and only the
        // password, the recent list and the caption are brought up to date.
        if (!idle()) return;
        // Has to come before the new name is set, because the old name is read from the archive.
        // When the same file is opened again, it is added here and removed again further down, so
        // an open package does not stay in the list.
        if (packageOpen()) packageClosedToRecent(packageFileName());
        archive_.setZipFileName(toStd(fileName));
        // No name (an empty argument): no package, so no mark to check or recreate.
        if (packageOpen())
            checkOpenedPackage();
        else
            window_.setPackage({}, editable_);
    }
    setCurrentPassword({});
    // Follows the password reset because the actions can set a password through their
    // setCurrentPassword hook; a reset after this call would wipe it out. It is also called when
    // no package is open.
    if (autoManaged()) passwordActions_->packageOpened();
    if (packageOpen()) packageOpenedFromRecent(packageFileName());
    updateCaption();
}

// The mark of the package just opened: recreated (and said so) when missing; a package of another editor
// version opens read-only.
void PackageSession::checkOpenedPackage() {
    const PackageMarkCheck check = checkPackageMark(archive_, infoBlock_, identity_.creatorId, [this] {
        if (!announceRecreatedMark) return;
        showTaskMessage(
            &window_, tx("Information"), tx("ZORD mark not found in the package."),
            tx("ZORD mark was recreated.") + QLatin1Char('\n') + tx("Goto 'Properties' and review changes."), TaskOk,
            TaskIconInformation);
    });
    editable_ = check.editable;
    // The warning is for a package that can be read but not edited; for an unreadable one only the
    // editable flag is taken over.
    if (check.readable && !editable_) {
        showTaskMessage(&window_, tx("Warning!"), tx("This package created with other version of ZORD."),
                        tx("You are not allowed to edit this package."), TaskOk, TaskIconWarning);
    }
    // Comes last, because the window is handed the editable flag that the check has just decided.
    window_.setPackage(packageFileName(), editable_);
}

void PackageSession::updateCaption() {
    const QString prefix = QStringLiteral("ZORD: ");
    if (!packageOpen()) {
        window_.setWindowTitle(prefix + tx("<none>"));
        return;
    }
    const QString path = QDir::toNativeSeparators(packageFileName());
    // The path gets the window's width less 300 pixels: a window 1000 wide leaves 700 for it. The
    // result depends on the width, so each resize calls this again.
    window_.setWindowTitle(prefix + shortened(path, window_.width() - 300));
}

bool PackageSession::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Close) {
            // The window itself refuses to close while the component is busy.
            if (idle() && packageOpen()) packageClosedToRecent(packageFileName());
        } else if (event->type() == QEvent::Resize) {
            updateCaption();
        } else if (event->type() == QEvent::WindowActivate) {
            // A window that sat idle shows what another program (or window) changed meanwhile.
            rereadIfChanged();
        }
    }
    // The base class returns false, so the window still handles the event itself; the filter only
    // watches.
    return QObject::eventFilter(watched, event);
}

// --- package commands -----------------------------------------------------------------------------------

QString PackageSession::askPackageFile(const FileRequest& request) {
    // A hook that is set takes the place of the dialog and its answer is used as if the user had
    // given it. The other hooks of the session work the same way.
    return choosePackageFile ? choosePackageFile(request) : packageFileDialog(&window_, request);
}

QString PackageSession::askFolder(const QString& caption, const QString& startFolder) {
    if (chooseFolder) return chooseFolder(caption, startFolder);
    QFileDialog dialog(&window_, caption, startFolder);
    prepareDialog(&dialog, kOpenDialogHelpContext);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString PackageSession::prepareNewPackageFile(const QString& chosen) {
    // The zord:: is needed: inside the class the member packageFileName() hides the free function
    // of the same name.
    const QString name = fromStd(zord::packageFileName(toStd(QFileInfo(chosen).absoluteFilePath())));
    if (QFileInfo::exists(name)) {
        if (window_.mainSettings().confirmOverwrite &&
            !askConfirmation(&window_, tx("Overwrite Existing File: ") + name + QLatin1Char('?')))
            return {};
        // An existing file is moved to the trash, not overwritten, even when the overwrite
        // question is switched off. An empty result tells newPackage() to stop, with the package
        // that was open before still open.
        const bool moved = moveToTrash ? moveToTrash(name) : moveFileToTrash(name);
        // Opening the old file as the "new" package would silently keep its entries.
        if (!moved || QFileInfo::exists(name)) {
            showError(&window_, tx("The file could not be moved to the recycle bin: ") + name);
            return {};
        }
    }
    return name;
}

bool PackageSession::confirmNewPackage() {
    // A new package is already open when its properties are asked for. Cancelling closes it again
    // without an entry in the recent list, unlike closePackage().
    if (propertiesConfirmed()) {
        if (autoManaged()) passwordActions_->packageCreated();
        return true;
    }
    archive_.setZipFileName({});
    window_.setPackage({}, editable_);
    updateCaption();
    return false;
}

void PackageSession::newPackage() {
    if (!idle()) return;
    const QString chosen = askPackageFile({tx("Create New Custom Resource"), false, {}});
    if (chosen.isEmpty()) return;
    const QString name = prepareNewPackageFile(chosen);
    if (name.isEmpty()) return;
    openPackage(name, true);
    const MainWindowSettings& settings = window_.mainSettings();
    // Must follow openPackage(), which clears the password. It also has to come before the
    // properties dialog, which is given the current password to show.
    setCurrentPassword(settings.usePassword ? fromStd(settings.userPassword) : QString());
    confirmNewPackage();
}

void PackageSession::choosePackageToOpen() {
    if (!idle()) return;
    const QString chosen = askPackageFile({tx("Open Custom Resource"), true, {}});
    if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
    setCurrentPassword({});
    openPackage(QFileInfo(chosen).absoluteFilePath(), true);
}

void PackageSession::closePackage() {
    if (!idle()) return;
    // The name is read before the next line clears it.
    if (packageOpen()) packageClosedToRecent(packageFileName());
    archive_.setZipFileName({});
    // editable_ keeps its last value when no package is open, so it says nothing by itself; the
    // commands test for an open package as well.
    window_.setPackage({}, editable_);
    updateCaption();
}

void PackageSession::movePackageToTrash() {
    if (!idle() || !packageOpen()) return;
    const QString name = packageFileName();
    // Nothing is asked when the file is already gone; the package is then simply closed.
    if (QFileInfo::exists(name) && window_.mainSettings().confirmDestroy &&
        !askConfirmation(&window_, tx("Are you sure you want to delete: ") + name + QLatin1Char('?')))
        return;
    // Silently: a failure is not reported and the package is closed all the same.
    if (moveToTrash)
        moveToTrash(name);
    else
        moveFileToTrash(name);
    // The package is closed here without passing packageClosedToRecent(), so a deleted file is not
    // offered in the recent list.
    packageOpenedFromRecent(name);
    archive_.setZipFileName({});
    window_.setPackage({}, editable_);
    updateCaption();
}

bool PackageSession::propertiesConfirmed() {
    if (showProperties) return showProperties();
    PropertiesContext context;
    // The dialog works on the session's own block through this pointer, not on a copy.
    context.infoBlock = &infoBlock_;
    context.editable = editable_;
    context.userPassword = userPassword();
    for (const ArchiveEntry& entry : archive_.entries()) {
        ++context.totals.files;
        context.totals.uncompressed += entry.uncompressedSize;
        context.totals.compressed += entry.compressedSize;
    }
    context.setCurrentPassword = [this](const QString& text) { return setCurrentPassword(text); };
    context.writeInfoBlock = [this] { writeInfoBlock(); };
    context.runGenerator = [this] { return generatePasswordThroughClipboard(&window_, config_); };
    return showPropertiesDialog(&window_, config_, std::move(context)) == QDialog::Accepted;
}

void PackageSession::editProperties() {
    if (!packageOpen() || !idle()) return;
    // Before the dialog opens, so that it shows the block now in the file and does not write an
    // outdated one back.
    rereadIfChanged();
    // The order of the operands matters: propertiesConfirmed() shows the dialog, and with
    // autoManaged() first it would not appear at all while passwords are not automated.
    if (propertiesConfirmed() && autoManaged()) passwordActions_->propertiesConfirmed();
}

void PackageSession::repairAndOpen() {
    if (!idle()) return;
    // The repaired package becomes the open one, as any other package that is opened.
    const std::optional<QString> repaired = repairPackage ? repairPackage() : runRepair(&window_);
    if (repaired && QFileInfo::exists(*repaired)) openPackage(QFileInfo(*repaired).absoluteFilePath(), true);
}

// --- entry commands -------------------------------------------------------------------------------------

void PackageSession::addFiles() {
    if (!packageOpen() || !editable_ || !idle()) return;
    // The stored options are the starting point, and the dialog fills in or changes the request
    // before it is used.
    AddRequest request = loadArchiveOptions(config_).add;
    const bool accepted = showAddFiles ? showAddFiles(request)
                                       : showAddFilesDialog(&window_, window_.settings(), request, engineFolder) == 1;
    if (!accepted) return;
    request.password = password_.scrambled();
    QCoreApplication::processEvents();
    rereadIfChanged();
    // The info block goes into the package first, so that the add writes it along and the package's time
    // is the last thing set (the newest entry's, with AddZipTime). A failed add leaves the package with it.
    writeInfoBlock();
    archive_.add(request);
}

void PackageSession::extractSelection() {
    if (!packageReady() || !idle()) return;
    // An empty destination means the package's own folder. extractSelectionTo() sets the chosen
    // folder first and then triggers this command.
    if (extractDestination_.isEmpty()) extractDestination_ = QFileInfo(packageFileName()).absolutePath();
    if (window_.mainSettings().confirmExtract &&
        !askConfirmation(&window_,
                         tx("Extract selected file(s) to the ") + QDir::toNativeSeparators(extractDestination_)))
        return;
    std::vector<std::string> selected;
    for (const QString& name : window_.selectedNames()) selected.push_back(toStd(name));
    extractTo(selectionSpec(selected, archive_.count()), true);
    extractDestination_.clear();
}

void PackageSession::extractSelectionTo() {
    if (!packageReady() || !idle()) return;
    const QString start = QFileInfo(packageFileName()).absolutePath();
    const QString folder = askFolder(tx("Extract files to:"), start);
    if (folder.isEmpty()) return;
    extractDestination_ = folder;
    // Through the action, so its enabling rule and confirmation hold as for a click.
    window_.updateActions();
    window_.action(ActionId::Extract)->trigger();
}

void PackageSession::testPackage() {
    if (!packageReady() || !idle()) return;
    archive_.test({{"*.*"}, password_.scrambled()});
    // The verdict is worked out from the archive's counts after the test, with folder entries
    // counted separately from files.
    const TestResult result = testResult(archive_.count(), archive_.folderEntryCount(), archive_.successCount());
    if (result.ok) {
        messages().messageBox(
            &window_, tx("Information"),
            txn("All %1 file(s) tested OK", "All %1 file(s) tested OK", result.total).arg(result.total),
            MessageKind::Information, ButtonOk);
    } else {
        messages().messageBox(
            &window_, tx("Error!"),
            txn("%1 file(s) tested as bad, or skipped!", "%1 file(s) tested as bad, or skipped!", result.bad)
                    .arg(result.bad) +
                QLatin1Char('\n') + tx("Check password applied."),
            MessageKind::Error, ButtonOk);
    }
}

void PackageSession::deleteSelection() {
    if (!packageReady() || !editable_ || !idle()) return;
    const QStringList names = window_.selectedNames();
    if (names.isEmpty()) return;
    if (window_.mainSettings().confirmDelete) {
        const QString text =
            txn("Delete %1 selected file(s) from the ", "Delete %1 selected file(s) from the ", names.size())
                .arg(names.size()) +
            QLatin1Char('\n') + shortened(QDir::toNativeSeparators(packageFileName()), 400);
        if (!askConfirmation(&window_, text)) return;
    }
    rereadIfChanged();
    DeleteRequest request;
    request.exactNames = true;
    // The entries are handed over from last to first: a selection of a, b, c becomes c, b, a.
    for (auto it = names.crbegin(); it != names.crend(); ++it) request.entries.push_back(toStd(*it));
    runWithoutProgress([&] { archive_.deleteEntries(request); });
    // Here the block is written after the change; addFiles() writes it before, for the sake of the
    // time stamp.
    writeInfoBlock();
}

void PackageSession::renameSelection() {
    // Only starts the editing in the list. The new name comes back through window_.renameEntry,
    // which calls renameEntry() below.
    if (window_.selectedCount() > 0) window_.startRename();
}

void PackageSession::renameEntry(const std::string& oldName, const std::string& newName) {
    if (!packageOpen() || !editable_ || !idle()) return;
    rereadIfChanged();
    runWithoutProgress([&] { archive_.rename({RenamePair{oldName, newName}}); });
}

void PackageSession::extractNamedEntries(const QStringList& targets, bool render) {
    // Without render the call is only an announcement and nothing is extracted.
    if (!render || targets.isEmpty() || !packageReady() || !idle()) return;
    std::vector<std::string> paths;
    for (const QString& target : targets) paths.push_back(toStd(QDir::fromNativeSeparators(target)));
    // The target paths are turned into one destination folder and the list of entries to extract;
    // without a usable plan nothing happens.
    const auto plan = planNamedExtract(paths, archive_.count());
    if (!plan) return;
    extractDestination_ = fromStd(plan->destination);
    if (!QDir().mkpath(extractDestination_)) {
        // The destination is cleared on each way out from here on, because extractSelection()
        // would otherwise take this folder in place of the package's own.
        extractDestination_.clear();
        return;
    }
    if (window_.mainSettings().confirmExtract &&
        !askConfirmation(&window_,
                         tx("Extract selected file(s) to the ") + QDir::toNativeSeparators(extractDestination_))) {
        extractDestination_.clear();
        return;
    }
    extractTo(plan->spec, true);
    extractDestination_.clear();
}

void PackageSession::addFileSpec(const std::vector<std::string>& spec) {
    if (spec.empty() || !packageOpen() || !editable_ || !idle()) return;
    AddRequest request = loadArchiveOptions(config_).add;
    request.files = spec;
    // The files of the spec replace the stored ones, and a root folder kept in the stored options
    // has nothing to do with them.
    request.rootFolder.clear();
    request.password = password_.scrambled();
    // As for Add: the block another program wrote meanwhile is kept, and the info block goes first, so the
    // add's time stamp is the last write.
    rereadIfChanged();
    writeInfoBlock();
    archive_.add(request);
}

void PackageSession::extractEntryForEditing(const QString& entryName, const QString& folder) {
    if (!packageReady() || !idle()) return;
    ExtractRequest request;
    request.entries = {toStd(entryName)};
    request.exactNames = true;
    request.destination = toStd(folder);
    // Set in place of the user's stored extract options, so that an older copy in the folder is
    // replaced by the entry as it is in the package.
    request.options = ExtrOverWrite;
    request.password = password_.scrambled();
    archive_.extract(request);
}

void PackageSession::putBackEditedFile(const QString& folder, const QString& entryName) {
    if (!packageOpen() || !editable_ || !idle()) return;
    AddRequest request = loadArchiveOptions(config_).add;
    // Replaces the stored add options as a whole, so the user's usual choices do not apply to the
    // file that is put back.
    request.options = AddMove | AddEncrypt;
    // Folder and name are passed separately: for a.txt in /tmp/x the root folder is /tmp/x and the
    // file is just a.txt, which is the name of the entry to be replaced.
    request.rootFolder = toStd(folder);
    request.files = {toStd(entryName)};
    // An exclusion from the stored options, such as *.txt, could otherwise keep the edited file
    // out of the package.
    request.excluded.clear();
    request.password = password_.scrambled();
    archive_.add(request);
}

void PackageSession::extractTo(std::vector<std::string> entries, bool exactNames) {
    ExtractRequest request;
    request.entries = std::move(entries);
    request.exactNames = exactNames;
    // The destination is taken from the member, so a caller has to set extractDestination_ before
    // the call.
    request.destination = toStd(extractDestination_);
    request.options = loadArchiveOptions(config_).extractOptions;
    request.password = password_.scrambled();
    archive_.extract(request);  // errors were reported by the component
}

// --- password management --------------------------------------------------------------------------------

void PackageSession::setPasswordActions(PasswordActions* actions) {
    // Handles a change of actions as well as their removal: the old ones are always released
    // first, and a null pointer ends there. Without this step the new enabling function would wrap
    // the old one and keep calling it.
    if (passwordActions_) {
        // Unbind the previous one: its commands and its part of the enabling input go.
        for (ActionId id : {ActionId::StorePassword, ActionId::RetrievePassword, ActionId::DeletePassword})
            window_.setActionHandler(id, nullptr);
        window_.fillEnablingInput = std::move(previousEnablingInput_);
        previousEnablingInput_ = nullptr;
    }
    passwordActions_ = actions;
    if (!actions) return;
    // Gathers the values at the moment of each call, so the actions see the package, block and
    // password that are current then.
    actions->packageState = [this] {
        PackagePasswordState state;
        state.open = packageOpen();
        state.editable = editable_;
        state.id = infoBlock_.field(qx::kFieldId);
        state.userPassword = password_.user();
        state.project = infoBlock_.field(qx::kFieldProject);
        state.package = infoBlock_.field(qx::kFieldPackage);
        state.version = infoBlock_.field(qx::kFieldVersion);
        state.date = infoBlock_.field(qx::kFieldDate);
        state.path = toStd(QFileInfo(packageFileName()).absoluteFilePath());
        return state;
    };
    actions->setCurrentPassword = [this](const std::string& password) { setCurrentPassword(fromStd(password)); };
    actions->confirmDelete = [this] { return confirmDeletePassword(&window_, config_); };
    // These handlers and the enabling function keep the bare pointer, so the actions must exist
    // until they are replaced or detached with a null pointer.
    window_.setActionHandler(ActionId::StorePassword, [actions] { actions->storePassword(); });
    window_.setActionHandler(ActionId::RetrievePassword, [actions] { actions->retrievePassword(); });
    window_.setActionHandler(ActionId::DeletePassword, [actions] { actions->deletePassword(); });
    // Kept twice: the member is for putting it back later, the copy in the lambda is for calling
    // it.
    previousEnablingInput_ = window_.fillEnablingInput;
    window_.fillEnablingInput = [actions, previous = previousEnablingInput_](EnablingInput& input) {
        // The earlier function runs first and fills in its part; the password fields are set after
        // it, so the rules of the actions have the last word on them.
        if (previous) previous(input);
        const PasswordRules rules = actions->rules();
        input.storePassAllowed = rules.store;
        input.retrievePassAllowed = rules.retrieve;
        input.deletePassAllowed = rules.remove;
        input.passwordEntries = rules.entries;
    };
}

}  // namespace zord
