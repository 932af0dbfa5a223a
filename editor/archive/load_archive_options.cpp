/*
 * Turns configuration values into the flag words and lists that adds and extracts start from. The
 * numeric settings are clamped before use, so an out-of-range level or mode becomes the nearest
 * legal one. Flags gather in a local word and reach the result once every setting that contributes
 * to them has been read.
 */
#include "editor/archive/load_archive_options.h"

#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"

#include <algorithm>

namespace zord {

ArchiveOptions loadArchiveOptions(ConfigStore& config) {
    ArchiveOptions options;
    AddRequest& archive = options.add;
    archive.level = std::clamp(config.value(keys::AddLevel), 0, 9);

    unsigned add = AddZipTime | AddResetArchive | AddEncrypt;
    // Mode 0 adds no flag and means a plain add; a stored 7 is clamped to 3 and acts as AddUpdate.
    switch (std::clamp(config.value(keys::AddMode), 0, 3)) {
        case 1:
            add |= AddMove;
            break;
        case 2:
            add |= AddFreshen;
            break;
        case 3:
            add |= AddUpdate;
            break;
        default:
            break;
    }

    qx::StoredKindSet kinds;
    for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind)
        kinds.set(static_cast<std::size_t>(kind), config.value(storeFilesKey(kind)));
    archive.storedKinds = kinds;

    // Joins the items with commas and gives each a leading dot where it lacks one: "jpg" and
    // ".png" become ".jpg,.png". The string stays empty while the custom kind is off.
    std::string custom;
    if (kinds.test(qx::kCustomSuffixKind)) {
        for (const std::string& item : config.value(keys::AddCustomStoreFiles)) {
            if (!custom.empty()) custom += ',';
            if (item.empty() || item.front() != '.') custom += '.';
            custom += item;
        }
    }
    archive.customStoredSuffixes = custom;
    archive.excluded = config.value(keys::AddCustomExcludedFiles);
    if (config.value(keys::AddRecurseDirs)) add |= AddRecurseDirs;
    archive.options = add;

    unsigned extract = ExtrDirNames | ExtrForceDirs;
    switch (std::clamp(config.value(keys::ExtractMode), 0, 2)) {
        case 1:
            extract |= ExtrFreshen;
            break;
        case 2:
            extract |= ExtrUpdate;
            break;
        default:
            break;
    }
    if (config.value(keys::ExtractOverwriteExisting)) extract |= ExtrOverWrite;
    options.extractOptions = extract;
    return options;
}

}  // namespace zord
