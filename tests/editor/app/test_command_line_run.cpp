// The command line's commands, run by the real program: in-process through runProgram for the table of
// command lines, and as the built zord process for the headless batch runs.
#include "editor/app/batch_run.h"
#include "editor/app/command_line_parser.h"
#include "editor/app/editor_services.h"
#include "editor/app/startup.h"
#include "editor/archive/package_archive.h"
#include "editor/mainwindow/main_window.h"
#include "editor/session/package_session.h"
#include "editor/session/session_core.h"
#include "editor/ui/messages.h"
#include "package/info_block.h"
#include "package/install_settings.h"

#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace zord {
namespace {

// SetUp writes this value into the install settings the program reads, and packageContents hands
// the same value to CurrentPassword. The two must agree for the tests to read what the program
// packed.
constexpr const char* kDefaultPassword = "00112233445566778899AABBCCDDEEFF";

// Answers OK and Yes to everything and keeps what was shown.
class YesMessages final : public MessageService {
public:
    explicit YesMessages(QStringList* log) : log_(log) {}
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString&, int,
                        int) override {
        *log_ << caption + ": " + instruction;
        return ResultOk;
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind, int buttons) override {
        *log_ << caption + ": " + text;
        // Yes is returned just where the box offers it; a box without a Yes button gets OK, so no
        // caller receives an answer it did not ask for.
        return (buttons & ButtonYes) ? ResultYes : ResultOk;
    }

private:
    QStringList* log_;
};

// What a package holds: entry name -> bytes, read with the given package password.
std::map<std::string, std::string> packageContents(const std::string& package, const std::string& password,
                                                   bool* complete = nullptr) {
    // Extraction goes to a temporary folder of its own, removed on return; the bytes are therefore
    // copied into the map before the function ends.
    test::TempFolder out;
    PackageArchive zm;
    zm.setZipFileName(package);
    CurrentPassword current(kDefaultPassword);
    current.set(password);
    ExtractRequest request;
    request.destination = out.str();
    request.password = current.scrambled();
    request.options = ExtrOverWrite;
    const ZipError result = zm.extract(request);
    // A failed extraction, such as one with the wrong password, does not stop the function: it is
    // reported through this flag, and a caller that passes no pointer learns of it just from the
    // contents.
    if (complete) *complete = result == ZipError::Ok;
    std::map<std::string, std::string> contents;
    // The loop follows the archive's entry list and not the files on disk, so an entry that could
    // not be extracted still appears as a key.
    for (const ArchiveEntry& entry : zm.entries()) contents[entry.name] = test::readAll(out.path() / entry.name);
    return contents;
}

// The block is parsed from the archive's comment. If that gives no valid block, the result is a
// marker text and not an empty string, so a test can tell a missing block from an empty field.
std::string infoField(const std::string& package, int field) {
    PackageArchive zm;
    zm.setZipFileName(package);
    qx::InfoBlock block("", "0.0");
    block.fromComment(zm.comment());
    return block.valid() ? block.field(field) : std::string("<no info block>");
}

// An empty ZIP archive: only the end record.
std::string emptyZip() {
    // The end record is 22 bytes: the 4-byte signature and 18 zero bytes, which give zero entries,
    // a zero directory size and offset, and no comment. The explicit lengths matter for the zero
    // bytes, where a plain C string would stop.
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

// Runs the program inside the test process. SetUp builds a private installation, configuration and
// work folder and installs a message service that answers by itself; run() then plays one command
// line through runProgram and returns what was seen. Settings persist in the temporary folder
// between several runs of one test.
class CommandLineRunTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // Built from tmp, so tmp has to stay declared before it.
    std::string userData = tmp.str() + "/config/Varnok/ZORD/";
    std::string settingsFile;
    EditorServices::Options options;
    QStringList shown;
    // Taken when the fixture is constructed, before a test moves into the work folder. TearDown
    // goes back there before tmp is destroyed, so the process does not stay in a deleted folder.
    QString savedCurrent = QDir::currentPath();

    void SetUp() override {
        tmp.mkdir("bin");
        settingsFile = tmp.write("bin/qxinstall.ini",
                                 std::string("[Installation]\nDefaultPackagePassword=") + kDefaultPassword + "\n");
        // The variable leads the in-process program to the settings file just written;
        // BatchRunTest passes the same path to its child processes.
        setenv(qx::kInstallSettingsEnv, settingsFile.c_str(), 1);
        fs::create_directories(userData);
        options.programPath = QString::fromStdString(tmp.str() + "/bin/zord");
        options.userDataFolder = QString::fromStdString(userData);
        installMessageService(std::make_unique<YesMessages>(&shown));
        startupHooks() = {};
        tmp.mkdir("work/data");
        tmp.write("work/data/a.txt", "alpha");
        tmp.write("work/data/b.txt", "bravo");
        tmp.write("work/readme.txt", "read me");
        // This file has the package suffix but is no ZIP archive. It serves as an ordinary file to
        // add and as a package that cannot be opened.
        tmp.write("work/other.gsr", "not a package of this run");
    }
    // Undoes the process-wide state that the next test would inherit: current folder, message
    // service, hooks, batch flag, environment variable and parameters. It runs while the members
    // still exist, so the message service goes before the list it points at.
    void TearDown() override {
        QDir::setCurrent(savedCurrent);
        installMessageService(nullptr);
        startupHooks() = {};
        setBatchRun(false);
        unsetenv(qx::kInstallSettingsEnv);
        const char* none[] = {"zord"};
        setProcessParameters(1, none);
    }

    struct Outcome {
        int exitCode = -1;
        QString openPackage;  // the package open in the window when the program was ended from outside
        std::string project;
        std::string package;
        QString presetName;  // the name the new-package dialog offered
    };

    // Runs the program with the parameters; a command that leaves the editor open is ended from outside.
    Outcome run(std::vector<std::string> params) {
        // The program name comes first, as in a real argv. The other pointers refer to the strings
        // in params, which is held by value and so outlives runProgram below.
        std::vector<const char*> argv{"zord"};
        for (const std::string& p : params) argv.push_back(p.c_str());
        setProcessParameters(static_cast<int>(argv.size()), argv.data());
        Outcome outcome;
        PackageSession* session = nullptr;
        // The hook captures locals of this call by reference, so it is meant for the runProgram
        // call below; the next run replaces it and TearDown clears it.
        startupHooks().configureSession = [&](PackageSession& s) {
            session = &s;
            // Stands in for the file dialog: the offered name is recorded and accepted unchanged,
            // so the package is created exactly where the command line asked.
            s.choosePackageFile = [&](const PackageSession::FileRequest& request) {
                outcome.presetName = request.preset;
                return request.preset;
            };
            s.showProperties = [] { return true; };
        };
        // Plays the user who closes the window. The timer fires from whatever event loop the
        // program runs, so it is started before runProgram blocks and looks again every 50 ms.
        QTimer closer;
        closer.setInterval(50);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            EditorServices* dm = EditorServices::instance();
            // Before the services exist, or while the archive is working, the tick does nothing
            // and a later one tries again. Closing earlier could cut off the command under test.
            if (!dm || dm->archive.busy()) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<MainWindow*>(w)) {
                    // The state is copied out before the window is closed, since afterwards the
                    // program shuts down. A command that ends without a main window leaves these
                    // fields empty.
                    outcome.openPackage = window->packageFileName();
                    if (session) {
                        outcome.project = session->infoBlock().field(qx::kFieldProject);
                        outcome.package = session->infoBlock().field(qx::kFieldPackage);
                    }
                    // Stopped first, so that an event loop running during close() cannot enter
                    // this handler again.
                    closer.stop();
                    window->close();
                    return;
                }
            }
        });
        closer.start();
        outcome.exitCode = runProgram(options);
        return outcome;
    }

    // The package exists before the run as a valid archive without entries, so A and O meet an
    // existing file and whatever is found in it later came from the run.
    std::string newPackage(const std::string& name) { return tmp.write("work/" + name, emptyZip()); }
    std::string work(const std::string& relative) const { return tmp.str() + "/work/" + relative; }
};

using Contents = std::map<std::string, std::string>;

TEST_F(CommandLineRunTest, OpenByBarePathAndByTheWordO) {
    const std::string pkg = newPackage("open.gsr");
    for (const std::vector<std::string>& params : {std::vector<std::string>{pkg}, {"o", pkg}}) {
        // Names the failing form in the output, since both go through the same assertions.
        SCOPED_TRACE(params.front());
        const Outcome outcome = run(params);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.openPackage, QString::fromStdString(pkg));
    }
}

TEST_F(CommandLineRunTest, ThePackageOpenAtTheEndGoesToTheStoredRecentList) {
    const std::string first = newPackage("first.gsr");
    const std::string second = newPackage("second.gsr");
    run({first});
    run({second});
    const std::string config = test::readAll(userData + "zord.xml");
    // The searches below start at this section's tag, so Item_ elements standing earlier in the
    // file are not taken for entries of the recent list.
    const std::size_t list = config.find("<TMF.MRUManager>");
    ASSERT_NE(list, std::string::npos) << config;
    EXPECT_EQ(config.find("<Item_0>" + second + "</Item_0>", list), config.find("<Item_0>", list)) << config;
    EXPECT_NE(config.find("<Item_1>" + first + "</Item_1>", list), std::string::npos) << config;
    // Opening the first again takes it off the list until it is closed, when it returns to the top.
    run({first});
    const std::string after = test::readAll(userData + "zord.xml");
    EXPECT_NE(after.find("<Item_0>" + first + "</Item_0>"), std::string::npos) << after;
    EXPECT_NE(after.find("<Item_1>" + second + "</Item_1>"), std::string::npos) << after;
}

TEST_F(CommandLineRunTest, AddCommandLinesGiveTheirEntries) {
    // The list holds absolute paths, so its lines do not depend on the current folder, unlike the
    // bare "readme.txt" of the second case.
    tmp.write("work/list.txt", work("data/b.txt") + "\n" + work("readme.txt") + "\n");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // after "A" and the package
        Contents expected;
    };
    const Case cases[] = {
        {"a folder", {work("data")}, {{"a.txt", "alpha"}, {"b.txt", "bravo"}}},
        {"a bare file name in the current folder", {"readme.txt"}, {{"readme.txt", "read me"}}},
        {"a second package is a file", {work("other.gsr")}, {{"other.gsr", "not a package of this run"}}},
        {"only a list file", {"-@" + work("list.txt")}, {{"b.txt", "bravo"}, {"readme.txt", "read me"}}},
    };
    // A bare file name is completed with the current folder, so "readme.txt" is found just because
    // the process stands in work.
    QDir::setCurrent(QString::fromStdString(work("")));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own empty package, add0.gsr to add3.gsr, so entries of one case
        // cannot show up in the next.
        const std::string pkg = newPackage("add" + std::to_string(n++) + ".gsr");
        std::vector<std::string> params{"A", pkg};
        params.insert(params.end(), c.arguments.begin(), c.arguments.end());
        params.push_back("-PROJdemo");
        const Outcome outcome = run(params);
        EXPECT_EQ(outcome.exitCode, 0) << shown.join('\n').toStdString();
        bool complete = false;
        // The expected keys are bare file names: adding the folder work/data gives "a.txt" and
        // "b.txt", without "data/" in front.
        EXPECT_EQ(packageContents(pkg, "", &complete), c.expected);
        EXPECT_TRUE(complete);
        EXPECT_EQ(infoField(pkg, qx::kFieldProject), "demo");
    }
}

TEST_F(CommandLineRunTest, AnExplicitPasswordWinsOverTheOneTheOpenSelects) {
    const std::string pkg = newPackage("secret.gsr");
    // Each vector element is one whole parameter, so the password with a space needs no quotes.
    // -PACKlevels must not be taken for a password although it begins with -P; it ends up in the
    // package field checked last.
    EXPECT_EQ(run({"A", pkg, work("readme.txt"), "-Psecret word", "-PACKlevels"}).exitCode, 0);
    bool complete = false;
    EXPECT_EQ(packageContents(pkg, "secret word", &complete), (Contents{{"readme.txt", "read me"}}));
    EXPECT_TRUE(complete);
    // The counter-check: the same package read without that password must not extract completely,
    // which shows that the switch really decided the encryption.
    packageContents(pkg, "", &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(infoField(pkg, qx::kFieldPackage), "levels");
}

TEST_F(CommandLineRunTest, ExtractTakesTheFileNamePartOfEachArgument) {
    const std::string pkg = newPackage("extract.gsr");
    ASSERT_EQ(run({"A", pkg, work("data")}).exitCode, 0);
    fs::remove(work("data/a.txt"));
    fs::remove(work("data/b.txt"));
    fs::create_directories(work("pkgdir"));
    // The package moves to a folder of its own because E puts the files beside the package; what
    // appears in pkgdir can then come from nothing but the extraction.
    fs::rename(pkg, work("pkgdir/extract.gsr"));
    // The package has no entry under "sub/", so the argument matches through its last part,
    // "a.txt". The entry b.txt is not asked for and must stay packed.
    EXPECT_EQ(run({"E", work("pkgdir/extract.gsr"), "sub/a.txt"}).exitCode, 0);
    EXPECT_EQ(test::readAll(work("pkgdir/a.txt")), "alpha");
    EXPECT_FALSE(fs::exists(work("pkgdir/b.txt")));
    // A package that is not there ends with a failure.
    EXPECT_EQ(run({"E", work("pkgdir/none.gsr")}).exitCode, 1);
}

TEST_F(CommandLineRunTest, NewPackageTakesProjectAndPackageAndStaysOpen) {
    // N alone is a command word, while "/N" is parsed as a switch. Both must offer the given path
    // as the preset and leave the new package open.
    for (const char* word : {"N", "/N"}) {
        SCOPED_TRACE(word);
        // Gives made1.gsr for "N" and made2.gsr for "/N", so the second round does not find the
        // package of the first.
        const std::string pkg = work(std::string("made") + (word[0] == '/' ? "2" : "1") + ".gsr");
        std::vector<std::string> params{word, pkg};
        // Just the first round names a project and a package. The empty fields expected in the
        // second show that nothing carried over from it.
        if (word[0] == 'N') params.insert(params.end(), {"-PROJdemo", "-PACKlevels"});
        const Outcome outcome = run(params);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.presetName, QString::fromStdString(pkg));
        EXPECT_EQ(outcome.openPackage, QString::fromStdString(pkg));
        EXPECT_EQ(outcome.project, word[0] == 'N' ? "demo" : "");
        EXPECT_EQ(outcome.package, word[0] == 'N' ? "levels" : "");
    }
}

// --- the built program, headless ----------------------------------------------------------------------

struct ProcessResult {
    // Stays -1 for a process that did not exit normally, which matches none of the expected
    // statuses.
    int exitCode = -1;
    QString errors;
    QString output;
};

// Runs the built program as a separate process on the folders the base fixture prepared. The test
// process writes the input files beforehand and inspects the packages afterwards with the same
// helpers as the in-process tests.
class BatchRunTest : public CommandLineRunTest {
protected:
    // The built program in the work folder, with no display at all unless `display` names one: the program
    // must choose the offscreen platform itself.
    QProcessEnvironment environment(const QString& display = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test program's own main sets QT_QPA_PLATFORM to offscreen when it is unset.
        // Inherited by the child, it would hide whether the program makes that choice itself.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        // The parent of the userData folder, so a zord.xml written there by a test is the
        // configuration the child reads.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(tmp.str() + "/config"));
        env.insert(qx::kInstallSettingsEnv, QString::fromStdString(settingsFile));
        return env;
    }
    void start(QProcess& process, const QStringList& arguments, const QString& display = {}) const {
        const char* bin = std::getenv("QX_TEST_BIN");
        EXPECT_NE(bin, nullptr);
        process.setProcessEnvironment(environment(display));
        // Relative arguments such as "data/a.txt" resolve against the child's working folder, not
        // against that of the test process.
        process.setWorkingDirectory(QString::fromStdString(work("")));
        process.start(QString::fromUtf8(bin ? bin : "") + "/zord", arguments);
    }
    ProcessResult zord(const QStringList& arguments, const QString& display = {}) {
        QProcess process;
        start(process, arguments, display);
        EXPECT_TRUE(process.waitForFinished(60000));
        // The exit code has a meaning just after a normal exit; a crash is turned into -1 so that
        // it cannot pass for a status.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }
    // The lines of standard error that report a problem (not the "adding NAME" lines of progress).
    static QStringList problemLines(const QString& errors) {
        QStringList problems;
        for (const QString& line : errors.split('\n', Qt::SkipEmptyParts))
            if (line.startsWith("zord: ")) problems << line;
        return problems;
    }
    // A display number nothing listens on.
    static QString staleDisplay() { return QStringLiteral(":93"); }
};

TEST_F(BatchRunTest, AddAndExtractRunWithoutADisplayAndReportTheirResult) {
    tmp.mkdir("work/dir with space");
    tmp.write("work/dir with space/\xC3\xBC ber.txt", "umlaut");
    // The second name has a space and a non-ASCII letter, so it covers both argument passing and
    // the entry name. The folder part is dropped: the entry is expected without "dir with space/".
    const ProcessResult added = zord({"A", "made.gsr", "data/a.txt", "dir with space/\xC3\xBC ber.txt"});
    EXPECT_EQ(added.exitCode, 0) << added.errors.toStdString();
    EXPECT_TRUE(added.errors.contains("adding ")) << added.errors.toStdString();
    EXPECT_EQ(packageContents(work("made.gsr"), ""), (Contents{{"a.txt", "alpha"}, {"\xC3\xBC ber.txt", "umlaut"}}));

    // A missing file: a line on standard error, a failure status, the package as it was.
    const std::string before = test::readAll(work("made.gsr"));
    const ProcessResult missing = zord({"A", "made.gsr", "missing.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains("missing.txt")) << missing.errors.toStdString();
    EXPECT_EQ(test::readAll(work("made.gsr")), before);
    // A list file that is not there, and a package that is not a ZIP archive: the same.
    const std::string notZip = test::readAll(work("other.gsr"));
    for (const QStringList& bad :
         {QStringList{"A", "made.gsr", "-@nolist.txt"}, QStringList{"A", "other.gsr", "data/a.txt"}}) {
        const ProcessResult failed = zord(bad);
        EXPECT_EQ(failed.exitCode, 1) << bad.join(' ').toStdString();
        // With made.gsr as the package the list file is at fault and must be named; in the other
        // case the package itself is.
        EXPECT_TRUE(failed.errors.contains(bad[1] == "made.gsr" ? "nolist.txt" : "other.gsr"))
            << failed.errors.toStdString();
    }
    EXPECT_EQ(test::readAll(work("made.gsr")), before);
    EXPECT_EQ(test::readAll(work("other.gsr")), notZip);

    fs::create_directories(work("unpack"));
    // The copy in an empty folder keeps the extracted files apart from the sources in work, since
    // E writes beside the package.
    fs::copy_file(work("made.gsr"), work("unpack/made.gsr"));
    const ProcessResult extracted = zord({"E", "unpack/made.gsr"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.errors.toStdString();
    EXPECT_EQ(test::readAll(work("unpack/\xC3\xBC ber.txt")), "umlaut");

    // A name that matches no entry fails the command; the names that match are extracted all the same.
    fs::remove(work("unpack/a.txt"));
    const ProcessResult unmatched = zord({"E", "unpack/made.gsr", "a.txt", "nothing.png"});
    EXPECT_EQ(unmatched.exitCode, 1);
    EXPECT_TRUE(unmatched.errors.contains("nothing.png")) << unmatched.errors.toStdString();
    EXPECT_EQ(test::readAll(work("unpack/a.txt")), "alpha");

    for (const QStringList& bad : {QStringList{"E", "absent.gsr"}, QStringList{"E", "other.gsr"},
                                   QStringList{"E", "unpack/made.gsr", "-Pwrong"}}) {
        const ProcessResult failed = zord(bad);
        EXPECT_EQ(failed.exitCode, 1) << bad.join(' ').toStdString();
        // The report may be the first line or follow progress lines, so both positions are
        // accepted; the prefix in the middle of a line does not count.
        EXPECT_TRUE(failed.errors.startsWith("zord: ") || failed.errors.contains("\nzord: "))
            << failed.errors.toStdString();
    }
}

// What a build pipeline meets: each command line as a process without a display, with its status, its
// problem lines (one per problem) and the package's bytes after it.
TEST_F(BatchRunTest, BatchCommandLinesEndWithTheirStatusOneLinePerProblemAndThePackageAsItWas) {
    // The one package most cases work on. Its bytes are taken once and compared after each case,
    // so the cases must all leave it untouched.
    ASSERT_EQ(zord({"A", "keep.gsr", "readme.txt", "-Ppw"}).exitCode, 0);
    const std::string kept = test::readAll(work("keep.gsr"));
    fs::create_directories(work("folder.gsr"));
    tmp.write("work/a:b.txt", "colon");
    tmp.write("work/aux.png", "a device name on Windows");
    struct Case {
        QStringList arguments;
        QString display;
        int status;
        QStringList problems;  // what each problem line holds, in order
    };
    // Status 0 is success, 1 a command that failed, 2 a command that needs a window where none can
    // be shown. Several cases name the existing data/a.txt beside a bad file: the package must
    // stay unchanged all the same, so one bad file stops the whole add. "/no-such-dir/level.map"
    // counts as a switch because its folder does not exist.
    const std::vector<Case> cases = {
        {{"A", "folder.gsr", "readme.txt"}, {}, 1, {"folder.gsr is a folder"}},
        {{"A", "readme.txt"}, {}, 1, {"No package is named"}},
        {{"A", "/no-such-dir/n.gsr", "readme.txt"}, {}, 1, {"/no-such-dir/n.gsr"}},
        {{"A", "sub/none/n.gsr", "readme.txt"}, {}, 1, {"The folder of the package"}},
        {{"A", "keep.gsr", "nothere.txt", "data/a.txt", "-Ppw"}, {}, 1, {"nothere.txt was not found"}},
        {{"A", "keep.gsr", "a:b.txt", "nothere.txt", "data/a.txt", "-Ppw"},
         {},
         1,
         {"a:b.txt was not added", "nothere.txt was not found"}},
        {{"A", "keep.gsr", "/no-such-dir/level.map", "data/a.txt", "-Ppw"}, {}, 1, {"Unknown switch", }},
        {{"A", "keep.gsr", "aux.png", "data/a.txt", "-Ppw"}, {}, 1, {"aux.png was not added"}},
        {{"T", "keep.gsr", "-Pwrong"}, {}, 1, {"keep.gsr failed"}},
        {{"T", "keep.gsr", "-Ppw"}, {}, 0, {}},
        {{"X", "keep.gsr"}, {}, 2, {"needs a window"}},
        {{"O", "keep.gsr"}, {}, 2, {"needs a window"}},
        {{"keep.gsr"}, {}, 2, {"needs a window"}},
        {{}, {}, 2, {"DISPLAY is not set"}},
        {{"S"}, {}, 2, {"needs a window"}},
        {{"-?"}, {}, 2, {"needs a window"}},
        {{"S"}, staleDisplay(), 2, {"DISPLAY is \":93\""}},
    };
    for (const Case& c : cases) {
        const QString line = c.arguments.join(' ') + (c.display.isEmpty() ? "" : " with DISPLAY " + c.display);
        const ProcessResult result = zord(c.arguments, c.display);
        EXPECT_EQ(result.exitCode, c.status) << line.toStdString() << "\n" << result.errors.toStdString();
        const QStringList problems = problemLines(result.errors);
        EXPECT_EQ(problems.size(), c.problems.size()) << line.toStdString() << "\n" << result.errors.toStdString();
        // Stops at the shorter list, so a missing or surplus line fails by the count above and
        // does not index past the end.
        for (int i = 0; i < std::min(problems.size(), c.problems.size()); ++i)
            EXPECT_TRUE(problems[i].contains(c.problems[i])) << line.toStdString() << ": " << problems[i].toStdString();
        EXPECT_EQ(test::readAll(work("keep.gsr")), kept) << line.toStdString();
    }
    // The cases with a missing package folder must not fall back to creating n.gsr in the work
    // folder.
    EXPECT_FALSE(fs::exists(work("n.gsr")));
    EXPECT_TRUE(fs::is_directory(work("folder.gsr")));

    // With a display that does not answer, A runs as a batch run all the same.
    const ProcessResult stale = zord({"A", "keep.gsr", "data/b.txt", "-Ppw"}, staleDisplay());
    EXPECT_EQ(stale.exitCode, 0) << stale.errors.toStdString();
    // The add went into the existing package: the earlier readme.txt is still there beside the new
    // b.txt, both under the password "pw".
    EXPECT_EQ(packageContents(work("keep.gsr"), "pw"), (Contents{{"readme.txt", "read me"}, {"b.txt", "bravo"}}));
}

// A package the run creates gets its mark without the notice meant for a package that lost it; T lists each
// entry it tests, L one tab-separated line per entry on standard output.
TEST_F(BatchRunTest, ANewPackageIsMarkedQuietlyTestedAndListed) {
    const ProcessResult made = zord({"A", "new.gsr", "data/a.txt", "readme.txt"});
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_TRUE(problemLines(made.errors).isEmpty()) << made.errors.toStdString();
    // The marker text is what infoField returns without a valid block, so any other value shows
    // that the package was marked.
    EXPECT_NE(infoField(work("new.gsr"), qx::kFieldId), "<no info block>");

    const ProcessResult tested = zord({"T", "new.gsr"});
    EXPECT_EQ(tested.exitCode, 0) << tested.errors.toStdString();
    // Compared as a whole, so an extra line or another order of the entries would fail.
    EXPECT_EQ(tested.errors, "testing a.txt\ntesting readme.txt\n");

    const ProcessResult listed = zord({"L", "new.gsr"});
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    const QStringList rows = listed.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << listed.output.toStdString();
    // The second row, because entries are listed in the order they were added: a.txt, then
    // readme.txt.
    const QStringList fields = rows[1].split('\t');
    ASSERT_EQ(fields.size(), 4) << rows[1].toStdString();
    EXPECT_EQ(fields[0], "readme.txt");
    // The 7 bytes of "read me".
    EXPECT_EQ(fields[1], "7");
    EXPECT_EQ(fields[2], "19");  // stored: the 12-byte encryption header and the 7 bytes
    EXPECT_TRUE(QDateTime::fromString(fields[3], "yyyy-MM-dd HH:mm:ss").isValid()) << fields[3].toStdString();

    // A damaged entry: one line for it, status 1.
    std::string bytes = test::readAll(work("new.gsr"));
    // The first "a.txt" in the file is the name in the first entry's local header. Adding its 5
    // letters and the 12-byte encryption header reaches the first byte of the file data: a name at
    // offset 30 gives 47.
    const std::size_t data = bytes.find("a.txt") + 5 + 12;
    // XOR with a non-zero value changes the byte whatever it held, and the length stays the same,
    // so the archive's structure remains readable and just this entry is bad.
    bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
    tmp.write("work/damaged.gsr", bytes);
    const ProcessResult damaged = zord({"T", "damaged.gsr"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(problemLines(damaged.errors).size(), 1) << damaged.errors.toStdString();
}

// With recursion on, two files of one name in different folders would be one entry: both are named and
// nothing is added.
TEST_F(BatchRunTest, TwoFilesOfOneNameAddNothing) {
    // Written to the folder that XDG_CONFIG_HOME leads to, before the first process starts, since
    // each run reads its settings from there.
    tmp.write("config/Varnok/ZORD/zord.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Compression><Add>"
              "<RecurseDirs>TRUE</RecurseDirs></Add></Compression></Configuration>\n");
    tmp.mkdir("work/tree/sub");
    tmp.write("work/tree/a.txt", "top");
    tmp.write("work/tree/sub/a.txt", "below");
    ASSERT_EQ(zord({"A", "keep.gsr", "readme.txt"}).exitCode, 0);
    const std::string kept = test::readAll(work("keep.gsr"));
    const ProcessResult result = zord({"A", "keep.gsr", "tree"});
    EXPECT_EQ(result.exitCode, 1);
    const QStringList problems = problemLines(result.errors);
    // The clash counts as one problem, so both full paths stand in a single line.
    ASSERT_EQ(problems.size(), 1) << result.errors.toStdString();
    EXPECT_TRUE(problems[0].contains(QString::fromStdString(work("tree/a.txt"))));
    EXPECT_TRUE(problems[0].contains(QString::fromStdString(work("tree/sub/a.txt"))));
    EXPECT_EQ(test::readAll(work("keep.gsr")), kept);
}

// The first SIGINT, SIGTERM or SIGHUP stops a large add within a second: the package as it was, no
// temporary file beside it, the status a shell gives for the signal, one line saying so.
TEST_F(BatchRunTest, ASignalStopsALargeAddAndLeavesThePackageAsItWas) {
    ASSERT_EQ(zord({"A", "keep.gsr", "readme.txt"}).exitCode, 0);
    const std::string kept = test::readAll(work("keep.gsr"));
    // 96 MiB that deflate slowly: random letters.
    std::string large(96u << 20, '\0');
    // A fixed seed gives the same data in each run. The arithmetic wraps at 32 bits, and the
    // letter comes from the top byte, as the low bits of such a generator repeat quickly: a top
    // byte of 255 gives 255 % 26 = 21, the letter v.
    std::uint32_t state = 1218;
    for (char& c : large) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (state >> 24) % 26);
    }
    tmp.write("work/large.dat", large);
    // A shell reports 128 plus the signal number: 128 + 2 for SIGINT, 128 + 15 for SIGTERM and 128
    // + 1 for SIGHUP.
    for (const auto& [signal, status] : std::vector<std::pair<int, int>>{{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        QProcess process;
        start(process, {"A", "keep.gsr", "large.dat"});
        ASSERT_TRUE(process.waitForStarted());
        // Mid-add: once the run has said it adds the file.
        QString errors;
        // Output is gathered because "adding " may arrive in pieces. The loop also ends when the
        // process does, so a failed start of the add cannot hang the test.
        while (!errors.contains("adding ") && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            errors += QString::fromLocal8Bit(process.readAllStandardError());
        }
        ASSERT_EQ(process.state(), QProcess::Running) << "the add ended before the signal";
        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // The wait is longer than the limit checked next, so a slow stop is reported with its time
        // and not as a mere timeout.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_LT(stopping.elapsed(), 1000) << "signal " << signal;
        // A normal exit means that the program handled the signal and left by itself; a process
        // killed by the signal would count as a crash here.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), status);
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(problemLines(errors).size(), 1) << errors.toStdString();
        EXPECT_TRUE(errors.contains("stopped by SIG")) << errors.toStdString();
        EXPECT_EQ(test::readAll(work("keep.gsr")), kept);
        for (const auto& entry : fs::directory_iterator(work("")))
            EXPECT_EQ(entry.path().filename().string().rfind(".keep.gsr", 0), std::string::npos) << entry.path();
    }
}

// A batch run never waits for a person: a window shown during it is refused with a line and fails the run.
TEST_F(BatchRunTest, AWindowShownInABatchRunIsRefusedWithALine) {
    // Sets the flag in the test process itself, as no child is started here; TearDown clears it.
    setBatchRun(true);
    refuseWindows();
    // The count belongs to the process and may already be above zero, so the test checks the
    // difference.
    const int refusedBefore = refusedWindows();
    QDialog dialog;
    dialog.setWindowTitle("Choose a folder");
    ::testing::internal::CaptureStderr();
    QElapsedTimer waited;
    waited.start();
    // Without the refusal this call would block until someone answered the dialog.
    const int result = dialog.exec();
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_EQ(refusedWindows(), refusedBefore + 1);
    EXPECT_NE(line.find("zord: the window \"Choose a folder\" would wait for an answer"), std::string::npos) << line;
}

// A relative package path is made absolute, for the caption and the recent list.
TEST_F(CommandLineRunTest, ARelativePackagePathIsMadeAbsolute) {
    tmp.mkdir("work/sub");
    newPackage("sub/o.gsr");
    // The current folder is the base for completing "sub/o.gsr" to the full path expected below.
    QDir::setCurrent(QString::fromStdString(work("")));
    const Outcome outcome = run({"O", "sub/o.gsr"});
    EXPECT_EQ(outcome.openPackage, QString::fromStdString(work("sub/o.gsr")));
}

}  // namespace
}  // namespace zord
