#include "plugin_scripts.h"

#include "package/conventions.h"
#include "plugin/host/engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace qxdiff {
namespace {

using Random = std::mt19937_64;

const std::string kStartup = "\n== QX engine v1.3\n==  Support for custom resources engaged.\n";
const std::string kUnloaded = " (QX engine unloaded)\n";

std::string baseName(const std::string& name) {
    return name.substr(name.find_last_of("/\\") + 1);
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The output a script should give: the plug-in's diag text with qxhost's "= CODE" line after each call. The
// code of an entry that fails is not fixed by the rules (a decompressor's, a checksum's or a short count):
// "= ?" stands for any code but 0, and the codes met there are collected.
class ExpectedOutput {
public:
    void diag(const std::string& text) { text_ += "\nQX Engine: " + text; }
    void text(const std::string& text) { text_ += text; }
    void code(int value) {
        startLine();
        text_ += "= " + std::to_string(value) + "\n";
    }
    void failureCode() {
        startLine();
        text_ += "= ?\n";
    }
    void startLine() {
        if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string shortened(const std::string& line) {
    return line.size() > 160 ? line.substr(0, 160) + "..." : line;
}

// Compares line by line; "= ?" takes any non-zero code, which goes to codes. Returns the first difference.
std::string compareOutput(const std::string& expected, const std::string& actual, std::vector<int>& codes) {
    const std::vector<std::string> want = lines(expected);
    const std::vector<std::string> got = lines(actual);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "<end of output>";
        const std::string g = i < got.size() ? got[i] : "<end of output>";
        if (w == "= ?" && g.rfind("= ", 0) == 0 && g != "= 0") {
            codes.push_back(std::atoi(g.c_str() + 2));
            continue;
        }
        if (w != g)
            return "line " + std::to_string(i + 1) + ": expected \"" + shortened(w) + "\", got \"" + shortened(g) +
                   "\"";
    }
    return {};
}

// What the engine has registered, by base name with ASCII letters folded: the name last registered, the size
// and the bytes' digest; no digest when a failed load may have changed the bytes of a registered buffer.
struct Registration {
    std::string name;
    std::uint64_t size = 0;
    std::optional<std::string> digest;
};
using Registry = std::map<std::string, Registration>;

// A file written by an extraction: its bytes and the entry's time.
struct WrittenFile {
    std::string bytes;
    std::uint32_t dosTime = 0;
    int order = 0;  // when it was written, among the script's writes
};

class ScriptModel {
public:
    ScriptModel(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries)
        : package_(plan.fileName), entries_(entries) {}

    ExpectedOutput out;
    Registry registry;
    std::map<std::string, WrittenFile> written;  // by output path

    // The entry step in each mode; false when the entry fails.
    bool load(const ReferenceEntry& entry) {
        const std::string base = baseName(entry.name);
        const std::string key = qx::asciiLower(base);
        if (!entry.loads)
            return fail(base, [&] {
                if (auto it = registry.find(key); it != registry.end()) it->second.digest.reset();
            });
        registry[key] = {base, entry.bytes.size(), qxhost::sha256Hex(entry.bytes.data(), entry.bytes.size())};
        out.diag("+ " + base);
        return true;
    }
    bool unload(const ReferenceEntry& entry) {
        const std::string base = baseName(entry.name);
        registry.erase(qx::asciiLower(base));
        out.diag("- " + base);
        return true;
    }
    bool extract(const ReferenceEntry& entry, const std::string& destination) {
        const std::string base = baseName(entry.name);
        if (!entry.loads) return fail(base, [] {});
        const std::string path = destination + "/" + base;
        written[path] = {entry.bytes, entry.dosTime, static_cast<int>(++writes_)};
        out.diag("x " + path);
        return true;
    }

    // The first entry whose full name equals the text, ASCII letters folded.
    const ReferenceEntry* find(const std::string& text) const {
        for (const ReferenceEntry& entry : entries_)
            if (qx::asciiLower(entry.name) == qx::asciiLower(text)) return &entry;
        return nullptr;
    }

    void call(const std::string& function) { out.diag(function + " " + package_); }
    void notFound(const std::string& text) { out.diag(text + " was not found in " + package_ + "\n"); }
    const std::string& package() const { return package_; }
    const std::vector<ReferenceEntry>& entries() const { return entries_; }

    // The script lines and output of "files" and of "dump" for every registered file whose bytes are known.
    std::string listAndDump() {
        std::string script = "files\n";
        for (const auto& [key, registration] : registry)
            out.text(registration.name + " " + std::to_string(registration.size) + "\n");
        for (const auto& [key, registration] : registry) {
            if (!registration.digest) continue;
            script += "dump " + inQuotes(registration.name) + "\n";
            out.text(registration.name + " " + std::to_string(registration.size) + " " + *registration.digest + "\n");
        }
        return script;
    }

private:
    template <class Then>
    bool fail(const std::string& base, Then then) {
        out.diag(base + " is corrupted in " + package_ + "\n");
        then();
        return false;
    }

    std::string package_;
    const std::vector<ReferenceEntry>& entries_;
    int writes_ = 0;
};

// A script with the lines to run, the output expected, the files an extraction must leave and the qxhost
// options (the auto-load's script objects).
struct Script {
    Script(std::string mode, std::vector<std::string> options, std::string lines, std::string expected)
        : mode(std::move(mode)), options(std::move(options)), lines(std::move(lines)), expected(std::move(expected)) {}
    Script(std::string mode, std::string lines, std::string expected, std::string destination,
           std::map<std::string, WrittenFile> files)
        : mode(std::move(mode)),
          lines(std::move(lines)),
          expected(std::move(expected)),
          destination(std::move(destination)),
          files(std::move(files)) {}

    std::string mode;
    std::vector<std::string> options;
    std::string lines;
    std::string expected;
    std::string destination;  // the extraction's folder, emptied before the run
    std::map<std::string, WrittenFile> files;
};

std::string openLine(const PlannedPackage& plan, ScriptModel& model) {
    model.call("QX_open_");
    if (plan.password.empty()) model.out.diag("QX_open_ Empty password was given");
    model.out.code(0);
    return "QX_open_ " + inQuotes(plan.fileName) + " " + inQuotes(plan.password) + "\n";
}

// Every entry in stored order until the first that fails.
template <class Step>
bool walkAll(ScriptModel& model, Step step) {
    for (const ReferenceEntry& entry : model.entries())
        if (!step(entry)) return false;
    return true;
}

Script loadAll(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries, Random& random) {
    ScriptModel model(plan, entries);
    static const char* const kCalls[] = {"QX_addall_ %", "QX_add_ % -", "QX_add_ % [ ]"};
    std::string call = kCalls[random() % std::size(kCalls)];
    call.replace(call.find('%'), 1, inQuotes(plan.fileName));
    std::string lines = openLine(plan, model) + call + "\n";
    model.call("QX_addall_");
    if (walkAll(model, [&](const ReferenceEntry& e) { return model.load(e); })) {
        model.out.code(0);
    } else {
        model.out.failureCode();
    }
    lines += model.listAndDump();
    lines += "QX_delall_ " + inQuotes(plan.fileName) + "\n";
    model.call("QX_delall_");
    walkAll(model, [&](const ReferenceEntry& e) { return model.unload(e); });
    model.out.code(0);
    lines += model.listAndDump();
    return {"all entries (" + call.substr(0, call.find(' ')) + ")", {}, lines, kStartup + model.out.str() + kUnloaded};
}

// QX_addn_ (and QX_deln_) calls: every index in order, or indices at random with unloads among them, then an
// index past the last and a negative one.
Script loadByIndex(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries, Random& random,
                   bool inOrder) {
    ScriptModel model(plan, entries);
    std::string lines = openLine(plan, model);
    const std::size_t count = entries.size();
    const std::size_t calls = inOrder ? count : std::min<std::size_t>(2 * count, 600);
    for (std::size_t i = 0; i < calls; ++i) {
        const std::size_t index = inOrder ? i : random() % count;
        const bool unload = !inOrder && random() % 5 == 0;
        const char* function = unload ? "QX_deln_" : "QX_addn_";
        lines += std::string(function) + " " + inQuotes(plan.fileName) + " " + std::to_string(index) + "\n";
        model.call(function);
        const bool ok = unload ? model.unload(entries[index]) : model.load(entries[index]);
        ok ? model.out.code(0) : model.out.failureCode();
    }
    for (const long long index : {static_cast<long long>(count), -1LL}) {
        lines += "QX_addn_ " + inQuotes(plan.fileName) + " " + std::to_string(index) + "\n";
        model.call("QX_addn_");
        model.out.code(-102);
    }
    lines += model.listAndDump();
    return {inOrder ? "QX_addn_ in order" : "QX_addn_ and QX_deln_ at random",
            {},
            lines,
            kStartup + model.out.str() + kUnloaded};
}

// QX_add_ with a list of stored names in any letter case, absent and empty strings among them, and sometimes
// a name the package lacks; then QX_addone_ of one name.
Script loadList(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries, Random& random) {
    ScriptModel model(plan, entries);
    std::string lines = openLine(plan, model);
    std::vector<std::string> items;
    const std::size_t length = 1 + random() % std::min<std::size_t>(entries.size() + 1, 40);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned roll = static_cast<unsigned>(random() % 20);
        if (roll == 0) {
            items.push_back("-");
        } else if (roll == 1 || entries.empty()) {
            items.push_back(inQuotes(""));
        } else if (roll == 2) {
            items.push_back(inQuotes("nosuch/entry.bin"));
        } else {
            std::string name = entries[random() % entries.size()].name;
            if (random() % 3 == 0) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            items.push_back(inQuotes(name));
        }
    }
    lines += "QX_add_ " + inQuotes(plan.fileName) + " [";
    for (const std::string& item : items) lines += " " + item;
    lines += " ]\n";
    model.call("QX_add_");
    // The first name missing (-100) or entry failing ends the list.
    bool missing = false;
    bool failed = false;
    for (const std::string& item : items) {
        if (item == "-" || item == "\"\"") continue;
        const std::string text = item.substr(1, item.size() - 2);
        const ReferenceEntry* entry = model.find(text);
        if (entry == nullptr) {
            model.notFound(text);
            missing = true;
            break;
        }
        if (!model.load(*entry)) {
            failed = true;
            break;
        }
    }
    failed ? model.out.failureCode() : model.out.code(missing ? -100 : 0);
    if (!entries.empty()) {
        const std::string name = entries[random() % entries.size()].name;
        lines += "QX_addone_ " + inQuotes(plan.fileName) + " " + inQuotes(name) + "\n";
        model.call("QX_addone_");
        model.load(*model.find(name)) ? model.out.code(0) : model.out.failureCode();
    }
    lines += model.listAndDump();
    return {"QX_add_ with a list", {}, lines, kStartup + model.out.str() + kUnloaded};
}

Script extractAll(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries, Random& random) {
    ScriptModel model(plan, entries);
    const std::string destination = plan.fileName + ".all";
    const bool listCall = random() % 2 == 0;
    std::string lines = openLine(plan, model) + (listCall ? "QX_extract_ " : "QX_extractall_ ") +
                        inQuotes(plan.fileName) + " " + inQuotes(destination) + (listCall ? " -" : "") + "\n";
    model.call("QX_extractall_");
    if (walkAll(model, [&](const ReferenceEntry& e) { return model.extract(e, destination); })) {
        model.out.code(0);
    } else {
        model.out.failureCode();
    }
    return {listCall ? "QX_extract_ without a list" : "QX_extractall_", lines, kStartup + model.out.str() + kUnloaded,
            destination, model.written};
}

Script extractByIndex(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries, Random& random) {
    ScriptModel model(plan, entries);
    const std::string destination = plan.fileName + ".n";
    std::string lines = openLine(plan, model);
    const std::size_t calls = std::min<std::size_t>(entries.size() + 1, 300);
    for (std::size_t i = 0; i < calls; ++i) {
        const std::size_t index = random() % (entries.size() + 1);
        lines += "QX_extractn_ " + inQuotes(plan.fileName) + " " + inQuotes(destination) + " " + std::to_string(index) +
                 "\n";
        model.call("QX_extractn_");
        if (index == entries.size()) {
            model.out.code(-102);
        } else {
            model.extract(entries[index], destination) ? model.out.code(0) : model.out.failureCode();
        }
    }
    return {"QX_extractn_ at random", lines, kStartup + model.out.str() + kUnloaded, destination, model.written};
}

// The auto-load at start: the package named by QX_FileName_str, the password from QX_CustomPassword_str.
Script autoLoad(const PlannedPackage& plan, const std::vector<ReferenceEntry>& entries) {
    ScriptModel model(plan, entries);
    std::vector<std::string> options = {"--var", "QX_AutoLoadPackage=1", "--str", "QX_FileName_str=" + plan.fileName};
    if (!plan.password.empty()) options.insert(options.end(), {"--str", "QX_CustomPassword_str=" + plan.password});
    model.out.diag("Resource file is " + plan.fileName);
    if (plan.password.empty()) model.out.diag("Empty password was given");
    walkAll(model, [&](const ReferenceEntry& e) { return model.load(e); });
    model.out.startLine();
    const std::string lines = model.listAndDump();
    return {"auto-load", options, lines, kStartup + model.out.str() + kUnloaded};
}

std::int64_t modifiedSeconds(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
}

// The files an extraction left: exactly those expected, with their bytes and the entries' times. On Windows
// names differing in case only are one file: it keeps the name it was made with and holds the last write.
std::string compareFiles(const fs::path& folder, const Script& script, bool caseInsensitive) {
    std::map<std::string, std::pair<std::set<std::string>, WrittenFile>> expected;  // by path as compared
    for (const auto& [path, file] : script.files) {
        auto& [names, last] = expected[caseInsensitive ? qx::asciiLower(path) : path];
        names.insert(path);
        if (file.order >= last.order) last = file;
    }
    std::set<std::string> seen;
    for (const auto& item : fs::directory_iterator(folder / script.destination)) {
        const std::string path = script.destination + "/" + item.path().filename().string();
        const auto it = expected.find(caseInsensitive ? qx::asciiLower(path) : path);
        if (it == expected.end() || !it->second.first.count(path)) return "an extra file " + path;
        if (qxtest::readFile(item.path()) != it->second.second.bytes) return "other bytes in " + path;
        if (modifiedSeconds(item.path()) != qxtest::localEpochOfDosTime(it->second.second.dosTime))
            return "another time on " + path;
        seen.insert(it->first);
    }
    for (const auto& [key, file] : expected)
        if (!seen.count(key)) return "no file " + *file.first.begin();
    return {};
}

// The output of the Windows build: an extracted file's line joins the destination and the name with "\".
std::string withWindowsJoins(const std::string& expected, const std::string& destination) {
    if (destination.empty()) return expected;
    const std::string unix = "\nQX Engine: x " + destination + "/";
    std::string text = expected;
    for (std::size_t at = text.find(unix); at != std::string::npos; at = text.find(unix, at + unix.size()))
        text[at + unix.size() - 1] = '\\';
    return text;
}

}  // namespace

std::vector<Finding> checkPlugin(const PluginRun& run, const PlannedPackage& plan,
                                 const std::vector<ReferenceEntry>& entries, std::uint64_t seed) {
    Random random(seed ^ std::hash<std::string>{}(plan.fileName));
    std::vector<Script> scripts = {loadAll(plan, entries, random), extractAll(plan, entries, random),
                                   loadList(plan, entries, random), autoLoad(plan, entries)};
    if (!entries.empty()) {
        scripts.push_back(loadByIndex(plan, entries, random, true));
        scripts.push_back(loadByIndex(plan, entries, random, false));
        scripts.push_back(extractByIndex(plan, entries, random));
    }
    std::vector<Finding> findings;
    std::vector<int> failureCodes;
    int scriptNumber = 0;
    for (const Script& script : scripts) {
        // Every script is kept beside the package with the output it should give, for a replay by hand.
        const std::string saved = plan.fileName + "." + std::to_string(++scriptNumber);
        qxtest::writeFile(run.folder / (saved + ".qxs"), script.lines);
        qxtest::writeFile(run.folder / (saved + ".expected"), script.expected);
        const std::string mode = script.mode + " [" + saved + ".qxs]";
        if (!script.destination.empty()) {
            fs::remove_all(run.folder / script.destination);
            fs::create_directory(run.folder / script.destination);
        }
        std::vector<std::string> argv = {"/usr/bin/timeout", std::to_string(run.timeLimit.count())};
        argv.insert(argv.end(), run.command.begin(), run.command.end());
        argv.insert(argv.end(), script.options.begin(), script.options.end());
        argv.push_back("-");
        const qxtest::ProcessResult result = qxtest::runProcess(argv, run.folder, {}, script.lines);
        if (result.exitCode == 124) {
            findings.push_back({mode, "qxhost did not return within " + std::to_string(run.timeLimit.count()) + " s"});
            continue;
        }
        if (result.exitCode != 0) {
            findings.push_back(
                {mode, "qxhost ended with status " + std::to_string(result.exitCode) + ": " + shortened(result.err)});
            continue;
        }
        const std::string expected =
            run.windowsBuild ? withWindowsJoins(script.expected, script.destination) : script.expected;
        if (std::string difference = compareOutput(expected, result.out, failureCodes); !difference.empty())
            findings.push_back({mode, difference});
        if (!script.destination.empty()) {
            if (std::string difference = compareFiles(run.folder, script, run.windowsBuild); !difference.empty())
                findings.push_back({mode, difference});
            fs::remove_all(run.folder / script.destination);
        }
    }
    if (std::adjacent_find(failureCodes.begin(), failureCodes.end(), std::not_equal_to<>()) != failureCodes.end()) {
        std::string codes;
        for (const int code : failureCodes) codes += " " + std::to_string(code);
        findings.push_back({"every mode", "the damaged entry fails with different codes:" + codes});
    }
    return findings;
}

}  // namespace qxdiff
