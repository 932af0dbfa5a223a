/*
 * Draws a package's icon with its entry count on a badge and saves it as a PNG, driven from the
 * command line. The command handler sets up an offscreen Qt application and hands the two paths
 * and the size to the drawing function. That one first reads the entry count from the end of the
 * ZIP file, so a file without an end record fails before anything is drawn.
 */
#include "package_thumbnail.h"

#include "editor/shell/desktop_data.h"
#include "package/zip_bytes.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace zord {

namespace zip = qx::zip;

std::optional<std::uint64_t> packageEntryCount(const std::filesystem::path& package) {
    std::ifstream in(package, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(zip::kEndSize)) return std::nullopt;
    const auto tailSize = static_cast<std::size_t>(std::min<std::streamoff>(size, zip::kEndSearchSize));
    std::vector<std::uint8_t> tail(tailSize);
    // Only the tail is read, since the end record stands at the end of a ZIP file; this keeps the
    // cost the same for huge packages.
    in.seekg(size - static_cast<std::streamoff>(tailSize));
    if (!in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tailSize))) return std::nullopt;
    const std::size_t end = zip::findEndRecord(tail.data(), tail.size());
    // The search returns the buffer's size when it finds no record.
    if (end == tail.size()) return std::nullopt;
    const std::uint16_t count = zip::get16(tail.data() + end + zip::end_field::kCount);
    // A count the classic record cannot hold is in the ZIP64 end record the locator before it points to.
    if (count == zip::kMax16 && end >= zip::kEnd64LocatorSize + zip::kEnd64Size) {
        // The ZIP64 record is looked for directly in front of its locator; if the signature is not
        // there, the 16-bit count is returned as it stands.
        const std::uint8_t* end64 = tail.data() + end - zip::kEnd64LocatorSize - zip::kEnd64Size;
        if (zip::get32(end64) == zip::kEnd64Sig) return zip::get64(end64 + zip::end64_field::kCount);
    }
    return count;
}

bool writePackageThumbnail(const QString& package, const QString& png, int size) {
    const auto count = packageEntryCount(package.toStdString());
    if (!count || size < 16 || size > 1024) return false;
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::string_view icon = desktop_data::packageIcon();
    QSvgRenderer(QByteArray(icon.data(), static_cast<qsizetype>(icon.size()))).render(&painter);
    // The number of entries on a badge in the lower right corner.
    const QString text = QString::number(*count);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(8, size / 5));
    painter.setFont(font);
    // For size 128 the font is 25 pixels (128 / 5), the height 25 + 8 + 2 = 35 and the side
    // padding 35 / 2 + 2 = 19 in all. The width is capped at the picture's, so a long number
    // cannot push the badge past the left edge.
    const int height = font.pixelSize() + size / 16 + 2;
    const int width = std::min(size, painter.fontMetrics().horizontalAdvance(text) + height / 2 + 2);
    const QRectF badge(size - width, size - height, width, height);
    QPainterPath shape;
    shape.addRoundedRect(badge, height / 2.0, height / 2.0);
    painter.fillPath(shape, QColor(0x2f, 0x78, 0xc4));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    // Painting must be finished before the image is saved.
    painter.end();
    return picture.save(png, "PNG");
}

bool isThumbnailCommand(int argc, const char* const* argv) {
    return argc >= 2 && std::strcmp(argv[1], "--thumbnail") == 0;
}

int runThumbnailCommand(int argc, char** argv) {
    if (argc < 4) return 2;
    // No window is shown: the offscreen platform draws without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt is shown only the program name, so it does not try to interpret the thumbnail arguments.
    // It keeps a reference to this count, which must therefore outlive the application object.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // Text that is not a number becomes 0, which the size check refuses, giving exit status 1.
    const int size = argc > 4 ? std::atoi(argv[4]) : 128;
    return writePackageThumbnail(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size) ? 0 : 1;
}

}  // namespace zord
