// The package session driven through the real main window's actions, on packages in a scratch folder.
#include "tests/support/next_modal.h"
#include "editor/session/package_session.h"
#include "editor/shell/file_comment.h"
#include "editor/bookmarks/bookmark_list.h"

#include "tests/support/scripted_messages.h"
#include "package_fixture.h"

#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/file_list.h"
#include "editor/mainwindow/file_list_model.h"
#include "editor/mainwindow/main_window.h"
#include "editor/passwords/password_actions.h"
#include "editor/passwords/password_database.h"
#include "editor/session/properties_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <deque>

// GoogleTest finds this printer through the namespace of its argument. QString lives in the global
// namespace, so the function must stay there and not move into the anonymous namespace below. It
// makes failed comparisons show readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace session_test;
using namespace zord;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Each test gets a real window and session over a real archive, with the dialogs replaced by
// queues and flags that the test fills beforehand. Tests then trigger actions and compare three
// views: the session's state, the window, and the package file read back from disk.
class SessionTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the scratch folder goes last, after the archive
    // and the configuration that work with files inside it.
    ScratchFolder scratch;
    test::ScopedMessages messages;
    ConfigStore config;
    PackageArchive zm;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PackageSession> session;

    std::deque<QString> chosenFiles;    // answers of the package file dialog
    std::deque<QString> chosenFolders;  // answers of the folder dialog
    QStringList fileTitles;             // titles the package file dialog was shown with
    fs::path addRoot;                   // what the add-files dialog chooses
    std::vector<std::string> addSpec;
    int addDialogs = 0;
    // False plays the part of a user who cancels the properties dialog.
    bool propertiesAnswer = true;
    BookmarkList recentList{10};  // the window's recent list

    // The paths come head first, so the package closed last stands at the front.
    QStringList recent() const {
        QStringList paths;
        for (const std::string& path : recentList.items()) paths << QString::fromStdString(path);
        return paths;
    }
    void setRecent(const QStringList& paths) {
        std::vector<std::string> items;
        for (const QString& path : paths) items.push_back(path.toStdString());
        recentList.replaceWith(items);
    }

    // The configuration must be open and the window must exist before the session is built,
    // because the session receives both. The callbacks are set before any test body runs, so no
    // file, folder, add or properties dialog waits for a user.
    void SetUp() override {
        zord::test::openTestConfig(config, scratch.path() / "config");
        window = std::make_unique<MainWindow>();
        window->resize(1200, 600);
        // The identity decides what counts as the editor's own package. Marks made with kCreatorId
        // open for editing, while the test with kForeignId expects a read-only package.
        session = std::make_unique<PackageSession>(*window, zm, config,
                                                   PackageSession::Identity{kDefaultPassword, kCreatorId, "1.0"});
        session->choosePackageFile = [this](const PackageSession::FileRequest& request) {
            fileTitles << request.title;
            return pop(chosenFiles);
        };
        session->chooseFolder = [this](const QString&, const QString&) { return pop(chosenFolders); };
        // Fills in just the root folder and the file masks and then confirms. The other fields of
        // the request, such as the password, stay as the session prepared them.
        session->showAddFiles = [this](AddRequest& request) {
            ++addDialogs;
            request.rootFolder = addRoot.string();
            request.files = addSpec;
            return true;
        };
        session->showProperties = [this] { return propertiesAnswer; };
        session->recentList = &recentList;
    }

    void TearDown() override {
        // The session was given a reference to the window, so it has to go first.
        session.reset();
        window.reset();
    }

    // An exhausted queue gives a null QString instead of failing, so a test that needs an answer
    // must push it before the trigger.
    static QString pop(std::deque<QString>& queue) {
        if (queue.empty()) return {};
        QString value = queue.front();
        queue.pop_front();
        return value;
    }

    QStringList& shown() { return messages.script->shown; }
    void answer(std::initializer_list<int> answers) { messages.script->answers.assign(answers); }

    // Triggers an action as a click would: only when its enabling rule allows it.
    bool trigger(ActionId id) {
        // The enabled state is refreshed first, since it may date from before the last change. Qt
        // silently ignores a trigger on a disabled action, and the false returned here turns that
        // into a visible failure. True means the action was run, not that the command succeeded.
        window->updateActions();
        QAction* action = window->action(id);
        if (!action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    bool enabled(ActionId id) {
        window->updateActions();
        return window->action(id)->isEnabled();
    }

    // The entries are a.txt, b.txt and c.txt with 100 times 'A', 150 times 'B' and 200 times 'C',
    // so sizes and contents tell them apart in later checks. The name may contain subfolders, and
    // id, when given, receives the package Id from the mark.
    fs::path ownPackage(const std::string& name, int files = 3, std::string* id = nullptr) {
        const fs::path path = scratch.path() / name;
        std::vector<std::pair<std::string, std::string>> content;
        for (int i = 0; i < files; ++i)
            content.push_back({std::string(1, char('a' + i)) + ".txt", std::string(100 + i * 50, char('A' + i))});
        makePackage(path, content, kDefaultPassword, markComment(kCreatorId, id));
        return path;
    }
    // Goes through the action and the queued file dialog, as a user would. A failed ASSERT ends
    // just this helper, so the caller's own checks still run.
    void open(const fs::path& package) {
        chosenFiles.push_back(q(package));
        ASSERT_TRUE(trigger(ActionId::OpenPackage));
    }
    // Reads with a separate archive object, so the result is what the file on disk holds and not
    // what the session remembers.
    qx::InfoBlock blockInFile(const fs::path& package) {
        PackageArchive reader;
        reader.setZipFileName(package.string());
        qx::InfoBlock block("", "");
        block.fromComment(reader.comment());
        return block;
    }
    // Asks the session's own archive. Sorting keeps the comparisons independent of the order of
    // entries in the package.
    std::vector<std::string> entryNames() {
        std::vector<std::string> names;
        for (const auto& e : zm.entries()) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Follows the freedesktop.org trash layout below XDG_DATA_HOME, where the trashed file itself
    // lies in the "files" folder.
    fs::path trashed(const std::string& name) {
        return fs::path(qgetenv("XDG_DATA_HOME").toStdString()) / "Trash" / "files" / name;
    }
};

// --- opening ------------------------------------------------------------------------------------------

TEST_F(SessionTest, StartsWithNoPackageAndTheDefaultPassword) {
    EXPECT_FALSE(session->packageOpen());
    EXPECT_EQ(window->windowTitle(), "ZORD: <none>");
    // The password in force is kept in scrambled form. The user password stays empty as long as
    // the default one applies, so the two checks together tell a default from a chosen password.
    EXPECT_EQ(session->currentPassword(), qx::scramble(kDefaultPassword));
    EXPECT_EQ(session->userPassword(), "");
    for (ActionId id : {ActionId::TestPackage, ActionId::AddFiles, ActionId::Extract, ActionId::Delete,
                        ActionId::MoveToTrash, ActionId::ExtractTo})
        EXPECT_FALSE(enabled(id)) << actionInfo(id).name;
    EXPECT_TRUE(enabled(ActionId::NewPackage));
    EXPECT_TRUE(enabled(ActionId::OpenPackage));
}

TEST_F(SessionTest, OpeningOwnPackageIsSilentEditableAndListed) {
    const fs::path package = ownPackage("own.gsr");
    // The bytes are compared at the end to prove that opening a package with a valid mark writes
    // nothing to it.
    const std::string before = readAll(package);
    open(package);
    EXPECT_EQ(fileTitles, QStringList{"Open Custom Resource"});
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" / ").toStdString();
    EXPECT_TRUE(session->editable());
    EXPECT_EQ(window->packageFileName(), q(package));
    EXPECT_EQ(window->entryCount(), 3);
    EXPECT_EQ(window->windowTitle(), "ZORD: " + q(package));
    for (ActionId id :
         {ActionId::TestPackage, ActionId::AddFiles, ActionId::Extract, ActionId::ExtractTo, ActionId::MoveToTrash})
        EXPECT_TRUE(enabled(id)) << actionInfo(id).name;
    EXPECT_EQ(readAll(package), before);
}

TEST_F(SessionTest, OpeningPackageWithoutMarkRecreatesItInTheFile) {
    const fs::path package = scratch.path() / "plain.gsr";
    // The empty comment is what makes this a package without a mark.
    makePackage(package, {{"a.txt", "alpha"}}, kDefaultPassword, "");
    open(package);
    // The two-level message drops line breaks from its content.
    EXPECT_EQ(shown(), QStringList{"Information|ZORD mark not found in the package.|ZORD mark was recreated.\nGoto "
                                   "'Properties' and review changes."});
    EXPECT_TRUE(session->editable());
    // The block is read from the file and not from the session, which shows that the new mark is
    // written during the open and does not wait for the next add. Its Id must equal the one in
    // memory, or later lookups by Id would miss the package.
    const qx::InfoBlock stored = blockInFile(package);
    ASSERT_TRUE(stored.valid());
    EXPECT_EQ(stored.field(qx::kFieldZordId), kCreatorId);
    EXPECT_EQ(stored.field(qx::kFieldId), session->infoBlock().field(qx::kFieldId));
    EXPECT_TRUE(qx::isGuidText(stored.field(qx::kFieldId)));
}

TEST_F(SessionTest, ForeignPackageIsListedButReadOnly) {
    const fs::path package = scratch.path() / "foreign.gsr";
    makePackage(package, {{"a.txt", "alpha"}, {"b.txt", "beta"}}, kDefaultPassword, markComment(kForeignId));
    const std::string before = readAll(package);
    open(package);
    EXPECT_EQ(
        shown(),
        QStringList{
            "Warning!|This package created with other version of ZORD.|You are not allowed to edit this package."});
    EXPECT_FALSE(session->editable());
    EXPECT_FALSE(window->packageEditable());
    EXPECT_EQ(window->entryCount(), 2);
    // Selecting the entries first makes the check meaningful: Delete and Rename would otherwise be
    // off for want of a selection, whatever the package's rights.
    window->selectByMask("*.*", true);
    for (ActionId id : {ActionId::TestPackage, ActionId::AddFiles, ActionId::Extract, ActionId::ExtractTo,
                        ActionId::Delete, ActionId::Rename, ActionId::CopyReportToClipboard})
        EXPECT_FALSE(enabled(id)) << actionInfo(id).name;
    for (ActionId id : {ActionId::MoveToTrash, ActionId::ClosePackage, ActionId::NewPackage, ActionId::OpenPackage})
        EXPECT_TRUE(enabled(id)) << actionInfo(id).name;
    // Commands run from code refuse as well.
    session->addFiles();
    session->deleteSelection();
    window->renameEntry("a.txt", "z.txt");
    EXPECT_EQ(addDialogs, 0);
    EXPECT_EQ(readAll(package), before);
}

TEST_F(SessionTest, UnreadablePackageLeavesTheComponentsReportAlone) {
    const fs::path package = scratch.path() / "broken.gsr";
    writeAll(package, "no ZIP archive here");
    open(package);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" / ").toStdString();
    EXPECT_EQ(window->packageFileName(), q(package));
    EXPECT_EQ(window->entryCount(), 0);
    // Recreating a missing mark, as is done for a readable package, would have changed this file.
    // The unreadable one must keep its bytes although it remains the named package with 0 entries.
    EXPECT_EQ(readAll(package), "no ZIP archive here");
}

TEST_F(SessionTest, RecentListFollowsOpenAndClose) {
    const fs::path a = ownPackage("a.gsr");
    const fs::path b = ownPackage("b.gsr");
    // B starts in the list to show both halves of the rule. Opening a package takes it out of the
    // list, and replacing or closing one puts it at the head, so the list ends as B, A.
    setRecent({q(b)});
    open(a);
    EXPECT_EQ(recent(), QStringList{q(b)});
    open(b);  // A goes to the head, B leaves the list
    EXPECT_EQ(recent(), QStringList{q(a)});
    ASSERT_TRUE(trigger(ActionId::ClosePackage));
    EXPECT_EQ(recent(), (QStringList{q(b), q(a)}));
    EXPECT_FALSE(session->packageOpen());
    EXPECT_EQ(window->entryCount(), 0);
    EXPECT_EQ(window->windowTitle(), "ZORD: <none>");
}

TEST_F(SessionTest, RepairOpensTheRepairedPackage) {
    const fs::path repaired = ownPackage("fixed.gsr");
    const fs::path current = ownPackage("current.gsr");
    open(current);
    int repairs = 0;
    // The first call plays a cancelled repair and the second returns a path. Just the second may
    // replace the open package, which then moves to the recent list like any other package that
    // was replaced.
    session->repairPackage = [&]() -> std::optional<QString> {
        ++repairs;
        return repairs == 1 ? std::nullopt : std::optional<QString>(q(repaired));
    };
    ASSERT_TRUE(trigger(ActionId::RepairPackage));  // cancelled: the open package stays
    EXPECT_EQ(session->packageFileName(), q(current));
    ASSERT_TRUE(trigger(ActionId::RepairPackage));
    EXPECT_EQ(session->packageFileName(), q(repaired));
    EXPECT_EQ(window->entryCount(), 3);
    EXPECT_EQ(recent(), QStringList{q(current)});
}

TEST_F(SessionTest, CaptionShortensLongPathsToTheWindowWidth) {
    const fs::path deep = scratch.path() / "a-rather-long-folder-name" / "another-long-folder-name" / "third-folder";
    fs::create_directories(deep);
    const fs::path package = ownPackage("a-rather-long-folder-name/another-long-folder-name/third-folder/pack.gsr", 1);
    window->resize(1200, 600);
    // The window is shown before the package opens so that the later resize takes effect at once
    // and the caption is worked out again for the new width.
    window->show();
    open(package);
    EXPECT_EQ(window->windowTitle(), "ZORD: " + q(package));
    window->resize(400, 600);       // the resize reaches a shown window at once
    QApplication::processEvents();  // 100 pixels for the path
    // A shortened caption keeps its prefix and the file name and puts "..." in between, so the
    // user can still tell which package is open.
    const QString title = window->windowTitle();
    EXPECT_TRUE(title.startsWith("ZORD: ")) << title.toStdString();
    EXPECT_TRUE(title.endsWith("pack.gsr")) << title.toStdString();
    EXPECT_TRUE(title.contains("...")) << title.toStdString();
    EXPECT_LT(title.size(), ("ZORD: " + q(package)).size());
}

TEST_F(SessionTest, AutomatedManagementRetrievesTheStoredPasswordAndFollowsTheFile) {
    std::string id;
    const fs::path package = scratch.path() / "stored.gsr";
    // The entries are encrypted with "s3cret" and not with the default password, so the later test
    // of both entries succeeds just because the stored password was fetched.
    makePackage(package, {{"a.txt", "alpha"}, {"b.txt", "beta"}}, "s3cret", markComment(kCreatorId, &id));
    PasswordDatabase db(scratch.path() / "pass.xml", scratch.path() / "passOld.xml", config.protector());
    // The stored path is deliberately out of date. Opening finds the record by its Id and then
    // replaces the path with the present location.
    ASSERT_GE(db.storePackage(id, "s3cret", "Proj", "Pack", "1.0", "2026", "/old/place/stored.gsr"), 0);
    PasswordActions actions([&db]() -> PasswordDatabase& { return db; });
    session->setPasswordActions(&actions);
    ASSERT_TRUE(window->action(ActionId::AutomatePasswords)->isChecked());
    open(package);
    EXPECT_EQ(session->userPassword(), "s3cret");
    EXPECT_EQ(session->currentPassword(), qx::scramble("s3cret"));
    EXPECT_EQ(db.findPackage(id)->path, package.string());
    // The entry matches the current password: delete is offered, store and retrieve are not.
    EXPECT_TRUE(enabled(ActionId::DeletePassword));
    EXPECT_FALSE(enabled(ActionId::StorePassword));
    EXPECT_FALSE(enabled(ActionId::RetrievePassword));
    ASSERT_TRUE(trigger(ActionId::TestPackage));
    EXPECT_EQ(shown().last(), "Information|All 2 file(s) tested OK");

    // With the mode off, opening keeps the default package password.
    window->action(ActionId::AutomatePasswords)->setChecked(false);
    open(package);
    EXPECT_EQ(session->userPassword(), "");
    // The password actions and the database are locals of this test, while the session lives until
    // TearDown. The session must let go of them before they are destroyed.
    session->setPasswordActions(nullptr);
}

TEST_F(SessionTest, PropertiesDialogSetsPasswordAndWritesTheMarkIntoThePackage) {
    std::string id;
    const fs::path package = scratch.path() / "props.gsr";
    makePackage(package, {{"a.txt", std::string(1000, 'a')}}, kDefaultPassword, markComment(kCreatorId, &id));
    PasswordDatabase db(scratch.path() / "pass.xml", scratch.path() / "passOld.xml", config.protector());
    PasswordActions actions([&db]() -> PasswordDatabase& { return db; });
    session->setPasswordActions(&actions);
    open(package);
    // With no replacement set, the session shows the real dialog. That dialog blocks inside the
    // trigger, so the handler that fills it in is registered beforehand.
    session->showProperties = nullptr;  // the real dialog, answered below

    bool seen = false;
    zord::test::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<PropertiesDialog*>(modal);
        // A different modal widget is ignored, which leaves "seen" false and makes the assertion
        // after the trigger fail instead of passing without the dialog.
        if (!dialog) return;
        seen = true;
        dialog->projectEdit->setText("Project X");
        dialog->packageEdit->setText("Levels");
        dialog->passwordEdit->setText("props pw");
        ASSERT_TRUE(dialog->okButton->isEnabled());
        dialog->okButton->click();
    });
    ASSERT_TRUE(trigger(ActionId::Properties));
    ASSERT_TRUE(seen);
    EXPECT_EQ(session->userPassword(), "props pw");
    const qx::InfoBlock stored = blockInFile(package);
    EXPECT_EQ(stored.field(qx::kFieldProject), "Project X");
    EXPECT_EQ(stored.field(qx::kFieldPackage), "Levels");
    EXPECT_EQ(stored.field(qx::kFieldId), id);
    // The automated mode stored the new password under the package's Id.
    ASSERT_TRUE(db.hasPackage(id));
    EXPECT_EQ(PasswordDatabase::plainPassword(*db.findPackage(id)), "props pw");
    EXPECT_EQ(db.findPackage(id)->project, "Project X");
    session->setPasswordActions(nullptr);
    // File managers that show a file's comment show the names (where the file system keeps user attributes).
    const std::string probe = (scratch.path() / "probe").string();
    // The temporary stream closes at the end of this statement, so the probe file is complete
    // before an attribute is set on it. If that fails, the file system keeps no user attributes
    // and the check is skipped.
    std::ofstream(probe) << "x";
    if (setFileComment(probe, "probe")) {
        EXPECT_EQ(fileComment(package.string()), std::optional<std::string>("Project X \u2013 Levels"));
    }
}

// --- new, destroy, exit ----------------------------------------------------------------------------------

TEST_F(SessionTest, NewReplacesAnExistingFileThroughTheTrashWithoutAskingWhenOverwriteIsOff) {
    const fs::path old = scratch.path() / "fresh.gsr";
    writeAll(old, "the old file");
    window->mainSettings().confirmOverwrite = false;
    // The chosen name ends in ".zip" but the package becomes "fresh.gsr", so the existing file of
    // that name is the one in the way. It goes to the trash, and no new file appears until
    // something is added.
    chosenFiles.push_back(q(scratch.path() / "fresh.zip"));
    ASSERT_TRUE(trigger(ActionId::NewPackage));
    EXPECT_EQ(fileTitles, QStringList{"Create New Custom Resource"});
    for (const QString& box : shown()) EXPECT_FALSE(box.startsWith("Confirm|")) << box.toStdString();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(readAll(trashed("fresh.gsr")), "the old file");
    EXPECT_EQ(session->packageFileName(), q(old));
    EXPECT_TRUE(session->editable());
    EXPECT_EQ(shown().first(),
              "Information|ZORD mark not found in the package.|ZORD mark was recreated.\nGoto 'Properties' and review "
              "changes.");
    EXPECT_EQ(session->currentPassword(), qx::scramble(kDefaultPassword));
    EXPECT_EQ(window->entryCount(), 0);
}

TEST_F(SessionTest, NewAskedToOverwriteAndDeclinedChangesNothing) {
    const fs::path old = scratch.path() / "keep.gsr";
    writeAll(old, "keep me");
    window->mainSettings().confirmOverwrite = true;
    answer({ResultNo});
    chosenFiles.push_back(q(old));
    // True here says just that the action was enabled. The declined question shows in the
    // unchanged bytes and in the session still having no package.
    ASSERT_TRUE(trigger(ActionId::NewPackage));
    EXPECT_EQ(shown(), QStringList{"Confirm|Overwrite Existing File: " + q(old) + "?"});
    EXPECT_EQ(readAll(old), "keep me");
    EXPECT_FALSE(session->packageOpen());
}

TEST_F(SessionTest, NewCancelledInPropertiesLeavesNoPackageAndNoFile) {
    propertiesAnswer = false;
    // The name has no extension. The check below looks for "cancelled.gsr", the name the new
    // package would have had.
    chosenFiles.push_back(q(scratch.path() / "cancelled"));
    ASSERT_TRUE(trigger(ActionId::NewPackage));
    EXPECT_FALSE(session->packageOpen());
    EXPECT_FALSE(window->packageOpen());
    EXPECT_FALSE(fs::exists(scratch.path() / "cancelled.gsr"));
    EXPECT_EQ(window->windowTitle(), "ZORD: <none>");
}

TEST_F(SessionTest, AfterAnAddThePackageTakesTheTimeOfItsNewestEntry) {
    const fs::path package = scratch.path() / "dated.gsr";
    chosenFiles.push_back(q(package));
    ASSERT_TRUE(trigger(ActionId::NewPackage));
    addRoot = scratch.path() / "dated";
    // File times use their own clock in C++20, so the value passes through the system clock.
    // Stamping comes after writing, since a write would reset the time.
    const auto stamp = [](const fs::path& file, std::time_t when) {
        fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
    };
    const std::time_t older = 1556704800;   // 2019-05-01
    const std::time_t newest = 1588334400;  // 2020-05-01
    writeAll(addRoot / "old.txt", "old");
    writeAll(addRoot / "new.txt", "new");
    stamp(addRoot / "old.txt", older);
    stamp(addRoot / "new.txt", newest);
    addSpec = {"*.*"};
    ASSERT_TRUE(trigger(ActionId::AddFiles));
    ASSERT_TRUE(blockInFile(package).valid());  // the info block is in the package
    const std::time_t packageTime =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(package)));
    // The package was written just now, so a time close to May 2020 can come just from the newer
    // entry. The older file, a year earlier, shows that the newest time is taken.
    EXPECT_LE(std::abs(packageTime - newest), 2);  // entry times are stored to two seconds
}

// Another program changes the open package (an entry and the info block): the next add reads the package
// again first and keeps that change instead of writing the session's older view over it.
TEST_F(SessionTest, AChangeByAnotherProgramIsReadBeforeTheNextCommand) {
    const fs::path package = ownPackage("shared.gsr");
    open(package);
    {
        // This second archive acts as the other program. It changes both the comment and the
        // entries while the session still holds its older view of the file.
        PackageArchive other;
        other.setZipFileName(package.string());
        qx::InfoBlock block = blockInFile(package);
        block.setField(qx::kFieldProject, "their project");
        ASSERT_EQ(other.setComment(block.toComment()), ZipError::Ok);
        writeAll(scratch.path() / "theirs" / "theirs.txt", "their file");
        AddRequest request;
        request.password = qx::scramble(kDefaultPassword);
        request.rootFolder = (scratch.path() / "theirs").string();
        request.files = {"theirs.txt"};
        ASSERT_EQ(other.add(request), ZipError::Ok);
    }
    addRoot = scratch.path() / "mine";
    writeAll(addRoot / "mine.txt", "my file");
    addSpec = {"mine.txt"};
    ASSERT_TRUE(trigger(ActionId::AddFiles));
    // Three original entries, the other program's and the new one make five. A session that wrote
    // from its old view would lose "theirs.txt" and the project name.
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "mine.txt", "theirs.txt"}));
    EXPECT_EQ(blockInFile(package).field(qx::kFieldProject), "their project");
    EXPECT_EQ(session->infoBlock().field(qx::kFieldProject), "their project");
}

// Two windows on one package: a paste (or drop) in one keeps the info block the other wrote, and a window that
// sat idle shows the other's change when it is activated.
TEST_F(SessionTest, APasteAndAnIdleWindowFollowTheOtherWindowsInfoBlock) {
    const fs::path package = ownPackage("shared.gsr");
    open(package);
    const auto otherWrites = [&](int field, const std::string& value) {
        PackageArchive other;
        other.setZipFileName(package.string());
        qx::InfoBlock block = blockInFile(package);
        block.setField(field, value);
        ASSERT_EQ(other.setComment(block.toComment()), ZipError::Ok);
    };
    otherWrites(qx::kFieldAuthor, "their author");
    writeAll(scratch.path() / "pasted.txt", "pasted");
    // The full path is given, but the entry is stored under its bare name "pasted.txt".
    session->addFileSpec({(scratch.path() / "pasted.txt").string()});
    EXPECT_EQ(blockInFile(package).field(qx::kFieldAuthor), "their author");
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "pasted.txt"}));

    otherWrites(qx::kFieldCopyrights, "their rights");
    // The event is sent straight to the window, so the test does not depend on the desktop giving
    // it the focus. No command runs in between, so activation alone must refresh the session's
    // block.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(session->infoBlock().field(qx::kFieldCopyrights), "their rights");
    EXPECT_EQ(session->infoBlock().field(qx::kFieldAuthor), "their author");
}

// An empty package name (`zord ''`) opens nothing: no mark is recreated or announced, the caption says so.
TEST_F(SessionTest, AnEmptyNameOpensNothingAndAnnouncesNothing) {
    session->openPackage(QString(), true);
    EXPECT_FALSE(session->packageOpen());
    EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith("<none>")) << window->windowTitle().toStdString();
}

TEST_F(SessionTest, NewTakesTheUserDefaultPasswordAndTheFirstAddWritesPackageAndMark) {
    window->mainSettings().usePassword = true;
    // The surrounding spaces must be trimmed: "  user pw " becomes "user pw", and the entries are
    // later readable with exactly that text.
    window->mainSettings().userPassword = "  user pw ";
    const fs::path package = scratch.path() / "made.gsr";
    chosenFiles.push_back(q(package));
    ASSERT_TRUE(trigger(ActionId::NewPackage));
    EXPECT_EQ(session->userPassword(), "user pw");
    // The Id exists in memory before there is a file. It is compared with the stored block after
    // the first add, which must write this Id and not make a new one.
    const std::string id = session->infoBlock().field(qx::kFieldId);
    EXPECT_FALSE(fs::exists(package));

    addRoot = scratch.path() / "src";
    writeAll(addRoot / "one.txt", std::string(3000, 'x'));
    writeAll(addRoot / "two.dat", "two");
    addSpec = {"*.*"};
    ASSERT_TRUE(trigger(ActionId::AddFiles));
    EXPECT_EQ(addDialogs, 1);
    ASSERT_TRUE(fs::exists(package));
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"one.txt", "two.dat"}));
    EXPECT_EQ(window->entryCount(), 2);
    const qx::InfoBlock stored = blockInFile(package);
    ASSERT_TRUE(stored.valid());
    EXPECT_EQ(stored.field(qx::kFieldId), id);
    // Encrypted under the user's password: another reader needs it.
    PackageArchive reader;
    reader.setZipFileName(package.string());
    // The default password opens neither entry and the user's password opens both, so 0 and 2
    // together prove which one was used for the encryption.
    reader.test({{"*.*"}, qx::scramble(kDefaultPassword)});
    EXPECT_EQ(reader.successCount(), 0);
    reader.test({{"*.*"}, qx::scramble("user pw")});
    EXPECT_EQ(reader.successCount(), 2);
}

TEST_F(SessionTest, MoveToRecycleBinAsksThenTrashesClosesAndForgets) {
    const fs::path package = ownPackage("doomed.gsr");
    open(package);
    // The list is set after opening so that it holds the open package. Trashing must take that
    // path out and, unlike an ordinary close, must not put it back at the head.
    setRecent({q(package), "/other.gsr"});
    answer({ResultNo});
    ASSERT_TRUE(trigger(ActionId::MoveToTrash));
    EXPECT_EQ(shown().last(), "Confirm|Are you sure you want to delete: " + q(package) + "?");
    EXPECT_TRUE(fs::exists(package));
    EXPECT_TRUE(session->packageOpen());

    // The bytes are read while the file is still in place, for comparison with the copy in the
    // trash.
    const std::string bytes = readAll(package);
    answer({ResultYes});
    ASSERT_TRUE(trigger(ActionId::MoveToTrash));
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(readAll(trashed("doomed.gsr")), bytes);
    EXPECT_FALSE(session->packageOpen());
    EXPECT_EQ(recent(), QStringList{"/other.gsr"});
    EXPECT_EQ(window->windowTitle(), "ZORD: <none>");
}

TEST_F(SessionTest, ExitAsksOnlyWhenItsConfirmationIsOn) {
    window->show();
    window->mainSettings().confirmExit = true;
    answer({ResultNo});
    ASSERT_TRUE(trigger(ActionId::Exit));
    EXPECT_EQ(shown(), QStringList{"Confirm|Are you sure you want close the ZORD Tool?"});
    EXPECT_TRUE(window->isVisible());
    answer({ResultYes});
    ASSERT_TRUE(trigger(ActionId::Exit));
    EXPECT_FALSE(window->isVisible());

    window->show();
    // The confirmations from the first half are removed, or the check for silence below would see
    // them.
    shown().clear();
    window->mainSettings().confirmExit = false;
    ASSERT_TRUE(trigger(ActionId::Exit));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SessionTest, ClosingTheWindowIsRefusedWhileAnAddRuns) {
    const fs::path package = ownPackage("busy.gsr");
    open(package);
    window->show();
    addRoot = scratch.path() / "src";
    writeAll(addRoot / "big.bin", std::string(300000, 'b'));
    addSpec = {"big.bin"};
    const std::string id = session->infoBlock().field(qx::kFieldId);
    int attempts = 0;
    // Starts as true so that a progress handler that never ran cannot pass for a refused close.
    bool closed = true;
    // Runs in the middle of the add, while the archive is busy. Just the first call acts, because
    // the counter is raised after the comparison, and the later calls return at once.
    zm.OnProgress = [&](ProgressKind, const std::string&, std::int64_t) {
        if (attempts++ > 0) return;
        closed = window->close();
        // Commands wait for the component too.
        session->closePackage();
        chosenFiles.push_back(q(package));
        session->choosePackageToOpen();
    };
    ASSERT_TRUE(trigger(ActionId::AddFiles));
    ASSERT_GT(attempts, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(session->packageOpen());
    EXPECT_TRUE(window->packageOpen());
    // An empty recent list shows that neither the close nor the open went through during the add.
    // The entry count of 4 is the three original entries plus big.bin.
    EXPECT_TRUE(recent().isEmpty());
    EXPECT_EQ(window->entryCount(), 4);
    EXPECT_EQ(blockInFile(package).field(qx::kFieldId), id);  // the mark survives the rewrite
    // Idle again: the window closes and the package goes to the recent list.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(recent(), QStringList{q(package)});
}

// --- extract and test --------------------------------------------------------------------------------------

TEST_F(SessionTest, ExtractWithoutSelectionTakesEveryEntryToThePackagesFolder) {
    // The package sits in a subfolder, so files landing beside it can be told from files landing
    // in the scratch root.
    const fs::path package = ownPackage("pkgdir/all.gsr");
    open(package);
    ASSERT_TRUE(trigger(ActionId::Extract));
    EXPECT_EQ(readAll(scratch.path() / "pkgdir" / "a.txt"), std::string(100, 'A'));
    EXPECT_EQ(readAll(scratch.path() / "pkgdir" / "b.txt"), std::string(150, 'B'));
    EXPECT_EQ(readAll(scratch.path() / "pkgdir" / "c.txt"), std::string(200, 'C'));
}

TEST_F(SessionTest, ExtractTakesOnlyTheSelectedEntries) {
    const fs::path package = ownPackage("pkgdir/some.gsr");
    open(package);
    // One mask text may hold several names separated by spaces. The count of 2 is asserted first,
    // so the missing b.txt below is due to the command and not to a failed selection.
    window->selectByMask("a.txt c.txt", true);
    ASSERT_EQ(window->selectedCount(), 2);
    ASSERT_TRUE(trigger(ActionId::Extract));
    EXPECT_TRUE(fs::exists(scratch.path() / "pkgdir" / "a.txt"));
    EXPECT_FALSE(fs::exists(scratch.path() / "pkgdir" / "b.txt"));
    EXPECT_TRUE(fs::exists(scratch.path() / "pkgdir" / "c.txt"));
}

// Packages from other tools may hold names such as "b*.txt": a selection names entries exactly, so neither
// command may take "bxx.txt" along with the selected "b*.txt".
TEST_F(SessionTest, SelectedNamesAreNeverPatterns) {
    for (const ActionId command : {ActionId::Extract, ActionId::Delete}) {
        SCOPED_TRACE(static_cast<int>(command));
        // Each command works on its own package in its own folder, so files and deletions of one
        // round cannot affect the other.
        const fs::path folder = scratch.path() / (command == ActionId::Extract ? "extract" : "delete");
        const fs::path package = folder / "wild.gsr";
        // The editor refuses "*" in a name it adds, so the name is put in afterwards, as another tool wrote it.
        makePackage(package, {{"bQ.txt", "star"}, {"bxx.txt", "plain"}, {"c.txt", "other"}}, kDefaultPassword,
                    markComment(kCreatorId));
        std::string bytes = readAll(package);
        // The replacement has the same length, so the offsets and sizes in the ZIP stay right. The
        // name stands both in the entry's own header and in the central directory, hence the loop.
        // The search may resume at the same place because "b*.txt" no longer matches.
        for (std::size_t at = bytes.find("bQ.txt"); at != std::string::npos; at = bytes.find("bQ.txt", at))
            bytes[at + 1] = '*';
        writeAll(package, bytes);
        open(package);
        window->mainSettings().confirmDelete = false;
        // The row is picked by its exact name, since selectByMask would read "b*.txt" as a pattern
        // and select "bxx.txt" as well.
        auto* selection = window->fileView()->selectionModel();
        selection->clearSelection();
        for (int row = 0; row < window->fileModel()->rowCount(); ++row)
            if (window->fileModel()->entryName(row) == QStringLiteral("b*.txt"))
                selection->select(window->fileModel()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(window->selectedCount(), 1);
        ASSERT_TRUE(trigger(command));
        if (command == ActionId::Extract) {
            // "b*.txt" cannot be a file on every system: refused, as the engine plug-in refuses it, and the
            // pattern took nothing else along.
            EXPECT_FALSE(fs::exists(folder / "b*.txt"));
            EXPECT_FALSE(fs::exists(folder / "bxx.txt"));
            EXPECT_FALSE(fs::exists(folder / "c.txt"));
        } else {
            EXPECT_EQ(entryNames(), (std::vector<std::string>{"bxx.txt", "c.txt"}));
        }
    }
}

TEST_F(SessionTest, ExtractToKeepsTheChosenFolderUntilAnExtractUsesIt) {
    const fs::path package = ownPackage("pkgdir/keep.gsr");
    const fs::path chosen = scratch.path() / "chosen";
    fs::create_directories(chosen);
    open(package);
    window->mainSettings().confirmExtract = true;
    chosenFolders.push_back(q(chosen));
    // Declining stops this extraction but keeps the chosen folder. The plain Extract that follows
    // must therefore ask about that folder and not about the package's own.
    answer({ResultNo});
    ASSERT_TRUE(trigger(ActionId::ExtractTo));
    EXPECT_EQ(shown().last(), "Confirm|Extract selected file(s) to the " + q(chosen));
    EXPECT_FALSE(fs::exists(chosen / "a.txt"));

    answer({ResultYes});
    ASSERT_TRUE(trigger(ActionId::Extract));
    EXPECT_EQ(shown().last(), "Confirm|Extract selected file(s) to the " + q(chosen));
    EXPECT_TRUE(fs::exists(chosen / "a.txt"));
    EXPECT_FALSE(fs::exists(scratch.path() / "pkgdir" / "a.txt"));

    // Used once, then forgotten: the next extract goes to the package's folder.
    answer({ResultYes});
    ASSERT_TRUE(trigger(ActionId::Extract));
    EXPECT_EQ(shown().last(), "Confirm|Extract selected file(s) to the " + q(scratch.path() / "pkgdir"));
    EXPECT_TRUE(fs::exists(scratch.path() / "pkgdir" / "a.txt"));
}

TEST_F(SessionTest, TestReportsEveryEntryGoodOrCountsTheBadOnes) {
    const fs::path package = scratch.path() / "mixed.gsr";
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 10; ++i)
        files.push_back({"good" + std::to_string(i) + ".txt", std::string(500, char('a' + i))});
    makePackage(package, files, kDefaultPassword, markComment(kCreatorId));
    open(package);
    ASSERT_TRUE(trigger(ActionId::TestPackage));
    EXPECT_EQ(shown().last(), "Information|All 10 file(s) tested OK");

    // Two more entries under another password make 12, of which 2 fail.
    {
        PackageArchive other;
        other.setZipFileName(package.string());
        // The two files are encrypted with a different password, so the session's password cannot
        // read them although the package itself is intact.
        writeAll(scratch.path() / "other" / "x1.txt", "x1 data");
        writeAll(scratch.path() / "other" / "x2.txt", "x2 data");
        AddRequest request;
        request.password = qx::scramble("another");
        request.options = AddEncrypt;
        request.rootFolder = (scratch.path() / "other").string();
        request.files = {"*.*"};
        ASSERT_EQ(other.add(request), ZipError::Ok);
    }
    // Opening again makes the window list the new entries. Of the 12 now listed, the 10 older ones
    // still pass, which leaves the 2 in the message.
    open(package);
    ASSERT_EQ(window->entryCount(), 12);
    ASSERT_TRUE(trigger(ActionId::TestPackage));
    EXPECT_EQ(shown().last(), "Error!|2 file(s) tested as bad, or skipped!\nCheck password applied.");
    EXPECT_FALSE(fs::exists(scratch.path() / "good0.txt"));  // a test writes nothing
}

TEST_F(SessionTest, ExtractNamedEntriesCreatesTheFolderAndTakesTheListedNames) {
    const fs::path package = ownPackage("named.gsr");
    open(package);
    const fs::path drop = scratch.path() / "drop" / "deeper";
    // The arguments are full target paths whose last parts name the entries and whose parents name
    // the destination. The flag decides whether a missing folder may be created: with false
    // nothing is made, with true both levels of "drop/deeper" are.
    session->extractNamedEntries({q(drop / "a.txt"), q(drop / "c.txt")}, false);
    EXPECT_FALSE(fs::exists(drop));
    session->extractNamedEntries({q(drop / "a.txt"), q(drop / "c.txt")}, true);
    EXPECT_EQ(readAll(drop / "a.txt"), std::string(100, 'A'));
    EXPECT_FALSE(fs::exists(drop / "b.txt"));
    EXPECT_EQ(readAll(drop / "c.txt"), std::string(200, 'C'));

    // A folder that cannot be made (a file stands in its way): nothing is extracted, nothing is kept.
    writeAll(scratch.path() / "blocker", "a file");
    session->extractNamedEntries({q(scratch.path() / "blocker" / "sub" / "a.txt")}, true);
    EXPECT_EQ(readAll(scratch.path() / "blocker"), "a file");
    // The destination must not stay set after the failure, or the next plain Extract could be sent
    // to a folder that was never made.
    EXPECT_TRUE(session->extractDestination().isEmpty());
}

// --- delete, rename, report ---------------------------------------------------------------------------------

TEST_F(SessionTest, DeleteAsksWithTheCountAndShortenedPath) {
    const fs::path package = ownPackage("del.gsr");
    open(package);
    window->selectByMask("a.txt b.txt", true);
    // The answer is No, so the test looks at the wording of the question, with the count of 2, and
    // at an unchanged entry list.
    answer({ResultNo});
    ASSERT_TRUE(trigger(ActionId::Delete));
    EXPECT_EQ(shown().last(), "Confirm|Delete 2 selected file(s) from the \n" + q(package));
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(SessionTest, DeleteWithoutConfirmationRunsWithoutProgressAndKeepsTheMark) {
    std::string id;
    const fs::path package = scratch.path() / "del.gsr";
    makePackage(package, {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}, kDefaultPassword,
                markComment(kCreatorId, &id));
    open(package);
    window->mainSettings().confirmDelete = false;
    int progress = 0;
    // The counter is attached after the open, so it sees nothing but the delete. The command has
    // to detach the handler while it runs and put it back afterwards, or later commands would show
    // no progress.
    zm.OnProgress = [&](ProgressKind, const std::string&, std::int64_t) { ++progress; };
    window->selectByMask("b.txt", true);
    ASSERT_TRUE(trigger(ActionId::Delete));
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" / ").toStdString();
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(static_cast<bool>(zm.OnProgress));  // attached again
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(window->entryCount(), 2);
    // Deleting rewrites the package, and the mark with its original Id has to come through that
    // rewrite.
    EXPECT_EQ(blockInFile(package).field(qx::kFieldId), id);
}

TEST_F(SessionTest, RenameGoesToTheComponentWithoutProgress) {
    std::string id;
    const fs::path package = scratch.path() / "ren.gsr";
    makePackage(package, {{"a.txt", "alpha"}, {"b.txt", "beta"}}, kDefaultPassword, markComment(kCreatorId, &id));
    open(package);
    int progress = 0;
    zm.OnProgress = [&](ProgressKind, const std::string&, std::int64_t) { ++progress; };
    // The window's rename request reaches the archive through the session. The new name must
    // appear in both the archive and the window's list.
    window->renameEntry("a.txt", "z.txt");
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"b.txt", "z.txt"}));
    EXPECT_TRUE(window->entryNames().contains("z.txt"));
    EXPECT_EQ(blockInFile(package).field(qx::kFieldId), id);
    // Testing both entries with the current password shows that the encrypted data can still be
    // read after the rename, not just that the name has changed.
    zm.test({{"*.*"}, session->currentPassword()});
    EXPECT_EQ(zm.successCount(), 2);
}

TEST_F(SessionTest, CopyReportGivesTheFullFormOrNamesOnly) {
    const fs::path package = ownPackage("rep.gsr");
    open(package);
    window->selectByMask("b.txt", true);
    // No asks for the full report and Yes for names only.
    answer({ResultNo});
    ASSERT_TRUE(trigger(ActionId::CopyReportToClipboard));
    EXPECT_EQ(shown().last(), "Confirm|Do you want to place filenames only into the clipboard?");
    const QString full = QApplication::clipboard()->text();
    const QStringList lines = full.split("\r\n");
    // Splitting gives a third, empty part after the last line end, so 3 parts mean the heading and
    // one entry.
    ASSERT_EQ(lines.size(), 3) << full.toStdString();  // two lines, each ended by CR LF
    EXPECT_EQ(lines[0], "Name\tType\tCompressed\tOriginal\tModified\tRatio\t");
    const QStringList fields = lines[1].split('\t');
    // The heading has six names, each followed by a tab, so a line splits into seven fields. The
    // seventh is the entry's comment, which has no heading of its own and is empty here.
    ASSERT_EQ(fields.size(), 7) << lines[1].toStdString();
    const ArchiveEntry* b = nullptr;
    for (const auto& e : zm.entries())
        if (e.name == "b.txt") b = &e;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fields[0], "b.txt");
    EXPECT_FALSE(fields[1].isEmpty());
    EXPECT_EQ(fields[2], QString::number(b->compressedSize));
    EXPECT_EQ(fields[3], "150");
    // The expected value comes from the same ratio function and the archive's own sizes, so the
    // check does not depend on how well the data was compressed.
    EXPECT_EQ(fields[5].toStdString(), ratioText(b->compressedSize, b->uncompressedSize));
    EXPECT_EQ(fields[6], "");  // the entry comment

    window->selectByMask("*.*", false);
    answer({ResultYes});
    ASSERT_TRUE(trigger(ActionId::CopyReportToClipboard));
    const QString names = QApplication::clipboard()->text();
    // The empty part after the last line end is dropped here, so 3 is the number of names. The
    // report now covers the three entries and not b.txt alone.
    EXPECT_EQ(names.split("\r\n", Qt::SkipEmptyParts).size(), 3);
    for (const char* name : {"a.txt\r\n", "b.txt\r\n", "c.txt\r\n"})
        EXPECT_TRUE(names.contains(name)) << names.toStdString();
    // A tab would mean that columns of the full form had slipped into the list of names.
    EXPECT_FALSE(names.contains('\t'));
}

}  // namespace
