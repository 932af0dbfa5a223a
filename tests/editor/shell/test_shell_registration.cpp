/*
 * Checks how the program ties itself to the desktop: handler and association keys in a file-backed
 * registry hive, and the desktop entries, icons, MIME data, template and menu scripts written
 * beside them. The fixtures build a new registrator or association for a step over one shared
 * hive, so what it reports has to come from the hive and the disk and not from an object's memory.
 * Setters return a ShellError that converts to true on failure, which is why success is written as
 * ASSERT_FALSE. The association fixture points the XDG variables at a temporary home before
 * anything reads them. The last test passes the result to the desktop's own installed tools.
 */
#include "editor/shell/shell_registration.h"

#include "editor/shell/registry.h"
#include "editor/archive/package_archive.h"
#include "editor/session/session_core.h"
#include "package/info_block.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zord {
namespace {

using test::readAll;
using test::writeAll;

constexpr auto HKCR = RegistryRoot::ClassesRoot;
constexpr auto HKLM = RegistryRoot::LocalMachine;
// Handlers are listed here by their CLSID under the machine root, apart from their other keys,
// which lie under the classes root.
constexpr const char* kApproved = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Every key path of a root, depth first, as "A\B\C".
void collectKeys(RegistryHive& hive, RegistryRoot root, const std::string& path, std::set<std::string>& keys) {
    // Adds a key before going into it, and passes the full path down because subkeys() returns
    // bare names. The recursion ends at keys without subkeys.
    for (const auto& name : hive.subkeys(root, path)) {
        // At the root the path is empty, and joining would put a backslash in front of the name.
        const std::string key = path.empty() ? name : path + "\\" + name;
        keys.insert(key);
        collectKeys(hive, root, key, keys);
    }
}
// Gives a sorted set, so comparisons do not depend on the order of creation. The root itself is
// not in it, and a root without keys gives an empty set.
std::set<std::string> keysOf(RegistryHive& hive, RegistryRoot root) {
    std::set<std::string> keys;
    collectKeys(hive, root, "", keys);
    return keys;
}

// --- Shell handlers ----------------------------------------------------------------------------------

class HandlerRegistrationTest : public ::testing::Test {
protected:
    // Declared first because the hive's path is built from it. It is also destroyed last, after
    // the hive.
    test::TempFolder home;
    FileRegistryHive hive{(home.path() / "registry.reg").string()};
    // Nothing needs to exist at this path: registering only writes it into the hive as text, which
    // the InfoTip test reads back from InprocServer32.
    ShellModule module{"/opt/zord/QXSE.DLL", "/opt/zord/QXSE.DLL"};

    // Each call gives a fresh registrator over the same hive, so a test can check that the
    // registered state does not live in the object.
    ShellHandlerRegistrator make(ShellHandler handler) { return {hive, handler, module}; }
};

TEST_F(HandlerRegistrationTest, ModuleIsNeverFoundHereSoNothingIsWritten) {
    // Even a file of that name beside the program is no module this platform can load.
    writeAll(home.path() / "QXSE.DLL", "MZ");
    // The file lies in the folder that is searched, and the module still counts as not found.
    const ShellModule found = findShellExtensionModule(home.path().string());
    EXPECT_FALSE(found.found());
    for (auto handler :
         {ShellHandler::InfoTip, ShellHandler::PropertySheet, ShellHandler::Columns, ShellHandler::ContextMenu}) {
        ShellHandlerRegistrator registrator(hive, handler, found);
        EXPECT_FALSE(registrator.moduleFound());
        // Without a module, registering reports no error and does nothing. Callers therefore have
        // to look at isRegistered() to learn the outcome.
        EXPECT_FALSE(registrator.setRegistered(true));
        EXPECT_FALSE(registrator.isRegistered());
    }
    // Neither asking nor registering may create the hive file as a side effect.
    EXPECT_FALSE(fs::exists(hive.filePath()));
    // Registering the module by its entry points: a missing file fails quietly, a present one cannot load.
    EXPECT_FALSE(registerComServer((home.path() / "none.dll").string(), false).succeeded);
    // A missing file is a failure without an error to show: succeeded is false and the error is
    // empty. The file that is present but cannot be loaded gives ServerLoad instead.
    EXPECT_FALSE(registerComServer((home.path() / "none.dll").string(), false).error);
    const auto present = registerComServer((home.path() / "QXSE.DLL").string(), true);
    EXPECT_FALSE(present.succeeded);
    EXPECT_EQ(present.error.kind, ShellErrorKind::ServerLoad);
}

TEST_F(HandlerRegistrationTest, InfoTipWritesExactlyItsKeys) {
    const std::string clsid = "{336F7222-F6B7-4AC6-9B90-B58243123D65}";
    auto infoTip = make(ShellHandler::InfoTip);
    EXPECT_FALSE(infoTip.isRegistered());
    // An empty error means that it worked.
    ASSERT_FALSE(infoTip.setRegistered(true));
    EXPECT_TRUE(infoTip.isRegistered());

    // Keys that exist only as parents, such as "CLSID" and ".gsr\ShellEx", are listed too, because
    // the comparison below covers the whole root and fails on any extra or missing key.
    const std::set<std::string> expected{"CLSID",
                                         "CLSID\\" + clsid,
                                         "CLSID\\" + clsid + "\\InprocServer32",
                                         "CLSID\\" + clsid + "\\ProgID",
                                         "QXSE.TInfoTipHook",
                                         "QXSE.TInfoTipHook\\Clsid",
                                         ".gsr",
                                         ".gsr\\ShellEx",
                                         ".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"};
    EXPECT_EQ(keysOf(hive, HKCR), expected);
    EXPECT_EQ(hive.readDefault(HKCR, "CLSID\\" + clsid), "3DGS ZORD Tool Info Tip");
    EXPECT_EQ(hive.readDefault(HKCR, "CLSID\\" + clsid + "\\InprocServer32"), "/opt/zord/QXSE.DLL");
    EXPECT_EQ(hive.readValue(HKCR, "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(hive.readDefault(HKCR, "CLSID\\" + clsid + "\\ProgID"), "QXSE.TInfoTipHook");
    EXPECT_EQ(hive.readDefault(HKCR, "QXSE.TInfoTipHook"), "3DGS ZORD Tool Info Tip");
    EXPECT_EQ(hive.readDefault(HKCR, "QXSE.TInfoTipHook\\Clsid"), clsid);
    // The extension's handler key holds the CLSID, and the CLSID key above leads on to the module.
    // The ProgID and the CLSID key name each other.
    EXPECT_EQ(hive.readDefault(HKCR, ".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"), clsid);
    EXPECT_EQ(hive.readValue(HKLM, kApproved, clsid), "3DGS ZORD Tool Info Tip");
    // The association keys are not the handler's: ".gsr" has no default value.
    EXPECT_EQ(hive.readDefault(HKCR, ".gsr"), std::nullopt);
}

// Registers, repeats, unregisters and repeats for each handler, with a new registrator for each
// repeat. The file's bytes are compared, so even a rewrite with the same meaning but another order
// would be noticed.
TEST_F(HandlerRegistrationTest, EachHandlerRoundTripsAndTwiceChangesNothing) {
    struct Case {
        ShellHandler handler;
        std::vector<std::string> boundKeys;  // keys whose default becomes the CLSID
    };
    // The context menu is bound under two keys, one for files and one for folders. Both have to
    // appear and disappear together.
    const Case cases[] = {
        {ShellHandler::InfoTip, {".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"}},
        {ShellHandler::PropertySheet, {"*\\ShellEx\\PropertySheetHandlers\\ZORDTool"}},
        {ShellHandler::Columns, {"Folder\\shellex\\ColumnHandlers\\{79ABE8F2-93A7-489F-B994-F5F21E15DE9E}"}},
        {ShellHandler::ContextMenu,
         {"*\\ShellEx\\ContextMenuHandlers\\ZORDTool", "Folder\\ShellEx\\ContextMenuHandlers\\ZORDTool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.handler));
        // Removes the hive file of the case before, while the hive object stays the same
        // throughout the loop.
        fs::remove(hive.filePath());
        auto registrator = make(c.handler);
        ASSERT_FALSE(registrator.setRegistered(true));
        for (const auto& key : c.boundKeys) EXPECT_EQ(hive.readDefault(HKCR, key), registrator.clsid()) << key;
        EXPECT_EQ(hive.readDefault(HKCR, registrator.progId() + "\\Clsid"), registrator.clsid());

        // Taken after the first registration, as the text that a second one has to leave
        // unchanged.
        const std::string registered = readAll(hive.filePath());
        EXPECT_FALSE(make(c.handler).setRegistered(true));
        EXPECT_EQ(readAll(hive.filePath()), registered);

        ASSERT_FALSE(make(c.handler).setRegistered(false));
        EXPECT_FALSE(make(c.handler).isRegistered());
        for (const auto& key : c.boundKeys) EXPECT_FALSE(hive.keyExists(HKCR, key)) << key;
        // The handler's own keys go completely, and so do the bound keys checked above. The
        // approval below is the one thing left.
        EXPECT_FALSE(hive.keyExists(HKCR, "CLSID\\" + registrator.clsid()));
        EXPECT_FALSE(hive.keyExists(HKCR, registrator.progId()));
        // The approval stays, as the shell keeps it.
        EXPECT_EQ(hive.readValue(HKLM, kApproved, registrator.clsid()).has_value(), true);

        // The file still holds the approval at this point, so unregistering twice must leave that
        // alone as well.
        const std::string unregistered = readAll(hive.filePath());
        EXPECT_FALSE(make(c.handler).setRegistered(false));
        EXPECT_EQ(readAll(hive.filePath()), unregistered);
    }
}

TEST_F(HandlerRegistrationTest, UnregisteringLeavesOtherHandlersOnSharedKeys) {
    // Someone else's column handler, and two of ours under "*\ShellEx".
    ASSERT_TRUE(hive.writeValue(HKCR, "Folder\\shellex\\ColumnHandlers\\{OTHER}", "", "{OTHER}"));
    for (auto handler : {ShellHandler::Columns, ShellHandler::PropertySheet, ShellHandler::ContextMenu})
        ASSERT_FALSE(make(handler).setRegistered(true));

    // Both handlers removed here share a parent with one that stays: the column handler with
    // "{OTHER}", and the context menu with the property sheet under "*\ShellEx". Only the
    // handler's own key may go, and a parent only when nothing else is below it.
    ASSERT_FALSE(make(ShellHandler::Columns).setRegistered(false));
    ASSERT_FALSE(make(ShellHandler::ContextMenu).setRegistered(false));

    EXPECT_EQ(hive.readDefault(HKCR, "Folder\\shellex\\ColumnHandlers\\{OTHER}"), "{OTHER}");
    EXPECT_TRUE(make(ShellHandler::PropertySheet).isRegistered());
    EXPECT_TRUE(hive.keyExists(HKCR, "*\\ShellEx\\PropertySheetHandlers\\ZORDTool"));
    EXPECT_FALSE(hive.keyExists(HKCR, "*\\ShellEx\\ContextMenuHandlers\\ZORDTool"));
    EXPECT_FALSE(hive.keyExists(HKCR, "Folder\\ShellEx\\ContextMenuHandlers\\ZORDTool"));
}

TEST_F(HandlerRegistrationTest, HiveThatCannotBeWrittenIsReported) {
    // A regular file takes the folder's name, so the hive can never be saved there.
    writeAll(home.path() / "blocker", "a file where the hive's folder should be");
    FileRegistryHive blocked((home.path() / "blocker" / "registry.reg").string());
    const ShellError error = ShellHandlerRegistrator(blocked, ShellHandler::InfoTip, module).setRegistered(true);
    EXPECT_EQ(error.kind, ShellErrorKind::RegistryWrite);
    // The error names the key whose write failed, with its root spelled out. Here it is the CLSID
    // key, so that write comes first and nothing after it hides the failure.
    EXPECT_EQ(error.subject, "HKEY_CLASSES_ROOT\\CLSID\\{336F7222-F6B7-4AC6-9B90-B58243123D65}");
}

// --- File association --------------------------------------------------------------------------------

constexpr const char* kEditor = "/opt/zord tools/bin/zord";
// The key that ".gsr" points to by its default value. The icon and the open command hang below it,
// while the command for new files lies under ".gsr" itself.
constexpr const char* kProgId = "zord.3DGSQxPack";
constexpr auto kIcon = AssociationPart::Icon;
constexpr auto kOpen = AssociationPart::Open;
constexpr auto kNew = AssociationPart::ShellNew;

// A temporary home with its XDG folders; the hive lives in the user data folder as the editor's does.
class AssociationTest : public ::testing::Test {
protected:
    // Must be the first member, because the paths below are initialised from it in order of
    // declaration.
    test::TempFolder home;
    fs::path data = home.path() / "data";
    fs::path config = home.path() / "cfg";
    // Deliberately not the default name "Templates", so the template lands here only if
    // user-dirs.dirs was read.
    fs::path templates = home.path() / "Vorlagen";
    std::unique_ptr<FileRegistryHive> hive;

    void SetUp() override {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::unsetenv("XDG_TEMPLATES_DIR");
        // The variable for templates is unset above, since it would win over this file.
        writeAll(config / "user-dirs.dirs",
                 "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
        // Built here rather than with the other members. Its path lies under the config folder, so
        // snapshot() covers the registry as well as the desktop's files.
        hive = std::make_unique<FileRegistryHive>((config / "Varnok" / "ZORD" / "registry.reg").string());
    }
    // Runs before the members are destroyed, which is the last chance to give back the permissions
    // the home's own removal needs.
    void TearDown() override {
        // Folders a test made read-only are opened again, so the home can be removed.
        for (const auto& folder : {data, data / "applications", config})
            if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Reads the folders from the environment at each call and keeps nothing between calls. Passing
    // another path acts as an editor that was moved.
    FileAssociation association(const std::string& editor = kEditor) {
        return {*hive, editor, DesktopFolders::fromEnvironment()};
    }

    fs::path desktopEntry() const { return data / "applications" / "zord.desktop"; }
    fs::path mimeFile() const { return data / "mime" / "packages" / "zord-package.xml"; }
    fs::path editorIcon() const { return data / "icons/hicolor/scalable/apps/zord.svg"; }
    fs::path packageIcon() const { return data / "icons/hicolor/scalable/mimetypes/application-x-3dgs-resource.svg"; }
    fs::path templateFile() const { return templates / "QX Package.gsr"; }
    fs::path mimeapps() const { return config / "mimeapps.list"; }

    // The files that show whether a part is in place. mimeapps.list is left out because it belongs
    // to the user and may outlive the part. For the context menu two files stand for the larger
    // set.
    std::vector<fs::path> filesOf(AssociationPart part) const {
        switch (part) {
            case AssociationPart::Icon:
                return {editorIcon(), packageIcon(), data / "thumbnailers/zord.thumbnailer"};
            case AssociationPart::Open:
                return {mimeFile(), desktopEntry()};
            case AssociationPart::ShellNew:
                return {templateFile()};
            case AssociationPart::ContextMenu:
                return {data / "kio/servicemenus/zord-package-actions.desktop",
                        data / "nautilus/scripts/ZORD - Add to package"};
        }
        return {};
    }

    // Everything registration may touch, with its contents.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& root : {data, config, templates}) {
            // Iterating over a missing folder would throw, and the templates folder does not exist
            // until something is written into it.
            if (!fs::exists(root)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file()) files[entry.path().string()] = readAll(entry.path());
        }
        return files;
    }
};

// Takes each part through a full round on its own. Since nothing else is registered, removing the
// part has to clear the shared keys too.
TEST_F(AssociationTest, EachPartRegistersReadsBackAndUnregisters) {
    struct Case {
        AssociationPart part;
        std::string key, valueName, value;
    };
    const Case cases[] = {
        {kIcon, std::string(kProgId) + "\\DefaultIcon", "", std::string(kEditor) + ",1"},
        {kOpen, std::string(kProgId) + "\\Shell\\Open\\Command", "", "\"" + std::string(kEditor) + "\" \"%1\""},
        {kNew, ".gsr\\ShellNew", "Command", "\"" + std::string(kEditor) + "\"  /N \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        ASSERT_FALSE(association().setPartRegistered(true, c.part));
        // Exactly the part just registered may answer yes, so the shared keys for ".gsr" and the
        // ProgID must not count as a sign of any part.
        for (auto part : {kIcon, kOpen, kNew}) EXPECT_EQ(association().isPartRegistered(part), part == c.part);
        EXPECT_EQ(hive->readDefault(HKCR, ".gsr"), kProgId);
        EXPECT_EQ(hive->readDefault(HKCR, kProgId), "3DGS Custom Resource");
        EXPECT_EQ(hive->readValue(HKCR, c.key, c.valueName), c.value);
        for (const auto& file : filesOf(c.part)) EXPECT_TRUE(fs::is_regular_file(file)) << file;
        // Only the open part makes the editor the default application, so only it may touch
        // mimeapps.list.
        EXPECT_EQ(fs::exists(mimeapps()), c.part == kOpen);

        ASSERT_FALSE(association().setPartRegistered(false, c.part));
        EXPECT_FALSE(association().isPartRegistered(c.part));
        // With the last part gone, ".gsr" and the ProgID go as well and the root has no keys left.
        EXPECT_TRUE(keysOf(*hive, HKCR).empty());
        for (const auto& file : filesOf(c.part)) EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_FALSE(fs::exists(mimeapps()));
    }
}

TEST_F(AssociationTest, TheIconPartsThumbnailerRunsThisEditor) {
    ASSERT_FALSE(association().setPartRegistered(true, kIcon));
    const std::string thumbnailer = readAll(data / "thumbnailers/zord.thumbnailer");
    // The line breaks on both sides make the search match a whole line. The path is quoted because
    // of the space in "zord tools".
    EXPECT_NE(thumbnailer.find("\nExec=\"/opt/zord tools/bin/zord\" --thumbnail %i %o %s\n"), std::string::npos)
        << thumbnailer;
    EXPECT_NE(thumbnailer.find("\nMimeType=application/x-3dgs-resource;\n"), std::string::npos);
}

TEST_F(AssociationTest, OpenPartStartsThisEditorAsTheTypesDefault) {
    ASSERT_FALSE(association().setPartRegistered(true, kOpen));
    const std::string entry = readAll(desktopEntry());
    // Exec is a command line and needs quotes around a path with a space. TryExec in the next
    // check is a plain path and takes none.
    EXPECT_NE(entry.find("\nExec=\"/opt/zord tools/bin/zord\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=/opt/zord tools/bin/zord\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-3dgs-resource;\n"), std::string::npos) << entry;
    // No mimeapps.list existed, so the whole text is known: the group, the type's line and nothing
    // else.
    EXPECT_EQ(readAll(mimeapps()), "[Default Applications]\napplication/x-3dgs-resource=zord.desktop;\n");
    EXPECT_NE(readAll(mimeFile()).find("<glob pattern=\"*.gsr\""), std::string::npos);
}

// The context menu: KDE's service menus and GNOME Files' scripts, executable, each running this editor's
// command line; nothing of it in the registry. A script run as the file manager runs it starts the editor's
// command for every selected file.
TEST_F(AssociationTest, TheContextMenuPartPutsTheEditorsCommandsInTheFileManagers) {
    // A small script plays the editor, so the test can see which arguments a menu entry really
    // passes.
    const fs::path editor = home.path() / "bin" / "zord";
    const fs::path started = home.path() / "started.txt";
    // Appends one line for each argument. With ">>" the lines of several starts add up, which
    // shows one start after another.
    writeAll(editor, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + started.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    // Asked before registering, since the registry holds nothing for this part and the answer must
    // come from the files alone.
    EXPECT_FALSE(association(editor.string()).isPartRegistered(AssociationPart::ContextMenu));
    ASSERT_FALSE(association(editor.string()).setPartRegistered(true, AssociationPart::ContextMenu));
    EXPECT_TRUE(association(editor.string()).isPartRegistered(AssociationPart::ContextMenu));
    EXPECT_TRUE(keysOf(*hive, HKCR).empty()) << "the registry holds nothing of the context menu";
    // The same menus are written to both folders, and each copy is checked.
    for (const fs::path& serviceMenus : {data / "kio/servicemenus", data / "kservices5/ServiceMenus"}) {
        const std::string packageMenu = readAll(serviceMenus / "zord-package-actions.desktop");
        EXPECT_NE(packageMenu.find("\nMimeType=application/x-3dgs-resource;\n"), std::string::npos);
        // The package menu has three commands: opening, then "E" and "X" with a single file. The
        // menu for ordinary files uses "A" with "%F", which passes the whole selection to one
        // start.
        for (const std::string exec : {" %f\n", " E %f\n", " X %f\n"})
            EXPECT_NE(packageMenu.find("\nExec=" + editor.string() + exec), std::string::npos) << exec << packageMenu;
        EXPECT_NE(readAll(serviceMenus / "zord-files-actions.desktop").find("\nExec=" + editor.string() + " A %F\n"),
                  std::string::npos);
    }
    const fs::path scripts = data / "nautilus/scripts";
    for (const char* script : {"ZORD - Extract here", "ZORD - Extract to folder", "ZORD - Add to package"}) {
        struct stat info {};
        ASSERT_EQ(::stat((scripts / script).c_str(), &info), 0) << script;
        // A script without the owner's executable bit would be there but could not be run.
        EXPECT_TRUE(info.st_mode & S_IXUSR) << script;
    }
    const fs::path folder = home.path() / "my levels";
    fs::create_directories(folder);
    // Runs the script from the folder of the files with bare names as arguments. One of those
    // names has a space, and so has the folder, so a script that did not quote its arguments would
    // split them.
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && '" + (scripts / "ZORD - Extract here").string() +
                           "' 'a b.gsr' c.gsr")
                              .c_str()),
              0);
    // Two files give two starts, each with "E" and one name, in the order of the arguments. The
    // name "a b.gsr" arrives as one argument.
    EXPECT_EQ(readAll(started), "E\na b.gsr\nE\nc.gsr\n");

    // Someone else's service menu at our path is neither replaced nor removed.
    ASSERT_FALSE(association(editor.string()).setPartRegistered(false, AssociationPart::ContextMenu));
    EXPECT_FALSE(association(editor.string()).isPartRegistered(AssociationPart::ContextMenu));
    EXPECT_FALSE(fs::exists(scripts / "ZORD - Extract here"));
    // This text lacks the mark that the editor's own files carry, so it counts as another
    // program's.
    writeAll(data / "kio/servicemenus/zord-package-actions.desktop", "[Desktop Entry]\nType=Service\n");
    // True here means that an error came back.
    EXPECT_TRUE(association(editor.string()).setPartRegistered(true, AssociationPart::ContextMenu));
    EXPECT_EQ(readAll(data / "kio/servicemenus/zord-package-actions.desktop"), "[Desktop Entry]\nType=Service\n");
    EXPECT_FALSE(fs::exists(scripts / "ZORD - Extract here")) << "a step that cannot be done changes nothing";
}

// The icon and the open command hang below the same ProgID key, so removing one must not take the
// key away from the other.
TEST_F(AssociationTest, IconOffWhileOpenStaysRemovesOnlyTheIcon) {
    ASSERT_FALSE(association().setRegistered(true));
    for (auto part : {kIcon, kOpen, kNew}) EXPECT_TRUE(association().isPartRegistered(part));

    ASSERT_FALSE(association().setPartRegistered(false, kIcon));
    EXPECT_FALSE(hive->keyExists(HKCR, std::string(kProgId) + "\\DefaultIcon"));
    EXPECT_TRUE(hive->keyExists(HKCR, std::string(kProgId) + "\\Shell\\Open\\Command"));
    EXPECT_TRUE(hive->keyExists(HKCR, ".gsr\\ShellNew"));
    // Both icons belong to the icon part and go with it, including the editor's own.
    EXPECT_FALSE(fs::exists(editorIcon()));
    EXPECT_FALSE(fs::exists(packageIcon()));
    EXPECT_TRUE(association().isPartRegistered(kOpen));
    EXPECT_TRUE(association().isPartRegistered(kNew));
}

TEST_F(AssociationTest, AllOffKeepsTheAssociationKeysWhileAHandlerHangsOnThem) {
    ShellModule module{"/opt/zord/QXSE.DLL", "/opt/zord/QXSE.DLL"};
    // The info tip handler puts its key under ".gsr\ShellEx", so ".gsr" is still in use after the
    // association is gone.
    ASSERT_FALSE(ShellHandlerRegistrator(*hive, ShellHandler::InfoTip, module).setRegistered(true));
    ASSERT_FALSE(association().setRegistered(true));
    ASSERT_FALSE(association().setRegistered(false));
    EXPECT_TRUE(hive->keyExists(HKCR, ".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"));
    // The ProgID key stays along with ".gsr", but empty: the next check finds no subkeys below it.
    EXPECT_TRUE(hive->keyExists(HKCR, kProgId));
    EXPECT_EQ(hive->subkeys(HKCR, kProgId).size(), 0u);
    EXPECT_EQ(hive->subkeys(HKCR, ".gsr"), std::vector<std::string>{"ShellEx"});
    for (auto part : {kIcon, kOpen, kNew}) EXPECT_FALSE(association().isPartRegistered(part));
}

TEST_F(AssociationTest, RegisteringTwiceAndUnregisteringTwiceChangeNothing) {
    // The user's own line in another group has to come through registering and unregistering.
    writeAll(mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;\n");
    ASSERT_FALSE(association().setRegistered(true));
    // Covers the registry file, the desktop files and the user's lists with their contents, so the
    // second call may neither change nor add a file.
    const auto registered = snapshot();
    ASSERT_FALSE(association().setRegistered(true));
    EXPECT_EQ(snapshot(), registered);

    ASSERT_FALSE(association().setRegistered(false));
    const auto unregistered = snapshot();
    // Back to the exact text from before: the group added for the default application is gone,
    // together with the blank line in front of it.
    EXPECT_EQ(readAll(mimeapps()), "[Added Associations]\ntext/plain=gedit.desktop;\n");
    ASSERT_FALSE(association().setRegistered(false));
    EXPECT_EQ(snapshot(), unregistered);
}

// A part counts as registered only when the registry and the files on disk both match what this
// editor would write. Registering again restores whatever is missing or out of date.
TEST_F(AssociationTest, MissingOrStaleDesktopSideCountsAsNotRegisteredAndIsRestored) {
    ASSERT_FALSE(association().setRegistered(true));
    fs::remove(desktopEntry());
    // The registry still holds the open command, but without the desktop entry the part is
    // incomplete. The icon part has its own files and is not affected.
    EXPECT_FALSE(association().isPartRegistered(kOpen));
    EXPECT_TRUE(association().isPartRegistered(kIcon));
    ASSERT_FALSE(association().setPartRegistered(true, kOpen));
    EXPECT_TRUE(association().isPartRegistered(kOpen));

    // A damaged file of ours (it keeps the mark) is replaced.
    writeAll(packageIcon(), "<svg><!-- zord-owned --> half");
    // The mark shows who owns the file, not that it is whole. Its content differs from the
    // expected icon, so the part is not registered, and the mark allows it to be replaced.
    EXPECT_FALSE(association().isPartRegistered(kIcon));
    ASSERT_FALSE(association().setPartRegistered(true, kIcon));
    EXPECT_TRUE(association().isPartRegistered(kIcon));

    // The editor moved: its entries name the old place until it registers again.
    const std::string moved = "/usr/local/bin/zord";
    // The entries exist and are intact but name the old path, so for the editor at the new path
    // they count as not registered.
    EXPECT_FALSE(association(moved).isPartRegistered(kOpen));
    ASSERT_FALSE(association(moved).setPartRegistered(true, kOpen));
    EXPECT_TRUE(association(moved).isPartRegistered(kOpen));
    EXPECT_EQ(hive->readDefault(HKCR, "zord.3DGSQxPack\\Shell\\Open\\Command"), "\"/usr/local/bin/zord\" \"%1\"");
    // This path has no character that needs quoting, so it is written bare.
    EXPECT_NE(readAll(desktopEntry()).find("\nExec=/usr/local/bin/zord %f\n"), std::string::npos);
}

TEST_F(AssociationTest, ForeignFilesAreNeitherReplacedNorRemoved) {
    // Someone else's entry at our path: registering the open part stops before anything is written.
    const std::string foreignEntry = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n";
    writeAll(desktopEntry(), foreignEntry);
    // Includes the foreign entry itself, so the comparison below shows both that it was kept and
    // that nothing was added beside it.
    const auto before = snapshot();
    const ShellError error = association().setPartRegistered(true, kOpen);
    EXPECT_EQ(error.kind, ShellErrorKind::ForeignFile);
    EXPECT_EQ(error.subject, desktopEntry().string());
    EXPECT_EQ(snapshot(), before);
    // The files are checked before the registry is written. In the other order a refusal would
    // leave keys behind that have no desktop entry.
    EXPECT_FALSE(fs::exists(hive->filePath()));
    fs::remove(desktopEntry());

    // Someone else's icon put over ours after registering: unregistering keeps it, removes the rest.
    ASSERT_FALSE(association().setPartRegistered(true, kIcon));
    writeAll(packageIcon(), "<svg>another program's icon</svg>");
    EXPECT_FALSE(association().isPartRegistered(kIcon));
    // Unlike registering, this does not stop at the foreign file. It removes the remaining files
    // and the keys, and reports the one it left.
    const ShellError kept = association().setPartRegistered(false, kIcon);
    EXPECT_EQ(kept.kind, ShellErrorKind::ForeignFile);
    EXPECT_EQ(kept.subject, packageIcon().string());
    EXPECT_EQ(readAll(packageIcon()), "<svg>another program's icon</svg>");
    EXPECT_FALSE(fs::exists(editorIcon()));
    EXPECT_FALSE(hive->keyExists(HKCR, ".gsr"));

    // A default application the user chose for the type stays the user's.
    writeAll(mimeapps(), "[Default Applications]\napplication/x-3dgs-resource=other.desktop;\n");
    ASSERT_FALSE(association().setPartRegistered(true, kOpen));
    ASSERT_FALSE(association().setPartRegistered(false, kOpen));
    // Written again after the round above, so that the next call meets another application's line
    // while nothing of ours is registered.
    writeAll(mimeapps(), "[Default Applications]\napplication/x-3dgs-resource=other.desktop;\n");
    ASSERT_FALSE(association().setPartRegistered(false, kOpen));
    EXPECT_EQ(readAll(mimeapps()), "[Default Applications]\napplication/x-3dgs-resource=other.desktop;\n");
}

// Relies on permission bits being enforced, which does not hold for root.
TEST_F(AssociationTest, ReadOnlyHomeReportsAndChangesNothing) {
    fs::create_directories(data);
    writeAll(mimeapps(), "[Default Applications]\n");
    // Only writing is taken away. Reading and entering must stay possible, or snapshot() could not
    // list the folder.
    fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = snapshot();
    // These two parts put their files below the data folder. The template goes to a folder that
    // stays writable, so that part is not tried here.
    for (auto part : {kIcon, kOpen}) {
        const ShellError error = association().setPartRegistered(true, part);
        EXPECT_EQ(error.kind, ShellErrorKind::FolderNotWritable);
        // The cause from the system is kept in the error, where the message for the user can add
        // it.
        EXPECT_EQ(error.system, std::errc::permission_denied);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(hive->filePath()));

    // Registered first, then the entries' folder turns read-only: unregistering keeps registry and files.
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_FALSE(association().setPartRegistered(true, kOpen));
    // Only the folder of the desktop entry is closed. The MIME data and the registry could still
    // be changed, so a removal that began with them would show up as a difference in the snapshot.
    fs::permissions(data / "applications", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto registered = snapshot();
    EXPECT_EQ(association().setPartRegistered(false, kOpen).kind, ShellErrorKind::FolderNotWritable);
    EXPECT_EQ(snapshot(), registered);
    // A refused removal leaves the part fully registered, and it can be tried again later.
    EXPECT_TRUE(association().isPartRegistered(kOpen));
}

TEST_F(AssociationTest, HiveThatCannotBeWrittenLeavesNoDesktopFilesBehind) {
    writeAll(home.path() / "blocker", "a file where the hive's folder should be");
    FileRegistryHive blocked((home.path() / "blocker" / "registry.reg").string());
    for (auto part : {kIcon, kOpen, kNew}) {
        // Built directly, because the fixture's helper always uses the hive that can be written.
        FileAssociation association(blocked, kEditor, DesktopFolders::fromEnvironment());
        EXPECT_EQ(association.setPartRegistered(true, part).kind, ShellErrorKind::RegistryWrite);
        // The desktop folders are writable here and only the registry fails. Whatever was written
        // before that failure has to be taken back.
        for (const auto& file : filesOf(part)) EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_FALSE(fs::exists(mimeapps()));
}

// The template has to be a package that the editor can open and mark, and not merely a file with
// the right extension.
TEST_F(AssociationTest, TemplateIsAPackageTheEditorOpensAndMarks) {
    ASSERT_FALSE(association().setPartRegistered(true, kNew));
    // A file manager's "New document" copies the template.
    const fs::path made = home.path() / "levels.gsr";
    fs::copy_file(templateFile(), made);
    PackageArchive zm;
    zm.setZipFileName(made.string());
    qx::InfoBlock block{"{1B4E28BA-2FA1-41D2-883F-0016D3CCA427}", "1.0"};
    // The template carries no usable mark for this block, so checking it writes a new one. That is
    // why `recreated` is expected along with `readable` and `editable`.
    const PackageMarkCheck check = checkPackageMark(zm, block, "{1B4E28BA-2FA1-41D2-883F-0016D3CCA427}");
    EXPECT_TRUE(check.readable);
    EXPECT_TRUE(check.recreated);
    EXPECT_TRUE(check.editable);
    // A second archive object reads the comment from the disk, so the check does not depend on
    // what the first one holds in memory.
    PackageArchive reader;
    reader.setZipFileName(made.string());
    EXPECT_FALSE(reader.comment().empty());
}

TEST_F(AssociationTest, WithoutTemplatesFolderTheNewPartReportsIt) {
    // A templates folder equal to the home means that the user has none. Without this rule the
    // template would be put straight into the home folder.
    writeAll(config / "user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/\"\n");
    const ShellError error = association().setPartRegistered(true, kNew);
    EXPECT_EQ(error.kind, ShellErrorKind::NoTemplatesFolder);
    // The missing folder is noticed before the registry is written, so no key is left without its
    // template.
    EXPECT_FALSE(fs::exists(hive->filePath()));
    EXPECT_FALSE(association().isPartRegistered(kNew));
}

// --- Folders and file formats ------------------------------------------------------------------------

TEST(DesktopFoldersTest, TemplatesFolderFollowsTheUserDirectories) {
    test::TempFolder home;
    const fs::path config = home.path() / "cfg";
    struct Case {
        const char* environment;  // XDG_TEMPLATES_DIR, or null
        const char* userDirs;     // user-dirs.dirs, or null
        fs::path expected;
    };
    // The environment variable wins over user-dirs.dirs, and "$HOME" at the start of a value is
    // replaced by the home. A value equal to the home gives an empty path, meaning no folder,
    // whereas a relative value is ignored like a missing one and gives "Templates".
    const Case cases[] = {
        {nullptr, nullptr, home.path() / "Templates"},
        {nullptr, "# comment\nXDG_TEMPLATES_DIR=\"$HOME/Modelli\"\n", home.path() / "Modelli"},
        {nullptr, "XDG_TEMPLATES_DIR=\"/srv/templates\"\n", "/srv/templates"},
        {nullptr, "XDG_TEMPLATES_DIR=\"$HOME\"\n", {}},
        {nullptr, "XDG_TEMPLATES_DIR=\"relative/path\"\n", home.path() / "Templates"},
        {"/elsewhere/tpl", "XDG_TEMPLATES_DIR=\"$HOME/Modelli\"\n", "/elsewhere/tpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "(none)");
        // Clears the file of the case before, so a case without one really has none. The variable
        // is set or unset for each case for the same reason.
        fs::remove(config / "user-dirs.dirs");
        if (c.userDirs) writeAll(config / "user-dirs.dirs", c.userDirs);
        if (c.environment)
            ::setenv("XDG_TEMPLATES_DIR", c.environment, 1);
        else
            ::unsetenv("XDG_TEMPLATES_DIR");
        EXPECT_EQ(templatesFolder(config, home.path()), c.expected);
    }
    ::unsetenv("XDG_TEMPLATES_DIR");
}

TEST(DesktopFoldersTest, BaseFoldersComeFromTheVariablesOrTheirDefaults) {
    // The defaults below are expected inside this folder, so the test relies on it being the home
    // while it exists.
    test::TempFolder home;
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    ::unsetenv("XDG_CONFIG_HOME");
    DesktopFolders folders = DesktopFolders::fromEnvironment();
    EXPECT_EQ(folders.dataHome, home.path() / ".local" / "share");
    EXPECT_EQ(folders.configHome, home.path() / ".config");
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    // The folders are read once per call and do not follow later changes to the variables, so they
    // have to be fetched again.
    folders = DesktopFolders::fromEnvironment();
    EXPECT_EQ(folders.dataHome, fs::path("/x/data"));
    EXPECT_EQ(folders.configHome, fs::path("/x/cfg"));
    ::unsetenv("XDG_DATA_HOME");
}

TEST(MimeappsTest, OnlyTheTypesLineOfTheDefaultGroupChanges) {
    const std::string type = "application/x-3dgs-resource";
    const std::string ours = "zord.desktop;";
    struct Case {
        // `unregistered` is what is left after removing our line from `registered`, and it is not
        // always `before`. Another default that was replaced is not brought back, and a final line
        // break that was missing stays added.
        std::string before, registered, unregistered;
    };
    // A missing group is appended after a blank line, and an existing one gets the line at its
    // end, before the blank line that closes it. A line already there for the type is replaced in
    // place. The same type under "Added Associations" is left alone, since only the default group
    // counts.
    const Case cases[] = {
        {"", "[Default Applications]\n" + type + "=" + ours + "\n", ""},
        {"[Added Associations]\ntext/plain=a.desktop;",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + type + "=" + ours + "\n",
         "[Added Associations]\ntext/plain=a.desktop;\n"},
        {"[Default Applications]\ntext/plain=a.desktop;\n\n[Removed Associations]\nimage/png=b.desktop;\n",
         "[Default Applications]\ntext/plain=a.desktop;\n" + type + "=" + ours +
             "\n\n[Removed Associations]\nimage/png=b.desktop;\n",
         "[Default Applications]\ntext/plain=a.desktop;\n\n[Removed Associations]\nimage/png=b.desktop;\n"},
        {"# mine\n[Default Applications]\n" + type + "=other.desktop;\nimage/png=b.desktop;\n",
         "# mine\n[Default Applications]\n" + type + "=" + ours + "\nimage/png=b.desktop;\n",
         "# mine\n[Default Applications]\nimage/png=b.desktop;\n"},
        {"[Added Associations]\n" + type + "=x.desktop;\n",
         "[Added Associations]\n" + type + "=x.desktop;\n\n[Default Applications]\n" + type + "=" + ours + "\n",
         "[Added Associations]\n" + type + "=x.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string registered = withDefaultApplication(c.before, type, ours);
        EXPECT_EQ(registered, c.registered);
        EXPECT_EQ(defaultApplication(registered, type), ours);
        // Also takes away the group and its blank line when our line was the only one in it. In
        // the first case that leaves empty text.
        EXPECT_EQ(withoutDefaultApplication(registered, type, ours), c.unregistered);
        // Another application's line is not ours to remove.
        EXPECT_EQ(withoutDefaultApplication(c.before, type, ours), c.before);
    }
}

// Two layers of escaping meet here. Inside quotes a quote, a dollar sign, a backquote and a
// backslash each get a backslash, and the file format then doubles every backslash. A quote
// therefore ends up behind two backslashes, and a single backslash becomes four. A percent sign is
// doubled but does not by itself call for quotes, while a space, an apostrophe, a semicolon, a
// tilde or a parenthesis does.
TEST(DesktopEntryTest, ExecQuotesThePathByTheDesktopEntryRules) {
    const struct {
        std::string path, exec;
    } cases[] = {
        {"/usr/bin/zord", "/usr/bin/zord %f"},
        {"/home/ann/.local/bin/zord-2.0_beta+1", "/home/ann/.local/bin/zord-2.0_beta+1 %f"},
        {"/opt/my tools/zord", "\"/opt/my tools/zord\" %f"},
        {"/opt/it's/zord", "\"/opt/it's/zord\" %f"},
        {"/opt/a;b/zord", "\"/opt/a;b/zord\" %f"},
        {"/opt/~x(1)/zord", "\"/opt/~x(1)/zord\" %f"},
        {"/opt/a\"b/zord", "\"/opt/a\\\\\"b/zord\" %f"},
        {"/opt/$HOME`x`/zord", "\"/opt/\\\\$HOME\\\\`x\\\\`/zord\" %f"},
        {"/opt/back\\slash/zord", "\"/opt/back\\\\\\\\slash/zord\" %f"},
        {"/opt/100%/zord", "/opt/100%%/zord %f"},
        {"/opt/100% sure/zord", "\"/opt/100%% sure/zord\" %f"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopExecLine(c.path), c.exec) << c.path;
}

// --- The desktop's own tools -------------------------------------------------------------------------

// Runs a shell command and gives its standard output without the final newline.
std::string commandOutput(const std::string& command) {
    // Stays empty when the command cannot be started. The exit status is not returned, so callers
    // that need it append "echo $?" to the command.
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

bool toolPresent(const char* tool) {
    // The shell prints where it found the tool, or nothing at all, so empty output means that it
    // is missing.
    return !commandOutput(std::string("command -v ") + tool).empty();
}

// Goes the whole way with the installed tools: detecting the type, finding the default application
// and starting it with the package's path, then undoing it all.
TEST_F(AssociationTest, DesktopToolsResolvePackagesToTheEditor) {
    for (const char* tool : {"xdg-mime", "update-mime-database", "update-desktop-database", "desktop-file-validate"})
        if (!toolPresent(tool)) GTEST_SKIP() << tool << " is not installed";
    // The desktop's generic rules, not those of a session that may be running.
    for (const char* variable :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_DATA_DIRS"})
        ::unsetenv(variable);
    const fs::path package = home.path() / "level one.gsr";
    // An empty ZIP archive: the signature of 4 bytes and 18 zero bytes make the 22 bytes of an end
    // record without a comment.
    writeAll(package, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const std::string filetype = "xdg-mime query filetype '" + package.string() + "' 2>/dev/null";
    // The type found without our registration. It is compared again at the end, because the right
    // answer then depends on the system's own MIME data.
    const std::string before = commandOutput(filetype);

    // A stand-in for the editor, in a folder whose name needs the desktop entry's quoting, that writes down
    // how it was started.
    const fs::path editor = home.path() / "bin \"x\" $HOME" / "zord";
    const fs::path started = home.path() / "started.txt";
    // Writes its own path first and then its arguments, one per line, so the test sees both which
    // program ran and what it was given.
    writeAll(editor, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + started.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);

    ASSERT_FALSE(association(editor.string()).setPartRegistered(true, kOpen));
    EXPECT_EQ(commandOutput(filetype), "application/x-3dgs-resource");
    EXPECT_EQ(commandOutput("xdg-mime query default application/x-3dgs-resource 2>/dev/null"), "zord.desktop");
    // The validator's messages and its exit status are read together, so exactly "0" means that it
    // succeeded without a single remark.
    EXPECT_EQ(commandOutput("desktop-file-validate '" + desktopEntry().string() + "' 2>&1; echo $?"), "0");
    if (toolPresent("gio")) {
        // File managers list the editor under "Open With", and opening the package starts it with its path.
        EXPECT_NE(
            commandOutput("gio mime application/x-3dgs-resource 2>&1").find("Registered applications:\n\tzord.desktop"),
            std::string::npos);
        ASSERT_EQ(commandOutput("gio open '" + package.string() + "' 2>&1; echo $?"), "0");
        // The opener may return before the program has written anything, so the test polls 100
        // times at 100 ms, up to about ten seconds.
        for (int wait = 0; wait < 100 && readAll(started).empty(); ++wait) ::usleep(100 * 1000);
        EXPECT_EQ(readAll(started), editor.string() + "\n" + package.string() + "\n");
    }

    // xdg-open outside a known desktop reads the Exec line itself, taking quotes literally: a program whose
    // path needs none is written without them. It looks at desktop entries only when a display is named (the
    // stand-in needs none).
    const fs::path plainEditor = home.path() / "bin" / "zord";
    fs::create_directories(plainEditor.parent_path());
    // The copied script still writes to the same started.txt, but reports the new path as its own.
    fs::copy_file(editor, plainEditor);
    // Registers over the entry of the first path. That entry is ours and out of date, so it is
    // replaced.
    ASSERT_FALSE(association(plainEditor.string()).setPartRegistered(true, kOpen));
    if (toolPresent("xdg-open")) {
        // Takes away the result of the earlier start. Otherwise the wait below would end at once
        // with the old text.
        fs::remove(started);
        ASSERT_EQ(commandOutput("DISPLAY=${DISPLAY:-:0} xdg-open '" + package.string() + "' 2>&1; echo $?"), "0");
        for (int wait = 0; wait < 100 && readAll(started).empty(); ++wait) ::usleep(100 * 1000);
        EXPECT_EQ(readAll(started), plainEditor.string() + "\n" + package.string() + "\n");
    }

    // The entry now names the plain path, while this association stands for the quoted one. It is
    // removed all the same, because ownership does not depend on the path inside.
    ASSERT_FALSE(association(editor.string()).setPartRegistered(false, kOpen));
    EXPECT_EQ(commandOutput(filetype), before);
    // Guards the check before it: had the system known this type from the start, an unchanged
    // answer would prove nothing about the removal.
    EXPECT_NE(before, "application/x-3dgs-resource");
    EXPECT_EQ(commandOutput("xdg-mime query default application/x-3dgs-resource 2>/dev/null"), "");
    if (toolPresent("gio")) {
        EXPECT_EQ(commandOutput("gio mime application/x-3dgs-resource 2>&1").find("zord.desktop"), std::string::npos);
    }
}

}  // namespace
}  // namespace zord
