/*
 * Turns registry values into a folder that exists on disk. findEngineFolder tries the icon key,
 * then the command key, whose text firstCommandItem first cuts down to the program path.
 */
#include "engine_folder.h"

#include "paths.h"
#include "editor/shell/registry.h"

namespace zord {
namespace {

// The bounds leave out NUL and bytes from 0x80 up, whether char is signed or not, so UTF-8 names
// are not split.
bool isItemSeparator(char c) {
    return c == ',' || (c >= 1 && c <= ' ');
}

}  // namespace

std::string firstCommandItem(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] >= 1 && text[pos] <= ' ') ++pos;
    std::string item;
    if (pos < text.size() && text[pos] == '"') {
        for (++pos; pos < text.size(); ++pos) {
            if (text[pos] == '"') {
                // Two quotes in a row stand for one: "a""b" c gives a"b. A single quote ends the
                // item.
                if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    item += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            item += text[pos];
        }
        return item;
    }
    while (pos < text.size() && !isItemSeparator(text[pos])) item += text[pos++];
    return item;
}

std::string findEngineFolder(RegistryHive& hive) {
    std::string folder;
    if (hive.keyExists(RegistryRoot::ClassesRoot, kEngineIconKey)) {
        folder = folderPart(hive.readDefault(RegistryRoot::ClassesRoot, kEngineIconKey).value_or(""));
        // An empty folder lets the command key be tried next.
        if (!isExistingDirectory(folder)) folder.clear();
    }
    if (folder.empty() && hive.keyExists(RegistryRoot::ClassesRoot, kEngineEditorCommandKey)) {
        folder = folderPart(
            firstCommandItem(hive.readDefault(RegistryRoot::ClassesRoot, kEngineEditorCommandKey).value_or("")));
    }
    return isExistingDirectory(folder) ? folder : std::string();
}

}  // namespace zord
