#include "registry.h"

#include "package/safe_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace zord {

struct FileRegistryHive::Key {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::unique_ptr<Key>> children;
};

namespace {

using Key = FileRegistryHive::Key;

constexpr std::array<std::pair<RegistryRoot, const char*>, 3> kRoots = {{
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE"},
}};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

Key* child(Key& parent, std::string_view name) {
    for (auto& c : parent.children) {
        if (sameName(c->name, name)) return c.get();
    }
    return nullptr;
}

Key* childOrNew(Key& parent, std::string_view name) {
    if (Key* existing = child(parent, name)) return existing;
    parent.children.push_back(std::make_unique<Key>());
    parent.children.back()->name = std::string(name);
    return parent.children.back().get();
}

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
    if (names.empty()) return nullptr;
    Key* parent = rootKey(top, root);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        parent = child(*parent, names[i]);
        if (!parent) return nullptr;
    }
    auto& siblings = parent->children;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return sameName(c->name, names.back()); });
    if (it == siblings.end()) return nullptr;
    if (onlyWithoutSubkeys && !(*it)->children.empty()) return nullptr;
    auto removed = std::move(*it);
    siblings.erase(it);
    return removed;
}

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
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

void writeKey(std::ostream& out, const Key& key, const std::string& path) {
    out << "\r\n[" << path << "]\r\n";
    for (const auto& [name, value] : key.values)
        out << (name.empty() ? std::string("@") : quote(name)) << '=' << quote(value) << "\r\n";
    for (const auto& c : key.children) writeKey(out, *c, path + '\\' + c->name);
}

void setValue(Key& key, std::string_view name, std::string_view value) {
    for (auto& [n, v] : key.values) {
        if (sameName(n, name)) {
            v = std::string(value);
            return;
        }
    }
    key.values.emplace_back(std::string(name), std::string(value));
}

}  // namespace

const char* registryRootName(RegistryRoot root) {
    for (const auto& [r, name] : kRoots) {
        if (r == root) return name;
    }
    return "";
}

FileRegistryHive::FileRegistryHive(std::string filePath) : filePath_(std::move(filePath)) {}

std::unique_ptr<Key> FileRegistryHive::load() const {
    auto top = std::make_unique<Key>();
    if (filePath_.empty()) return top;
    std::ifstream in(filePath_, std::ios::binary);
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            current = nullptr;
            const auto names = splitPath(std::string_view(line).substr(1, line.size() - 2));
            if (names.empty()) continue;
            const auto root =
                std::find_if(kRoots.begin(), kRoots.end(), [&](const auto& r) { return sameName(r.second, names[0]); });
            if (root == kRoots.end()) continue;
            current = rootKey(*top, root->first);
            for (std::size_t i = 1; i < names.size(); ++i) current = childOrNew(*current, names[i]);
            continue;
        }
        if (!current) continue;
        std::size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else {
            auto quoted = unquoteAt(line, pos);
            if (!quoted) continue;
            name = std::move(*quoted);
        }
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        auto value = unquoteAt(line, pos);
        if (!value || pos != line.size()) continue;
        setValue(*current, name, *value);
    }
    return top;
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
    if (!key) return std::nullopt;
    for (const auto& [n, v] : key->values) {
        if (sameName(n, name)) return v;
    }
    return std::nullopt;
}

bool FileRegistryHive::createKey(RegistryRoot root, std::string_view path) {
    if (hasLineBreak(path)) return false;
    auto top = load();
    if (find(*top, root, path)) return true;
    findOrCreate(*top, root, path);
    return save(*top);
}

bool FileRegistryHive::writeValue(RegistryRoot root, std::string_view path, std::string_view name,
                                  std::string_view value) {
    if (hasLineBreak(path)) return false;
    auto top = load();
    setValue(*findOrCreate(*top, root, path), name, value);
    return save(*top);
}

bool FileRegistryHive::deleteValue(RegistryRoot root, std::string_view path, std::string_view name) {
    auto top = load();
    Key* key = find(*top, root, path);
    if (!key) return false;
    const auto it =
        std::find_if(key->values.begin(), key->values.end(), [&](const auto& v) { return sameName(v.first, name); });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return save(*top);
}

bool FileRegistryHive::deleteKey(RegistryRoot root, std::string_view path) {
    auto top = load();
    if (!detach(*top, root, path, true)) return false;
    return save(*top);
}

bool FileRegistryHive::deleteTree(RegistryRoot root, std::string_view path) {
    auto top = load();
    if (!detach(*top, root, path, false)) return false;
    return save(*top);
}

std::vector<std::string> FileRegistryHive::subkeys(RegistryRoot root, std::string_view path) {
    auto top = load();
    std::vector<std::string> names;
    if (const Key* key = find(*top, root, path)) {
        for (const auto& c : key->children) names.push_back(c->name);
    }
    return names;
}

std::unique_ptr<RegistryHive> openUserRegistry(const std::string& userDataFolder) {
    // Without a user data folder the hive is empty and refuses every write.
    if (userDataFolder.empty()) return std::make_unique<FileRegistryHive>(std::string());
    return std::make_unique<FileRegistryHive>((fs::path(userDataFolder) / kRegistryFileName).string());
}

}  // namespace zord
