#include "package/install_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(InstallSettings, SaveAndLoadRoundTripOwnerOnly) {
    const fs::path dir = fs::temp_directory_path() / ("qxinstall-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    const std::string path = (dir / "qxinstall.ini").string();
    qx::InstallSettings settings;
    settings.setValue(qx::kDefaultPackagePasswordKey, "0123456789ABCDEF0123456789ABCDEF");
    settings.setValue(qx::kCreatorIdKey, "{00000000-0000-0000-0000-000000000001}");
    ASSERT_TRUE(settings.save(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto loaded = qx::InstallSettings::load(path);
    EXPECT_EQ(loaded.defaultPackagePassword(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(loaded.value(qx::kCreatorIdKey), "{00000000-0000-0000-0000-000000000001}");
    fs::remove_all(dir);
}

TEST(InstallSettings, MalformedDefaultPasswordIsIgnored) {
    for (const char* bad : {"", "0123456789abcdef0123456789abcdef", "0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEG"}) {
        qx::InstallSettings settings;
        settings.setValue(qx::kDefaultPackagePasswordKey, bad);
        EXPECT_EQ(settings.defaultPackagePassword(), "") << bad;
    }
}

TEST(InstallSettings, MissingFileGivesEmptySettings) {
    EXPECT_EQ(qx::InstallSettings::load("/nonexistent/qxinstall.ini").defaultPackagePassword(), "");
}

}  // namespace
