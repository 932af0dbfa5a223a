// Where the programs look for their data and the plug-in: beside themselves in a build tree, in the
// standard folders of the prefix in an installation.
#include "package/program_layout.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ProgramLayout, BuildTreeAndInstallationAreToldApartByTheInstalledDataFolder) {
    zord::test::TempFolder tmp(zord::test::TempFolder::KeepUser);
    const fs::path root = tmp.path();
    fs::create_directories(root / "build/bin/locale");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/zord/locale");
    // A data folder named like the installed one but a file, not a folder, is no installation.
    fs::create_directories(root / "odd/bin");
    fs::create_directories(root / "odd/share");
    zord::test::writeAll(root / "odd/share/zord", "not a folder");

    struct Case {
        fs::path programs;
        fs::path data;
        fs::path plugin;
    } cases[] = {
        {root / "build/bin", root / "build/bin", root / "build/bin"},
        {root / "prefix/bin", root / "prefix/share/zord", root / "prefix/lib/zord"},
        {root / "odd/bin", root / "odd/bin", root / "odd/bin"},
    };
    for (const Case& c : cases) {
        const qx::ProgramLayout layout = qx::programLayout(c.programs.string());
        EXPECT_EQ(fs::path(layout.dataFolder), c.data) << c.programs;
        EXPECT_EQ(fs::path(layout.pluginFolder), c.plugin) << c.programs;
    }
}

}  // namespace
