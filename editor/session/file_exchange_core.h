// The logic of moving files between a package and the desktop, without widgets: which dropped or pasted file
// lists are taken and what becomes of them, the private folders that entries are rendered into for a copy, a
// drag or an external edit, and which program edits an extracted entry. The Qt side is file_exchange.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

// --- dropped and pasted file lists ------------------------------------------------------------------------

// The window's state that a drop or paste depends on.
struct DropContext {
    bool dropInEnabled = true;  // "ShellExtensions\DragAndDrop\DropFilesIn" (drops only)
    bool draggingOut = false;   // the window runs a drag of its own
    std::string openPackage;    // empty: no package open
    bool editable = false;
    bool idle = true;
};

// Whether the path names a package file: its extension is ".gsr" in any letter case.
bool isPackageFile(std::string_view path);

// The accept rule of the drop target: files may be added to the open package, or a single package file is
// dragged.
bool acceptDroppedFiles(const std::vector<std::string>& files, const DropContext& context);

struct DropPlan {
    enum class Kind { Nothing, OpenPackage, AddFiles };
    Kind kind = Kind::Nothing;
    std::string package;               // OpenPackage: the file to open
    std::vector<std::string> addSpec;  // AddFiles: each file, each folder as "folder/*.*"
};
// What a drop or paste of the files does: one package file other than the open one (compared without regard
// to case) is opened; otherwise the files are added to an open, editable, idle package.
DropPlan planDrop(const std::vector<std::string>& files, const DropContext& context,
                  const std::function<bool(const std::string&)>& isFolder);

// The files of the list whose own names a package cannot store (a control character such as a line break, a
// wildcard or another character a Windows reader could not write); a folder is judged by its files when they
// are added, not by its name.
std::vector<std::string> unstorableFiles(const std::vector<std::string>& files,
                                         const std::function<bool(const std::string&)>& isFolder);

// --- private folders --------------------------------------------------------------------------------------

// The folder that private transfer folders are made in: the user's runtime folder when it is usable (a
// folder of this user's that no one else may enter), else the system's temporary folder.
std::string transferBaseFolder();

// A new folder below `base` with an unpredictable name ("gsr" and six random characters) that only its owner may
// enter, marked as the editor's own transfer folder (an empty ".zord-transfer" file in it); nothing when it
// cannot be made.
std::optional<std::string> makePrivateFolder(const std::string& base);

// Removes this user's transfer folders below `base` that nothing has changed for `maxAge`; the number removed.
// Only folders the editor made (with its mark) are removed; symbolic links, folders of other users and a
// user's own folder that only has a name like them are left alone.
int removeStaleTransferFolders(const std::string& base, std::chrono::system_clock::time_point now,
                               std::chrono::hours maxAge = std::chrono::hours(24));

// Whether an entry name can become a file directly inside a folder: not empty, no separator, not "." or "..".
bool isPlainEntryName(std::string_view name);

// The target list of a copy or drag: the folder followed by each entry name, in order. Nothing when a name
// would not stay inside the folder; `refused` then names it.
std::optional<std::vector<std::string>> targetList(const std::string& folder, const std::vector<std::string>& names,
                                                   std::string* refused = nullptr);

// --- external editing -------------------------------------------------------------------------------------

// The freedesktop folders that hold MIME defaults and application entries.
struct XdgDirs {
    std::string configHome;
    std::vector<std::string> configDirs;
    std::string dataHome;
    std::vector<std::string> dataDirs;
    static XdgDirs fromEnvironment();
};

// The arguments of a desktop entry's Exec value (or a configured command line) for one file: quoting and
// escapes resolved, %f/%F/%u/%U replaced by the file, %% by "%", other field codes dropped; the file is
// appended when the line names no place for it. Nothing for an empty or badly quoted line.
std::optional<std::vector<std::string>> commandForFile(std::string_view execLine, const std::string& file);

// The desktop entry file of the default application for the first of the MIME types that has one (the type
// itself first, then its parents): the "Default Applications" of the mimeapps.list files, then their "Added
// Associations", then the system's mimeinfo.cache.
std::optional<std::string> defaultDesktopEntry(const std::vector<std::string>& mimeTypes, const XdgDirs& dirs);

// The Exec value of a desktop entry's [Desktop Entry] group.
std::optional<std::string> desktopEntryExec(const std::string& desktopFile);

// The program and arguments that edit `file` (empty: nothing can): the configured command line when there is
// one it can run, else the desktop's default application for the file's MIME types. A configured line that
// cannot run (no program, only the file: "%f") is refused and said so.
struct EditorCommand {
    std::vector<std::string> arguments;
    bool configuredRefused = false;
};
EditorCommand editorCommand(const std::string& configured, const std::vector<std::string>& mimeTypes,
                            const XdgDirs& dirs, const std::string& file);

// What a file looked like at one moment, to tell whether a program changed it.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // nanoseconds of the file clock
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

// Programs that hand a file to an instance already running end at once; such an end is not the end of editing.
inline constexpr std::chrono::milliseconds kHandOverTime{3000};
// Whether the started program ended because it handed the file on: it ended within kHandOverTime and left the
// file as it was.
bool handedToRunningInstance(std::chrono::milliseconds ranFor, const FileStamp& before, const FileStamp& after);

}  // namespace zord
