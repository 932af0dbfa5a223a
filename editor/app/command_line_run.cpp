#include "editor/app/command_line_run.h"

#include "editor/app/batch_run.h"
#include "editor/app/command_line_parser.h"
#include "editor/addfiles/add_files_dialog.h"
#include "editor/archive/archive_messages.h"
#include "editor/archive/archive_names.h"
#include "editor/archive/load_archive_options.h"
#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/session/package_session.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "package/info_block.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zord {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

int fail(const QString& why) {
    std::fprintf(stderr, "zord: %s\n", qPrintable(why));
    return kFailure;
}

// Watches one operation of the archive component: remembers its first error and, in a headless run,
// prints a line for each file it starts. The component's own handlers keep running.
class OperationWatch {
public:
    OperationWatch(PackageArchive& archive, bool headless, const char* verb)
        : archive_(archive), message_(archive.OnMessage), progress_(archive.OnProgress) {
        archive_.OnMessage = [this](const ArchiveError& error) {
            if (!error.isNote() && firstError_.isEmpty()) firstError_ = archiveErrorText(error);
            if (message_) message_(error);
        };
        archive_.OnProgress = [this, headless, verb](ProgressKind kind, const std::string& name, std::int64_t number) {
            if (headless && kind == ProgressKind::NewFile) std::fprintf(stderr, "%s %s\n", verb, name.c_str());
            if (progress_) progress_(kind, name, number);
        };
    }
    ~OperationWatch() {
        archive_.OnMessage = std::move(message_);
        archive_.OnProgress = std::move(progress_);
    }
    // The exit status of an operation that returned `result`.
    int status(ZipError result, const QString& what) const {
        if (result == ZipError::Ok && firstError_.isEmpty()) return kSuccess;
        QString why = firstError_;
        if (why.isEmpty())
            why = result == ZipError::BadData ? tx("an entry failed its check (wrong password or damaged data)")
                                              : tx("the operation failed");
        return fail(what + QStringLiteral(": ") + why);
    }

private:
    PackageArchive& archive_;
    std::function<void(const ArchiveError&)> message_;
    std::function<void(ProgressKind, const std::string&, std::int64_t)> progress_;
    QString firstError_;
};

class CommandRunner {
public:
    explicit CommandRunner(const CommandLineRun& run) : r_(run) {}

    std::optional<int> run() {
        switch (r_.parser.command()) {
            case CommandCode::Open:
                if (newPackageStart()) return createPackage();
                openWithPassword(packageArgument());
                return std::nullopt;
            case CommandCode::Add:
                return add();
            case CommandCode::ExtractHere:
                return extract(false);
            case CommandCode::ExtractTo:
                return extract(true);
            case CommandCode::New:
                return createPackage();
            default:
                return std::nullopt;
        }
    }

private:
    QString packageArgument() const { return fromStd(r_.parser.packageArgument()); }
    QString passwordSwitch() const { return fromStd(r_.parser.switchValue(CommandSwitch::Password)); }

    // "/N" (or "-N") as the first parameter, then a path: the shell's "New" start.
    bool newPackageStart() const {
        const std::vector<std::string> params = processParameters();
        return params.size() >= 2 && params[0].size() == 2 && (params[0][0] == '/' || params[0][0] == '-') &&
               (params[0][1] == 'N' || params[0][1] == 'n');
    }
    QString newPackageArgument() const {
        const QString named = packageArgument();
        if (!named.isEmpty() || !newPackageStart()) return named;
        return QDir::current().absoluteFilePath(fromStd(processParameters()[1]));
    }

    // Sets the password from P, opens, and sets it again when P was given, so it wins over the password
    // the open selects.
    void openWithPassword(const QString& path) {
        r_.session.setCurrentPassword(passwordSwitch());
        r_.session.openPackage(path, true);
        if (r_.parser.hasSwitch(CommandSwitch::Password)) r_.session.setCurrentPassword(passwordSwitch());
    }

    std::vector<std::string> collected() const {
        std::vector<std::string> files;
        r_.parser.collectFiles(&files);
        // A relative folder part is taken from the current folder, so the root folder is a full path.
        for (std::string& file : files)
            file = QDir::current().absoluteFilePath(QDir::fromNativeSeparators(fromStd(file))).toStdString();
        return files;
    }

    // A list file named with "@" that cannot be read; empty when there is none or it can be read.
    QString unreadableListFile() const {
        const QString list = fromStd(r_.parser.switchValue(CommandSwitch::List));
        if (list.isEmpty()) return {};
        const QFileInfo info(QDir::current().absoluteFilePath(list));
        return info.isFile() && info.isReadable() ? QString() : info.absoluteFilePath();
    }

    void writeInfoSwitches() {
        qx::InfoBlock& block = r_.session.infoBlock();
        if (r_.parser.hasSwitch(CommandSwitch::Project))
            block.setField(qx::kFieldProject, r_.parser.switchValue(CommandSwitch::Project));
        if (r_.parser.hasSwitch(CommandSwitch::Package))
            block.setField(qx::kFieldPackage, r_.parser.switchValue(CommandSwitch::Package));
    }

    // The first of the names that no entry of the package matches; empty when each matches one.
    QString unmatchedName(const std::vector<std::string>& names) const {
        for (const std::string& name : names) {
            bool found = false;
            for (const ArchiveEntry& entry : r_.archive.entries()) found = found || matchesWildcard(name, entry.name);
            if (!found) return fromStd(name);
        }
        return {};
    }

    int add();
    int extract(bool chooseFolder);
    std::optional<int> createPackage();

    const CommandLineRun& r_;
};

int CommandRunner::add() {
    if (const QString list = unreadableListFile(); !list.isEmpty())
        return fail(tx("The list file cannot be read: ") + list);
    QString package = packageArgument();
    const bool create = r_.headless && !package.isEmpty() && !QFileInfo::exists(package);
    if (!QFileInfo(package).isFile() && !create) {
        r_.session.setCurrentPassword(passwordSwitch());
        package = r_.session.askPackageFile({tx("Open Custom Resource"), true, {}});
        if (package.isEmpty() || !QFileInfo::exists(package)) return fail(tx("No package to add to."));
    }
    openWithPassword(QFileInfo(package).absoluteFilePath());
    if (!r_.session.packageOpen()) return fail(tx("The package could not be opened: ") + package);
    if (!r_.archive.isValidArchive()) return fail(tx("The package could not be read: ") + package);
    if (!r_.session.editable()) return fail(tx("You are not allowed to edit this package."));

    AddRequest request = loadArchiveOptions(r_.config).add;
    const std::vector<std::string> files = collected();
    if (!files.empty()) {
        request.rootFolder = QFileInfo(fromStd(files.front())).path().toStdString();
        request.files = files;
    } else if (r_.headless) {
        return fail(tx("No files to add."));
    } else if (showAddFilesDialog(&r_.window, r_.window.settings(), request, r_.session.engineFolder) != 1) {
        return fail(tx("Cancelled."));
    }
    request.password = r_.session.currentPassword();
    int status = kSuccess;
    {
        OperationWatch watch(r_.archive, r_.headless, "adding");
        status = watch.status(r_.archive.add(request), tx("Adding to %1 failed").arg(package));
    }
    writeInfoSwitches();
    r_.archive.setComment(r_.session.infoBlock().toComment());
    return status;
}

int CommandRunner::extract(bool chooseFolder) {
    if (const QString list = unreadableListFile(); !list.isEmpty())
        return fail(tx("The list file cannot be read: ") + list);
    const QString package = packageArgument();
    if (!QFileInfo(package).isFile()) return fail(tx("The package does not exist: ") + package);
    openWithPassword(package);
    if (!r_.session.packageOpen()) return fail(tx("The package could not be opened: ") + package);
    if (!r_.archive.isValidArchive()) return fail(tx("The package could not be read: ") + package);
    const std::vector<std::string> files = collected();
    if (r_.archive.count() == 0) return files.empty() ? kSuccess : fail(tx("The package holds no files: ") + package);

    QString destination = QFileInfo(package).absolutePath();
    if (chooseFolder) {
        destination = r_.session.askFolder(tx("Extract files to:"), destination);
        if (destination.isEmpty()) return fail(tx("Cancelled."));
    }
    if (r_.window.mainSettings().confirmExtract &&
        !askConfirmation(&r_.window, tx("Extract selected file(s) to the ") + QDir::toNativeSeparators(destination)))
        return fail(tx("Cancelled."));

    ExtractRequest request;
    request.options = loadArchiveOptions(r_.config).extractOptions;
    request.password = r_.session.currentPassword();
    for (const std::string& file : files) request.entries.push_back(QFileInfo(fromStd(file)).fileName().toStdString());
    request.destination = destination.toStdString();
    // The names that match go out all the same; one that matches nothing fails the command.
    const QString unmatched = unmatchedName(request.entries);
    OperationWatch watch(r_.archive, r_.headless, "extracting");
    const ZipError result = r_.archive.extract(request);
    if (!unmatched.isEmpty() && result != ZipError::Ok && result != ZipError::NothingToDo)
        watch.status(result, tx("Extracting from %1 failed").arg(package));
    if (!unmatched.isEmpty()) return fail(tx("No file in the package matches: ") + unmatched);
    return watch.status(result, tx("Extracting from %1 failed").arg(package));
}

std::optional<int> CommandRunner::createPackage() {
    const QString preset = newPackageArgument();
    const QString chosen = r_.session.askPackageFile({tx("Create New Custom Resource"), false, preset});
    if (chosen.isEmpty()) return kFailure;
    const QString name = r_.session.prepareNewPackageFile(chosen);
    if (name.isEmpty()) return std::nullopt;  // the editor stays open without a package
    r_.session.openPackage(name, true);
    r_.session.setCurrentPassword(passwordSwitch());
    const MainWindowSettings& settings = r_.window.mainSettings();
    if (r_.session.userPassword().isEmpty() && settings.usePassword)
        r_.session.setCurrentPassword(fromStd(settings.userPassword));
    writeInfoSwitches();
    if (!r_.session.confirmNewPackage()) return kFailure;
    r_.archive.setComment(r_.session.infoBlock().toComment());
    return std::nullopt;
}

}  // namespace

std::optional<int> runCommandLine(const CommandLineRun& run) {
    CommandRunner runner(run);
    std::optional<int> status = runner.run();
    if (status && *status == kSuccess && unansweredQuestions() > 0)
        status = fail(tx("A question was left unanswered."));
    return status;
}

}  // namespace zord
