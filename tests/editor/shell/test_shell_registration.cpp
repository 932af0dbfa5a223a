#include "editor/shell/shell_registration.h"

#include "editor/shell/registry.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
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
constexpr const char* kApproved = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// Every key path of a root, depth first, as "A\B\C".
void collectKeys(RegistryHive& hive, RegistryRoot root, const std::string& path, std::set<std::string>& keys) {
    for (const auto& name : hive.subkeys(root, path)) {
        const std::string key = path.empty() ? name : path + "\\" + name;
        keys.insert(key);
        collectKeys(hive, root, key, keys);
    }
}
std::set<std::string> keysOf(RegistryHive& hive, RegistryRoot root) {
    std::set<std::string> keys;
    collectKeys(hive, root, "", keys);
    return keys;
}

// --- Shell handlers ----------------------------------------------------------------------------------

class HandlerRegistrationTest : public ::testing::Test {
protected:
    test::TempFolder home;
    FileRegistryHive hive{(home.path() / "registry.reg").string()};
    ShellModule module{"/opt/zord/QXSE.DLL", "/opt/zord/QXSE.DLL"};

    ShellHandlerRegistrator make(ShellHandler handler) { return {hive, handler, module}; }
};

TEST_F(HandlerRegistrationTest, ModuleIsNeverFoundHereSoNothingIsWritten) {
    // Even a file of that name beside the program is no module this platform can load.
    writeAll(home.path() / "QXSE.DLL", "MZ");
    const ShellModule found = findShellExtensionModule(home.path().string());
    EXPECT_FALSE(found.found());
    for (auto handler :
         {ShellHandler::InfoTip, ShellHandler::PropertySheet, ShellHandler::Columns, ShellHandler::ContextMenu}) {
        ShellHandlerRegistrator registrator(hive, handler, found);
        EXPECT_FALSE(registrator.moduleFound());
        EXPECT_FALSE(registrator.setRegistered(true));
        EXPECT_FALSE(registrator.isRegistered());
    }
    EXPECT_FALSE(fs::exists(hive.filePath()));
    // Registering the module by its entry points: a missing file fails quietly, a present one cannot load.
    EXPECT_FALSE(registerComServer((home.path() / "none.dll").string(), false).succeeded);
    EXPECT_FALSE(registerComServer((home.path() / "none.dll").string(), false).error);
    const auto present = registerComServer((home.path() / "QXSE.DLL").string(), true);
    EXPECT_FALSE(present.succeeded);
    EXPECT_EQ(present.error.kind, ShellErrorKind::ServerLoad);
}

TEST_F(HandlerRegistrationTest, InfoTipWritesExactlyItsKeys) {
    const std::string clsid = "{336F7222-F6B7-4AC6-9B90-B58243123D65}";
    auto infoTip = make(ShellHandler::InfoTip);
    EXPECT_FALSE(infoTip.isRegistered());
    ASSERT_FALSE(infoTip.setRegistered(true));
    EXPECT_TRUE(infoTip.isRegistered());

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
    EXPECT_EQ(hive.readDefault(HKCR, ".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"), clsid);
    EXPECT_EQ(hive.readValue(HKLM, kApproved, clsid), "3DGS ZORD Tool Info Tip");
    // The association keys are not the handler's: ".gsr" has no default value.
    EXPECT_EQ(hive.readDefault(HKCR, ".gsr"), std::nullopt);
}

TEST_F(HandlerRegistrationTest, EachHandlerRoundTripsAndTwiceChangesNothing) {
    struct Case {
        ShellHandler handler;
        std::vector<std::string> boundKeys;  // keys whose default becomes the CLSID
    };
    const Case cases[] = {
        {ShellHandler::InfoTip, {".gsr\\ShellEx\\{00021500-0000-0000-C000-000000000046}"}},
        {ShellHandler::PropertySheet, {"*\\ShellEx\\PropertySheetHandlers\\ZORDTool"}},
        {ShellHandler::Columns, {"Folder\\shellex\\ColumnHandlers\\{79ABE8F2-93A7-489F-B994-F5F21E15DE9E}"}},
        {ShellHandler::ContextMenu,
         {"*\\ShellEx\\ContextMenuHandlers\\ZORDTool", "Folder\\ShellEx\\ContextMenuHandlers\\ZORDTool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.handler));
        fs::remove(hive.filePath());
        auto registrator = make(c.handler);
        ASSERT_FALSE(registrator.setRegistered(true));
        for (const auto& key : c.boundKeys) EXPECT_EQ(hive.readDefault(HKCR, key), registrator.clsid()) << key;
        EXPECT_EQ(hive.readDefault(HKCR, registrator.progId() + "\\Clsid"), registrator.clsid());

        const std::string registered = readAll(hive.filePath());
        EXPECT_FALSE(make(c.handler).setRegistered(true));
        EXPECT_EQ(readAll(hive.filePath()), registered);

        ASSERT_FALSE(make(c.handler).setRegistered(false));
        EXPECT_FALSE(make(c.handler).isRegistered());
        for (const auto& key : c.boundKeys) EXPECT_FALSE(hive.keyExists(HKCR, key)) << key;
        EXPECT_FALSE(hive.keyExists(HKCR, "CLSID\\" + registrator.clsid()));
        EXPECT_FALSE(hive.keyExists(HKCR, registrator.progId()));
        // The approval stays, as the shell keeps it.
        EXPECT_EQ(hive.readValue(HKLM, kApproved, registrator.clsid()).has_value(), true);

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

    ASSERT_FALSE(make(ShellHandler::Columns).setRegistered(false));
    ASSERT_FALSE(make(ShellHandler::ContextMenu).setRegistered(false));

    EXPECT_EQ(hive.readDefault(HKCR, "Folder\\shellex\\ColumnHandlers\\{OTHER}"), "{OTHER}");
    EXPECT_TRUE(make(ShellHandler::PropertySheet).isRegistered());
    EXPECT_TRUE(hive.keyExists(HKCR, "*\\ShellEx\\PropertySheetHandlers\\ZORDTool"));
    EXPECT_FALSE(hive.keyExists(HKCR, "*\\ShellEx\\ContextMenuHandlers\\ZORDTool"));
    EXPECT_FALSE(hive.keyExists(HKCR, "Folder\\ShellEx\\ContextMenuHandlers\\ZORDTool"));
}

TEST_F(HandlerRegistrationTest, HiveThatCannotBeWrittenIsReported) {
    writeAll(home.path() / "blocker", "a file where the hive's folder should be");
    FileRegistryHive blocked((home.path() / "blocker" / "registry.reg").string());
    const ShellError error = ShellHandlerRegistrator(blocked, ShellHandler::InfoTip, module).setRegistered(true);
    EXPECT_EQ(error.kind, ShellErrorKind::RegistryWrite);
    EXPECT_EQ(error.subject, "HKEY_CLASSES_ROOT\\CLSID\\{336F7222-F6B7-4AC6-9B90-B58243123D65}");
}

}  // namespace
}  // namespace zord
