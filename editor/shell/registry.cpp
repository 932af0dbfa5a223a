/*
 * Keeps a registry-like tree of keys and string values in one text file. Each public operation
 * loads the whole file into a fresh tree, works on that tree and drops it on return; those that
 * change something write the whole tree back with save. Nothing is cached between calls, so
 * pointers into a tree are good only within the operation that loaded it. The helpers walk the
 * tree by path, and every lookup goes through the lower-case indexes, which have to be kept in
 * step with the ordered lists beside them. Loading may also rename an unreadable file, so even a
 * plain read can change the disk.
 */
#include "registry.h"

#include "package/safe_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace zord {

// A key with its values and subkeys in the hive's order, each also found by its lower-case name, so that a
// hive of many siblings is read in linear time.
struct FileRegistryHive::Key {
    std::string name;
    // File order is kept here, and names keep the spelling they were first given.
    std::vector<std::pair<std::string, std::string>> values;
    // Lower-case name to position in values; a removal shifts the positions, so the index is then
    // rebuilt.
    std::unordered_map<std::string, std::size_t> valueIndex;
    std::vector<std::unique_ptr<Key>> children;
    // Points at keys owned by children. Each key is allocated separately, so these pointers stay
    // good when the vector grows.
    std::unordered_map<std::string, Key*> childIndex;
};

namespace {

using Key = FileRegistryHive::Key;

// The order here is also the order in which save writes the roots.
constexpr std::array<std::pair<RegistryRoot, const char*>, 3> kRoots = {{
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE"},
}};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = lowerAscii(c);
    return lower;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Key names are split at "\"; empty names (doubled or outer separators) are dropped.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> names;
    std::string current;
    for (char c : path) {
        if (c == '\\') {
            // A moved-from string has no guaranteed content, so it is cleared before the next name
            // is collected.
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

// Key paths are written raw into a header line, so a line break in one would split the header and
// spoil the file. Value names and values need no such check, because quote escapes their breaks.
bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

Key* child(Key& parent, std::string_view name) {
    const auto found = parent.childIndex.find(lowerName(name));
    return found == parent.childIndex.end() ? nullptr : found->second;
}

// An existing key is returned whatever the case of the name asked for, and keeps its own spelling:
// asking for "SHELL" after "shell" gives the key named "shell".
Key* childOrNew(Key& parent, std::string_view name) {
    if (Key* existing = child(parent, name)) return existing;
    parent.children.push_back(std::make_unique<Key>());
    Key* added = parent.children.back().get();
    added->name = std::string(name);
    parent.childIndex.emplace(lowerName(name), added);
    return added;
}

// The root is added when missing, even during a lookup. A root path therefore always exists, and
// after a pure read the addition vanishes with the tree.
Key* rootKey(Key& top, RegistryRoot root) {
    return childOrNew(top, registryRootName(root));
}

Key* find(Key& top, RegistryRoot root, std::string_view path) {
    Key* key = rootKey(top, root);
    for (const auto& name : splitPath(path)) {
        key = child(*key, name);
        if (!key) return nullptr;
    }
    return key;
}

Key* findOrCreate(Key& top, RegistryRoot root, std::string_view path) {
    Key* key = rootKey(top, root);
    for (const auto& name : splitPath(path)) key = childOrNew(*key, name);
    return key;
}

// Detaches the key at path from its parent; null when it does not exist or is the root itself.
std::unique_ptr<Key> detach(Key& top, RegistryRoot root, std::string_view path, bool onlyWithoutSubkeys) {
    const auto names = splitPath(path);
    // An empty path means the root itself, which cannot be removed.
    if (names.empty()) return nullptr;
    Key* parent = rootKey(top, root);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        parent = child(*parent, names[i]);
        if (!parent) return nullptr;
    }
    Key* target = child(*parent, names.back());
    if (!target || (onlyWithoutSubkeys && !target->children.empty())) return nullptr;
    auto& siblings = parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == target; });
    // Ownership is taken out before the slot is erased, so the subtree lives on in the result
    // until the caller drops it.
    auto removed = std::move(*it);
    siblings.erase(it);
    // Without this the index would keep a pointer to a key that is about to be destroyed.
    parent->childIndex.erase(lowerName(names.back()));
    return removed;
}

// Escapes whatever would end the quoted text or the line early, so that unquoteAt gets the same
// text back: a"b is written as "a\"b", and a line feed becomes a backslash and an n.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text starting at pos (which holds the opening quote); pos ends after the closing quote.
std::optional<std::string> unquoteAt(std::string_view line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            const char e = line[++pos];
            // Any other escaped character stands for itself, which covers the backslash and the
            // quote.
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    // The line ended before a closing quote, so the text does not count.
    return std::nullopt;
}

// Writes the key's header and values, then its subkeys, each with its full path. The recursion
// goes no deeper than kMaxKeyDepth, since both the parser and the write operations hold keys to
// that limit.
void writeKey(std::ostream& out, const Key& key, const std::string& path) {
    out << "\r\n[" << path << "]\r\n";
    for (const auto& [name, value] : key.values)
        out << (name.empty() ? std::string("@") : quote(name)) << '=' << quote(value) << "\r\n";
    for (const auto& c : key.children) writeKey(out, *c, path + '\\' + c->name);
}

void setValue(Key& key, std::string_view name, std::string_view value) {
    // The position offered is the one a new value would get at the end of the list. If the name is
    // already indexed, emplace leaves the old position alone and only the text is replaced, so a
    // repeated name keeps its first place and spelling and takes the last value.
    const auto [found, added] = key.valueIndex.emplace(lowerName(name), key.values.size());
    if (added)
        key.values.emplace_back(std::string(name), std::string(value));
    else
        key.values[found->second].second = std::string(value);
}

const std::string* valueOf(const Key& key, std::string_view name) {
    const auto found = key.valueIndex.find(lowerName(name));
    return found == key.valueIndex.end() ? nullptr : &key.values[found->second].second;
}

// The value must exist, because the search result is used unchecked; deleteValue tests for it
// first.
void removeValue(Key& key, std::string_view name) {
    const auto found = key.valueIndex.find(lowerName(name));
    key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Each value after the erased one has moved down by one, so all positions are taken anew.
    key.valueIndex.clear();
    for (std::size_t i = 0; i < key.values.size(); ++i) key.valueIndex.emplace(lowerName(key.values[i].first), i);
}

// A line "name"="value" or @="value" of a key; other lines are skipped.
void readValueLine(std::string_view line, Key& key) {
    std::size_t pos = 0;
    std::string name;
    // Reading the first character relies on parseHive having skipped empty lines. For "@" the name
    // stays empty, which marks the default value.
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto quoted = unquoteAt(line, pos);
        if (!quoted) return;
        name = std::move(*quoted);
    }
    if (pos >= line.size() || line[pos] != '=') return;
    ++pos;
    auto value = unquoteAt(line, pos);
    // Text after the closing quote makes the whole line invalid: "A"="x" y sets nothing. An
    // unquoted value such as "A"=dword:1 is passed over too.
    if (!value || pos != line.size()) return;
    setValue(key, name, *value);
}

}  // namespace

const char* registryRootName(RegistryRoot root) {
    for (const auto& [r, name] : kRoots) {
        if (r == root) return name;
    }
    return "";
}

FileRegistryHive::FileRegistryHive(std::string filePath) : filePath_(std::move(filePath)) {}

// Reads the hive. A file that cannot be read as a hive (not a regular file, unreadable, larger than any hive
// the editor writes, or a key nested deeper than it ever nests one) is set aside beside it and reported once
// through onSetAside; the hive is then empty.
std::unique_ptr<Key> FileRegistryHive::load() const {
    auto top = std::make_unique<Key>();
    if (filePath_.empty()) return top;
    std::string bytes;
    const std::error_code error = qx::readRegularFile(filePath_, bytes, kMaxHiveSize);
    // No hive yet, or no folder for one: an empty hive (writes say whether the folder can be made).
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return top;
    if (error) {
        setAside(error == std::errc::file_too_large ? HiveProblem::TooLarge
                 : error == std::errc::not_supported ? HiveProblem::NotAFile
                                                     : HiveProblem::CannotRead,
                 error);
        return std::make_unique<Key>();
    }
    if (!parseHive(bytes, *top)) {
        setAside(HiveProblem::TooDeep, {});
        // Keys parsed before the limit was hit are thrown away with the old tree, so callers get
        // all of a hive or none of it.
        return std::make_unique<Key>();
    }
    return top;
}

void FileRegistryHive::setAside(HiveProblem problem, std::error_code detail) const {
    const fs::path file(filePath_);
    // For example "registry.reg" becomes "registryOld.reg" in the same folder. A file already
    // there under that name is replaced by the rename.
    const fs::path aside = file.parent_path() / (file.stem().string() + "Old" + file.extension().string());
    std::error_code renamed;
    fs::rename(file, aside, renamed);
    if (onSetAside) onSetAside({problem, detail, filePath_, aside.string(), !renamed});
}

// The lines of a hive: "[ROOT\key\...]" starts a key, "name"="value" or @="value" sets a value in it; other
// lines are skipped. False when a key is nested deeper than kMaxKeyDepth.
bool FileRegistryHive::parseHive(std::string_view text, Key& top) {
    // Null until a header names a known root; value lines met meanwhile are skipped.
    Key* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // Reset before the header is examined, so that values under an empty or unknown header
            // do not land in the key before it.
            current = nullptr;
            const auto names = splitPath(line.substr(1, line.size() - 2));
            // The count includes the root name, so a header may hold the root and at most 63 names
            // below it.
            if (names.size() > kMaxKeyDepth) return false;
            if (names.empty()) continue;
            const auto root =
                std::find_if(kRoots.begin(), kRoots.end(), [&](const auto& r) { return sameName(r.second, names[0]); });
            if (root == kRoots.end()) continue;
            current = rootKey(top, root->first);
            // A header that appears twice leads to the same key, and its values are merged.
            for (std::size_t i = 1; i < names.size(); ++i) current = childOrNew(*current, names[i]);
        } else if (current) {
            readValueLine(line, *current);
        }
    }
    return true;
}

bool FileRegistryHive::save(const Key& top) const {
    if (filePath_.empty()) return false;
    std::ostringstream out;
    out << "; zord registry hive\r\n";
    for (const auto& [root, rootName] : kRoots) {
        for (const auto& c : top.children) {
            if (sameName(c->name, rootName)) writeKey(out, *c, rootName);
        }
    }
    // replaceFile reports an error, so its negation means the hive was written.
    return !qx::replaceFile(filePath_, out.str(), qx::FileAccess::Private);
}

bool FileRegistryHive::keyExists(RegistryRoot root, std::string_view path) {
    auto top = load();
    return find(*top, root, path) != nullptr;
}

std::optional<std::string> FileRegistryHive::readValue(RegistryRoot root, std::string_view path,
                                                       std::string_view name) {
    auto top = load();
    const Key* key = find(*top, root, path);
    const std::string* value = key ? valueOf(*key, name) : nullptr;
    // The text is copied out because the tree it lives in ends with this call.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

bool FileRegistryHive::createKey(RegistryRoot root, std::string_view path) {
    // The path leaves out the root, which takes one level of the limit: 63 names pass and 64 are
    // refused, matching what parseHive will read back.
    if (hasLineBreak(path) || splitPath(path).size() >= kMaxKeyDepth) return false;
    auto top = load();
    // An existing key counts as success and the file is not rewritten.
    if (find(*top, root, path)) return true;
    findOrCreate(*top, root, path);
    return save(*top);
}

bool FileRegistryHive::writeValue(RegistryRoot root, std::string_view path, std::string_view name,
                                  std::string_view value) {
    if (hasLineBreak(path) || splitPath(path).size() >= kMaxKeyDepth) return false;
    auto top = load();
    setValue(*findOrCreate(*top, root, path), name, value);
    return save(*top);
}

bool FileRegistryHive::deleteValue(RegistryRoot root, std::string_view path, std::string_view name) {
    auto top = load();
    Key* key = find(*top, root, path);
    // A missing key or value gives false without touching the file.
    if (!key || !valueOf(*key, name)) return false;
    removeValue(*key, name);
    return save(*top);
}

bool FileRegistryHive::deleteKey(RegistryRoot root, std::string_view path) {
    auto top = load();
    // The detached key is destroyed at once; only the remaining tree is saved. The true flag makes
    // a key with subkeys stay.
    if (!detach(*top, root, path, true)) return false;
    return save(*top);
}

bool FileRegistryHive::deleteTree(RegistryRoot root, std::string_view path) {
    auto top = load();
    // The false flag lets the key go together with all its subkeys.
    if (!detach(*top, root, path, false)) return false;
    return save(*top);
}

std::vector<std::string> FileRegistryHive::subkeys(RegistryRoot root, std::string_view path) {
    auto top = load();
    std::vector<std::string> names;
    // A missing key gives an empty list, just like a key without subkeys; keyExists tells them
    // apart.
    if (const Key* key = find(*top, root, path)) {
        for (const auto& c : key->children) names.push_back(c->name);
    }
    return names;
}

std::unique_ptr<RegistryHive> openUserRegistry(
    const std::string& userDataFolder, std::function<void(const FileRegistryHive::SetAsideReport&)> onSetAside) {
    // Without a user data folder the hive is empty and refuses every write.
    if (userDataFolder.empty()) return std::make_unique<FileRegistryHive>(std::string());
    auto hive = std::make_unique<FileRegistryHive>((fs::path(userDataFolder) / kRegistryFileName).string());
    // Setting the callback after construction misses no report, since the constructor only stores
    // the path and the file is first read by an operation.
    hive->onSetAside = std::move(onSetAside);
    return hive;
}

}  // namespace zord
