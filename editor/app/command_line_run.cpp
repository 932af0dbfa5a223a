#include "editor/app/command_line_run.h"

#include "editor/app/batch_run.h"
#include "editor/app/command_line_parser.h"
#include "editor/app/termination.h"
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

// An entry's time stamp as "YYYY-MM-DD HH:MM:SS", read from its MS-DOS fields as stored.
std::string entryTimeText(const ArchiveEntry& entry) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (entry.dosDate >> 9),
                  (entry.dosDate >> 5) & 15, entry.dosDate & 31, entry.dosTime >> 11, (entry.dosTime >> 5) & 63,
                  (entry.dosTime & 31) * 2);
    return text;
}

void printLine(const QString& text) {
    std::fprintf(stderr, "zord: %s\n", qPrintable(text));
}

int fail(const QString& why) {
    printLine(why);
    return kFailure;
}

// Watches one operation of the archive component. In a batch run each error is one line on standard error
// and each file started one line more; nothing reaches the window's handlers, which would run the event loop
// at every step. With a window the errors go on to its handlers and the first one is remembered.
class OperationWatch {
public:
    OperationWatch(PackageArchive& archive, bool batch, const char* verb)
        : archive_(archive), batch_(batch), message_(archive.OnMessage), progress_(archive.OnProgress) {
        archive_.OnMessage = [this](const ArchiveError& error) {
            if (error.isNote()) {
                if (!batch_ && message_) message_(error);
                return;
            }
            ++errors_;
            if (firstError_.isEmpty()) firstError_ = archiveErrorText(error);
            if (batch_)
                printLine(archiveErrorText(error));
            else if (message_)
                message_(error);
        };
        archive_.OnProgress = [this, verb](ProgressKind kind, const std::string& name, std::int64_t number) {
            if (batch_ && kind == ProgressKind::NewFile) std::fprintf(stderr, "%s %s\n", verb, name.c_str());
            if (!batch_ && progress_) progress_(kind, name, number);
        };
    }
    ~OperationWatch() {
        archive_.OnMessage = std::move(message_);
        archive_.OnProgress = std::move(progress_);
    }
    // The exit status of an operation that returned `result`; a failure the run has not told yet gets a line.
    int status(ZipError result, const QString& what) const {
        if (result == ZipError::Ok && errors_ == 0) return kSuccess;
        if (terminationRequested().load() || (batch_ && errors_ > 0)) return kFailure;
        QString why = firstError_;
        if (why.isEmpty())
            why = result == ZipError::BadData ? tx("an entry failed its check (wrong password or damaged data)")
                                              : tx("the operation failed");
        return fail(QStringLiteral("%1: %2").arg(what, why));
    }

private:
    PackageArchive& archive_;
    bool batch_;
    std::function<void(const ArchiveError&)> message_;
    std::function<void(ProgressKind, const std::string&, std::int64_t)> progress_;
    QString firstError_;
    int errors_ = 0;
};

class CommandRunner {
public:
    explicit CommandRunner(const CommandLineRun& run) : r_(run) {}

    std::optional<int> run() {
        if (r_.batch) {
            if (const std::optional<int> refused = refuseUnknownSwitches()) return refused;
        }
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
            case CommandCode::Test:
                return test();
            case CommandCode::List:
                return list();
            default:
                return std::nullopt;
        }
    }

private:
    // The package named on the command line as a full path (a relative folder part is taken from the
    // current folder); empty when none is named.
    QString packageArgument() const {
        const QString named = fromStd(r_.parser.packageArgument());
        return named.isEmpty() ? named : QDir::current().absoluteFilePath(QDir::fromNativeSeparators(named));
    }
    QString passwordSwitch() const { return fromStd(r_.parser.switchValue(CommandSwitch::Password)); }

    // A batch run takes nothing it does not understand: a mistyped path that begins with "/" would otherwise
    // be taken for a switch and left out without a word.
    std::optional<int> refuseUnknownSwitches() const {
        const std::vector<std::string> unknown = r_.parser.unknownSwitches();
        for (const std::string& parameter : unknown)
            printLine(tx("Unknown switch (or a path that does not exist): %1").arg(fromStd(parameter)));
        return unknown.empty() ? std::nullopt : std::optional<int>(kFailure);
    }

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

    // Opens the package the command names and checks that it can be read; a status when it cannot.
    std::optional<int> openExisting(const QString& package) {
        if (package.isEmpty()) return fail(tx("No package is named: name a .gsr file."));
        if (!QFileInfo(package).isFile()) return fail(tx("The package does not exist: %1").arg(package));
        return openNamed(package);
    }
    std::optional<int> openNamed(const QString& package) {
        openWithPassword(package);
        if (!r_.session.packageOpen()) return fail(tx("The package could not be opened: %1").arg(package));
        if (!r_.archive.isValidArchive()) return fail(tx("The package could not be read: %1").arg(package));
        return std::nullopt;
    }

    std::vector<std::string> collected() const {
        std::vector<std::string> files;
        r_.parser.collectFiles(&files);
        // A relative folder part is taken from the current folder, so the root folder is a full path.
        const QDir current = QDir::current();
        for (std::string& file : files)
            file = current.absoluteFilePath(QDir::fromNativeSeparators(fromStd(file))).toStdString();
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

    // The entry names the command line's files stand for: their base names.
    static std::vector<std::string> entryNames(const std::vector<std::string>& files) {
        std::vector<std::string> names;
        for (const std::string& file : files) names.push_back(QFileInfo(fromStd(file)).fileName().toStdString());
        return names;
    }

    // Runs an operation on the named entries (all of them when none is named), one line per entry with
    // `verb`: the names that match are done all the same, and one that matches nothing fails the command.
    int runOnEntries(const std::vector<std::string>& names, const char* verb, const std::function<ZipError()>& run,
                     const QString& failure) {
        const QString unmatched = unmatchedName(names);
        OperationWatch watch(r_.archive, r_.batch, verb);
        const int status = watch.status(run(), failure);
        if (!unmatched.isEmpty()) return fail(tx("No file in the package matches: %1").arg(unmatched));
        return status;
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

    std::optional<int> openPackageToAddTo();
    std::optional<int> refuseBatchPackage(const QString& package) const;
    int add();
    int extract(bool chooseFolder);
    int test();
    int list();
    std::optional<int> createPackage();

    const CommandLineRun& r_;
};

// Why a batch run cannot add to `package`, as a status with its line; nothing when it can (an existing
// file, or a name in an existing folder that the add creates).
std::optional<int> CommandRunner::refuseBatchPackage(const QString& package) const {
    if (package.isEmpty()) return fail(tx("No package is named: name a .gsr file to add to."));
    const QFileInfo info(package);
    if (info.isDir()) return fail(tx("The package %1 is a folder.").arg(package));
    if (!info.exists() && !QFileInfo(info.absolutePath()).isDir())
        return fail(tx("The folder of the package %1 does not exist.").arg(package));
    if (info.exists() && !info.isFile()) return fail(tx("The package %1 is not a file.").arg(package));
    return std::nullopt;
}

// The package named, or with a window one chosen in the open dialog; a batch run creates a package that
// does not exist yet, as no dialog can be answered there.
std::optional<int> CommandRunner::openPackageToAddTo() {
    QString package = packageArgument();
    if (r_.batch) {
        if (const std::optional<int> refused = refuseBatchPackage(package)) return refused;
        r_.session.announceRecreatedMark = QFileInfo::exists(package);
    } else if (!QFileInfo(package).isFile()) {
        r_.session.setCurrentPassword(passwordSwitch());
        package = r_.session.askPackageFile({tx("Open Custom Resource"), true, {}});
        if (package.isEmpty() || !QFileInfo::exists(package)) return fail(tx("No package to add to."));
    }
    if (const std::optional<int> failed = openNamed(QFileInfo(package).absoluteFilePath())) return failed;
    if (!r_.session.editable()) return fail(tx("You are not allowed to edit this package."));
    return std::nullopt;
}

int CommandRunner::add() {
    if (const QString list = unreadableListFile(); !list.isEmpty())
        return fail(tx("The list file cannot be read: %1").arg(list));
    if (const std::optional<int> failed = openPackageToAddTo()) return *failed;
    const QString package = r_.session.packageFileName();

    AddRequest request = loadArchiveOptions(r_.config).add;
    const std::vector<std::string> files = collected();
    if (!files.empty()) {
        request.rootFolder = QFileInfo(fromStd(files.front())).path().toStdString();
        request.files = files;
    } else if (r_.batch) {
        return fail(tx("No files to add."));
    } else if (showAddFilesDialog(&r_.window, r_.window.settings(), request, r_.session.engineFolder) != 1) {
        return fail(tx("Cancelled."));
    }
    request.password = r_.session.currentPassword();
    // A build step either gets every file it named or the package as it was.
    request.allOrNothing = r_.batch;
    int status = kSuccess;
    {
        OperationWatch watch(r_.archive, r_.batch, "adding");
        status = watch.status(r_.archive.add(request), tx("Adding to %1 failed").arg(package));
    }
    // Stopped from outside: the package stays exactly as it was.
    if (terminationRequested().load()) return kFailure;
    writeInfoSwitches();
    r_.session.writeInfoBlock();
    return status;
}

int CommandRunner::extract(bool chooseFolder) {
    if (const QString list = unreadableListFile(); !list.isEmpty())
        return fail(tx("The list file cannot be read: %1").arg(list));
    const QString package = packageArgument();
    if (const std::optional<int> failed = openExisting(package)) return *failed;
    const std::vector<std::string> files = collected();
    if (r_.archive.count() == 0)
        return files.empty() ? kSuccess : fail(tx("The package holds no files: %1").arg(package));

    QString destination = QFileInfo(package).absolutePath();
    if (chooseFolder) {
        destination = r_.session.askFolder(tx("Extract files to:"), destination);
        if (destination.isEmpty()) return fail(tx("Cancelled."));
    }
    if (r_.window.mainSettings().confirmExtract &&
        !askConfirmation(&r_.window, tx("Extract selected file(s) to the ") + QDir::toNativeSeparators(destination)))
        return r_.batch ? kFailure : fail(tx("Cancelled."));

    ExtractRequest request;
    request.options = loadArchiveOptions(r_.config).extractOptions;
    request.password = r_.session.currentPassword();
    request.entries = entryNames(files);
    request.destination = destination.toStdString();
    return runOnEntries(
        request.entries, "extracting", [&] { return r_.archive.extract(request); },
        tx("Extracting from %1 failed").arg(package));
}

// Tests every entry (or the entries named); each damaged entry is one line.
int CommandRunner::test() {
    const QString package = packageArgument();
    if (const std::optional<int> failed = openExisting(package)) return *failed;
    TestRequest request;
    request.password = r_.session.currentPassword();
    request.entries = entryNames(collected());
    return runOnEntries(
        request.entries, "testing", [&] { return r_.archive.test(request); }, tx("Testing %1 failed").arg(package));
}

// One line per entry on standard output: name, size, packed size and time, separated by tabs.
int CommandRunner::list() {
    const QString package = packageArgument();
    if (const std::optional<int> failed = openExisting(package)) return *failed;
    for (const ArchiveEntry& entry : r_.archive.entries())
        std::printf("%s\t%llu\t%llu\t%s\n", entry.name.c_str(), static_cast<unsigned long long>(entry.uncompressedSize),
                    static_cast<unsigned long long>(entry.compressedSize), entryTimeText(entry).c_str());
    return std::fflush(stdout) == 0 ? kSuccess : fail(tx("The list could not be written."));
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
    r_.session.writeInfoBlock();
    return std::nullopt;
}

}  // namespace

std::optional<int> runCommandLine(const CommandLineRun& run) {
    CommandRunner runner(run);
    std::optional<int> status = runner.run();
    // A question answered No and a window refused were told on their own line already.
    if (status && *status == kSuccess && (unansweredQuestions() > 0 || refusedWindows() > 0)) status = kFailure;
    return status;
}

}  // namespace zord
