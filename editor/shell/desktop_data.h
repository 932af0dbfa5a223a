// The desktop files of the project (data/), built into the program: what the file association installs.
#pragma once

#include <string_view>

namespace zord::desktop_data {

std::string_view desktopEntry();  // data/zord.desktop
std::string_view mimeType();      // data/zord-package.xml
std::string_view editorIcon();    // data/icons/zord.svg
std::string_view packageIcon();   // data/icons/application-x-3dgs-resource.svg
// The file managers' context menus (KDE's service menus): on packages, and on any file.
std::string_view packageActions();  // data/file-manager/zord-package-actions.desktop
std::string_view fileActions();     // data/file-manager/zord-files-actions.desktop
std::string_view thumbnailer();     // data/zord.thumbnailer

}  // namespace zord::desktop_data
