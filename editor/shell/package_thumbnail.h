// The picture file managers show for a package: the package icon with the number of its entries, made by
// "zord --thumbnail INPUT OUTPUT SIZE" as the freedesktop thumbnailer the icon part of the association
// registers (<data>/thumbnailers/zord.thumbnailer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

class QString;

namespace zord {

// The number of entries the package's end record (or its ZIP64 end record) gives; nothing for a file that
// is no package.
std::optional<std::uint64_t> packageEntryCount(const std::filesystem::path& package);

// Writes the thumbnail of the package as a PNG of size × size pixels; false when the file is no package or
// the picture cannot be written. Needs a QGuiApplication (any platform, the offscreen one included).
bool writePackageThumbnail(const QString& package, const QString& png, int size);

// "zord --thumbnail INPUT OUTPUT [SIZE]": whether the command line asks for a thumbnail; runThumbnailCommand
// makes it without a display and gives the exit status.
bool isThumbnailCommand(int argc, const char* const* argv);
int runThumbnailCommand(int argc, char** argv);

}  // namespace zord
