// loadArchiveOptions: sets the archive component's add and extract settings from the configuration, before
// the adds and extracts the editor starts. Password, RootDir, ExtrBaseDir and FSpecArgs are left alone.
#pragma once

namespace zord {

class ConfigStore;
class PackageArchive;

void loadArchiveOptions(PackageArchive& zm, ConfigStore& config);

}  // namespace zord
