/*
 * Answers what the command line asks for: which command to run, which switches are present with
 * what values, and which files are meant. setProcessParameters fills a process-wide list that a
 * default-built parser reads back, so it has to run before commandLineParser is asked for the
 * shared parser. Two tests shape the answers: isSwitch separates switches from arguments, and
 * carries ties a switch to a name. Switch lookups go through findSwitch, while command,
 * packageArgument and collectFiles look at the parameters themselves.
 */
#include "command_line_parser.h"

#include "paths.h"
#include "package/conventions.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zord {
namespace {

// Indexed by CommandSwitch in switchName, so the order here must stay that of the enum.
constexpr std::array<const char*, 5> kSwitchNames = {"@", "PROJ", "PACK", "P", "?"};
// Position gives the command: index plus one is cast to CommandCode, so "E" at index 2 becomes 3,
// ExtractHere. Reordering this list or the enum alone would run the wrong command.
constexpr std::array<const char*, 9> kCommandWords = {"O", "A", "E", "N", "S", "X", "?", "T", "L"};

bool isSwitch(const std::string& parameter) {
    if (parameter.empty()) return false;
    if (parameter[0] == '-' || parameter[0] == '\\') return true;
    if (parameter[0] != '/') return false;
#ifdef _WIN32
    return true;
#else
    // Absolute paths begin with "/" here. A parameter is a path when it names an existing file or folder, or
    // when its folder part exists (a package still to be created); "/Pmy/pass" and "/@/tmp/list.txt" stay
    // switches. The root folder alone does not count as a folder part, so "/P" and "/?" are switches.
    const std::filesystem::path path(parameter);
    std::error_code error;
    // The error_code overloads keep a failed lookup from throwing; it then counts as not existing.
    if (std::filesystem::exists(path, error)) return false;
    const std::filesystem::path folder = path.parent_path();
    // With /tmp present, "/tmp/new.gsr" has the folder "/tmp" and is an argument, although the
    // file is not there yet.
    return folder == path.root_path() || !std::filesystem::is_directory(folder, error);
#endif
}

bool beginsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && qx::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Whether the switch parameter carries name: its text after the prefix begins with name, and no longer
// name of the vocabulary begins it as well.
bool carries(const std::string& parameter, std::string_view name) {
    // An empty name begins any text and would otherwise match nearly every switch.
    if (name.empty()) return false;
    // Dropping the prefix needs a non-empty parameter; callers ensure that by testing isSwitch
    // first.
    const std::string_view rest = std::string_view(parameter).substr(1);
    if (!beginsWithIgnoreCase(rest, name)) return false;
    for (const char* known : kSwitchNames) {
        const std::string_view longer(known);
        // For name "P", "-PROJx" is refused because "PROJ" begins "PROJx" too, while "-PROfile" is
        // accepted with the value "ROfile".
        if (longer.size() > name.size() && beginsWithIgnoreCase(rest, longer)) return false;
    }
    return true;
}

// "\"a \"\"b\"\"\"" gives a "b": outer quotes removed, each doubled quote inside made one.
std::string unquote(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
    std::string result;
    const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        result += inner[i];
        // Skips the second quote of a pair; a single inner quote is kept as it is.
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return result;
}

bool isPackageName(std::string_view path) {
    return qx::equalsIgnoreCase(extensionOf(path), ".gsr");
}

bool isBlank(std::string_view line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f') return false;
    }
    return true;
}

// Only a bare name gets the directory in front, so the result can still be relative when path has
// a folder part of its own.
std::string withCurrentDirectory(const std::string& path, const std::string& cwd) {
    return hasDirectoryPart(path) ? path : withTrailingSeparator(cwd) + path;
}

// Returned by reference so that creation and destruction can assign the pointer itself.
CommandLineParser*& globalParser() {
    static CommandLineParser* parser = nullptr;
    return parser;
}

std::vector<std::string>& recordedParameters() {
    static std::vector<std::string> parameters;
    return parameters;
}

}  // namespace

const char* switchName(CommandSwitch sw) {
    return kSwitchNames[static_cast<std::size_t>(sw)];
}

CommandLineParser::CommandLineParser()
    : CommandLineParser([] { return processParameters(); },
                        [] {
                            std::error_code error;
                            // On failure the directory becomes an empty string instead of an
                            // exception.
                            const auto cwd = std::filesystem::current_path(error);
                            return error ? std::string() : cwd.string();
                        }) {}

CommandLineParser::CommandLineParser(ParameterSource parameters, DirectorySource currentDirectory)
    : parameters_(std::move(parameters)), currentDirectory_(std::move(currentDirectory)) {}

CommandLineParser::~CommandLineParser() {
    // A separately built parser can go away without clearing the shared one.
    if (globalParser() == this) globalParser() = nullptr;
}

std::vector<std::string> CommandLineParser::parameters() const {
    // Calling an empty std::function would throw, so a missing source means no parameters.
    return parameters_ ? parameters_() : std::vector<std::string>{};
}

std::string CommandLineParser::currentDirectory() const {
    return currentDirectory_ ? currentDirectory_() : std::string();
}

int CommandLineParser::findSwitch(const std::vector<std::string>& params, std::string_view name) const {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The first match wins; later repeats of a switch are ignored.
        if (isSwitch(params[i]) && carries(params[i], name)) return static_cast<int>(i);
    }
    return -1;
}

std::string CommandLineParser::switchValueByName(std::string_view name) const {
    const auto params = parameters();
    const int index = findSwitch(params, name);
    if (index < 0) return {};
    // Skips the prefix character and the name: "-Psecret" asked for "P" gives "secret". A bare
    // "-P" gives an empty value, as does an absent switch; only hasSwitch tells them apart.
    std::string value = params[static_cast<std::size_t>(index)].substr(1 + name.size());
    // The limit counts raw bytes, surrounding quotes included, because unquoting comes afterwards.
    if (value.size() > kMaxSwitchValue) value.resize(kMaxSwitchValue);
    return unquote(value);
}

std::string CommandLineParser::switchValue(CommandSwitch sw) const {
    return switchValueByName(switchName(sw));
}

bool CommandLineParser::hasSwitchByName(std::string_view name) const {
    return findSwitch(parameters(), name) >= 0;
}

bool CommandLineParser::hasSwitch(CommandSwitch sw) const {
    return hasSwitchByName(switchName(sw));
}

std::vector<std::string> CommandLineParser::unknownSwitches() const {
    std::vector<std::string> unknown;
    for (const std::string& parameter : parameters()) {
        if (!isSwitch(parameter)) continue;
        const bool known = std::any_of(kSwitchNames.begin(), kSwitchNames.end(),
                                       [&](const char* name) { return carries(parameter, name); });
        if (!known) unknown.push_back(parameter);
    }
    return unknown;
}

CommandCode CommandLineParser::command() const {
    // Help wins wherever it stands, even after a command word.
    if (hasSwitch(CommandSwitch::Help)) return CommandCode::Help;
    const auto params = parameters();
    if (!params.empty()) {
        for (std::size_t i = 0; i < kCommandWords.size(); ++i) {
            // Only the whole first parameter counts: "a" means Add, but "add" or an "A" further on
            // falls through to Open.
            if (qx::equalsIgnoreCase(params.front(), kCommandWords[i])) return static_cast<CommandCode>(i + 1);
        }
    }
    return CommandCode::Open;
}

std::string CommandLineParser::packageArgument() const {
    for (const auto& parameter : parameters()) {
        if (parameter.empty() || isSwitch(parameter)) continue;
        if (isPackageName(parameter)) return withCurrentDirectory(parameter, currentDirectory());
    }
    return {};
}

std::string CommandLineParser::expandEntry(const std::string& entry, const std::string& cwd) const {
    const std::string path = withCurrentDirectory(entry, cwd);
    if (isExistingDirectory(resolveAgainst(cwd, path))) return withTrailingSeparator(path) + "*.*";
    return path;
}

void CommandLineParser::collectFiles(std::vector<std::string>* list) const {
    if (!list) return;
    list->clear();
    const auto params = parameters();
    const std::string cwd = currentDirectory();
    bool packageSkipped = false;
    for (const auto& parameter : params) {
        // Switches, command words and empty parameters are no files.
        if (parameter.size() <= 1 || isSwitch(parameter)) continue;
        // The first package name is the one packageArgument returns, so it is no file to process;
        // "A p.gsr q.gsr" yields only q.gsr.
        if (!packageSkipped && isPackageName(parameter)) {
            packageSkipped = true;
            continue;
        }
        list->push_back(expandEntry(parameter, cwd));
    }

    const std::string listFile = switchValue(CommandSwitch::List);
    if (listFile.empty()) return;
    const std::string listPath = resolveAgainst(cwd, listFile);
    // A missing list file adds nothing and reports nothing; callers that need an error must check
    // for it themselves.
    if (!isExistingFile(listPath)) return;
    std::ifstream in(listPath, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark would otherwise become part of the first file name.
        if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        first = false;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A blank line would otherwise stand for the whole current directory.
        if (isBlank(line)) continue;
        // List lines are taken literally: no switch test, no unquoting, and package names are
        // kept.
        list->push_back(expandEntry(line, cwd));
    }
}

void setProcessParameters(int argc, const char* const* argv) {
    auto& parameters = recordedParameters();
    parameters.clear();
    // Starts after the program name; a null entry becomes an empty string, so positions are kept.
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& processParameters() {
    return recordedParameters();
}

CommandLineParser* commandLineParser() {
    // The caller does not own the result; destroyCommandLineParser frees it, and a later call may
    // create a new one.
    if (!globalParser() && !processParameters().empty()) globalParser() = new CommandLineParser();
    return globalParser();
}

bool commandLineParserExists() {
    return globalParser() != nullptr;
}

void destroyCommandLineParser() {
    // The destructor resets the shared pointer, so a second call deletes null, which does nothing.
    delete globalParser();
}

}  // namespace zord
