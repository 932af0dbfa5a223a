/*
 * Checks how the engine's folder is derived from two registry values, an icon path and an editor
 * command line. The fixture keeps its registry hive in a file inside a temporary folder; tests
 * write the keys there and pass the same hive to findEngineFolder. The expected result is the
 * folder of the named file with a trailing slash, or an empty string. Splitting a command line
 * into its first item is tested separately.
 */
#include "editor/app/engine_folder.h"
#include "editor/shell/registry.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>

namespace zord {
namespace {

// A doubled quote within quotes yields one quote, so "a""b" c gives a"b. Unquoted text ends at a
// blank or comma.
TEST(engineFolder, FirstCommandItem) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"/opt/Game Studio/sed.exe\" \"%1\"", "/opt/Game Studio/sed.exe"},
        {"  /opt/gs/sed.exe,%1", "/opt/gs/sed.exe"},
        {"/opt/gs/sed.exe %1", "/opt/gs/sed.exe"},
        {"\"a\"\"b\" c", "a\"b"},
        {"\"unterminated path", "unterminated path"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(firstCommandItem(c.text), c.expected) << c.text;
}

class EngineFolderTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // Needs tmp's path, so it must stay declared after tmp.
    FileRegistryHive hive{tmp.str() + "/registry.reg"};

    void setIcon(const std::optional<std::string>& value) {
        // Without this removal a value from an earlier call would survive when the new one is
        // empty.
        hive.deleteTree(RegistryRoot::ClassesRoot, kEngineIconKey);
        if (value)
            hive.writeValue(RegistryRoot::ClassesRoot, kEngineIconKey, "", *value);
        else
            hive.createKey(RegistryRoot::ClassesRoot, kEngineIconKey);
    }
    void setCommand(const std::string& value) {
        hive.writeValue(RegistryRoot::ClassesRoot, kEngineEditorCommandKey, "", value);
    }
};

TEST_F(EngineFolderTest, IconKeyGivesTheFolderOfTheIconFile) {
    const std::string gs = tmp.mkdir("GStudio");
    setIcon(gs + "/WED.EXE,0");
    // The command names another existing folder, which shows that the icon is preferred.
    setCommand("\"" + tmp.mkdir("other") + "/sed.exe\" \"%1\"");
    EXPECT_EQ(findEngineFolder(hive), gs + "/");
}

TEST_F(EngineFolderTest, CommandKeyIsTriedWhenTheIconLeadsNowhere) {
    const std::string gs = tmp.mkdir("Game Studio");
    const std::string command = "\"" + gs + "/SED.EXE\" \"%1\"";
    // The icon's folder is gone, the icon key has no value, or there is no icon key at all.
    for (const std::optional<std::string>& icon :
         {std::optional<std::string>(tmp.str() + "/gone/WED.EXE,0"), std::optional<std::string>()}) {
        setIcon(icon);
        setCommand(command);
        EXPECT_EQ(findEngineFolder(hive), gs + "/") << icon.value_or("(no value)");
    }
    // The command value from the last loop pass is still stored and must lead to the folder by
    // itself.
    hive.deleteTree(RegistryRoot::ClassesRoot, "Acknex map file");
    EXPECT_EQ(findEngineFolder(hive), gs + "/");
}

TEST_F(EngineFolderTest, EmptyWhenNothingLeadsToAnExistingFolder) {
    EXPECT_EQ(findEngineFolder(hive), "");
    setCommand(tmp.str() + "/missing/sed.exe %1");
    EXPECT_EQ(findEngineFolder(hive), "");
    setCommand("sed.exe %1");  // no folder part at all
    EXPECT_EQ(findEngineFolder(hive), "");
}

}  // namespace
}  // namespace zord
