/*
 * Checks the text form of the installation settings, the filtering of the default password, and
 * loading from a path that does not exist.
 */
#include "package/install_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(InstallSettings, TextIsTheSectionThenOneLinePerValue) {
    qx::InstallSettings settings;
    // The password is set first but written last, so the order of lines does not follow the order
    // of calls.
    settings.setValue(qx::kDefaultPackagePasswordKey, "0123456789ABCDEF0123456789ABCDEF");
    settings.setValue(qx::kCreatorIdKey, "{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(settings.text(),
              "[Installation]\n"
              "CreatorId={00000000-0000-0000-0000-000000000001}\n"
              "DefaultPackagePassword=0123456789ABCDEF0123456789ABCDEF\n");
}

TEST(InstallSettings, MalformedDefaultPasswordIsIgnored) {
    // Only 32 upper-case hexadecimal digits count; the last case fails by its final G alone.
    for (const char* bad :
         {"", "0123456789abcdef0123456789abcdef", "0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEG"}) {
        qx::InstallSettings settings;
        settings.setValue(qx::kDefaultPackagePasswordKey, bad);
        EXPECT_EQ(settings.defaultPackagePassword(), "") << bad;
    }
}

TEST(InstallSettings, MissingFileGivesEmptySettings) {
    EXPECT_EQ(qx::InstallSettings::load("/nonexistent/qxinstall.ini").defaultPackagePassword(), "");
}

}  // namespace
