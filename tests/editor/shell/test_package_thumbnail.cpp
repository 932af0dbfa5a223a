// The thumbnailer: the number of entries read from the end records, and the picture drawn from it.
#include "editor/shell/package_thumbnail.h"
#include "package/zip_bytes.h"
#include "tests/support/temp_folder.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace zord {
namespace {

namespace zip = qx::zip;

// A package of `count` entries as far as its end records tell (no entry bytes: only the count is read).
std::string endRecordsOf(std::uint64_t count, const std::string& comment = {}) {
    std::string bytes;
    zip::appendEnd(bytes, count, 0, 0, 0, comment);
    return bytes;
}

TEST(PackageThumbnail, TheCountComesFromTheEndRecordOrItsZip64Record) {
    test::TempFolder tmp;
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> count;
    } cases[] = {
        {"empty.gsr", endRecordsOf(0), 0},         {"classic.gsr", endRecordsOf(65534, "a comment"), 65534},
        {"zip64.gsr", endRecordsOf(65535), 65535},  // the classic field's largest value defers to ZIP64
        {"many.gsr", endRecordsOf(70000), 70000},  {"text.gsr", "not a package at all", std::nullopt},
        {"short.gsr", "PK\x05\x06", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packageEntryCount(tmp.write(c.name, c.bytes)), c.count);
    }
    EXPECT_EQ(packageEntryCount(tmp.str() + "/missing.gsr"), std::nullopt);
}

TEST(PackageThumbnail, ThePictureHasTheAskedSizeAndNoPackageGivesNone) {
    test::TempFolder tmp;
    const QString package = QString::fromStdString(tmp.write("p.gsr", endRecordsOf(8)));
    const QString png = QString::fromStdString(tmp.str() + "/p.png");
    for (int size : {16, 128, 256}) {
        ASSERT_TRUE(writePackageThumbnail(package, png, size)) << size;
        const QImage picture(png);
        EXPECT_EQ(picture.size(), QSize(size, size));
        // The badge with the count sits in the lower right corner, over the icon's transparent margin.
        const int badgeHeight = std::max(8, size / 5) + size / 16 + 2;
        EXPECT_EQ(picture.pixelColor(size - 2, size - badgeHeight / 2).alpha(), 255) << "the count's badge";
    }
    EXPECT_FALSE(writePackageThumbnail(QString::fromStdString(tmp.write("t.gsr", "text")), png, 128));
    EXPECT_FALSE(writePackageThumbnail(package, png, 0));
    EXPECT_FALSE(writePackageThumbnail(package, QString::fromStdString(tmp.str() + "/no/folder/p.png"), 128));
}

}  // namespace
}  // namespace zord
