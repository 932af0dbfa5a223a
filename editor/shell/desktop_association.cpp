/*
 * Installs, checks and removes the user's desktop files, one association part at a time. files()
 * is the single source of what belongs where: it builds paths from folders_ and contents from the
 * built-in data and editorPath_, and isInstalled, hasAnyOf, install and remove walk that list
 * against the disk. Nothing is remembered between calls, so the disk is the state. The Open part
 * also edits mimeapps.list through the text-to-text functions at the end and then runs the
 * database tools. A ShellError that tests true is a failure.
 */
#include "desktop_association.h"

#include "editor/shell/desktop_data.h"
#include "package/safe_file.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. runTool passes it on, so a spawned tool inherits
// our environment.
extern char** environ;

namespace fs = std::filesystem;

namespace zord {
namespace {

constexpr std::string_view kDefaultGroup = "[Default Applications]";
constexpr const char* kMimeFileName = "zord-package.xml";
constexpr const char* kEditorIconName = "zord.svg";
constexpr const char* kPackageIconName = "application-x-3dgs-resource.svg";
// What mimeapps.list gets as the type's default application.
const std::string kDefaultValue = std::string(kDesktopEntryId) + ";";

// --- XDG folders ---

// An XDG variable's folder; relative values are invalid and ignored, as the base-directory rules say.
fs::path xdgFolder(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. templatesFolder passes an empty fallback to learn that
    // the variable gave nothing.
    if (value && *value && fs::path(value).is_absolute()) return value;
    return fallback;
}

// With HOME unset or empty the root stands in; dataHome then falls back to /.local/share.
fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// The value of XDG_TEMPLATES_DIR in a user-dirs.dirs text: "$HOME/..." or an absolute path, in quotes.
std::optional<fs::path> templatesEntry(const fs::path& userDirsFile, const fs::path& home) {
    std::ifstream in(userDirsFile);
    std::string line;
    // Kept until the end of the file, so a later valid line replaces an earlier one, as with shell
    // assignments.
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "XDG_TEMPLATES_DIR=\"";
        // The key must start the line, which also passes over lines commented out with '#'.
        if (line.rfind(key, 0) != 0) continue;
        const auto end = line.find('"', key.size());
        if (end == std::string::npos) continue;
        std::string value = line.substr(key.size(), end - key.size());
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            // Drops the six characters of "$HOME/", slash included, because home / "/x" would
            // discard home. A bare "$HOME" has only five, and substr throws past the end, hence
            // the min. "$HOME/Vorlagen" gives home / "Vorlagen"; "$HOME" gives home itself.
            found = home / value.substr(std::min<std::size_t>(value.size(), 6));
        } else if (fs::path(value).is_absolute()) {
            found = fs::path(value);
        }
    }
    return found;
}

// Appending an empty component gives both sides a trailing slash, so "/home/u" equals "/home/u/".
// The comparison is purely textual: symbolic links are not resolved.
bool sameFolder(const fs::path& a, const fs::path& b) {
    return fs::path(a).lexically_normal() / "" == fs::path(b).lexically_normal() / "";
}

// --- Desktop entry ---

// The general escapes of a desktop-entry string value.
std::string escapeString(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The entry as the project ships it, with Exec and TryExec naming this editor.
// A desktop file of the project with its program made this editor: "Exec=zord ARGUMENTS" starts editorPath
// with the same arguments, "TryExec=" names it.
std::string desktopFileFor(std::string_view data, const std::string& editorPath) {
    std::istringstream in{std::string(data)};
    std::string out, line;
    while (std::getline(in, line)) {
        // The prefix is ten characters long, so substr(10) is the argument part: "Exec=zord E %f"
        // keeps "E %f". Action groups have Exec lines of their own, and each one that matches is
        // rewritten.
        if (line.rfind("Exec=zord ", 0) == 0) line = "Exec=" + desktopExecLine(editorPath, line.substr(10));
        // TryExec is a plain string value, not a command line: it takes the string escapes, but no
        // quotes and no doubled '%'.
        if (line.rfind("TryExec=", 0) == 0) line = "TryExec=" + escapeString(editorPath);
        out += line + "\n";
    }
    return out;
}

// A script of GNOME Files' Scripts menu: it gets the selected files as its arguments and runs one editor
// command for each (or one for all).
std::string fileManagerScript(const std::string& editorPath, std::string_view command, bool eachFile) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // one and reopens it: /opt/it's/zord becomes '/opt/it'\''s/zord'.
    for (char c : editorPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // The second line carries the mark that markOf expects in files without an extension. Both
    // must change together, or scripts already installed would count as someone else's.
    std::string script = "#!/bin/sh\n# zord-owned: a command of the ZORD package editor\n";
    if (eachFile)
        script += "for file in \"$@\"; do " + quoted + " " + std::string(command) + " \"$file\"; done\n";
    else
        script += "exec " + quoted + " " + std::string(command) + " \"$@\"\n";
    return script;
}

// An empty package: the end record of a ZIP archive with no entries and no comment. The editor gives it its
// info block when it opens it.
std::string emptyPackage() {
    // 4 signature bytes and 18 zeros make the 22 bytes of the record. The explicit lengths matter
    // for the zeros, which would end a C string.
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

// --- Files ---

std::optional<std::string> readFile(const fs::path& path) {
    std::error_code error;
    // Follows links, so a link to a regular file is read; a folder, a dangling link or a missing
    // file gives nothing.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks at the link itself, not its target. A dangling link is therefore present, and as readFile
// gets nothing from it, isOurs says no and install refuses to replace it.
bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The mark by which we know our own files in their earlier or damaged forms.
std::string_view markOf(const fs::path& path) {
    const auto extension = path.extension();
    if (extension == ".desktop" || extension == ".thumbnailer") return "X-Zord-Owned=true";
    if (extension == ".xml" || extension == ".svg") return "zord-owned";
    if (extension.empty()) return "# zord-owned";  // a script
    // The empty package ends here: it has no room for a mark, so it is ours only while its bytes
    // are unchanged.
    return {};
}

// Only the owner's bit counts. Callers ask after readFile has already matched the contents.
bool isExecutable(const fs::path& path) {
    std::error_code error;
    return (fs::status(path, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

bool isOurs(const DesktopAssociation::File& file) {
    const auto contents = readFile(file.path);
    if (!contents) return false;
    const auto mark = markOf(file.path);
    // The mark is what recognises a file written for another editor path, whose bytes differ from
    // what we would write now.
    return *contents == file.contents || (!mark.empty() && contents->find(mark) != std::string::npos);
}

// Whether the user may create and remove files in `folder` (or in the nearest folder above it that exists,
// where it would be made). A folder nobody may write counts as read-only even for the superuser.
std::error_code checkFolderWritable(const fs::path& folder) {
    fs::path existing = folder;
    std::error_code error;
    // Climbs to the nearest folder that exists; the root is its own parent, which ends the climb
    // there.
    while (!existing.empty() && !fs::exists(existing, error)) {
        if (existing == existing.parent_path()) break;
        existing = existing.parent_path();
    }
    struct stat info {};
    if (::stat(existing.c_str(), &info) != 0) return {errno, std::generic_category()};
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    // access() alone would let the superuser through, so a folder without a single write bit is
    // turned down first.
    if ((info.st_mode & 0222) == 0 || ::access(existing.c_str(), W_OK) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

// Runs a desktop tool and waits for it. A tool that is not installed counts as done.
ShellError runTool(const char* program, const fs::path& argument) {
    posix_spawn_file_actions_t actions;
    // The tool's output goes to /dev/null, so its messages do not mix with the editor's own.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so both texts are copied into strings that outlive the
    // spawn.
    std::string name = program, arg = argument.string();
    char* argv[] = {name.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started == ENOENT) return {};
    // Serves both failures below. Only a failed start adds a system error; a tool that ran and
    // failed leaves it unset.
    ShellError failure = shellError(ShellErrorKind::DatabaseUpdate, program);
    failure.other = arg;
    if (started != 0) {
        failure.system = {started, std::generic_category()};
        return failure;
    }
    int status = 0;
    // A signal may interrupt the wait, which is then simply repeated. Other errors end the loop.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal has no exit status and counts as failed, like one that exits with
    // a nonzero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ShellError{} : failure;
}

}  // namespace

DesktopFolders DesktopFolders::fromEnvironment() {
    const fs::path home = homeFolder();
    DesktopFolders folders;
    folders.dataHome = xdgFolder("XDG_DATA_HOME", home / ".local" / "share");
    folders.configHome = xdgFolder("XDG_CONFIG_HOME", home / ".config");
    // Must follow configHome, since user-dirs.dirs is looked up in that folder.
    folders.templates = templatesFolder(folders.configHome, home);
    return folders;
}

fs::path templatesFolder(const fs::path& configHome, const fs::path& home) {
    fs::path folder = xdgFolder("XDG_TEMPLATES_DIR", {});
    if (folder.empty()) folder = templatesEntry(configHome / "user-dirs.dirs", home).value_or(home / "Templates");
    // The empty path travels on: files() then lists nothing for ShellNew, and install reports
    // NoTemplatesFolder.
    return sameFolder(folder, home) ? fs::path() : folder;
}

std::string desktopExecLine(std::string_view programPath, std::string_view arguments) {
    // '%' is doubled, being the field-code sign. A path with a reserved character is quoted, and inside
    // the quotes '"', '`', '$' and '\' take a backslash; a path without one is written as it is, since
    // simple readers of the line (xdg-open outside a known desktop) take quotes literally. The string
    // escapes then apply to the whole value.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // "/opt/zord" stays bare, "/opt/my apps/zord" gets quotes. '%' is not in the set, so
    // "/opt/50%/zord" becomes /opt/50%%/zord without quotes.
    const bool needsQuotes = programPath.find_first_of(kReserved) != std::string_view::npos;
    std::string argument = needsQuotes ? "\"" : "";
    for (char c : programPath) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        if (c == '%') argument += '%';
        argument += c;
    }
    if (needsQuotes) argument += "\"";
    // The second layer doubles the backslashes of the first: /opt/a$b/zord is quoted as
    // "/opt/a\$b/zord" and written as "/opt/a\\$b/zord". The arguments are appended as given, so
    // the caller must pass them already escaped.
    return escapeString(argument) + " " + std::string(arguments);
}

DesktopAssociation::DesktopAssociation(DesktopFolders folders, std::string editorPath)
    : folders_(std::move(folders)), editorPath_(std::move(editorPath)) {}

// The order of the list is the order of writing and removing. Paths must stay stable, since remove
// finds earlier installations only through them.
std::vector<DesktopAssociation::File> DesktopAssociation::files(AssociationPart part) const {
    const fs::path icons = folders_.dataHome / "icons" / "hicolor" / "scalable";
    switch (part) {
        case AssociationPart::Icon:
            return {{icons / "apps" / kEditorIconName, std::string(desktop_data::editorIcon())},
                    {icons / "mimetypes" / kPackageIconName, std::string(desktop_data::packageIcon())},
                    {folders_.dataHome / "thumbnailers" / "zord.thumbnailer",
                     desktopFileFor(desktop_data::thumbnailer(), editorPath_)}};
        case AssociationPart::Open:
            return {{folders_.dataHome / "mime" / "packages" / kMimeFileName, std::string(desktop_data::mimeType())},
                    {folders_.dataHome / "applications" / kDesktopEntryId,
                     desktopFileFor(desktop_data::desktopEntry(), editorPath_)}};
        case AssociationPart::ShellNew:
            if (folders_.templates.empty()) return {};
            return {{folders_.templates / kTemplateFileName, emptyPackage()}};
        case AssociationPart::ContextMenu: {
            const std::string packageMenu = desktopFileFor(desktop_data::packageActions(), editorPath_);
            const std::string fileMenu = desktopFileFor(desktop_data::fileActions(), editorPath_);
            const fs::path scripts = folders_.dataHome / "nautilus" / "scripts";
            std::vector<File> all;
            // Both KDE generations get the same two menus, whichever is in use, so install and
            // remove need not detect a version.
            for (const fs::path& menus :
                 {folders_.dataHome / "kio" / "servicemenus", folders_.dataHome / "kservices5" / "ServiceMenus"}) {
                all.push_back({menus / "zord-package-actions.desktop", packageMenu, true});
                all.push_back({menus / "zord-files-actions.desktop", fileMenu, true});
            }
            // These names have no extension, and markOf relies on that to choose the script mark.
            // Extraction runs the editor once per file, while adding passes the whole selection to
            // one run.
            all.push_back({scripts / "ZORD - Extract here", fileManagerScript(editorPath_, "E", true), true});
            all.push_back({scripts / "ZORD - Extract to folder", fileManagerScript(editorPath_, "X", true), true});
            all.push_back({scripts / "ZORD - Add to package", fileManagerScript(editorPath_, "A", false), true});
            return all;
        }
    }
    return {};
}

// The strict test: one missing, changed or non-executable file makes the part not installed. A
// script naming another editor path fails here, yet hasAnyOf still finds it by its mark.
bool DesktopAssociation::isInstalled(AssociationPart part) const {
    const auto all = files(part);
    if (all.empty()) return false;
    for (const auto& file : all) {
        if (readFile(file.path) != file.contents || (file.executable && !isExecutable(file.path))) return false;
    }
    if (part != AssociationPart::Open) return true;
    const auto mimeapps = readFile(folders_.configHome / "mimeapps.list");
    // The whole value must match. "zord.desktop;other.desktop;" is not ours, and remove would
    // leave it alone for the same reason.
    return mimeapps && defaultApplication(*mimeapps, kPackageMimeType) == kDefaultValue;
}

// The lenient test: one recognisable file is enough, or for Open the default entry alone, even
// when both files are gone.
bool DesktopAssociation::hasAnyOf(AssociationPart part) const {
    for (const auto& file : files(part)) {
        if (isOurs(file)) return true;
    }
    if (part != AssociationPart::Open) return false;
    const auto mimeapps = readFile(folders_.configHome / "mimeapps.list");
    return mimeapps && defaultApplication(*mimeapps, kPackageMimeType) == kDefaultValue;
}

ShellError DesktopAssociation::install(AssociationPart part) {
    const auto all = files(part);
    // Happens only for ShellNew without a templates folder; the other parts always list files.
    if (all.empty()) return shellError(ShellErrorKind::NoTemplatesFolder, {});
    // The checks, the read and the write below all use this resolved path, so they concern the
    // same file.
    const fs::path mimeapps = qx::linkedFile(folders_.configHome / "mimeapps.list");
    // Every target is checked before the first is written.
    for (const auto& file : all) {
        // Our own files pass even when outdated or damaged, which lets install repair them.
        if (present(file.path) && !isOurs(file)) return shellError(ShellErrorKind::ForeignFile, file.path.string());
        if (auto error = checkFolderWritable(file.path.parent_path()))
            return shellError(ShellErrorKind::FolderNotWritable, file.path.parent_path().string(), error);
    }
    if (part == AssociationPart::Open) {
        // mimeapps.list is written last, so its folder and the file are checked here, while
        // nothing has changed yet.
        if (auto error = checkFolderWritable(mimeapps.parent_path()))
            return shellError(ShellErrorKind::FolderNotWritable, mimeapps.parent_path().string(), error);
        if (auto error = qx::checkRewritable(mimeapps))
            return shellError(ShellErrorKind::FileWrite, mimeapps.string(), error);
    }
    std::vector<fs::path> made;
    // Removes only files this call created; those that were there before are not in the list.
    // Errors are ignored because the caller reports the failure that led here.
    auto undo = [&made] {
        std::error_code ignored;
        for (const auto& path : made) fs::remove(path, ignored);
    };
    for (const auto& file : all) {
        // Files already right are left untouched. One with the right contents but no execute bit
        // goes through the write again and gets its bit below.
        if (readFile(file.path) == file.contents && (!file.executable || isExecutable(file.path))) continue;
        // Has to be asked before replaceFile, after which the file exists either way.
        const bool isNew = !present(file.path);
        if (auto error = qx::replaceFile(file.path, file.contents, qx::FileAccess::KeepOrShared)) {
            undo();
            return shellError(ShellErrorKind::FileWrite, file.path.string(), error);
        }
        // Recorded before the permissions are set, so that a failure there removes this file as
        // well.
        if (isNew) made.push_back(file.path);
        std::error_code error;
        if (file.executable)
            fs::permissions(file.path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, error);
        if (error) {
            undo();
            return shellError(ShellErrorKind::FileWrite, file.path.string(), error);
        }
    }
    if (part != AssociationPart::Open) return {};
    // A missing list reads as empty text, and withDefaultApplication then creates the group.
    const std::string before = readFile(mimeapps).value_or("");
    const std::string after = withDefaultApplication(before, kPackageMimeType, kDefaultValue);
    if (after != before) {
        if (auto error = qx::replaceFile(mimeapps, after, qx::FileAccess::KeepOrShared)) {
            undo();
            return shellError(ShellErrorKind::FileWrite, mimeapps.string(), error);
        }
    }
    // A failing tool is reported, but the files and the default entry stay in place.
    return updateDatabases();
}

// Works in two passes: first the checks on everything that is ours, then the removal. A foreign
// file does not stop it; the first one becomes the result once the rest is done.
ShellError DesktopAssociation::remove(AssociationPart part) {
    const auto all = files(part);
    const fs::path mimeapps = qx::linkedFile(folders_.configHome / "mimeapps.list");
    const std::string mimeappsText = readFile(mimeapps).value_or("");
    // Decided on the text read above, and that same text is edited below, so the test and the edit
    // agree.
    const bool defaultIsOurs =
        part == AssociationPart::Open && defaultApplication(mimeappsText, kPackageMimeType) == kDefaultValue;
    for (const auto& file : all) {
        if (!isOurs(file)) continue;
        if (auto error = checkFolderWritable(file.path.parent_path()))
            return shellError(ShellErrorKind::FolderNotWritable, file.path.parent_path().string(), error);
    }
    if (defaultIsOurs) {
        if (auto error = qx::checkRewritable(mimeapps))
            return shellError(ShellErrorKind::FileWrite, mimeapps.string(), error);
    }
    ShellError result;
    bool databasesStale = false;
    for (const auto& file : all) {
        if (!present(file.path)) continue;
        if (!isOurs(file)) {
            if (!result) result = shellError(ShellErrorKind::ForeignFile, file.path.string());
            continue;
        }
        std::error_code error;
        // remove() also returns false when the file is already gone; only a set error is a
        // failure.
        if (!fs::remove(file.path, error) && error)
            return shellError(ShellErrorKind::FileRemove, file.path.string(), error);
        // Only the Open part has files that the two databases are built from.
        databasesStale = databasesStale || part == AssociationPart::Open;
    }
    if (defaultIsOurs) {
        const std::string after = withoutDefaultApplication(mimeappsText, kPackageMimeType, kDefaultValue);
        std::error_code error;
        // If nothing but blanks is left, our entry was all the list held, so the file goes instead
        // of staying empty.
        if (after.find_first_not_of(" \t\r\n") == std::string::npos) {
            fs::remove(mimeapps, error);
        } else {
            error = qx::replaceFile(mimeapps, after, qx::FileAccess::KeepOrShared);
        }
        if (error) return shellError(ShellErrorKind::FileWrite, mimeapps.string(), error);
    }
    if (databasesStale) {
        // A database failure takes precedence over a foreign file noted in result.
        if (auto error = updateDatabases()) return error;
    }
    return result;
}

ShellError DesktopAssociation::updateDatabases() const {
    // The MIME database that tells packages by their name, and the list of the applications of each type
    // that file managers offer under "Open With".
    if (auto error = runTool("update-mime-database", folders_.dataHome / "mime")) return error;
    // Reached only when the first tool succeeded or is not installed.
    return runTool("update-desktop-database", folders_.dataHome / "applications");
}

// --- mimeapps.list ---

namespace {

// A text cut at its newlines, with a note of whether the last line had one, so joinLines can
// restore it exactly.
struct Lines {
    std::vector<std::string> lines;
    bool finalNewline = true;
};

// "a\nb" gives two lines and finalNewline false; "a\n" gives one line and true; an empty text
// gives none. A '\r' stays in its line, so CRLF endings survive the round trip.
Lines splitLines(std::string_view text) {
    Lines result;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            result.lines.emplace_back(text.substr(start));
            result.finalNewline = false;
            break;
        }
        result.lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::string joinLines(const Lines& text) {
    std::string out;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        out += text.lines[i];
        if (i + 1 < text.lines.size() || text.finalNewline) out += '\n';
    }
    return out;
}

// Returns a view into the argument, which must outlive it. Dropping '\r' makes headers and keys
// match in CRLF files too.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isGroupHeader(std::string_view line) {
    return trimmed(line).starts_with('[');
}

// The range [header, end) of the default-application group, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> defaultGroup(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first group of that name is the one used, for reading and editing alike.
        if (trimmed(lines[i]) != kDefaultGroup) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !isGroupHeader(lines[end])) ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

// The line of the type inside [from, to), or nothing.
std::optional<std::size_t> typeLine(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                                    std::string_view type) {
    for (std::size_t i = from; i < to; ++i) {
        const auto equals = lines[i].find('=');
        // Compares the whole trimmed key, so a commented line does not match, its key starting
        // with '#'.
        if (equals != std::string::npos && trimmed(std::string_view(lines[i]).substr(0, equals)) == type) return i;
    }
    return std::nullopt;
}

std::string_view valueOf(std::string_view line) {
    // Expects a line found by typeLine, which guarantees the '='. Later '=' signs belong to the
    // value.
    return trimmed(line.substr(line.find('=') + 1));
}

}  // namespace

// An absent group, an absent line and an empty value all give an empty string.
std::string defaultApplication(std::string_view mimeappsText, std::string_view type) {
    const auto text = splitLines(mimeappsText);
    const auto group = defaultGroup(text.lines);
    if (!group) return {};
    const auto line = typeLine(text.lines, group->first + 1, group->second, type);
    return line ? std::string(valueOf(text.lines[*line])) : std::string();
}

std::string withDefaultApplication(std::string_view mimeappsText, std::string_view type, std::string_view value) {
    auto text = splitLines(mimeappsText);
    const std::string entry = std::string(type) + "=" + std::string(value);
    const auto group = defaultGroup(text.lines);
    if (!group) {
        // Adds a blank line as separator only when the text ends in a nonblank line; an empty text
        // starts directly with the header.
        if (!text.lines.empty() && !trimmed(text.lines.back()).empty()) text.lines.emplace_back();
        text.lines.emplace_back(kDefaultGroup);
        text.lines.push_back(entry);
        text.finalNewline = true;
        return joinLines(text);
    }
    if (const auto line = typeLine(text.lines, group->first + 1, group->second, type)) {
        text.lines[*line] = entry;
    } else {
        // After the group's last entry, before the blank lines that part it from the next group.
        std::size_t at = group->second;
        while (at > group->first + 1 && trimmed(text.lines[at - 1]).empty()) --at;
        // With the header at 0, an entry at 1 and blanks at 2 and 3, the entry goes in at 2. The
        // lower bound keeps it below the header when the group holds only blanks.
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
    // A text that lacked its last newline gains one, so the result can differ even when the entry
    // was already there.
    if (!text.finalNewline && !text.lines.empty()) text.finalNewline = true;
    return joinLines(text);
}

std::string withoutDefaultApplication(std::string_view mimeappsText, std::string_view type, std::string_view value) {
    auto text = splitLines(mimeappsText);
    const auto group = defaultGroup(text.lines);
    if (!group) return std::string(mimeappsText);
    const auto line = typeLine(text.lines, group->first + 1, group->second, type);
    // Another program's choice is kept, and the text comes back byte for byte.
    if (!line || valueOf(text.lines[*line]) != value) return std::string(mimeappsText);
    auto& lines = text.lines;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*line));
    // The erased line moved everything after it up by one, the end of the group included.
    const std::size_t end = group->second - 1;
    bool groupEmpty = true;
    // Any nonblank line, even a comment, keeps the group and its header.
    for (std::size_t i = group->first + 1; i < end; ++i) groupEmpty = groupEmpty && trimmed(lines[i]).empty();
    if (groupEmpty) {
        // The header goes with its blank lines, and the blank line that parted it from the group before.
        std::size_t from = group->first;
        if (from > 0 && trimmed(lines[from - 1]).empty()) --from;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return joinLines(text);
}

}  // namespace zord
