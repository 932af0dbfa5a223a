/*
 * Runs the whole program inside the test process with temporary program and user data folders,
 * then checks what appeared and what was left on disk. StartupTest replaces the message service
 * with a recording one. Its run method starts a timer that fires in the program's message loop,
 * copies the state into an Observed, calls whileRunning and closes the main window. Tests of
 * commands that show no main window call runProgram themselves, and some build EditorServices
 * directly. The last test starts the built program as a separate process and ends it with a
 * signal.
 */
#include "editor/app/command_line_parser.h"
#include "editor/app/startup.h"
#include "editor/app/skin_manager.h"
#include "editor/app/editor_services.h"
#include "editor/app/help_setup.h"
#include "editor/help/help_service.h"
#include "editor/help/help_window.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/news/news_window.h"
#include "editor/options/general_pages.h"
#include "editor/options/manager_pages.h"
#include "editor/options/options_dialog.h"
#include "editor/options/shell_pages.h"
#include "editor/shell/shell_registration.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/message_catalog.h"
#include "editor/ui/translate.h"
#include "package/install_settings.h"

#include "tests/support/next_modal.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <csignal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace zord {
namespace {

// One recorded box. The last field tells messages shown during start-up, before there is a main
// window, from those shown later.
struct Shown {
    QString caption;
    QString text;
    MessageKind kind;
    int buttons;
    bool mainWindowExisted;
};

// Returns null before the main window is created and after it is destroyed; several tests use that
// to show that no main window came up or that it is gone.
MainWindow* findMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* mf = qobject_cast<MainWindow*>(w)) return mf;
    }
    return nullptr;
}

// Answers every box with OK and records it with whether the main window existed when it was shown.
class StartupMessageLog final : public MessageService {
public:
    // The log belongs to the fixture and is held by pointer, so the service has to be uninstalled
    // before the fixture's vector goes away.
    explicit StartupMessageLog(std::vector<Shown>* log) : log_(log) {}
    // Instruction and content are joined by one line break, so a test can check both kinds of box
    // through the same text field. This call carries no kind, hence Plain.
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content,
                        int buttons, int) override {
        log_->push_back(
            {caption, instruction + "\n" + content, MessageKind::Plain, buttons, findMainWindow() != nullptr});
        return ResultOk;
    }
    // OK is not Yes, so a question that needs a Yes counts as declined and the program stays as it
    // was.
    int messageBox(QWidget*, const QString& caption, const QString& text, MessageKind kind, int buttons) override {
        log_->push_back({caption, text, kind, buttons, findMainWindow() != nullptr});
        return ResultOk;
    }

private:
    std::vector<Shown>* log_;
};

using zord::test::readAll;

// What the running program showed, seen from inside its message loop.
struct Observed {
    bool mainWindowVisible = false;
    QString caption;
    bool parserExisted = false;
    std::string engineFolder;
    std::string baseName;
    std::string creatorId;
    std::string defaultPassword;
    bool hintsShown = false;
    bool skinned = false;
    // Both numbers start at -1, below the 0 at which the skin manager's range begins, so a value
    // that was not read cannot pass for a real one.
    int hueOffset = -1;
    int saturation = -1;
    QString language;
    MainWindowSettings windowSettings;
};

class StartupTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // File names are appended directly, so the trailing slash has to stay.
    std::string userData = tmp.str() + "/config/Varnok/ZORD/";
    std::string settingsFile;
    std::vector<Shown> shown;
    EditorServices::Options options;

    void SetUp() override {
        tmp.mkdir("bin");
        settingsFile =
            tmp.write("bin/qxinstall.ini", "[Installation]\nDefaultPackagePassword=00112233445566778899AABBCCDDEEFF\n");
        // Directs the settings lookup to the temporary file, which already holds a default
        // password but no creator identity.
        setenv(qx::kInstallSettingsEnv, settingsFile.c_str(), 1);
        // Tests write files such as zord.xml here with a plain stream, which does not create
        // folders.
        fs::create_directories(userData);
        options.programPath = QString::fromStdString(tmp.str() + "/bin/zord");
        options.userDataFolder = QString::fromStdString(userData);
        installMessageService(std::make_unique<StartupMessageLog>(&shown));
        // The hooks are global to the process. They are cleared before and after a test, so one
        // test's handler, with its references to dead locals, cannot run in the next.
        startupHooks() = {};
    }
    void TearDown() override {
        // Ends the use of the service that points to shown while that vector still exists.
        installMessageService(nullptr);
        startupHooks() = {};
        unsetenv(qx::kInstallSettingsEnv);
        // Leaves just the program name behind, so a command set by one test does not steer the
        // start of the following one.
        const char* none[] = {"zord"};
        setProcessParameters(1, none);
    }

    // Runs inside the program's message loop, as a user would act, before the main window is closed.
    std::function<void(MainWindow&)> whileRunning;

    // The program name goes in front because the parameters are handed over in the layout of argv,
    // where the first entry is the program.
    void setParameters(std::vector<const char*> params) {
        params.insert(params.begin(), "zord");
        setProcessParameters(static_cast<int>(params.size()), params.data());
    }

    // Runs the program; once its message loop runs, records what is on screen and closes the main window.
    Observed run(int* exitCode) {
        Observed seen;
        QTimer closer;
        closer.setSingleShot(true);
        // The handler writes to locals of run() by reference. That holds because runProgram does
        // not return before the loop has ended, and both are still alive then.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            MainWindow* mf = findMainWindow();
            // Stays null for commands that show no main window; the values of the services are
            // still collected if they exist.
            if (mf) {
                seen.mainWindowVisible = mf->isVisible();
                seen.caption = mf->windowTitle();
                // Copied before whileRunning is called, so these settings show the state at
                // start-up. A test that changes a setting in its hook finds the old value here and
                // the new one in the file or in the next run.
                seen.windowSettings = mf->mainSettings();
                if (whileRunning) whileRunning(*mf);
            }
            seen.parserExisted = commandLineParserExists();
            // Read after whileRunning, unlike the window's settings, so a language chosen in the
            // hook already appears in seen.language. The services are gone once runProgram
            // returns, which is why they are read inside the loop.
            if (EditorServices* dm = EditorServices::instance()) {
                seen.engineFolder = dm->engineFolder();
                seen.baseName = dm->baseName();
                seen.creatorId = dm->installation().creatorId;
                seen.defaultPassword = dm->installation().defaultPackagePassword;
                seen.hintsShown = dm->hintsShown();
                seen.skinned = dm->skins.active();
                seen.hueOffset = dm->skins.hueOffset();
                seen.saturation = dm->skins.saturation();
                seen.language = dm->language();
            }
            if (mf)
                mf->close();
            else
                QApplication::quit();  // keeps a wrong start from hanging the test
        });
        // A timeout of 0 does not call the handler here; it waits until the program's message loop
        // handles events, which is the moment to be observed.
        closer.start(0);
        *exitCode = runProgram(options);
        return seen;
    }
};

TEST_F(StartupTest, WithoutParametersTheMainWindowComesUp) {
    const std::string engine = tmp.mkdir("Game Studio");
    // In the file the inner quotes are escaped with backslashes. Once read, the value is a quoted
    // path ending in /SED.EXE, followed by a quoted %1, from which the engine folder is taken.
    tmp.write("config/Varnok/ZORD/registry.reg",
              "[HKEY_CLASSES_ROOT\\Applications\\sed.exe\\shell\\open\\command]\n@=\"\\\"" + engine +
                  "/SED.EXE\\\" \\\"%1\\\"\"\n");
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.mainWindowVisible);
    EXPECT_EQ(seen.caption, "ZORD: <none>");
    EXPECT_FALSE(seen.parserExisted);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(seen.baseName, "zord");
    EXPECT_EQ(seen.engineFolder, engine + "/");
    EXPECT_EQ(seen.defaultPassword, "00112233445566778899AABBCCDDEEFF");
    // The creator identity was provisioned into the installation settings.
    EXPECT_EQ(qx::InstallSettings::load(settingsFile).value(qx::kCreatorIdKey), seen.creatorId);
    EXPECT_FALSE(seen.creatorId.empty());
    // Defaults are in force, and the data module wrote the general settings last.
    EXPECT_TRUE(seen.hintsShown);
    EXPECT_FALSE(seen.skinned);
    EXPECT_EQ(seen.language, "en");
    // The services and the main window are destroyed before runProgram returns, so the
    // configuration file read below is in its final state.
    EXPECT_EQ(EditorServices::instance(), nullptr);
    EXPECT_EQ(findMainWindow(), nullptr);
    const std::string config = readAll(userData + "zord.xml");
    EXPECT_NE(config.find("<Language>en</Language>"), std::string::npos) << config;
    EXPECT_NE(config.find("<Skinned>FALSE</Skinned>"), std::string::npos) << config;
}

// With a command the parser is still there while the main window is up, whereas a start without
// parameters has none in the loop. Either way it must not outlast the program.
TEST_F(StartupTest, OpenCommandKeepsTheParserAndShowsTheMainWindow) {
    setParameters({"o", "pkg.gsr"});
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.mainWindowVisible);
    EXPECT_TRUE(seen.parserExisted);
    EXPECT_FALSE(commandLineParserExists());
}

TEST_F(StartupTest, GeneralSettingsAreAppliedWithTheirRanges) {
    {
        // The block ends this store before the program opens the same file.
        ConfigStore store;
        store.open(UserDataPaths{userData, "zord"});
        store.setValue(keys::VisualShowHint, false);
        store.setValue(keys::VisualSkinned, true);
        // Out of range on purpose of the check: 500 is brought down to 360 and -3 up to 0, and the
        // limited hue is what the program writes back at its end.
        store.setValue(keys::VisualSkinHueOffset, 500);
        store.setValue(keys::VisualSkinSaturation, -3);
        store.setValue(keys::GeneralLanguage, "de");
    }
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_FALSE(seen.hintsShown);
    EXPECT_TRUE(seen.skinned);
    EXPECT_EQ(seen.hueOffset, 360);
    EXPECT_EQ(seen.saturation, 0);
    EXPECT_EQ(seen.language, "de");
    EXPECT_TRUE(shown.empty());
    // The skin was switched on for the run; the program leaves the palette to the next start.
    EXPECT_NE(readAll(userData + "zord.xml").find("<HueOffset>360</HueOffset>"), std::string::npos);
}

TEST_F(StartupTest, DamagedConfigurationGivesTheFourLineBoxOnceAndDefaults) {
    const std::string garbage = "this is <not xml";
    // An older backup is already present and has to give way to the damaged file, whose text is
    // then found unchanged in zordOld.xml.
    tmp.write("config/Varnok/ZORD/zordOld.xml", "older copy");
    tmp.write("config/Varnok/ZORD/zord.xml", garbage);
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.mainWindowVisible);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    EXPECT_EQ(shown[0].buttons, ButtonOk);
    // The configuration is read before the main window is created, so the box has no main window
    // behind it.
    EXPECT_FALSE(shown[0].mainWindowExisted);
    const QStringList lines = shown[0].text.split('\n');
    ASSERT_EQ(lines.size(), 4) << shown[0].text.toStdString();
    EXPECT_EQ(lines[0], "Check configuration file for errors,");
    // The wording of this line is left open; the other three lines are fixed.
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], "config file was stored as zordOld.xml");
    EXPECT_EQ(lines[3], "config file with default settings was created.");
    EXPECT_EQ(readAll(userData + "zordOld.xml"), garbage);
    EXPECT_TRUE(seen.hintsShown);
    EXPECT_EQ(seen.language, "en");
}

TEST_F(StartupTest, MainWindowSettingsWrittenByHandTakeEffect) {
    std::ofstream(userData + "zord.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration><Confirmation><Exit>TRUE</Exit>"
           "<Extract>TRUE</Extract><Destroy>FALSE</Destroy></Confirmation><Visual><FileList><SortColumn>-3</SortColumn>"
           "<GridLines>TRUE</GridLines></FileList></Visual><Managers><Passwords><AutoManage>FALSE</AutoManage></"
           "Passwords>"
           "</Managers></Configuration>\r\n";
    whileRunning = [](MainWindow& window) {
        // Goes through the Exit command, because that is where the confirmation belongs; closing
        // the window directly does not ask.
        window.action(ActionId::Exit)->trigger();  // asks first; the scripted answer is not Yes, so it stays open
    };
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.windowSettings.confirmExit);
    EXPECT_TRUE(seen.windowSettings.confirmExtract);
    EXPECT_FALSE(seen.windowSettings.confirmDestroy);
    // The negative column is taken over unchanged; it is not limited to 0 as a negative saturation
    // is.
    EXPECT_EQ(seen.windowSettings.sortColumn, -3);
    EXPECT_TRUE(seen.windowSettings.gridLines);
    EXPECT_FALSE(seen.windowSettings.autoManagePasswords);
    // One box, although run() also closes the window after the hook with confirmExit set. This
    // shows that closing the window by itself brings no question.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Are you sure you want close the ZORD Tool?");
}

TEST_F(StartupTest, MainWindowSettingsChangedInTheWindowSurviveARestart) {
    whileRunning = [](MainWindow& window) {
        QCoreApplication::processEvents();                      // the window enables its actions when it is idle
        window.action(ActionId::AutomatePasswords)->trigger();  // on by default
    };
    int exitCode = -1;
    const Observed first = run(&exitCode);
    // Still true, because run() copied the settings before the hook switched the mode off. The
    // change shows in the file and in the second run.
    EXPECT_TRUE(first.windowSettings.autoManagePasswords);
    const std::string config = readAll(userData + "zord.xml");
    EXPECT_NE(config.find("<AutoManage>FALSE</AutoManage>"), std::string::npos) << config;

    // Without this the second run would toggle the setting again and store the opposite value.
    whileRunning = nullptr;
    const Observed second = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(second.windowSettings.autoManagePasswords);
}

TEST_F(StartupTest, TheHueButtonTurnsTheSkinsHueAndTheSettingKeepsIt) {
    whileRunning = [](MainWindow& window) {
        // The button is looked up by its object name, so renaming it in the window breaks this
        // test.
        auto* hue = window.findChild<QToolButton*>(QStringLiteral("hueButton"));
        ASSERT_NE(hue, nullptr);
        hue->click();
        hue->click();
        // Checked inside the hook, because the services no longer exist after run(). With no hue
        // stored, two clicks bring the offset to 20.
        EXPECT_EQ(EditorServices::instance()->skins.hueOffset(), 20);
    };
    int exitCode = -1;
    run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string config = readAll(userData + "zord.xml");
    EXPECT_NE(config.find("<HueOffset>20</HueOffset>"), std::string::npos) << config;
}

// Runs `act` on the options dialog once it is shown modally (from the command line or from the main window).
void whenOptionsDialogShows(std::function<void(OptionsDialog&)> act) {
    // Must be called just before the step that opens the dialog. The timer fires in the next event
    // loop to run, normally the dialog's own modal loop, so act works on the open dialog while the
    // opening call is still waiting.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        // Stops this handler when something else is modal or nothing is; act would otherwise be
        // called on a null dialog.
        ASSERT_NE(dialog, nullptr) << "no options dialog on screen";
        act(*dialog);
        // An act that only looks at the dialog leaves it open. Rejecting it here lets the modal
        // loop return, so the program can go on.
        if (dialog->isVisible()) dialog->reject();
    });
}

// Command code 5 shows the options dialog alone, without a main window: the sort-column combo is disabled and
// its key is not written; OK writes the rest and the program ends when the dialog closes.
TEST_F(StartupTest, OptionsCommandShowsTheDialogAloneAndEndsWithIt) {
    // Cancel comes first and must leave no 17 in the file; OK then has to write it. The same check
    // covers both passes by comparing with ok.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Removes the file of the previous pass, so the content checked below comes from this
        // pass.
        fs::remove(userData + "zord.xml");
        setParameters({"S"});
        // Starts as true, the unwanted answer, so the check fails if the dialog handler did not
        // run.
        bool mainWindowDuringDialog = true;
        whenOptionsDialogShows([&](OptionsDialog& dialog) {
            mainWindowDuringDialog = findMainWindow() != nullptr;
            EXPECT_FALSE(dialog.general->sortColumnCombo->isEnabled());
            EXPECT_FALSE(dialog.managers->organizeButton->isEnabled());
            dialog.managers->recentCapacitySpin->setValue(17);
            (ok ? dialog.okButton : dialog.cancelButton)->click();
        });
        // Called directly instead of run(), whose timer would find no main window and quit the
        // application while the dialog is being tested.
        const int exitCode = runProgram(options);
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(mainWindowDuringDialog);
        EXPECT_TRUE(shown.empty());
        const std::string config = readAll(userData + "zord.xml");
        EXPECT_EQ(config.find("<SortColumn>"), std::string::npos) << config;
        // The value 17 has to be present after OK and absent after Cancel.
        EXPECT_EQ(config.find("<Capacity>17</Capacity>") != std::string::npos, ok) << config;
    }
}

TEST_F(StartupTest, HelpCommandRunsWithoutMainWindow) {
    // Without a help viewer it shows nothing and ends.
    setParameters({"-?"});
    int exitCode = -1;
    run(&exitCode);
    EXPECT_FALSE(findMainWindow());
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(shown.empty());

    // With a handler installed, it runs with the data module and nothing else comes up.
    int handled = 0;
    // Starts as true, so the expectation below holds only if the handler really ran and found no
    // main window.
    bool mainWindowDuringHandler = true;
    // The handler keeps references to locals of this test; TearDown drops it with the other hooks.
    startupHooks().showCommandLineHelp = [&](EditorServices& dm) {
        ++handled;
        mainWindowDuringHandler = findMainWindow() != nullptr;
        // The handler gets the very object that instance() returns, so code it calls can use
        // either.
        EXPECT_EQ(&dm, EditorServices::instance());
    };
    setParameters({"-?"});
    run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(mainWindowDuringHandler);
    EXPECT_TRUE(shown.empty());
}

// The main window's title-bar button opens the options dialog; OK writes the changed value to zord.xml, the
// main window takes the new settings at once and the association's parts follow their check boxes.
TEST_F(StartupTest, TheOptionsButtonOpensTheDialogAndOkReachesTheConfigurationFile) {
    bool toolbarVisibleAfterOk = true;
    std::vector<bool> openRegistered;
    whileRunning = [&](MainWindow& window) {
        auto* button = window.findChild<QToolButton*>(QStringLiteral("optionsButton"));
        ASSERT_NE(button, nullptr);
        EditorServices& dm = *EditorServices::instance();
        // Builds a new FileAssociation for each question, so the answer comes from the registry as
        // it is now and not from an object made before the dialog changed it.
        const auto openPartRegistered = [&dm] {
            // The program runs inside the test binary, so the association is made for that
            // binary's path.
            const std::string editor = QCoreApplication::applicationFilePath().toStdString();
            return FileAssociation(dm.registry(), editor, DesktopFolders::fromEnvironment())
                .isPartRegistered(AssociationPart::Open);
        };
        // The first pass registers the part and the second removes it, so the box must start
        // unchecked and then checked, the opposite of the wanted state both times.
        for (const bool registered : {true, false}) {
            whenOptionsDialogShows([registered](OptionsDialog& dialog) {
                EXPECT_TRUE(dialog.general->sortColumnCombo->isEnabled());
                EXPECT_GT(dialog.general->sortColumnCombo->count(), 1);
                EXPECT_EQ(dialog.shell->associationBoxes[0]->isChecked(), !registered);
                dialog.shell->associationBoxes[0]->setChecked(registered);
                dialog.general->showToolbarBox->setChecked(false);
                dialog.managers->favoritesCapacitySpin->setValue(7);
                dialog.okButton->click();
            });
            // click() returns when the modal dialog has closed, so the registry is asked after OK
            // has been applied.
            button->click();
            openRegistered.push_back(openPartRegistered());
        }
        // Read in the hook from the live window, because the new value has to take effect without
        // a restart.
        toolbarVisibleAfterOk = window.mainSettings().toolBarVisible;
    };
    int exitCode = -1;
    run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(toolbarVisibleAfterOk);
    EXPECT_EQ(openRegistered, (std::vector<bool>{true, false}));
    const std::string config = readAll(userData + "zord.xml");
    EXPECT_NE(config.find("<Capacity>7</Capacity>"), std::string::npos) << config;
    EXPECT_NE(config.find("<Visible>FALSE</Visible>"), std::string::npos) << config;
}

TEST_F(StartupTest, HelpSwitchShowsTheCommandLineTopicAloneAndEndsWhenTheWindowCloses) {
    // The variable names the folder of the built program, from which the help files, and in other
    // tests the catalogs and the program itself, are taken.
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    fs::create_directories(tmp.str() + "/bin/HELP");
    fs::copy_file(std::string(bin) + "/HELP/zord.chm", tmp.str() + "/bin/HELP/zord.chm");
    // Has to come after SetUp, which empties the start-up hooks that this call fills.
    installHelpAndSplash();
    // The help switch stands behind a complete X command and still wins: the topic is shown and
    // the package, which does not exist, causes no message.
    setParameters({"X", "pkg.gsr", "/?"});

    QString topic;
    bool contentsPane = false;
    bool mainWindowSeen = false;
    QTimer watcher;
    QElapsedTimer waited;
    waited.start();
    // There is no main window to act through, so a repeating timer looks for the help window every
    // 10 ms and closes it once its state is recorded.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Gathers over all ticks, so a main window that shows up briefly is noticed as well.
        mainWindowSeen = mainWindowSeen || findMainWindow();
        HelpWindow* window = HelpService::instance().window();
        if (window && window->isVisible()) {
            topic = window->currentTopic();
            contentsPane = window->currentPane() == HelpWindow::Pane::Contents;
            window->close();
        } else if (waited.elapsed() > 10000) {
            // Exit code 3 also fails the check for 0 below, so running out of time is not mistaken
            // for a normal end.
            QApplication::exit(3);  // keeps a wrong start from hanging the test
        }
    });
    watcher.start(10);
    const int exitCode = runProgram(options);
    watcher.stop();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(topic, "/command_line.html");
    EXPECT_TRUE(contentsPane);
    EXPECT_FALSE(mainWindowSeen);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(HelpService::instance().window(), nullptr);
    // The help service is shared by the whole process; clearing the file keeps it from enabling
    // help in later tests.
    HelpService::instance().setHelpFile(QString());
}

TEST_F(StartupTest, HelpMenuReachesItsTopicsOnlyWithAHelpFile) {
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    installHelpAndSplash();
    // Drops the splash that installHelpAndSplash set up and keeps the help hooks, which this test
    // needs.
    startupHooks().showSplash = nullptr;
    HelpService::instance().setHelpFile(QString());
    struct Seen {
        // Both flags start as true, so the expectations of false need a real reading of the
        // actions.
        bool indexEnabled = true;
        bool faqEnabled = true;
        QString faqTopic;
        QString tutorialTopic;
        bool searchPane = false;
    };
    const auto runAndUseTheHelpMenu = [&] {
        Seen seen;
        whileRunning = [&seen](MainWindow& window) {
            // The window refreshes its actions when idle; calling it here makes the enabled states
            // current before they are read.
            window.updateActions();
            seen.indexEnabled = window.action(ActionId::HelpContents)->isEnabled();
            seen.faqEnabled = window.action(ActionId::HelpFaq)->isEnabled();
            // Triggering a disabled action does nothing. Without a help file no help window may
            // exist, so each lookup that follows checks for null.
            window.action(ActionId::HelpFaq)->trigger();
            if (HelpWindow* help = HelpService::instance().window()) seen.faqTopic = help->currentTopic();
            window.action(ActionId::HelpTutorial)->trigger();
            if (HelpWindow* help = HelpService::instance().window()) seen.tutorialTopic = help->currentTopic();
            window.action(ActionId::HelpSearch)->trigger();
            if (HelpWindow* help = HelpService::instance().window())
                seen.searchPane = help->isVisible() && help->currentPane() == HelpWindow::Pane::Search;
            if (HelpWindow* help = HelpService::instance().window()) help->close();
        };
        int exitCode = -1;
        run(&exitCode);
        EXPECT_EQ(exitCode, 0);
        return seen;
    };

    // No HELP folder has been created beside the program yet, so this run has no file to choose.
    const Seen without = runAndUseTheHelpMenu();
    EXPECT_FALSE(without.indexEnabled);
    EXPECT_FALSE(without.faqEnabled);
    EXPECT_TRUE(without.faqTopic.isEmpty());

    // The language's file ("en" without a configured language) beside the program.
    fs::create_directories(tmp.str() + "/bin/HELP");
    // Here the file with the language code is provided, while the command-line test provides the
    // one without it; either is found beside the program.
    fs::copy_file(std::string(bin) + "/HELP/zord_en.chm", tmp.str() + "/bin/HELP/zord_en.chm");
    const Seen with = runAndUseTheHelpMenu();
    EXPECT_EQ(HelpService::instance().helpFile().toStdString(), tmp.str() + "/bin/HELP/zord_en.chm");
    EXPECT_TRUE(with.indexEnabled);
    EXPECT_TRUE(with.faqEnabled);
    EXPECT_EQ(with.faqTopic, "/faq.html");
    EXPECT_EQ(with.tutorialTopic, "/tutorials.html");
    EXPECT_TRUE(with.searchPane);
    HelpService::instance().setHelpFile(QString());
}

TEST_F(StartupTest, UnusableUserDataFolderStillStarts) {
    // The user data folder lies below a regular file: it can be neither made nor written.
    const std::string blocker = tmp.write("blocker", "x");
    // The path leads through a regular file, so creating the folder fails whatever rights the test
    // runs with.
    options.userDataFolder = QString::fromStdString(blocker + "/Varnok/ZORD");
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.mainWindowVisible);
    EXPECT_EQ(seen.caption, "ZORD: <none>");
    // A registry cannot be read from that folder either, so the search for the engine ends with an
    // empty result instead of an error.
    EXPECT_EQ(seen.engineFolder, "");
    EXPECT_TRUE(seen.hintsShown);
    // The file in the way must be left as a file and not be replaced by a folder.
    EXPECT_TRUE(fs::is_regular_file(blocker));
}

// Counts the tooltip events that reach it.
class TooltipProbe final : public QWidget {
public:
    // Stays unchanged when an application-wide event filter swallows the tooltip, because event()
    // is not reached then.
    int tooltips = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++tooltips;
        return QWidget::event(e);
    }
};

// sendEvent delivers at once and passes the application's event filters first. The result is
// therefore 1 when tooltips are allowed and 0 when they are suppressed, without any waiting.
int tooltipsReaching(TooltipProbe& probe) {
    probe.tooltips = 0;
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&probe, &help);
    return probe.tooltips;
}

TEST_F(StartupTest, DataModuleAppliesTooltipsAndSkinAgainOnRequest) {
    // This second store stays open and changes the values while the services run, so the test can
    // request a new reading whenever it needs one.
    ConfigStore store;
    store.open(UserDataPaths{userData, "zord"});
    store.setValue(keys::VisualShowHint, false);
    store.setValue(keys::VisualSkinned, true);
    store.setValue(keys::VisualSkinHueOffset, 120);

    TooltipProbe probe;
    // A desktop palette of its own, which an unskinned editor keeps.
    QPalette desktop = QApplication::palette();
    // A colour set by the test itself, so going back to the desktop palette can be told apart from
    // going back to a palette built into Qt.
    desktop.setColor(QPalette::Window, QColor(0x20, 0x22, 0x24));
    QApplication::setPalette(desktop);
    const QColor standardWindow = desktop.color(QPalette::Window);
    {
        EditorServices dm(options);
        EXPECT_EQ(tooltipsReaching(probe), 0);
        // The application's window colour has to be the skin's own colour, and the next check
        // makes sure that it differs from the desktop's.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), dm.skins.skinPalette().color(QPalette::Window));
        EXPECT_NE(QApplication::palette().color(QPalette::Window), standardWindow);

        store.setValue(keys::VisualShowHint, true);
        store.setValue(keys::VisualSkinned, false);
        // Reopening the configuration is enough to apply the settings: the tooltip gets through
        // again and the desktop colour returns.
        dm.openConfiguration();
        EXPECT_EQ(tooltipsReaching(probe), 1);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), standardWindow);

        store.setValue(keys::VisualShowHint, false);
        store.setValue(keys::VisualSkinned, true);
        // The second way to apply changed settings, this time without reopening the configuration
        // and in the opposite direction.
        dm.applyGeneralSettings();
        EXPECT_EQ(tooltipsReaching(probe), 0);
        EXPECT_NE(QApplication::palette().color(QPalette::Window), standardWindow);
    }
    // The data module's end takes its filter and its skin with it.
    EXPECT_EQ(tooltipsReaching(probe), 1);
    // The desktop palette returns even though the skin was still on when the services ended.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), standardWindow);
    EXPECT_TRUE(shown.empty());
}

TEST(SkinManager, HueAndSaturationTransform) {
    const struct {
        QColor in;
        int hue, saturation;
        QColor out;
    } cases[] = {
        {QColor(255, 0, 0), 0, 0, QColor(255, 0, 0)},
        {QColor(255, 0, 0), 120, 0, QColor(0, 255, 0)},
        {QColor(255, 0, 0), 360, 0, QColor(255, 0, 0)},
        {QColor(0, 0, 255), 240, 0, QColor(0, 255, 0)},
        {QColor(128, 128, 128), 90, 100, QColor(128, 128, 128)},  // grey has no hue to turn
        {QColor::fromHslF(0.5f, 0.25f, 0.5f), 0, 100, QColor::fromHslF(0.5f, 0.5f, 0.5f)},
        {QColor::fromHslF(0.5f, 0.75f, 0.5f), 0, 100, QColor::fromHslF(0.5f, 1.0f, 0.5f)},
    };
    for (const auto& c : cases) {
        // The hue turn wraps at 360: blue at 240 turned by 240 gives 480, which is 120, green. A
        // saturation setting of 100 doubles the HSL saturation, so 0.25 becomes 0.5, while 0.75
        // stops at 1.0.
        const QColor got = SkinManager::transform(c.in, c.hue, c.saturation);
        // Compares the RGB values, because two QColor objects differ under == when one is held as
        // HSL and the other as RGB, even if they look the same.
        EXPECT_EQ(got.rgb(), c.out.rgb())
            << c.in.name().toStdString() << " " << c.hue << " " << c.saturation << " gave " << got.name().toStdString();
    }
    SkinManager skins;
    // The limits cut off instead of wrapping: 400 becomes 360, not 40, and -1 becomes 0, not 359.
    skins.setHueOffset(400);
    skins.setSaturation(-1);
    EXPECT_EQ(skins.hueOffset(), 360);
    EXPECT_EQ(skins.saturation(), 0);
}

TEST_F(StartupTest, SkinsComeFromTheFolderBesideTheProgram) {
    const std::string sheet = "QWidget { background: #102030; }";
    tmp.write("bin/Skins/Dark.qss", sheet);
    // Has the name of the built-in skin, so it must neither appear twice in the list nor have its
    // text used as a style sheet.
    tmp.write("bin/Skins/BlueGauze.qss", "ignored: the built-in skin wins");
    tmp.write("bin/Skins/readme.txt", "not a skin");
    ConfigStore store;
    store.open(UserDataPaths{userData, "zord"});
    store.setValue(keys::VisualSkinned, true);
    store.setValue(keys::VisualSkinName, "Dark");
    {
        EditorServices dm(options);
        EXPECT_EQ(dm.skins.skinsFolder(), QString::fromStdString(tmp.str() + "/bin/Skins"));
        // The list holds the built-in name once and the .qss file without its ending; readme.txt
        // is left out.
        EXPECT_EQ(dm.skins.availableSkins(), (QStringList{"BlueGauze", "Dark"}));
        EXPECT_EQ(dm.skins.skinName(), "Dark");
        EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(sheet));

        store.setValue(keys::VisualSkinName, "BlueGauze");
        dm.applyGeneralSettings();
        // Changing to the built-in skin has to clear the sheet that Dark had set on the
        // application.
        EXPECT_EQ(qApp->styleSheet(), "");
        store.setValue(keys::VisualSkinned, false);
        dm.applyGeneralSettings();
    }
    EXPECT_EQ(qApp->styleSheet(), "");
}

TEST_F(StartupTest, UnusableStoredPasswordIsReportedOnce) {
    tmp.write("config/Varnok/ZORD/zord.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n  <Defaults>\r\n"
              "    <Password>{ZP1}AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</Password>\r\n"
              "  </Defaults>\r\n</Configuration>\r\n");
    EditorServices dm(options);
    // The value is read twice in a row to show that a repeated failure does not bring a second
    // box.
    EXPECT_FALSE(dm.config().value(keys::DefaultsPassword).usable);
    EXPECT_FALSE(dm.config().value(keys::DefaultsPassword).usable);
    // The report is delivered through the event loop, which does not run by itself here because
    // the services are built without runProgram.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("A stored password cannot be unlocked")) << shown[0].text.toStdString();
}

TEST_F(StartupTest, PackageAndFolderDialogs) {
    EditorServices dm(options);
    QFileDialog* open = dm.openDialog();
    // The second call returns the same object, so the dialog is created once and shared by its
    // callers.
    EXPECT_EQ(dm.openDialog(), open);
    EXPECT_EQ(open->windowTitle(), "Open");
    EXPECT_EQ(open->defaultSuffix(), "gsr");
    EXPECT_TRUE(open->nameFilters().join(";").contains("*.GSR"));
    EXPECT_EQ(helpContextOf(open), 1010);
    EXPECT_EQ(dm.folderDialog()->fileMode(), QFileDialog::Directory);
}

TEST_F(StartupTest, TheNewsCommandShowsTheNewsReaderOnTheCacheAndTheProgramEndsWithItOpen) {
    std::string feed =
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Varnok news</title><link>https://h/</link>"
        "<description>News</description><language>en</language></channel></rss>";
    // Fills the text up to 400 characters with blanks before the channel: it has 168, so 232 are
    // added. The unfilled text must not exceed 400, since the subtraction is unsigned.
    feed.insert(feed.find("<channel>"), 400 - feed.size(), ' ');
    std::ofstream(userData + "zordnews.xml", std::ios::binary) << feed;
    whileRunning = [](MainWindow& window) {
        QCoreApplication::processEvents();  // the window enables its actions when it is idle
        ASSERT_TRUE(window.action(ActionId::News)->isEnabled());
        window.action(ActionId::News)->trigger();
        NewsWindow* news = newsWindow();
        ASSERT_NE(news, nullptr);
        EXPECT_TRUE(news->isVisible());
        // The channel is the first child of the first top-level row, so the index is built in two
        // steps.
        const QModelIndex channel = news->model()->index(0, 0, news->model()->index(0, 0));
        EXPECT_EQ(channel.data().toString(), "Varnok news");
    };
    int exitCode = -1;
    run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    // The news window is still open when the main window closes; it has to go with the program.
    EXPECT_FALSE(newsWindowExists());
    const std::string config = readAll(userData + "zord.xml");
    const std::size_t placement = config.find("<NewsDownloaderWnd>");
    ASSERT_NE(placement, std::string::npos) << config;
    // Searched from the news window's element onwards, so a position stored for a different window
    // ahead of it does not count.
    EXPECT_NE(config.find("<NormPos>", placement), std::string::npos) << config;
}

// Puts the build's catalogs of these languages beside the program of the test.
void installCatalogs(const test::TempFolder& tmp, std::initializer_list<const char*> codes) {
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    // fs::copy does not create missing parent folders, so bin/locale has to exist first.
    fs::create_directories(tmp.path() / "bin/locale");
    for (const char* code : codes)
        fs::copy(fs::path(bin) / "locale" / code, tmp.path() / "bin/locale" / code, fs::copy_options::recursive);
}

TEST_F(StartupTest, TheLanguageMenuSwitchesTheRunningWindowAndTheChoiceIsKeptAtExit) {
    installCatalogs(tmp, {"de", "en"});
    {
        ConfigStore store;
        store.open(UserDataPaths{userData, "zord"});
        // Makes the Exit command ask, which gives the test a message box whose language can be
        // checked.
        store.setValue(keys::ConfirmExit, true);
    }
    // Affects the whole process, so it is set only for the run and removed right after it.
    setenv("LC_ALL", "C", 1);  // the language names in English
    QStringList helpChosenFor;
    // Notes the language at each call, which shows both how often the help file is chosen and that
    // the new language is already in force at that time.
    startupHooks().selectHelpFile = [&helpChosenFor](EditorServices& dm) { helpChosenFor << dm.language(); };
    QStringList itemsBefore, itemsAfter;
    QString fileMenuTitle, caption, keyboardPanel;
    whileRunning = [&](MainWindow& window) {
        // The menu's items are brought up to date by its aboutToShow signal, so emitting it does
        // the work without opening a popup that would wait for a user.
        const auto showMenu = [&window](QStringList* items) {
            emit window.languageMenu()->aboutToShow();
            for (QAction* item : window.languageMenu()->actions())
                *items << item->text() + (item->isChecked() ? QStringLiteral(" (checked)") : QString());
        };
        showMenu(&itemsBefore);
        // actions() returns a list by value, so the loop keeps its own copy even if the language
        // switch rebuilds the menu. The item text is the code, a tab and the language's name.
        for (QAction* item : window.languageMenu()->actions())
            if (item->text().startsWith("DE\t")) item->trigger();
        showMenu(&itemsAfter);
        fileMenuTitle = window.menuBar()->actions().value(0)->text().remove('&');
        caption = window.windowTitle();
        // Refreshes the panel texts now, so panel 4 is read in the language just chosen.
        window.updateStatusBar();
        keyboardPanel = window.statusPanel(4)->text();
        // run() closes the window afterwards, so the declined question does not keep the program
        // open.
        window.action(ActionId::Exit)->trigger();  // the question, in German; not answered Yes
    };
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    unsetenv("LC_ALL");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.language, "de");
    // Sorted before the comparison, so the test does not depend on the menu's order.
    itemsBefore.sort();
    EXPECT_EQ(itemsBefore, QStringList({"DE\tGerman", "EN\tEnglish (checked)"}));
    itemsAfter.sort();
    EXPECT_EQ(itemsAfter, QStringList({"DE\tGerman (checked)", "EN\tEnglish"}));
    // The main window speaks German at once.
    EXPECT_EQ(fileMenuTitle, "Datei");
    EXPECT_EQ(caption, "ZORD: <keins>");
    EXPECT_EQ(keyboardPanel, "Englisch") << "the keyboard's language, named in the window's language";
    ASSERT_FALSE(shown.empty());
    // The last box is the one looked at, because the Exit question is the final thing the hook
    // causes.
    EXPECT_EQ(shown.back().caption, "Bestätigen");
    EXPECT_EQ(shown.back().text, "Möchten Sie ZORD wirklich beenden?");
    EXPECT_EQ(helpChosenFor, QStringList({"en", "de"}));  // at the start and again after the switch
    EXPECT_NE(readAll(userData + "zord.xml").find("<Language>de</Language>"), std::string::npos);
    // Past the program's end tx() is English again.
    EXPECT_EQ(tx("&File"), "&File");

    // The next start comes up in German.
    shown.clear();
    // Replaces the hook that switched the language, so German can come only from the stored
    // setting.
    whileRunning = [&](MainWindow& window) {
        fileMenuTitle = window.menuBar()->actions().value(0)->text().remove('&');
    };
    EXPECT_EQ(run(&exitCode).language, "de");
    EXPECT_EQ(fileMenuTitle, "Datei");
}

// In every language the tree shows each node's text whole, in the language of the configuration.
TEST_F(StartupTest, TheOptionsTreeFitsItsTextsInEveryLanguage) {
    installCatalogs(tmp, {"de", "en", "ru"});
    const struct {
        const char* language;
        const char* general;
    } cases[] = {{"en", "General"}, {"de", "Allgemein"}, {"ru", "Общие"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        {
            ConfigStore store;
            store.open(UserDataPaths{userData, "zord"});
            // Stored anew for each pass, since the dialog takes its language from the
            // configuration at the start of the program.
            store.setValue(keys::GeneralLanguage, c.language);
        }
        setParameters({"S"});
        QStringList cutOff;
        QString general;
        // The handler only measures; whenOptionsDialogShows then rejects the dialog, which ends
        // this run of the program.
        whenOptionsDialogShows([&](OptionsDialog& dialog) {
            general = dialog.nodeOfPage(0)->text(0);
            const QRect visible = dialog.tree->viewport()->rect();
            // The iterator walks through nested nodes too, which matters because their deeper
            // indentation leaves less room for text.
            for (QTreeWidgetItemIterator it(dialog.tree); *it; ++it) {
                const QRect node = dialog.tree->visualItemRect(*it);
                const int textWidth = dialog.tree->fontMetrics().horizontalAdvance((*it)->text(0));
                // The item's left edge already includes the indentation. With a left edge of 40
                // and a text 120 wide, the text ends at 160 and is cut off if the viewport's right
                // edge is at 150.
                if (node.left() + textWidth > visible.right()) cutOff << (*it)->text(0);
            }
        });
        EXPECT_EQ(runProgram(options), 0);
        EXPECT_EQ(general, QString::fromUtf8(c.general));
        EXPECT_TRUE(cutOff.isEmpty()) << cutOff.join(", ").toStdString();
    }
}

TEST_F(StartupTest, WithoutCatalogsTheLanguageMenuIsEmptyAndTheTextsStayEnglish) {
    {
        ConfigStore store;
        store.open(UserDataPaths{userData, "zord"});
        store.setValue(keys::GeneralLanguage, "de");
    }
    // -1 differs from an empty menu's 0, so a hook that did not run is noticed.
    int menuItems = -1;
    QString fileMenuTitle;
    whileRunning = [&](MainWindow& window) {
        emit window.languageMenu()->aboutToShow();
        menuItems = static_cast<int>(window.languageMenu()->actions().size());
        fileMenuTitle = window.menuBar()->actions().value(0)->text().remove('&');
    };
    int exitCode = -1;
    const Observed seen = run(&exitCode);
    EXPECT_EQ(exitCode, 0);
    // The chosen language remains in force as a setting although its texts are unavailable, and it
    // is stored again at the end.
    EXPECT_EQ(seen.language, "de");
    EXPECT_EQ(menuItems, 0);
    EXPECT_EQ(fileMenuTitle, "File");
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(readAll(userData + "zord.xml").find("<Language>de</Language>"), std::string::npos);
}

// The texts of the catalog template (msgid and msgid_plural).
std::set<std::string> templateTexts() {
    // Without the variable the path is taken relative to the working directory.
    const char* source = std::getenv("QX_TEST_SOURCE");
    std::istringstream pot(readAll(fs::path(source ? source : "") / "locale/default/default.pot"));
    std::set<std::string> texts;
    std::string line, current;
    bool inText = false;
    // Undoes the escapes of the quoted text: \n, \r and \t become control characters, and another
    // character after a backslash stands for itself, so \" gives a quote. A single backslash at
    // the very end is kept.
    const auto unescape = [](const std::string& quoted) {
        std::string text;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] != '\\' || i + 1 == quoted.size()) {
                text += quoted[i];
                continue;
            }
            const char c = quoted[++i];
            text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        return text;
    };
    // The first pattern has the text in group 2, since group 1 is the optional _plural; the second
    // matches a continuation line and has it in group 1.
    const std::regex start(R"re(^msgid(_plural)? "(.*)"$)re"), more(R"re(^"(.*)"$)re");
    std::smatch match;
    while (std::getline(pot, line)) {
        if (std::regex_match(line, match, start)) {
            // A msgid_plural line follows its msgid directly, so the singular has to be stored
            // before current is overwritten.
            if (inText) texts.insert(current);
            current = unescape(match[2]);
            inText = true;
        } else if (inText && std::regex_match(line, match, more)) {
            // A long text is split over several quoted lines, which are joined without a
            // separator.
            current += unescape(match[1]);
        } else {
            // Another kind of line, such as msgstr, closes the text. Clearing inText keeps the
            // quoted lines of a translation from being added to it.
            if (inText) texts.insert(current);
            inText = false;
        }
    }
    // Stores a text that reaches to the end of the file with no further line to close it.
    if (inText) texts.insert(current);
    return texts;
}

// Every text the program's windows ask tx() for, the main window's and those of the dialogs its commands
// open (a text passed through a variable included), is in the template, so every catalog can translate it.
TEST_F(StartupTest, EveryTextTheWindowsShowIsInTheCatalogTemplate) {
    const std::set<std::string> known = templateTexts();
    // A template that could not be read gives an empty set; this stops the test here instead of
    // reporting each text as missing.
    ASSERT_GT(known.size(), 100u);
    {
        ConfigStore store;
        store.open(UserDataPaths{userData, "zord"});
        // Organizing favorites needs at least one entry for its action to be enabled, as asserted
        // in the loop below.
        store.writeNumberedItems(keys::MainWndFavoritesList.path, {userData + "zord.xml"});  // a favorite to organize
    }
    std::set<std::string> asked;
    whileRunning = [&](MainWindow& window) {
        setCatalogLookup({[&](const char* text) {
                              asked.insert(text);
                              return std::string();
                          },
                          [&](const char* singular, unsigned long long) {
                              asked.insert(singular);
                              return std::string();
                          }});
        // The window asked for its texts before the recording lookup was in place, so it has to
        // ask for them again.
        window.retranslate();
        // Menus that are filled just before they open ask for their texts only on this signal.
        for (QAction* menu : window.menuBar()->actions())
            if (menu->menu()) emit menu->menu()->aboutToShow();
        window.updateStatusBar();
        // The dialogs of the commands, each closed as soon as it shows.
        for (ActionId command : {ActionId::Options, ActionId::OrganizeFavorites, ActionId::GeneratePassword}) {
            window.updateActions();
            ASSERT_TRUE(window.action(command)->isEnabled()) << actionInfo(command).name;
            const std::size_t before = asked.size();
            // The empty handler is enough: the dialog asks for its texts while it is built and
            // shown. It must be registered before the trigger, which waits for the dialog to
            // close.
            test::onNextModal([](QWidget*) {});
            window.action(command)->trigger();
            // asked is a set, so it grows only by texts not seen before; at least four new ones
            // show that the dialog really came up.
            EXPECT_GT(asked.size(), before + 3) << actionInfo(command).name << " asked for no text of its own";
        }
    };
    int exitCode = -1;
    run(&exitCode);
    ASSERT_GT(asked.size(), 50u);
    // Two texts of the organizer are checked by name, which shows that its dialog was reached and
    // not just some other one.
    for (const char* organizerText : {"Move up", "Remove non existing on disk items"})
        EXPECT_TRUE(asked.count(organizerText)) << organizerText;
    for (const std::string& text : asked) EXPECT_TRUE(known.count(text)) << "not in the template: " << text;
}

// Records the texts of Qt's own classes that the windows ask for, passing every request on.
class QtTextRecorder final : public QTranslator {
public:
    // translate() is const in QTranslator, so the record has to be mutable to be filled from it.
    mutable std::set<std::pair<std::string, std::string>> asked;
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        // Qt uses the class name as the context, so a leading Q picks out the texts of Qt's own
        // classes and leaves out those with another context.
        if (context && context[0] == 'Q' && sourceText && *sourceText) asked.insert({context, sourceText});
        // A null string tells Qt that this translator has no answer, so the search continues with
        // the next one.
        return {};
    }
    // A QTranslator without loaded data counts as empty; this override makes Qt treat the recorder
    // as one that holds texts.
    bool isEmpty() const override { return false; }
};

// Every text of Qt's own that the main window, the open dialog and the add dialog show has a German and a
// Russian translation, in Qt's catalog or in the editor's own "qt" catalog.
TEST_F(StartupTest, EveryQtTextTheWindowsShowIsTranslatedInGermanAndRussian) {
    // The smallest valid ZIP archive: the 4-byte end-of-directory signature and 18 zero bytes, 22
    // in all. It opens as a package without files.
    const std::string package = tmp.write("pkg.gsr", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    setParameters({"O", package.c_str()});
    QtTextRecorder recorder;
    whileRunning = [&](MainWindow& window) {
        // Qt asks the most recently installed translator first, so the recorder sees a request
        // before a catalog can answer it.
        QCoreApplication::installTranslator(&recorder);
        window.retranslate();
        for (QAction* menu : window.menuBar()->actions())
            if (menu->menu()) emit menu->menu()->aboutToShow();
        for (ActionId command : {ActionId::OpenPackage, ActionId::AddFiles}) {
            // Adding files needs an open package, so the states are refreshed and asserted before
            // the command is triggered.
            window.updateActions();
            ASSERT_TRUE(window.action(command)->isEnabled()) << actionInfo(command).name;
            test::onNextModal([](QWidget* dialog) {
                QTest::qWait(300);  // the folder views fill in
                // Some widgets ask for a text only when they paint; repaint() does that at once
                // instead of waiting for the event loop.
                for (QWidget* child : dialog->findChildren<QWidget*>()) child->repaint();
            });
            window.action(command)->trigger();
        }
        // Ends the recording before the window closes, and leaves no pointer to the local recorder
        // in the application.
        QCoreApplication::removeTranslator(&recorder);
    };
    int exitCode = -1;
    run(&exitCode);
    // Guards against passing with nothing recorded, in which case the loops below would check
    // nothing.
    ASSERT_GT(recorder.asked.size(), 20u);
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    for (const char* language : {"de", "ru"}) {
        QTranslator qt;
        // Needs Qt's own translation files in the installed Qt; without them the test stops here.
        ASSERT_TRUE(qt.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        // The editor's additional translations of Qt texts, looked up with the same context and
        // source text as Qt's catalog.
        const MessageCatalog own = MessageCatalog::load(fs::path(bin) / "locale", "qt", language);
        for (const auto& [context, text] : recorder.asked) {
            // Either source is enough: Qt's catalog is asked first, and the editor's own fills in
            // what it lacks.
            const bool translated =
                !qt.translate(context.c_str(), text.c_str()).isEmpty() || own.textIn(context.c_str(), text.c_str());
            EXPECT_TRUE(translated) << language << ": msgctxt \"" << context << "\" msgid \"" << text << "\"";
        }
    }
}

TEST_F(StartupTest, ProgramEndsInOrderOnTermination) {
    const char* bin = std::getenv("QX_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    QProcess zord;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The program is started without the test's options, so its user data folder has to come from
    // the environment: config below the temporary folder, which leads to the same place as
    // userData.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(tmp.str() + "/config"));
    env.insert(qx::kInstallSettingsEnv, QString::fromStdString(settingsFile));
    zord.setProcessEnvironment(env);
    zord.start(QString::fromUtf8(bin) + "/zord", {});
    ASSERT_TRUE(zord.waitForStarted());
    // The creator identity is stored while the data module comes up, after the handlers are in place.
    QElapsedTimer waited;
    waited.start();
    // Polls the settings file for up to 30 seconds. A signal sent earlier could meet a process
    // that has not installed its handlers yet and end it at once.
    while (qx::InstallSettings::load(settingsFile).value(qx::kCreatorIdKey).empty() && waited.elapsed() < 30000) {
        QThread::msleep(20);
    }
    ASSERT_FALSE(qx::InstallSettings::load(settingsFile).value(qx::kCreatorIdKey).empty());
    ::kill(static_cast<pid_t>(zord.processId()), SIGTERM);
    ASSERT_TRUE(zord.waitForFinished(30000));
    // A process killed by an unhandled signal reports CrashExit. NormalExit with code 0 shows that
    // SIGTERM was turned into an ordinary end of the message loop.
    EXPECT_EQ(zord.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zord.exitCode(), 0);
    // The data module's end wrote the general settings.
    EXPECT_NE(readAll(userData + "zord.xml").find("<Language>en</Language>"), std::string::npos);
    // The main window wrote its settings too.
    EXPECT_NE(readAll(userData + "zord.xml").find("<AutoManage>TRUE</AutoManage>"), std::string::npos);
}

}  // namespace
}  // namespace zord
