/*
 * Checks how loadInstallation finds or creates the installation's identity and default password,
 * and how GUID texts are made and recognized. The identity normally lives in the settings file
 * beside the program; when that file cannot be written, it goes to the user data folder instead.
 * Tests load twice to show that a stored identity is reused rather than made anew.
 */
#include "editor/app/installation.h"
#include "package/install_settings.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace zord {
namespace {

constexpr const char* kPassword = "0123456789ABCDEF0123456789ABCDEF";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class InstallationTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::string programDir = tmp.mkdir("bin");
    // The trailing slash is required, because file names are appended directly.
    std::string userData = tmp.str() + "/config/Varnok/ZORD/";

    // A value left in the environment would point loadInstallation at another settings file than
    // the one beside the program.
    void SetUp() override { unsetenv(qx::kInstallSettingsEnv); }
    void TearDown() override { unsetenv(qx::kInstallSettingsEnv); }
};

TEST_F(InstallationTest, CreatorIdIsProvisionedOnceBesideTheProgram) {
    const std::string settingsFile =
        tmp.write("bin/qxinstall.ini", std::string("[Installation]\nDefaultPackagePassword=") + kPassword + "\n");
    const Installation first = loadInstallation(programDir, userData);
    EXPECT_EQ(first.defaultPackagePassword, kPassword);
    EXPECT_TRUE(isGuidText(first.creatorId)) << first.creatorId;
    EXPECT_EQ(first.creatorIdFile, settingsFile);

    const auto stored = qx::InstallSettings::load(settingsFile);
    EXPECT_EQ(stored.value(qx::kCreatorIdKey), first.creatorId);
    EXPECT_EQ(stored.defaultPackagePassword(), kPassword);
    // The file holds a password and the identity, so just the owner may read and write it (mode
    // 0600).
    EXPECT_EQ(fs::status(settingsFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const Installation second = loadInstallation(programDir, userData);
    EXPECT_EQ(second.creatorId, first.creatorId);
    EXPECT_FALSE(fs::exists(userData + "qxinstall.ini"));
}

TEST_F(InstallationTest, UnwritableInstallationKeepsTheIdentityInTheUserFolder) {
    // A settings path below a regular file can be neither created nor written.
    const std::string blocker = tmp.write("blocker", "x");
    setenv(qx::kInstallSettingsEnv, (blocker + "/qxinstall.ini").c_str(), 1);
    const Installation first = loadInstallation(programDir, userData);
    ASSERT_TRUE(isGuidText(first.creatorId));
    EXPECT_EQ(first.creatorIdFile, userData + "qxinstall.ini");
    EXPECT_TRUE(first.settingsWriteError);
    EXPECT_FALSE(first.fallbackWriteError);
    EXPECT_EQ(first.defaultPackagePassword, "");
    const std::string content = readAll(first.creatorIdFile);
    EXPECT_NE(content.find(first.creatorId), std::string::npos);
    // The fallback file carries the identity but no password entry.
    EXPECT_EQ(content.find(qx::kDefaultPackagePasswordKey), std::string::npos);

    // The settings path is still blocked, so the same identity can come only from the fallback
    // file.
    EXPECT_EQ(loadInstallation(programDir, userData).creatorId, first.creatorId);
}

TEST_F(InstallationTest, MalformedCreatorIdIsReplaced) {
    const std::string settingsFile = tmp.write("bin/qxinstall.ini", "CreatorId={not-a-guid}\n");
    const Installation installation = loadInstallation(programDir, userData);
    ASSERT_TRUE(isGuidText(installation.creatorId));
    EXPECT_EQ(qx::InstallSettings::load(settingsFile).value(qx::kCreatorIdKey), installation.creatorId);
}

TEST(Guid, NewGuidsAreWellFormedVersion4AndDistinct) {
    const std::string a = newGuidText();
    const std::string b = newGuidText();
    EXPECT_TRUE(isGuidText(a)) << a;
    EXPECT_NE(a, b);
    // With the opening brace at index 0 and hyphens at 9, 14 and 19, index 15 holds the version
    // digit and index 20 the variant digit.
    EXPECT_EQ(a[15], '4');
    EXPECT_NE(std::string("89AB").find(a[20]), std::string::npos) << a;
    for (char c : a) EXPECT_FALSE(c >= 'a' && c <= 'f') << a;
}

TEST(Guid, Recognition) {
    EXPECT_TRUE(isGuidText("{336F7222-F6B7-4AC6-9B90-B58243123D65}"));
    // In order: empty, no braces, a digit short, a hyphen moved by one place, a letter that is no
    // hex digit, round brackets.
    for (const char* bad : {"", "336F7222-F6B7-4AC6-9B90-B58243123D65", "{336F7222-F6B7-4AC6-9B90-B58243123D6}",
                            "{336F7222F-6B7-4AC6-9B90-B58243123D65}", "{336F7222-F6B7-4AC6-9B90-B58243123D6G}",
                            "(336F7222-F6B7-4AC6-9B90-B58243123D65)"}) {
        EXPECT_FALSE(isGuidText(bad)) << bad;
    }
}

}  // namespace
}  // namespace zord
