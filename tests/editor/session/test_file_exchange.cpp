// Files between the package and the desktop, driven through the real main window: drops onto the file list,
// dragging entries out, the clipboard, and external editing with a stand-in editor.
#include "editor/session/file_exchange.h"

#include "tests/support/scripted_messages.h"
#include "package_fixture.h"
#include "tests/support/next_modal.h"

#include "editor/archive/package_archive.h"
#include "editor/config/config_keys.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/session/package_session.h"
#include "editor/session/wait_window.h"
#include "editor/shell/file_mime_data.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace session_test;
using namespace zord;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The caller owns the result. Tests that put it on the clipboard call release(), because
// QClipboard::setMimeData takes ownership; the drag and drop events merely point to it.
std::unique_ptr<QMimeData> uriList(const std::vector<fs::path>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const fs::path& path : paths) urls << QUrl::fromLocalFile(q(path));
    data->setUrls(urls);
    return data;
}

// Keeps the event loop turning until the condition holds. Running out of time is not reported, so
// the caller has to check the outcome itself. A condition that already holds returns without
// handling an event.
void waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs a real MainWindow, PackageSession and FileExchange on one shared archive and configuration.
// Actions and synthetic events go in through the window, and results are read from the package,
// the transfer folder and the recorded messages. Two outside parts are replaced: the drag loop
// and, through useEditor, the external editor.
class FileExchangeTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the folder declared first outlives the objects
    // whose files lie in it.
    ScratchFolder scratch;
    // Messages are recorded as text such as "Error|..." in shown(), so a test can count them and
    // compare their wording.
    test::ScopedMessages messages;
    ConfigStore config;
    PackageArchive zm;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PackageSession> session;
    std::unique_ptr<FileExchange> exchange;
    std::vector<FilePaths> drags;  // target lists the drag loop was run with
    // The render function handed to the last drag. Nothing is extracted for the drag until a test
    // calls it.
    RenderFiles dragRender;

    void SetUp() override {
        zord::test::openTestConfig(config, scratch.path() / "config");
        window = std::make_unique<MainWindow>();
        window->resize(900, 500);
        session = std::make_unique<PackageSession>(*window, zm, config,
                                                   PackageSession::Identity{kDefaultPassword, kCreatorId, "1.0"});
        // Answers at once, since there is no user here to close a properties window.
        session->showProperties = [] { return true; };
        // The folder has to exist before the tests look into it: fs::is_empty and the directory
        // iterators throw on a missing path.
        fs::create_directories(transfer());
        exchange = std::make_unique<FileExchange>(*window, *session, zm, config, q(transfer()));
        // A real drag loop would wait for the desktop and the mouse. This one notes the targets,
        // keeps the render function for later and reports success right away.
        exchange->runDragLoop = [this](const FilePaths& targets, RenderFiles render) {
            drags.push_back(targets);
            dragRender = std::move(render);
            return true;
        };
        window->show();
    }
    void TearDown() override {
        // The clipboard belongs to the whole application, so it is emptied for the next test. This
        // comes first because copied files are rendered on request, and the exchange that offered
        // them is about to go.
        QApplication::clipboard()->clear();
        // Taken down in the reverse order of SetUp, as the exchange was built on the session and
        // the window, and the session on the window.
        exchange.reset();
        session.reset();
        window.reset();
    }

    fs::path transfer() const { return scratch.path() / "transfer"; }
    // A scroll area such as the list gets its mouse and drop events through the viewport, so the
    // synthetic events are sent there and not to the view.
    QWidget* listArea() const { return window->fileView()->viewport(); }
    QStringList& shown() { return messages.script->shown; }

    // Makes a three-entry package. The creator decides whether it can be changed: one marked with
    // kForeignId opens but refuses added files, as the drop cases show.
    fs::path makeOwn(const std::string& name, const std::string& creator = kCreatorId) {
        const fs::path path = scratch.path() / name;
        makePackage(path, {{"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}}, kDefaultPassword,
                    markComment(creator));
        return path;
    }
    void open(const fs::path& package) { session->openPackage(q(package), true); }
    std::string entry(const std::string& name) {
        const fs::path out = scratch.path() / "check";
        // Without this a file left by an earlier call could be read in place of the entry's
        // present contents.
        fs::remove_all(out);
        ExtractRequest request;
        request.entries = {name};
        request.exactNames = true;
        request.destination = out.string();
        request.options = ExtrOverWrite | ExtrForceDirs;
        request.password = qx::scramble(kDefaultPassword);
        if (zm.extract(request) != ZipError::Ok) return "<none>";
        return readAll(out / name);
    }
    std::vector<std::string> names() {
        std::vector<std::string> list;
        for (const auto& e : zm.entries()) list.push_back(e.name);
        // Sorted so that comparisons do not depend on the order in which entries were added or
        // replaced.
        std::sort(list.begin(), list.end());
        return list;
    }
    bool enabled(ActionId id) {
        // The enabled state is refreshed first, because a selection or clipboard change just made
        // by the test may not have reached the action yet.
        window->updateActions();
        return window->action(id)->isEnabled();
    }
    // Triggers an action as a click would: only when its enabling rule allows it.
    bool trigger(ActionId id) {
        // QAction::trigger does nothing on a disabled action; returning false lets the test's
        // ASSERT_TRUE show that case.
        if (!enabled(id)) return false;
        window->action(id)->trigger();
        return true;
    }
    void select(const QString& masks) { window->selectByMask(masks, true); }

    // A drag of the files onto the list: whether drag enter accepted it, then the drop and what it started.
    bool dropOnList(const std::vector<fs::path>& files) {
        // The events below hold a bare pointer to this data, so it has to live until both have
        // been delivered.
        const auto data = uriList(files);
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(listArea(), &enter);
        // Acceptance counts only together with the copy action: a move would let the source
        // program delete its files.
        const bool accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        // The drop is sent even after a refused drag enter, to show that the list then refuses the
        // drop too and the package stays unchanged.
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(listArea(), &drop);
        EXPECT_EQ(drop.isAccepted(), accepted);
        // Lets work that the drop put on the event queue run before the caller looks at the
        // package.
        QApplication::processEvents();
        return accepted;
    }

    // buttons is the state after the event, as Qt defines it: a press passes LeftButton, a release
    // NoButton. A move has no button of its own, so what is held down shows in buttons alone.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), listArea()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(listArea(), &event);
    }

    // A stand-in editor: a shell script run as the configured editor command.
    void useEditor(const std::string& body) {
        // The configured command puts the extracted file's path in place of %f, so the script body
        // finds it as $1.
        const fs::path script = scratch.path() / "editor.sh";
        writeAll(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        config.setValue(keys::ExternalEditorCommand, script.string() + " %f");
    }
    bool transferEmpty() const { return fs::is_empty(transfer()); }
};

// --- dropping in ------------------------------------------------------------------------------------------

TEST_F(FileExchangeTest, DropsOpenOrAddAsThePackageAllows) {
    // Checks that one dropped package opens, while other files, or several packages together,
    // become entries when the open package can be changed. Each case states the open package, the
    // drop, and what must be open and listed afterwards.
    const fs::path own = makeOwn("own.gsr");
    const fs::path foreign = makeOwn("foreign.gsr", kForeignId);
    // The upper-case extension must count as a package; level.gs, one letter short of it, must
    // not.
    const fs::path other = makeOwn("level.GSR");
    writeAll(scratch.path() / "drop" / "level.gs", "not a package");
    writeAll(scratch.path() / "drop" / "a.gsr", "first");
    writeAll(scratch.path() / "drop" / "b.gsr", "second");
    writeAll(scratch.path() / "drop" / "note.txt", "note");
    struct Case {
        const char* what;
        fs::path open;  // empty: none
        std::vector<fs::path> dropped;
        bool accepted;
        fs::path openAfter;
        std::vector<std::string> namesAfter;
        std::string addedEntry;  // and its contents in the package afterwards
        std::string addedData;
    };
    const fs::path drop = scratch.path() / "drop";
    const std::vector<std::string> abc{"a.txt", "b.txt", "c.txt"};
    const Case cases[] = {
        {"level.GSR opens", own, {other}, true, other, abc, "", ""},
        {"level.gs is added",
         own,
         {drop / "level.gs"},
         true,
         own,
         {"a.txt", "b.txt", "c.txt", "level.gs"},
         "level.gs",
         "not a package"},
        {"level.gs without a package is refused", {}, {drop / "level.gs"}, false, {}, {}, "", ""},
        {"two packages are added as entries",
         own,
         {drop / "a.gsr", drop / "b.gsr"},
         true,
         own,
         {"a.gsr", "a.txt", "b.gsr", "b.txt", "c.txt"},
         "b.gsr",
         "second"},
        {"a read-only package adds nothing", foreign, {drop / "note.txt"}, false, foreign, abc, "", ""},
        {"a read-only package still opens one", foreign, {other}, true, other, abc, "", ""},
    };
    for (const Case& c : cases) {
        // An add changes own.gsr, so it is closed, deleted and made again for each case. The other
        // two packages are not written to by these cases and can be reused.
        session->closePackage();
        fs::remove(own);
        makeOwn("own.gsr");
        if (!c.open.empty()) open(c.open);
        EXPECT_EQ(dropOnList(c.dropped), c.accepted) << c.what;
        // With no package open the window's file name is expected to be empty.
        EXPECT_EQ(window->packageFileName(), c.openAfter.empty() ? QString() : q(c.openAfter)) << c.what;
        EXPECT_EQ(names(), c.namesAfter) << c.what;
        if (c.addedEntry.empty()) continue;
        EXPECT_EQ(entry(c.addedEntry), c.addedData) << c.what;
        // The info block went back into the package with the add.
        PackageArchive reader;
        // A second archive object reads the comment from the file on disk, so the check does not
        // rely on what zm holds in memory.
        reader.setZipFileName(own.string());
        qx::InfoBlock block("", "");
        block.fromComment(reader.comment());
        EXPECT_TRUE(block.valid()) << c.what;
    }
}

// Five bad or odd inputs run in turn against one package. The first four must leave the file
// identical to the byte and show one message; the last must be added without a message.
TEST_F(FileExchangeTest, BadDropsAndPastesLeaveThePackageAsItWas) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    const std::string before = readAll(own);
    writeAll(scratch.path() / "in" / "kept.txt", "kept");
    // A path that vanished between the drag and the drop, and one whose name is no valid UTF-8.
    const fs::path vanished = scratch.path() / "in" / "vanished.txt";
    writeAll(vanished, "soon gone");
    const auto data = uriList({scratch.path() / "in" / "kept.txt", vanished});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(listArea(), &enter);
    // The file still exists at drag enter, so the drag is accepted. It is removed before the drop,
    // which must look again and not rely on the earlier answer.
    ASSERT_TRUE(enter.isAccepted());
    fs::remove(vanished);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(listArea(), &drop);
    QApplication::processEvents();
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().contains(q(vanished))) << shown().front().toStdString();
    // kept.txt was a good file in the same drop, yet it is not added either: one missing file
    // stops the whole drop.
    EXPECT_EQ(readAll(own), before);

    shown().clear();
    // Sets the list as bytes, because %FF%FE stands for bytes that are not UTF-8 and would not
    // survive a trip through QString.
    const auto rawUriList = [](const QByteArray& list) {
        auto raw = std::make_unique<QMimeData>();
        raw->setData(QStringLiteral("text/uri-list"), list);
        return raw;
    };
    const QByteArray folder = QUrl::fromLocalFile(q(scratch.path() / "in")).toEncoded();
    QApplication::clipboard()->setMimeData(rawUriList(folder + "/%FF%FEbad.txt\r\n").release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().startsWith("Error|These files no longer exist, so nothing was added:"))
        << shown().front().toStdString();
    EXPECT_EQ(readAll(own), before);

    // Thousands of vanished files: the message names ten and counts the rest.
    shown().clear();
    std::vector<fs::path> gone;
    // These paths are not created on disk, so all 3000 count as vanished.
    for (int i = 0; i < 3000; ++i) gone.push_back(scratch.path() / "gone" / ("g" + std::to_string(i)));
    QApplication::clipboard()->setMimeData(uriList(gone).release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    ASSERT_EQ(shown().size(), 1);
    // Heading, ten names and the closing count make twelve lines, hence eleven line breaks; 3000
    // less the ten named leaves 2990.
    EXPECT_EQ(shown().front().count('\n'), 11);
    EXPECT_TRUE(shown().front().endsWith("\n... and 2990 more")) << shown().front().toStdString();
    EXPECT_EQ(readAll(own), before);

    // A name the package cannot store (a line break, a wildcard character) among good ones: nothing is added.
    shown().clear();
    // Both names are legal on a Linux file system, so the files exist and the refusal must come
    // from the package's own rules for names.
    writeAll(scratch.path() / "in" / "line\nbreak.txt", "newline in the name");
    writeAll(scratch.path() / "in" / "star*.txt", "star");
    QApplication::clipboard()->setMimeData(
        uriList({scratch.path() / "in" / "kept.txt", scratch.path() / "in" / "line\nbreak.txt",
                 scratch.path() / "in" / "star*.txt"})
            .release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    ASSERT_EQ(shown().size(), 1);
    // The message lists the two bad names and leaves out kept.txt, which was fine but is held back
    // with them.
    EXPECT_EQ(shown().front(), "Error|These names cannot be stored in a package, so nothing was added:\n" +
                                   q(scratch.path() / "in" / "line\nbreak.txt") + "\n" +
                                   q(scratch.path() / "in" / "star*.txt"));
    EXPECT_EQ(readAll(own), before);

    // The name that is no UTF-8 when the file is there: it is found (its name is the list's bytes, not text
    // decoded from them) and added.
    shown().clear();
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the b, a and d of "bad" would be read as part of \xfe.
    writeAll(scratch.path() / "in" /
                 "\xff\xfe"
                 "bad.txt",
             "not UTF-8");
    QApplication::clipboard()->setMimeData(rawUriList(folder + "/%FF%FEbad.txt\r\n").release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    // Checks that the file was added, not the form in which its name is stored.
    EXPECT_NE(readAll(own), before);
}

// --- pasting --------------------------------------------------------------------------------------------------

TEST_F(FileExchangeTest, InsertFromClipboardTakesFilesFoldersAndThousands) {
    // Pastes 2000 single files and one folder in one go, then a lone package file, which must open
    // rather than become an entry.
    const fs::path own = makeOwn("own.gsr");
    open(own);
    const fs::path in = scratch.path() / "in";
    writeAll(in / "folder" / "deep.txt", "deep");
    std::vector<fs::path> many;
    for (int i = 0; i < 2000; ++i) {
        many.push_back(in / "many" / ("f" + std::to_string(i) + ".txt"));
        writeAll(many.back(), std::to_string(i));
    }
    many.push_back(in / "folder");
    QApplication::clipboard()->setMimeData(uriList(many).release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" / ").toStdString();
    // Three entries from makeOwn, 2000 files and the one file inside the folder: 2004. The folder
    // itself adds no entry.
    EXPECT_EQ(zm.count(), 3 + 2000 + 1);
    // Entries carry the bare file name: neither "many" nor "folder" becomes part of it.
    EXPECT_EQ(entry("f1999.txt"), "1999");
    EXPECT_EQ(entry("deep.txt"), "deep");

    // One package file on the clipboard opens it instead.
    const fs::path other = makeOwn("other.GSR");
    QApplication::clipboard()->setMimeData(uriList({other}).release());
    ASSERT_TRUE(trigger(ActionId::InsertFromClipboard));
    EXPECT_EQ(window->packageFileName(), q(other));
}

// --- leaving the package ------------------------------------------------------------------------------------

TEST_F(FileExchangeTest, CopyToClipboardRendersWhenTheListIsAskedFor) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    select("a.txt c.txt");
    ASSERT_TRUE(trigger(ActionId::CopyToClipboard));
    // The pointer belongs to the clipboard and holds as long as its contents are not replaced,
    // which this test does not do.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The formats are offered at once, before a file exists; asking which formats there are must
    // not start the extraction.
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_TRUE(data->hasFormat("x-special/gnome-copied-files"));
    EXPECT_TRUE(data->hasFormat("application/x-kde-cutselection"));
    // Enabling Insert from Clipboard looks at the list without extracting anything.
    EXPECT_TRUE(enabled(ActionId::InsertFromClipboard));
    // The fixture's transfer folder began empty, so the one folder in it was made by this copy.
    ASSERT_EQ(std::distance(fs::directory_iterator(transfer()), fs::directory_iterator()), 1);
    const fs::path folder = fs::directory_iterator(transfer())->path();
    // Nothing extracted yet: the folder holds only the editor's mark.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), ".zord-transfer");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Read, write and search for the owner alone, so other users of the machine cannot look at the
    // extracted files.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Asking for the list itself is what extracts the two selected entries. The folder was already
    // chosen, so the paths can be predicted.
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), q(folder / "a.txt"));
    EXPECT_EQ(urls[1].toLocalFile(), q(folder / "c.txt"));
    EXPECT_EQ(readAll(folder / "a.txt"), "alpha");
    EXPECT_EQ(readAll(folder / "c.txt"), "charlie");
    // An entry that was not selected must not be extracted along with the others.
    EXPECT_FALSE(fs::exists(folder / "b.txt"));
    // This format is a first line naming the action, then one encoded URL per line, with no line
    // break at the end.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(q(folder / "a.txt")).toEncoded() + "\n" +
                  QUrl::fromLocalFile(q(folder / "c.txt")).toEncoded());
    // The file manager reads "0" as a copy; "1" would mean a cut.
    EXPECT_EQ(data->data("application/x-kde-cutselection"), "0");

    // A later request does not extract again: a file changed in the meantime stays as it is.
    writeAll(folder / "a.txt", "changed by the consumer");
    // A second extraction would overwrite the consumer's change, which the next line would show.
    EXPECT_EQ(data->urls().size(), 2);
    EXPECT_EQ(readAll(folder / "a.txt"), "changed by the consumer");
}

TEST_F(FileExchangeTest, OpeningAnotherPackageWithdrawsTheCopiedFiles) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    select("a.txt");
    ASSERT_TRUE(trigger(ActionId::CopyToClipboard));
    const fs::path folder = fs::directory_iterator(transfer())->path();
    // Rendering happens on request, so without the withdrawal a late paste could take a.txt from
    // the wrong package.
    open(makeOwn("second.gsr"));  // holds an a.txt too
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard may give no data object or one without file formats; both mean that nothing is
    // left to paste.
    EXPECT_TRUE(!data || (!data->hasUrls() && !data->hasFormat("x-special/gnome-copied-files")))
        << "a paste would list files that never come";
    EXPECT_FALSE(fs::exists(folder / "a.txt"));

    // What another program put on the clipboard since is not the editor's to withdraw.
    select("a.txt");
    ASSERT_TRUE(trigger(ActionId::CopyToClipboard));
    // This replaces the editor's own data, so opening a package must notice that the clipboard has
    // changed hands and leave it alone.
    QApplication::clipboard()->setText(QStringLiteral("from another program"));
    open(own);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("from another program"));
}

TEST_F(FileExchangeTest, AnEntryNameThatWouldEscapeIsRefused) {
    // Gives an entry a name that climbs out of its folder, then tries the copy and the editing
    // route; both must refuse to extract it.
    const fs::path package = scratch.path() / "evil.gsr";
    makePackage(package, {{"xxescape.txt", "outside"}}, kDefaultPassword, markComment(kCreatorId));
    std::string bytes = readAll(package);
    // Both names are twelve characters long, so the lengths and offsets in the archive stay right.
    // The name occurs in the local header and in the directory; the loop ends because the
    // replacement no longer contains the text searched for.
    for (std::size_t at = bytes.find("xxescape.txt"); at != std::string::npos; at = bytes.find("xxescape.txt"))
        bytes.replace(at, 12, "../scape.txt");
    writeAll(package, bytes);
    open(package);
    // Opening lists the name as it stands; the refusal comes when the entry is to be extracted.
    ASSERT_EQ(names(), std::vector<std::string>{"../scape.txt"});
    shown().clear();
    select("*");
    ASSERT_TRUE(trigger(ActionId::CopyToClipboard));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().contains("../scape.txt"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData() &&
                 QApplication::clipboard()->mimeData()->hasFormat("x-special/gnome-copied-files"));
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    // From a folder inside transfer() the name would land in transfer() itself, which this
    // catches; from transfer() it would land one level up, which the next checks catch.
    EXPECT_TRUE(transferEmpty());
    EXPECT_FALSE(fs::exists(scratch.path() / "scape.txt"));
    EXPECT_FALSE(fs::exists(transfer().parent_path() / "scape.txt"));
}

TEST_F(FileExchangeTest, DragStartsBeyondTenPixelsAndRendersIntoAPrivateFolder) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    select("b.txt");
    const QPoint start(30, 10);
    struct Case {
        QPoint moved;
        bool drags;
    };
    // The distance is the sum of both directions: (5, 5) and (0, 10) give 10 and start nothing,
    // while (-6, -5) and (6, 5) give 11 and do. A straight-line measure would put (6, 5) below 8.
    for (const Case c : {Case{{5, 5}, false}, Case{{0, 10}, false}, Case{{-6, -5}, true}, Case{{6, 5}, true}}) {
        drags.clear();
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        select("b.txt");  // the press selected the row under it
        mouse(QEvent::MouseMove, start + c.moved, Qt::LeftButton);
        // The release ends the gesture, so a press that did not become a drag cannot carry over
        // into the next case.
        mouse(QEvent::MouseButtonRelease, start + c.moved, Qt::NoButton);
        EXPECT_EQ(drags.size(), c.drags ? 1u : 0u) << c.moved.x() << "+" << c.moved.y();
    }
    // back() on an empty vector is undefined, so the test has to stop here if the last case
    // started no drag.
    ASSERT_FALSE(drags.empty());
    const fs::path target = drags.back().at(0);
    EXPECT_EQ(target.filename(), "b.txt");
    EXPECT_EQ(target.parent_path().parent_path(), transfer());
    // The drag names its target before the file exists; extraction waits until the render function
    // is called.
    EXPECT_FALSE(fs::exists(target));
    dragRender(drags.back(), true);
    EXPECT_EQ(readAll(target), "bravo");

    // Moving without the button, or with dragging out switched off, starts nothing.
    drags.clear();
    mouse(QEvent::MouseMove, start + QPoint(40, 40), Qt::NoButton);
    // Switched off on the live settings with the window open, so the change has to work from the
    // next drag on.
    window->mainSettings().dragFilesOut = false;
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    select("b.txt");
    mouse(QEvent::MouseMove, start + QPoint(40, 40), Qt::LeftButton);
    EXPECT_TRUE(drags.empty());
}

TEST_F(FileExchangeTest, OwnDragIsNotTakenBackByTheList) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    writeAll(scratch.path() / "in" / "n.txt", "n");
    // Starts as true, so the test also fails if the drag loop is not run.
    bool acceptedDuringDrag = true;
    // The replaced loop tries a drop on the list while the editor's own drag is still running, the
    // moment at which it must be refused.
    exchange->runDragLoop = [&](const FilePaths&, RenderFiles) {
        acceptedDuringDrag = dropOnList({scratch.path() / "in" / "n.txt"});
        return true;
    };
    select("a.txt");
    mouse(QEvent::MouseButtonPress, {30, 10}, Qt::LeftButton);
    select("a.txt");
    // 30 across and 20 down make 50, well past the ten-pixel limit.
    mouse(QEvent::MouseMove, {60, 30}, Qt::LeftButton);
    EXPECT_FALSE(acceptedDuringDrag);
    EXPECT_FALSE(exchange->draggingOut());
    // The same file is taken once the drag has ended, so the refusal came from the running drag
    // and not from the file.
    EXPECT_TRUE(dropOnList({scratch.path() / "in" / "n.txt"}));
}

// --- external editing ---------------------------------------------------------------------------------------

TEST_F(FileExchangeTest, EditedFileGoesBackIntoThePackage) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    // Shows that editing works on a private copy: extracting beside the package would overwrite
    // this file.
    writeAll(scratch.path() / "b.txt", "a file of that name beside the package");
    useEditor("printf 'edited by the stand-in' > \"$1\"");
    select("b.txt");
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    EXPECT_TRUE(shown().isEmpty()) << shown().join(" / ").toStdString();
    EXPECT_EQ(entry("b.txt"), "edited by the stand-in");
    EXPECT_EQ(entry("a.txt"), "alpha");
    // Putting the file back replaces the entry, and the selection must still be on it afterwards.
    EXPECT_EQ(window->selectedNames(), QStringList{"b.txt"});
    EXPECT_TRUE(transferEmpty());
    EXPECT_EQ(readAll(scratch.path() / "b.txt"), "a file of that name beside the package");
}

TEST_F(FileExchangeTest, EditedFileThatCannotGoBackIsKeptAndNamed) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    // While the file is edited, something else spoils the package: the put-back fails.
    useEditor("printf 'my edit' > \"$1\"\nprintf 'not a package any more' > '" + own.string() + "'");
    select("b.txt");
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    ASSERT_EQ(shown().size(), 1);
    const QString prefix = "Error|The edited file could not be placed back to the package. It is kept here: ";
    ASSERT_TRUE(shown().front().startsWith(prefix)) << shown().front().toStdString();
    // The rest of the message is the path, which must lead to a real file with the user's edit in
    // it.
    const fs::path kept = shown().front().mid(prefix.size()).toStdString();
    // The file stays in its private folder under transfer(), which is why this test does not
    // expect that folder to be empty.
    EXPECT_EQ(kept.parent_path().parent_path(), transfer());
    EXPECT_EQ(readAll(kept), "my edit");
}

TEST_F(FileExchangeTest, AbortEndsTheEditorAndKeepsTheEntry) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    const fs::path pidFile = scratch.path() / "editor.pid";
    // $$ is the shell's process id, and exec keeps it for sleep. The noted id is thus the very
    // process Abort has to end, and it would otherwise run for a minute.
    useEditor("echo $$ > '" + pidFile.string() + "'\nprintf 'lost' > \"$1\"\nexec sleep 60");
    select("c.txt");
    QString caption, text, hint;
    bool onTop = false;
    // Has to be set up before the trigger, which does not return while the wait window is open.
    // The texts are copied into locals because that window is gone afterwards.
    zord::test::onNextModal([&](QWidget* modal) {
        // The shell creates the file before echo fills it, so its existence alone is not enough;
        // an empty one would make std::stoi throw below.
        waitUntil([&] { return fs::exists(pidFile) && !readAll(pidFile).empty(); });
        caption = modal->windowTitle();
        text = modal->findChild<QLabel*>("waitText")->text();
        onTop = modal->windowFlags() & Qt::WindowStaysOnTopHint;
        auto* abort = modal->findChild<QPushButton*>("abortButton");
        hint = abort->toolTip();
        // Saves a picture of the window when the variable names a folder; otherwise nothing is
        // written.
        if (const QByteArray shots = qgetenv("ZORD_SCREENSHOT_DIR"); !shots.isEmpty())
            modal->grab().save(QString::fromLocal8Bit(shots) + "/wait-window.png");
        abort->click();
    });
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    EXPECT_EQ(caption, "Waiting for external application...");
    EXPECT_EQ(text,
              "You are editing file c.txt in an external application.\nClose that application to return to ZORD and "
              "automatically place edited file back to the package.\nTherefore, you can abort external application. "
              "You will lose ALL your changes in this case.");
    EXPECT_EQ(hint, "Abort external application. <b>You will lost your changes!</b>");
    EXPECT_TRUE(onTop);
    const pid_t pid = std::stoi(readAll(pidFile));
    // Signal 0 sends nothing and just asks whether the process exists. One that has ended but was
    // not waited for still counts as existing, so failure here proves both.
    EXPECT_NE(::kill(pid, 0), 0);  // ended and reaped
    // The script wrote "lost" into the extracted copy, so finding "charlie" shows that the copy
    // was not put back.
    EXPECT_EQ(entry("c.txt"), "charlie");
    EXPECT_TRUE(transferEmpty());
}

TEST_F(FileExchangeTest, EditorThatHandsTheFileOnLeavesTheWindowUntilDone) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    const fs::path handedTo = scratch.path() / "running-instance.txt";
    // Ends at once, as a program does that passes the file to its window already open; that window edits later.
    useEditor("echo \"$1\" > '" + handedTo.string() + "'");
    select("a.txt");
    bool stayedOpen = false;
    zord::test::onNextModal([&](QWidget* modal) {
        auto* done = modal->findChild<QPushButton*>("doneButton");
        // Done is not there from the start; it has to appear after the editor process has ended
        // while the window stays open.
        waitUntil([&] { return done->isVisible(); }, 3000);
        stayedOpen = modal->isVisible() && done->isVisible();
        if (const QByteArray shots = qgetenv("ZORD_SCREENSHOT_DIR"); !shots.isEmpty())
            modal->grab().save(QString::fromLocal8Bit(shots) + "/wait-window-handed-over.png");
        // echo ended the path with a line break, which is cut off to get a usable file name.
        const std::string file = readAll(handedTo);
        writeAll(file.substr(0, file.size() - 1), "edited in the running instance");
        // Enter presses Done, where the keyboard's focus is: Abort would throw the edits away.
        QWidget* focused = modal->focusWidget();
        EXPECT_EQ(focused, done);
        // The key goes to the widget that has the focus, as a real key press would. If none has
        // it, the window itself gets the key.
        QTest::keyClick(focused ? focused : modal, Qt::Key_Return);
    });
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(entry("a.txt"), "edited in the running instance");
    EXPECT_TRUE(transferEmpty());
}

TEST_F(FileExchangeTest, NoEditorToRunRemovesTheExtractedCopy) {
    const fs::path own = makeOwn("own.gsr");
    open(own);
    select("a.txt");
    // Reports that no application was found, whatever is installed on the machine running the
    // test.
    exchange->resolveEditor = [](const QString&) { return std::nullopt; };
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front(), "Error|No application is set to open this file: a.txt");
    EXPECT_TRUE(transferEmpty());

    shown().clear();
    config.setValue(keys::ExternalEditorCommand, (scratch.path() / "no-such-editor").string());
    // Takes the replacement away again, so that the configured command is looked at in the next
    // two parts.
    exchange->resolveEditor = nullptr;
    ASSERT_TRUE(trigger(ActionId::ExtractAndOpen));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().startsWith("Error|The application could not be started: "));
    EXPECT_TRUE(transferEmpty());
    EXPECT_EQ(entry("a.txt"), "alpha");

    // A configured line that names no program is refused as such, not taken for a missing default.
    shown().clear();
    config.setValue(keys::ExternalEditorCommand, std::string("%f"));
    const fs::path desktop = scratch.path() / "empty-desktop";  // no default application for any type
    // An optional tells a variable that was not set from one set to an empty value, so both can be
    // put back exactly.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        saved.emplace_back(variable,
                           qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        // Points each variable at a folder that does not exist, so the machine's own default
        // applications cannot be found.
        qputenv(variable, QByteArray::fromStdString((desktop / variable).string()));
    }
    // The result is kept and checked after the variables are restored: a failing ASSERT leaves the
    // function at once and would leave them changed for later tests.
    const bool triggered = trigger(ActionId::ExtractAndOpen);
    for (const auto& [variable, value] : saved) {
        if (value) {
            qputenv(variable, *value);
        } else {
            qunsetenv(variable);
        }
    }
    ASSERT_TRUE(triggered);
    ASSERT_EQ(shown().size(), 1);
    // Both reasons must appear, the unusable command first and then the missing default
    // application.
    EXPECT_EQ(shown().front(),
              "Error|The external editor command set in the options cannot open a file: %f\n"
              "No application is set to open this file: a.txt");
    EXPECT_TRUE(transferEmpty());
}

TEST_F(FileExchangeTest, StaleTransferFoldersGoAtStart) {
    // The clean-up runs when a FileExchange is constructed, so the one from SetUp goes first and a
    // new one is made below.
    exchange.reset();
    const fs::path stale = transfer() / "gsrOLD123";
    writeAll(stale / "left.txt", "left");
    writeAll(stale / ".zord-transfer", "");  // made by the editor
    const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(30));
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    // The age is set after the files are written, since creating a file in a folder renews the
    // folder's own time.
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
    const fs::path recent = transfer() / "gsrNEW123";
    // Carries the mark but was made just now: the mark alone must not be enough to delete a
    // folder.
    writeAll(recent / ".zord-transfer", "");
    // A folder of the same kind of name, as old, but not the editor's: kept.
    const fs::path users = transfer() / "gsrassets";
    writeAll(users / "model.mdl", "the user's");
    // As old as the stale folder but without the mark: age and a similar name must not be enough
    // either.
    ASSERT_EQ(::utimensat(AT_FDCWD, users.c_str(), times, 0), 0);
    exchange = std::make_unique<FileExchange>(*window, *session, zm, config, q(transfer()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(users / "model.mdl"));
}

}  // namespace
