// loadArchiveOptions: the archive component's add and extract settings from the configuration, as the
// starting values of the adds and extracts the editor starts. Files, root folder, destination and password
// are the caller's to fill in.
#pragma once

#include "editor/archive/package_archive.h"

namespace zord {

class ConfigStore;

struct ArchiveOptions {
    AddRequest add;               // level, options, stored kinds, custom stored suffixes, exclusions
    unsigned extractOptions = 0;  // ExtrOption flags
};

ArchiveOptions loadArchiveOptions(ConfigStore& config);

}  // namespace zord
