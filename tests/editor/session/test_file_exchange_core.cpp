// The rules of drops and pastes, the private transfer folders and the choice of the external editor.
#include "editor/session/file_exchange_core.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <utime.h>

using namespace zord;
namespace fs = std::filesystem;
using zord::test::writeAll;

namespace {

// The flags this helper leaves alone, dropInEnabled and draggingOut, keep the defaults of
// DropContext. A plain openContext() is the accepting baseline, so a test that changes one value
// shows the effect of that value alone.
DropContext openContext(const std::string& package = "/p/open.gsr", bool editable = true, bool idle = true) {
    DropContext context;
    context.openPackage = package;
    context.editable = editable;
    context.idle = idle;
    return context;
}

// Stands in for a look at the disk when planDrop asks whether a path is a folder, so made-up paths
// such as "/d/a.txt" need not exist.
bool noFolder(const std::string&) {
    return false;
}

// Sets access and modification time to now minus the age. Call it after the last write into a
// folder, because creating an entry there renews the folder's modification time. A failed ASSERT
// leaves just this helper, and the calling test goes on.
void setAge(const fs::path& path, std::chrono::hours age) {
    const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

}  // namespace

TEST(DropRulesTest, PackageFilesInAnyLetterCase) {
    for (const char* yes : {"/x/level.gsr", "/x/level.GSR", "level.Gsr", "/x.y/a.gSr"})
        EXPECT_TRUE(isPackageFile(yes)) << yes;
    // The near misses each break one part of the rule: a longer suffix after ".gsr", a name that
    // is nothing but the extension, the extension on a parent folder, and the letters without
    // their dot.
    for (const char* no : {"/x/level.gs", "/x/level.gsr.txt", "/x/.gsr", "/x.gsr/level", "gsr"})
        EXPECT_FALSE(isPackageFile(no)) << no;
}

TEST(DropRulesTest, AcceptRule) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        DropContext context;
        bool accept;
    };
    DropContext disabled = openContext();
    disabled.dropInEnabled = false;
    DropContext draggingOut = openContext();
    draggingOut.draggingOut = true;
    // A single package file is a request to open it, so a read-only package, no package at all or
    // switched-off dropping does not block it. Two package files would have to be added as
    // entries, which a read-only package refuses.
    const Case cases[] = {
        {"files onto an editable package", {"/d/a.txt", "/d/b"}, openContext(), true},
        {"nothing dragged", {}, openContext(), false},
        {"no package open", {"/d/a.txt"}, DropContext{}, false},
        {"no package, one package file", {"/d/level.GSR"}, DropContext{}, true},
        {"no package, level.gs", {"/d/level.gs"}, DropContext{}, false},
        {"read-only package", {"/d/a.txt"}, openContext("/p/open.gsr", false), false},
        {"read-only package, one package file", {"/d/x.gsr"}, openContext("/p/open.gsr", false), true},
        {"busy component", {"/d/a.txt"}, openContext("/p/open.gsr", true, false), false},
        {"dropping in switched off", {"/d/a.txt"}, disabled, false},
        {"dropping in switched off, one package file", {"/d/x.gsr"}, disabled, true},
        {"our own drag", {"/d/a.txt"}, draggingOut, false},
        {"two package files onto a read-only package", {"/d/x.gsr", "/d/y.gsr"}, openContext("/p/o.gsr", false), false},
    };
    for (const Case& c : cases) EXPECT_EQ(acceptDroppedFiles(c.files, c.context), c.accept) << c.what;
}

TEST(DropRulesTest, WhatADropDoes) {
    using Kind = DropPlan::Kind;
    struct Case {
        const char* what;
        std::vector<std::string> files;
        DropContext context;
        Kind kind;
        std::vector<std::string> addSpec;
    };
    // The expected kinds follow the count and type of the files. One ".gsr" opens, two become
    // entries, and "/P/OPEN.GSR" matches the open "/p/open.gsr" without regard to case, so it is
    // added instead of being opened again.
    const Case cases[] = {
        {"one other package opens", {"/d/level.GSR"}, openContext(), Kind::OpenPackage, {}},
        {"level.gs is added", {"/d/level.gs"}, openContext(), Kind::AddFiles, {"/d/level.gs"}},
        {"two packages are added as entries",
         {"/d/a.gsr", "/d/b.gsr"},
         openContext(),
         Kind::AddFiles,
         {"/d/a.gsr", "/d/b.gsr"}},
        {"read-only package adds nothing", {"/d/a.txt"}, openContext("/p/o.gsr", false), Kind::Nothing, {}},
        {"read-only package still opens one", {"/d/x.gsr"}, openContext("/p/o.gsr", false), Kind::OpenPackage, {}},
        {"the open package itself (other case) falls through to an add",
         {"/P/OPEN.GSR"},
         openContext(),
         Kind::AddFiles,
         {"/P/OPEN.GSR"}},
        {"busy: nothing", {"/d/a.txt"}, openContext("/p/o.gsr", true, false), Kind::Nothing, {}},
        {"no package: nothing", {"/d/a.txt"}, DropContext{}, Kind::Nothing, {}},
        {"empty list", {}, openContext(), Kind::Nothing, {}},
    };
    for (const Case& c : cases) {
        const DropPlan plan = planDrop(c.files, c.context, noFolder);
        EXPECT_EQ(plan.kind, c.kind) << c.what;
        EXPECT_EQ(plan.addSpec, c.addSpec) << c.what;
        // The package path has a meaning just for this kind. It must be the dropped path as given,
        // so "/d/level.GSR" keeps its capital letters.
        if (c.kind == Kind::OpenPackage) {
            EXPECT_EQ(plan.package, c.files.front()) << c.what;
        }
    }
    const DropPlan folders = planDrop({"/d/textures/", "/d/a.txt", "/d/models"}, openContext(),
                                      [](const std::string& path) { return path.find(".txt") == std::string::npos; });
    EXPECT_EQ(folders.addSpec, (std::vector<std::string>{"/d/textures/*.*", "/d/a.txt", "/d/models/*.*"}));
}

TEST(DropRulesTest, NamesAPackageCannotStoreAreFound) {
    // Only the path ending in "/dir*" counts as a folder here. It is missing from the expected
    // result although its name holds a star, while the file "/d/star*.txt" is reported. The
    // reported files keep their input order.
    const auto folder = [](const std::string& path) { return path.ends_with("/dir*"); };
    EXPECT_EQ(
        unstorableFiles({"/d/ok.txt", "/d/line\nbreak.txt", "/d/star*.txt", "/d/dir*", "/d/q?.txt", "/d/colon:.txt",
                         "/d/tab\t.txt", "/d/ünïcode.txt", "/d/with space.txt"},
                        folder),
        (std::vector<std::string>{"/d/line\nbreak.txt", "/d/star*.txt", "/d/q?.txt", "/d/colon:.txt", "/d/tab\t.txt"}));
}

TEST(TransferFolderTest, PrivateFoldersAreOwnerOnlyAndUnpredictable) {
    test::TempFolder base(test::TempFolder::KeepUser);
    const auto first = makePrivateFolder(base.str());
    const auto second = makePrivateFolder(base.str());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& folder : {*first, *second}) {
        struct stat info {};
        // lstat does not follow a link, so the directory check below proves a real folder and not
        // a link to one.
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full
        // access and nobody else any.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        const std::string name = fs::path(folder).filename().string();
        EXPECT_EQ(name.substr(0, 3), "gsr");
        // Nine characters are "gsr" plus six that vary between calls. The removal test below
        // builds its decoy names around this length.
        EXPECT_EQ(name.size(), 9u);
    }
    EXPECT_FALSE(makePrivateFolder((base.path() / "missing").string()));
}

TEST(TransferFolderTest, OnlyOwnTransferFoldersOlderThanADayAreRemoved) {
    test::TempFolder base(test::TempFolder::KeepUser);
    const fs::path old = *makePrivateFolder(base.str());
    writeAll(old / "a.txt", "left over");
    // The age is set after a.txt is written, since that write would make the folder look new
    // again. 25 and 23 hours lie on either side of the one-day limit.
    setAge(old, std::chrono::hours(25));
    const fs::path fresh = *makePrivateFolder(base.str());
    setAge(fresh, std::chrono::hours(23));
    const fs::path otherName = base.path() / "gsrnotours1";  // not the pattern's length
    fs::create_directory(otherName);
    setAge(otherName, std::chrono::hours(48));
    // A link of the pattern's name to an old folder of somebody's: the link is not followed into it.
    const fs::path outside = base.path() / "keep";
    writeAll(outside / "precious.txt", "precious");
    setAge(outside, std::chrono::hours(48));
    // "gsrLINK00" has the nine characters of a transfer folder and leads to a folder 48 hours old.
    // Name and age would both allow removal, so being a link is what must protect the target.
    fs::create_directory_symlink(outside, base.path() / "gsrLINK00");
    // A user's own folder with a name of the pattern, but not made by the editor.
    const fs::path assets = base.path() / "gsrassets";
    writeAll(assets / "model.mdl", "the user's work");
    setAge(assets, std::chrono::hours(48));

    // The count of 1 stands for the 25-hour folder alone. The current time is passed in by the
    // caller, and a base folder that does not exist gives 0 in the last check.
    EXPECT_EQ(removeStaleTransferFolders(base.str(), std::chrono::system_clock::now()), 1);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_EQ(test::readAll(assets / "model.mdl"), "the user's work");
    EXPECT_EQ(removeStaleTransferFolders((base.path() / "missing").string(), std::chrono::system_clock::now()), 0);
}

TEST(TransferFolderTest, TargetsStayInsideTheFolder) {
    EXPECT_EQ(
        targetList("/run/u/gsrAbC123", {"b.txt", "a b.dat", "x*y.txt"}),
        (std::vector<std::string>{"/run/u/gsrAbC123/b.txt", "/run/u/gsrAbC123/a b.dat", "/run/u/gsrAbC123/x*y.txt"}));
    // The NUL case needs an explicit length of 3, because a string built from the bare literal
    // would end at the NUL and become the harmless name "a".
    for (const std::string& bad : std::vector<std::string>{"../escape.txt", "..", ".", "", "sub/a.txt", "/etc/passwd",
                                                           "a\\b.txt", std::string("a\0b", 3)}) {
        std::string refused;
        // One bad name rejects the whole list, even though "ok.txt" stands before it, and the
        // offending name is handed back through the last parameter.
        EXPECT_FALSE(targetList("/run/u/gsrAbC123", {"ok.txt", bad}, &refused)) << bad;
        EXPECT_EQ(refused, bad);
    }
}

TEST(EditorCommandTest, ExecLinesForOneFile) {
    struct Case {
        const char* exec;
        std::optional<std::vector<std::string>> argv;
    };
    // The space in the path shows that the file is put in as one argument after the line has been
    // split, and is not split again.
    const std::string file = "/run/u/gsr1/my level.txt";
    // The codes %f, %F and %U become the file, and a line without one gets the file appended. The
    // codes %i, %c and %k vanish, so "kate -b %i %c %k %U" yields three arguments. An empty
    // optional means the line cannot be run.
    const Case cases[] = {
        {"gedit %U", std::vector<std::string>{"gedit", file}},
        {"code --new-window %f", std::vector<std::string>{"code", "--new-window", file}},
        {"vim", std::vector<std::string>{"vim", file}},
        {"\"/opt/my editor/bin/edit\" --file=%f",
         std::vector<std::string>{"/opt/my editor/bin/edit", "--file=" + file}},
        {"kate -b %i %c %k %U", std::vector<std::string>{"kate", "-b", file}},
        {"printf 100%% %f", std::vector<std::string>{"printf", "100%", file}},
        {"sh -c \"echo \\\"\\$0\\\"\" %f", std::vector<std::string>{"sh", "-c", "echo \"$0\"", file}},
        {"edit\\s--wait %F", std::vector<std::string>{"edit", "--wait", file}},  // \s is a space in a desktop value
        {"\"unterminated %f", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"%f", std::nullopt},  // no program
    };
    for (const Case& c : cases) EXPECT_EQ(commandForFile(c.exec, file), c.argv) << c.exec;
}

TEST(EditorCommandTest, DefaultApplicationFromTheDesktopsAssociations) {
    test::TempFolder root(test::TempFolder::KeepUser);
    // The lookup folders all point into the scratch folder, so the associations of the machine
    // running the test have no influence.
    XdgDirs dirs;
    dirs.configHome = (root.path() / "config").string();
    dirs.dataHome = (root.path() / "data").string();
    dirs.dataDirs = {(root.path() / "system").string()};
    writeAll(root.path() / "system/applications/org.example.Viewer.desktop",
             "[Desktop Entry]\nName=Viewer\nExec=viewer %U\n");
    // An entry in a subfolder is known by its path with dashes: "kde/writer.desktop" is the
    // "kde-writer.desktop" named in mimeapps.list below.
    writeAll(root.path() / "system/applications/kde/writer.desktop", "[Desktop Entry]\nExec=writer --edit %f\n");
    // The action group stands first on purpose. A reader that took the first Exec line of the file
    // would start "notes --new" instead of "notes %f".
    writeAll(root.path() / "data/applications/notes.desktop",
             "[Desktop Action New]\nExec=notes --new\n[Desktop Entry]\nExec=notes %f\n");
    writeAll(root.path() / "system/applications/mimeinfo.cache",
             "[MIME Cache]\nimage/png=org.example.Viewer.desktop;\ntext/plain=org.example.Viewer.desktop;\n");
    writeAll(root.path() / "config/mimeapps.list",
             "[Added Associations]\ntext/markdown=notes.desktop;\n"
             "[Default Applications]\ntext/plain=gone.desktop;kde-writer.desktop;\n");

    const auto entry = [&](std::vector<std::string> types) {
        const auto found = defaultDesktopEntry(types, dirs);
        return found ? fs::path(*found).filename().string() : std::string("-");
    };
    EXPECT_EQ(entry({"text/plain"}), "writer.desktop");  // a missing entry is skipped
    // Types are tried in the order given. Markdown has just an added association, yet it wins over
    // the explicit default of text/plain because it comes first.
    EXPECT_EQ(entry({"text/markdown", "text/plain"}), "notes.desktop");
    EXPECT_EQ(entry({"text/x-csrc", "text/plain"}), "writer.desktop");  // the parent type's default
    EXPECT_EQ(entry({"image/png"}), "org.example.Viewer.desktop");      // the system's cache
    EXPECT_EQ(entry({"application/x-unknown"}), "-");

    // Empty arguments mean that no editor was found. The refused flag is separate from them: "%f"
    // for markdown is refused as a configured line and still yields "notes /f/n.md" from the
    // desktop's default.
    const struct {
        const char* configured;
        const char* type;
        std::vector<std::string> arguments;
        bool refused;
    } commands[] = {
        {"", "text/markdown", {"notes", "/f/n.md"}, false},  // the entry's own group, not an action's
        {"  my-editor --wait ", "text/markdown", {"my-editor", "--wait", "/f/n.md"}, false},
        {"", "application/x-unknown", {}, false},
        // A configured line that cannot run is refused, and the desktop's default opens the file if it has one.
        {"%f", "text/markdown", {"notes", "/f/n.md"}, true},
        {" %f ", "application/x-unknown", {}, true},
    };
    for (const auto& c : commands) {
        const EditorCommand command =
            editorCommand(c.configured, {c.type}, dirs, c.type[0] == 't' ? "/f/n.md" : "/f/n.bin");
        EXPECT_EQ(command.arguments, c.arguments) << c.configured << " " << c.type;
        EXPECT_EQ(command.configuredRefused, c.refused) << c.configured << " " << c.type;
    }
}

TEST(EditorCommandTest, QuickEndWithTheFileUntouchedIsAHandOver) {
    const FileStamp before{true, 10, 1000};
    // The size stays 10 and just the modification time differs, so an edit that keeps the length
    // still counts as a change.
    FileStamp changed = before;
    changed.modified = 2000;
    EXPECT_TRUE(handedToRunningInstance(std::chrono::milliseconds(200), before, before));
    EXPECT_FALSE(handedToRunningInstance(std::chrono::milliseconds(200), before, changed));
    // The limit itself is already too long: a run must end in less than kHandOverTime to count as
    // handed over. A file that has disappeared, shown by the default stamp on the next line, does
    // not count either.
    EXPECT_FALSE(handedToRunningInstance(kHandOverTime, before, before));
    EXPECT_FALSE(handedToRunningInstance(std::chrono::milliseconds(200), before, FileStamp{}));

    test::TempFolder folder(test::TempFolder::KeepUser);
    const fs::path file = folder.path() / "a.txt";
    EXPECT_FALSE(stampOf(file.string()).exists);
    writeAll(file, "12345");
    const FileStamp stamp = stampOf(file.string());
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, 5u);
}
