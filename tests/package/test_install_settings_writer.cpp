/*
 * Checks how the install settings reach the disk: a saved file loads back with the same values, is
 * readable and writable by its owner alone, and is the one entry left in its folder. The fixture
 * gives the tests a path under the temporary folder, and readAll() and folderEntries() inspect the
 * result from outside the writer. Saving returns an error code, so a false value means success.
 * The last test forks writer processes on one path while the parent keeps reading the file.
 */
#include "package/install_settings_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "0123456789ABCDEF0123456789ABCDEF";

class InstallSettingsWriter : public ::testing::Test {
protected:
    // The folder is removed, not created, so the first save has to make it. The process id keeps
    // test processes running at the same time apart.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qxinstall-writer-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Hidden names are listed too, so a leftover temporary shows up. The iteration order is
    // unspecified, which does not matter while a single name is expected.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

TEST_F(InstallSettingsWriter, SaveAndLoadRoundTripOwnerOnly) {
    const fs::path path = dir / "qxinstall.ini";
    qx::InstallSettings settings;
    settings.setValue(qx::kDefaultPackagePasswordKey, kPassword);
    settings.setValue(qx::kCreatorIdKey, "{00000000-0000-0000-0000-000000000001}");
    ASSERT_FALSE(qx::saveInstallSettings(settings, path));
    // The mask covers the nine permission bits, so this demands exactly 0600: any group or other
    // bit fails it.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto loaded = qx::InstallSettings::load(path.string());
    EXPECT_EQ(loaded.defaultPackagePassword(), kPassword);
    EXPECT_EQ(loaded.value(qx::kCreatorIdKey), "{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"qxinstall.ini"});
}

TEST_F(InstallSettingsWriter, AFailedSaveReportsTheSystemErrorAndLeavesNoTemporary) {
    // The inner folder keeps the outer one from being empty, and the call also creates dir, which
    // SetUp left missing.
    fs::create_directories(dir / "qxinstall.ini" / "in the way");  // a folder where the file should be
    qx::InstallSettings settings;
    settings.setValue(qx::kCreatorIdKey, "{00000000-0000-0000-0000-000000000001}");
    const std::error_code error = qx::saveInstallSettings(settings, dir / "qxinstall.ini");
    EXPECT_TRUE(error);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"qxinstall.ini"});
    EXPECT_TRUE(fs::is_directory(dir / "qxinstall.ini"));
}

// Two editors starting at once both write the file (each with its own identity): the file is always one
// writer's whole file, never a mix, and no temporary is left. With the old fixed ".tmp" name the writers
// truncated and renamed each other's temporary.
TEST_F(InstallSettingsWriter, ConcurrentWritersNeverCorruptTheFile) {
    const fs::path path = dir / "qxinstall.ini";
    constexpr int kWriters = 4;
    constexpr int kRounds = 200;
    // Must give the same text for the same number, because the children save it and the parent
    // rebuilds it for comparison. Writer 2 gets an identity starting {00000002 and 20000 times
    // 'c'. The number has to stay a single digit to keep the identity's shape.
    const auto settingsOf = [](int writer) {
        qx::InstallSettings settings;
        settings.setValue(qx::kDefaultPackagePasswordKey, kPassword);
        settings.setValue(qx::kCreatorIdKey, "{0000000" + std::to_string(writer) + "-0000-0000-0000-000000000000}");
        // A long value makes a torn write visible.
        settings.setValue("Padding" + std::to_string(writer), std::string(20000, static_cast<char>('a' + writer)));
        return settings;
    };
    // Saved before any fork so that the parent's first read already finds a whole file.
    ASSERT_FALSE(qx::saveInstallSettings(settingsOf(0), path));
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const qx::InstallSettings settings = settingsOf(writer);
            int failures = 0;
            // Failures are counted, not asserted, since the child's only report to the parent is
            // its exit status. _exit then ends the child without running the parent's test
            // teardown or flushing inherited buffers.
            for (int round = 0; round < kRounds; ++round) failures += qx::saveInstallSettings(settings, path) ? 1 : 0;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    std::vector<std::string> expected;
    for (int writer = 0; writer < kWriters; ++writer) expected.push_back(settingsOf(writer).text());
    // -1 marks a child not yet reaped; a reaped one is skipped, as waiting for it again would
    // fail.
    std::vector<int> statuses(children.size(), -1);
    int checks = 0;
    int mixed = 0;
    for (bool running = true; running;) {
        running = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (statuses[i] != -1) continue;
            int status = 0;
            if (::waitpid(children[i], &status, WNOHANG) == children[i])
                statuses[i] = status;
            else
                running = true;
        }
        // The read follows the polling, so the pass that reaps the last child still checks the
        // final file and at least one check takes place.
        const std::string text = readAll(path);
        ++checks;
        // Compares the whole text: a truncated file or a blend of two writers equals none of the
        // four expected ones.
        if (std::find(expected.begin(), expected.end(), text) == expected.end()) ++mixed;
    }
    EXPECT_EQ(mixed, 0) << "reads that found no writer's whole file, of " << checks;
    for (const int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed to save";
    EXPECT_GT(checks, 0);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"qxinstall.ini"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
