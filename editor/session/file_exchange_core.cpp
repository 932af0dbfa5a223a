/*
 * Decides what dropped or pasted files do, makes and sweeps the private folders that extracted
 * entries go into, and works out the command that opens a file in an external editor. Nothing is
 * remembered between calls: results come from the arguments, the environment and the file system.
 * For editing, editorCommand ties the pieces together: it tries the configured text first, then
 * looks up a desktop entry for the MIME types, and both routes end in commandForFile. Stamps taken
 * with stampOf before and after the editor ran are what handedToRunningInstance compares.
 */
#include "editor/session/file_exchange_core.h"

#include "editor/archive/archive_names.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace zord {

namespace fs = std::filesystem;

namespace {

// Folds A to Z only, whatever the locale, so bytes of a UTF-8 sequence pass through unchanged.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The one rule for adding, shared by acceptDroppedFiles and planDrop so that the two cannot drift
// apart.
bool addingAllowed(const DropContext& context) {
    return !context.openPackage.empty() && context.editable && context.idle;
}

// With no package open, openPackage is empty and cannot equal a path that ends in .gsr, so any
// lone package counts as another one.
bool singleOtherPackage(const std::vector<std::string>& files, const DropContext& context) {
    return files.size() == 1 && isPackageFile(files.front()) && !equalIgnoringCase(files.front(), context.openPackage);
}

// Empty parts are dropped. "a;;b;" gives "a" and "b": the second part has end equal to start, and
// the last pass begins at the text's size, where find fails and min brings the end back to the
// size.
std::vector<std::string> splitList(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Stripping the carriage return lets files with CRLF line ends parse the same way as those with
// plain newlines.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The keys of one group of an ini-style file (mimeapps.list, a desktop entry, mimeinfo.cache).
std::map<std::string, std::string> readGroup(const std::string& path, std::string_view group) {
    // A file that cannot be opened gives an empty map, the same as a file without the group, so
    // callers need no separate check.
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Any other header switches this off again, so keys of later groups are not mixed in.
            inGroup = text == "[" + std::string(group) + "]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inGroup || equals == std::string::npos) continue;
        // emplace keeps the first value when a key is repeated. The split is at the first equals
        // sign, so a value such as "app --file=%f" stays whole.
        keys.emplace(trimmed(std::string_view(text).substr(0, equals)),
                     trimmed(std::string_view(text).substr(equals + 1)));
    }
    return keys;
}

// The order is the precedence, since firstEntry stops at the first hit: the user's configuration,
// the system configuration, then the data folders. Empty homes are skipped because they would
// otherwise name a file in the root folder.
std::vector<std::string> mimeappsLists(const XdgDirs& dirs) {
    std::vector<std::string> lists;
    if (!dirs.configHome.empty()) lists.push_back(dirs.configHome + "/mimeapps.list");
    for (const std::string& dir : dirs.configDirs) lists.push_back(dir + "/mimeapps.list");
    if (!dirs.dataHome.empty()) lists.push_back(dirs.dataHome + "/applications/mimeapps.list");
    for (const std::string& dir : dirs.dataDirs) lists.push_back(dir + "/applications/mimeapps.list");
    return lists;
}

std::vector<std::string> applicationFolders(const XdgDirs& dirs) {
    std::vector<std::string> folders;
    if (!dirs.dataHome.empty()) folders.push_back(dirs.dataHome + "/applications");
    for (const std::string& dir : dirs.dataDirs) folders.push_back(dir + "/applications");
    return folders;
}

// The file of a desktop entry id ("org.gnome.gedit.desktop", or "kde-kate.desktop" for kde/kate.desktop).
std::optional<std::string> desktopEntryFile(const std::string& id, const XdgDirs& dirs) {
    // An id comes from a list file and is joined to a folder path, so one with a slash is refused:
    // it could otherwise lead out of the applications folders.
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    for (const std::string& folder : applicationFolders(dirs)) {
        std::error_code ec;
        std::string candidate = folder + "/" + id;
        if (fs::is_regular_file(candidate, ec)) return candidate;
        // Only the first dash becomes a folder separator: "a-b-c.desktop" is tried as
        // "a/b-c.desktop". Both spellings are tried in one folder before the next, less preferred
        // folder is looked at.
        const std::size_t dash = id.find('-');
        if (dash == std::string::npos) continue;
        candidate = folder + "/" + id.substr(0, dash) + "/" + id.substr(dash + 1);
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// The first desktop entry of one key across the files' group that exists.
std::optional<std::string> firstEntry(const std::vector<std::string>& files, std::string_view group,
                                      const std::string& mimeType, const XdgDirs& dirs) {
    for (const std::string& file : files) {
        const auto keys = readGroup(file, group);
        const auto found = keys.find(mimeType);
        if (found == keys.end()) continue;
        // An id whose desktop file is not installed is passed over, and the search goes on with
        // the next id and then with the next file.
        for (const std::string& id : splitList(found->second, ';'))
            if (auto entry = desktopEntryFile(id, dirs)) return entry;
    }
    return std::nullopt;
}

// A desktop entry's string escapes (\s, \n, \t, \r, \\) resolved.
std::string unescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                // The backslash stays with its character, so an escaped quote still reaches
                // execWords as an escaped quote and does not end the quoted part.
                out += '\\';
                out += next;
                break;  // left for the quoting rules
        }
    }
    return out;
}

// One word with its quotes removed. The flag is set when any part of the word was quoted;
// commandForFile uses it to keep a deliberately empty argument and to tell a bare %F from a quoted
// one.
struct ExecWord {
    std::string text;
    bool quoted = false;
};

// The words of an Exec line: separated by spaces, double quotes group, and inside them a backslash escapes
// '"', '`', '$' and '\'. Nothing for an unterminated quote.
std::optional<std::vector<ExecWord>> execWords(std::string_view line) {
    std::vector<ExecWord> words;
    ExecWord word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Opening the word here, before any character is read, is what makes an empty pair of
            // quotes count as a word.
            inWord = true;
            word.quoted = true;
            // The loop moves the outer index and leaves it on the closing quote, which the outer
            // loop then steps over. The word is not ended there, so a"b c"d becomes the single
            // word "ab cd".
            for (++i;; ++i) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos)
                    ++i;
                word.text += line[i];
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // Clears the quoted flag as well as the text, so that it does not carry over to the
            // next word.
            word = {};
            inWord = false;
        } else {
            // Outside quotes a backslash makes any next character literal, so an escaped space
            // does not end the word.
            if (c == '\\' && i + 1 < line.size()) ++i;
            word.text += line[i];
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace

// --- dropped and pasted file lists ------------------------------------------------------------------------

bool isPackageFile(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The name must be longer than the extension: "a.GSR" passes, a file called just ".gsr" does
    // not. Only the name is looked at, the file is not opened.
    return name.size() > 4 && equalIgnoringCase(name.substr(name.size() - 4), ".gsr");
}

// A quick answer without touching the files; what the drop then does is settled by planDrop. A
// lone package is accepted even when dropping in is switched off or a drag out is running, because
// those two conditions guard only the adding of files.
bool acceptDroppedFiles(const std::vector<std::string>& files, const DropContext& context) {
    if (context.dropInEnabled && !context.draggingOut && !files.empty() && addingAllowed(context)) return true;
    return files.size() == 1 && isPackageFile(files.front());
}

DropPlan planDrop(const std::vector<std::string>& files, const DropContext& context,
                  const std::function<bool(const std::string&)>& isFolder) {
    DropPlan plan;
    if (files.empty()) return plan;
    // Comes before the adding rule, so one other package is opened even where adding would be
    // allowed. Two packages dropped together, or the package that is already open, go on to the
    // adding rule instead.
    if (singleOtherPackage(files, context)) {
        plan.kind = DropPlan::Kind::OpenPackage;
        plan.package = files.front();
        return plan;
    }
    if (!addingAllowed(context)) return plan;
    plan.kind = DropPlan::Kind::AddFiles;
    for (const std::string& file : files) {
        if (isFolder(file)) {
            std::string folder = file;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            plan.addSpec.push_back(folder + "/*.*");
        } else {
            plan.addSpec.push_back(file);
        }
    }
    return plan;
}

std::vector<std::string> unstorableFiles(const std::vector<std::string>& files,
                                         const std::function<bool(const std::string&)>& isFolder) {
    std::vector<std::string> refused;
    for (const std::string& file : files) {
        // Folders are not judged by their own name, and the files inside them are not looked at
        // here.
        if (isFolder(file)) continue;
        const std::size_t slash = file.find_last_of('/');
        if (!isStorableEntryName(slash == std::string::npos ? file : file.substr(slash + 1))) refused.push_back(file);
    }
    return refused;
}

// --- private folders --------------------------------------------------------------------------------------

std::string transferBaseFolder() {
    // The runtime folder is used only if it is a real directory, not a link, owned by this user
    // and closed to everyone else: mode 0700 masked with 077 gives 0 and passes, 0750 gives 050
    // and falls through to the temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat info {};
        if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 077) == 0)
            return runtime;
    }
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : temp.string();
}

namespace {

// The mark inside every transfer folder the editor makes: the start-up sweep removes no folder without it.
constexpr const char* kTransferMark = ".zord-transfer";

// lstat does not follow links, so a link with the mark's name does not count, nor does a mark
// owned by another user.
bool hasTransferMark(const fs::path& folder) {
    struct stat info {};
    return ::lstat((folder / kTransferMark).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

std::optional<std::string> makePrivateFolder(const std::string& base) {
    // mkdtemp writes the chosen name over the six X characters in place, so this string becomes
    // the path that is returned.
    std::string pattern = base + "/gsrXXXXXX";
    if (!::mkdtemp(pattern.data())) return std::nullopt;  // mkdtemp makes it 0700
    const int mark =
        ::open((fs::path(pattern) / kTransferMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without its mark the folder would be skipped by removeStaleTransferFolders for good, so it
    // is removed at once and the call fails.
    if (mark < 0) {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
        return std::nullopt;
    }
    ::close(mark);
    return pattern;
}

// Returns how many folders were removed completely. A base that cannot be opened gives an empty
// iteration and 0.
int removeStaleTransferFolders(const std::string& base, std::chrono::system_clock::time_point now,
                               std::chrono::hours maxAge) {
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        // Nine characters are "gsr" plus the six that mkdtemp fills in, matching the pattern in
        // makePrivateFolder; change the two together.
        if (name.size() != 9 || name.compare(0, 3, "gsr") != 0) continue;
        struct stat info {};
        // lstat reports a link as a link, so one pointing to a directory is skipped and its target
        // left alone.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (!hasTransferMark(entry.path())) continue;  // a folder of that name the editor did not make
        const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
        if (now - changed < maxAge) continue;
        std::error_code removeError;
        // On failure remove_all returns the largest value of its type, which is also above 0, so
        // the error code has to be tested too.
        if (fs::remove_all(entry.path(), removeError) > 0 && !removeError) ++removed;
    }
    return removed;
}

// The explicit length of 3 is needed because the set contains a NUL character, at which a view
// built from the plain literal would end.
bool isPlainEntryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// All or nothing: the first name that is not plain is reported through refused and no list is
// returned. Otherwise targets keep the order of the names, one for each.
std::optional<std::vector<std::string>> targetList(const std::string& folder, const std::vector<std::string>& names,
                                                   std::string* refused) {
    std::vector<std::string> targets;
    targets.reserve(names.size());
    for (const std::string& name : names) {
        if (!isPlainEntryName(name)) {
            if (refused) *refused = name;
            return std::nullopt;
        }
        targets.push_back(folder + "/" + name);
    }
    return targets;
}

// --- external editing -------------------------------------------------------------------------------------

XdgDirs XdgDirs::fromEnvironment() {
    const auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    const std::string home = env("HOME");
    XdgDirs dirs;
    dirs.configHome = env("XDG_CONFIG_HOME").empty() ? home + "/.config" : env("XDG_CONFIG_HOME");
    dirs.dataHome = env("XDG_DATA_HOME").empty() ? home + "/.local/share" : env("XDG_DATA_HOME");
    dirs.configDirs = splitList(env("XDG_CONFIG_DIRS").empty() ? "/etc/xdg" : env("XDG_CONFIG_DIRS"), ':');
    dirs.dataDirs = splitList(env("XDG_DATA_DIRS").empty() ? "/usr/local/share:/usr/share" : env("XDG_DATA_DIRS"), ':');
    return dirs;
}

// Returns the program followed by its arguments. With the file /t/a.txt, "app %U" gives app and
// /t/a.txt, "app --file=%f" gives app and --file=/t/a.txt, and "app -x" gets the path appended at
// the end. The line is split into words before the path is put in, so a path with spaces remains
// one argument.
std::optional<std::vector<std::string>> commandForFile(std::string_view execLine, const std::string& file) {
    const auto words = execWords(unescapeValue(execLine));
    if (!words || words->empty()) return std::nullopt;
    // The program is never the file itself: that would run the extracted entry.
    if (words->front().text.find('%') != std::string::npos) return std::nullopt;
    std::vector<std::string> arguments;
    bool placed = false;
    for (const ExecWord& word : *words) {
        if (!word.quoted && (word.text == "%f" || word.text == "%F" || word.text == "%u" || word.text == "%U")) {
            // The URL codes also get the plain path, not a file URL.
            arguments.push_back(file);
            placed = true;
            continue;
        }
        std::string text;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            if (word.text[i] != '%' || i + 1 == word.text.size()) {
                text += word.text[i];
                continue;
            }
            const char code = word.text[++i];
            if (code == '%') {
                text += '%';
            } else if (code == 'f' || code == 'u') {
                text += file;
                placed = true;
            }  // %F and %U inside a word, %i, %c, %k and deprecated codes are dropped
        }
        // A word that held nothing but dropped codes, such as a lone %i, disappears, while an
        // empty quoted word is kept as an empty argument.
        if (!text.empty() || word.quoted) arguments.push_back(std::move(text));
    }
    // The program name is empty when the line starts with an empty pair of quotes.
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    if (!placed) arguments.push_back(file);
    return arguments;
}

std::optional<std::string> defaultDesktopEntry(const std::vector<std::string>& mimeTypes, const XdgDirs& dirs) {
    const std::vector<std::string> lists = mimeappsLists(dirs);
    std::vector<std::string> caches;
    for (const std::string& folder : applicationFolders(dirs)) caches.push_back(folder + "/mimeinfo.cache");
    // The caller's order of types outranks the kind of source: a cache entry for the first type
    // wins over an explicit default for the second. Within one type, defaults come before added
    // associations, and the cache is the last resort.
    for (const std::string& type : mimeTypes) {
        if (auto entry = firstEntry(lists, "Default Applications", type, dirs)) return entry;
        if (auto entry = firstEntry(lists, "Added Associations", type, dirs)) return entry;
        if (auto entry = firstEntry(caches, "MIME Cache", type, dirs)) return entry;
    }
    return std::nullopt;
}

std::optional<std::string> desktopEntryExec(const std::string& desktopFile) {
    const auto keys = readGroup(desktopFile, "Desktop Entry");
    const auto exec = keys.find("Exec");
    if (exec == keys.end() || exec->second.empty()) return std::nullopt;
    // The value is returned raw, as commandForFile resolves the escapes itself; doing it here as
    // well would resolve them twice.
    return exec->second;
}

EditorCommand editorCommand(const std::string& configured, const std::vector<std::string>& mimeTypes,
                            const XdgDirs& dirs, const std::string& file) {
    EditorCommand command;
    // Blank text means that nothing is configured, which is not reported as a refusal.
    if (!trimmed(configured).empty()) {
        if (auto arguments = commandForFile(configured, file)) {
            command.arguments = std::move(*arguments);
            return command;
        }
        // The search still goes on to the desktop default, so a result can carry both this flag
        // and usable arguments.
        command.configuredRefused = true;
    }
    const auto entry = defaultDesktopEntry(mimeTypes, dirs);
    const auto exec = entry ? desktopEntryExec(*entry) : std::nullopt;
    if (auto arguments = exec ? commandForFile(*exec, file) : std::nullopt) command.arguments = std::move(*arguments);
    return command;
}

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uintmax_t>(info.st_size);
    // Nanoseconds in one number: 2 s and 5 ns become 2000000005. A second save within the same
    // second thus still changes the stamp where the file system records such fine times.
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// Both conditions are needed: a program that ended quickly but changed the file has done its edit,
// and one that ran for kHandOverTime or longer is taken as the editor itself even if nothing was
// saved.
bool handedToRunningInstance(std::chrono::milliseconds ranFor, const FileStamp& before, const FileStamp& after) {
    return ranFor < kHandOverTime && before == after;
}

}  // namespace zord
