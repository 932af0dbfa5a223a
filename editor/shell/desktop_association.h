// The desktop side of the ".gsr" file association, for the current user, after the freedesktop.org
// specifications:
//   - open: the MIME type of packages in <data>/mime/packages/ (the MIME database updated), the editor's
//     desktop entry in <data>/applications/ starting this editor (the folder's application list updated), and
//     that entry as the default application of the type in <config>/mimeapps.list;
//   - icon: the editor's and the package's icon in <data>/icons/hicolor/scalable/{apps,mimetypes}/, and the
//     thumbnailer that draws a package's picture with its number of entries (<data>/thumbnailers/);
//   - new: an empty package in the user's templates folder.
//   - context menu: the editor's commands in the file managers' context menus: KDE's service menus (Dolphin,
//     in <data>/kio/servicemenus/ and, for KDE 5, <data>/kservices5/ServiceMenus/) and scripts of GNOME
//     Files (<data>/nautilus/scripts/, its Scripts submenu): open, extract here and extract to a folder on a
//     package, add to a package on any file. Each runs the editor's own command line.
// Our files carry a mark (or are byte for byte what we write); a file without it at one of our paths belongs to
// someone else and is never replaced or removed. Each step checks every target first, so a step that cannot be
// done changes nothing.
#pragma once

#include "editor/shell/shell_error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

// The parts of the file association, numbered as the configuration and the dialog know them; the context
// menu has no place in the registry, only on the desktop.
enum class AssociationPart { Icon = 0, Open = 1, ShellNew = 2, ContextMenu = 3 };

// The user's folders, from the XDG base-directory variables.
struct DesktopFolders {
    std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
    std::filesystem::path templates;   // empty when the user has none (see templatesFolder)

    static DesktopFolders fromEnvironment();
};

// The templates folder: $XDG_TEMPLATES_DIR, else the XDG_TEMPLATES_DIR line of <config>/user-dirs.dirs, else
// ~/Templates. A folder that is the home folder itself means "no templates": the result is empty.
std::filesystem::path templatesFolder(const std::filesystem::path& configHome, const std::filesystem::path& home);

// The desktop entry's Exec line for a program: the path, quoted only when the desktop-entry rules require
// it, then the arguments (field codes as they stand).
std::string desktopExecLine(std::string_view programPath, std::string_view arguments = "%f");

// The MIME type of packages and the desktop entry's id.
inline constexpr const char* kPackageMimeType = "application/x-3dgs-resource";
inline constexpr const char* kDesktopEntryId = "zord.desktop";
// The name of the empty package in the templates folder.
inline constexpr const char* kTemplateFileName = "QX Package.gsr";

class DesktopAssociation {
public:
    DesktopAssociation(DesktopFolders folders, std::string editorPath);

    // Every file of the part is ours and as we write it (and, for open, the default application is ours).
    bool isInstalled(AssociationPart part) const;
    // Something of ours of the part is there.
    bool hasAnyOf(AssociationPart part) const;
    ShellError install(AssociationPart part);
    // Removes what is ours of the part; a file of someone else at our path is reported and kept.
    ShellError remove(AssociationPart part);

    // A file of the part: where it goes and what it holds.
    struct File {
        std::filesystem::path path;
        std::string contents;
        bool executable = false;  // a script, or a service menu, which KDE runs only when executable
    };
    std::vector<File> files(AssociationPart part) const;

private:
    // Runs the desktop's tools over the changed folders (those that are installed).
    ShellError updateDatabases() const;

    DesktopFolders folders_;
    std::string editorPath_;
};

// The default application line of mimeapps.list: the text with "<type>=<value>" set in the group
// [Default Applications] (made when missing), every other line kept.
std::string withDefaultApplication(std::string_view mimeappsText, std::string_view type, std::string_view value);
// The text without the line "<type>=<value>" of [Default Applications]; a group left empty goes too.
std::string withoutDefaultApplication(std::string_view mimeappsText, std::string_view type, std::string_view value);
// The value of "<type>=" in [Default Applications], or nothing.
std::string defaultApplication(std::string_view mimeappsText, std::string_view type);

}  // namespace zord
