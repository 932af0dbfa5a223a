#include "script.h"

#include "plugin/qxpack.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace qxhost {

void Output::write(const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
    empty_ = false;
    atLineStart_ = text.back() == '\n';
}

void Output::startLine() {
    if (!empty_ && !atLineStart_) write("\n");
}

namespace {

struct Argument {
    enum class Kind { String, Absent, Number, Text, List } kind = Kind::Absent;
    std::string text;                               // String
    std::int32_t number = 0;                        // Number; List: the string count
    std::vector<std::optional<std::string>> items;  // Text
};

// Argument kinds of each export: S a string object, T a text object, V a var.
struct Export {
    const char* name;
    const char* signature;
};

constexpr Export kExports[] = {
    {"QX_open_", "SS"},       {"QX_close_", "S"},       {"QX_getfcount_", "S"}, {"QX_getflist_", "ST"},
    {"QX_itemexists_", "SS"}, {"QX_busy_", ""},         {"QX_add_", "ST"},      {"QX_addone_", "SS"},
    {"QX_addn_", "SV"},       {"QX_addall_", "S"},      {"QX_del_", "ST"},      {"QX_delone_", "SS"},
    {"QX_deln_", "SV"},       {"QX_delall_", "S"},      {"QX_extract_", "SST"}, {"QX_extractone_", "SSS"},
    {"QX_extractn_", "SSV"},  {"QX_extractall_", "SS"},
};

constexpr std::int64_t kVarLimit = INT32_MAX >> 10;

void skipBlanks(const std::string& line, std::size_t& pos) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
}

std::string bareWord(const std::string& line, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) && line[pos] != '[' &&
           line[pos] != ']')
        ++pos;
    return line.substr(start, pos - start);
}

bool parseNumber(const std::string& word, std::int64_t& value) {
    std::size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (i >= word.size() || word.size() > 12) return false;
    for (std::size_t j = i; j < word.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(word[j]))) return false;
    }
    value = std::stoll(word);
    return true;
}

bool parseArguments(const std::string& line, std::size_t pos, std::vector<Argument>& arguments, std::string& error) {
    for (skipBlanks(line, pos); pos < line.size(); skipBlanks(line, pos)) {
        Argument argument;
        if (line[pos] == '"') {
            argument.kind = Argument::Kind::String;
            if (!parseQuoted(line, pos, argument.text, error)) return false;
        } else if (line[pos] == '[') {
            argument.kind = Argument::Kind::Text;
            ++pos;
            for (skipBlanks(line, pos); pos < line.size() && line[pos] != ']'; skipBlanks(line, pos)) {
                if (line[pos] == '"') {
                    std::string item;
                    if (!parseQuoted(line, pos, item, error)) return false;
                    argument.items.emplace_back(std::move(item));
                } else if (line[pos] == '-' &&
                           (pos + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[pos + 1])) ||
                            line[pos + 1] == ']')) {
                    argument.items.emplace_back(std::nullopt);
                    ++pos;
                } else {
                    error = "a text object holds only \"strings\" and -";
                    return false;
                }
            }
            if (pos >= line.size()) {
                error = "missing ]";
                return false;
            }
            ++pos;
        } else {
            const std::string word = bareWord(line, pos);
            std::int64_t number = 0;
            if (word == "-") {
                argument.kind = Argument::Kind::Absent;
            } else if (word == "list") {
                skipBlanks(line, pos);
                const std::string count = bareWord(line, pos);
                if (count.empty() || !parseNumber(count, number) || number < 0 || number > 1000000) {
                    error = "list needs a count from 0 to 1000000";
                    return false;
                }
                argument.kind = Argument::Kind::List;
                argument.number = static_cast<std::int32_t>(number);
            } else if (!word.empty() && parseNumber(word, number)) {
                if (number > kVarLimit || number < -kVarLimit - 1) {
                    error = "number out of the var range: " + word;
                    return false;
                }
                argument.kind = Argument::Kind::Number;
                argument.number = static_cast<std::int32_t>(number);
            } else {
                error = "unexpected argument: " + (word.empty() ? line.substr(pos, 1) : word);
                return false;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return true;
}

bool accepts(char kind, const Argument& argument) {
    using K = Argument::Kind;
    switch (kind) {
        case 'S':
            return argument.kind == K::String || argument.kind == K::Absent;
        case 'T':
            return argument.kind == K::Text || argument.kind == K::List || argument.kind == K::Absent;
        case 'V':
            return argument.kind == K::Number;
    }
    return false;
}

}  // namespace

bool parseQuoted(const std::string& text, std::size_t& pos, std::string& value, std::string& error) {
    value.clear();
    ++pos;  // opening quote
    while (pos < text.size() && text[pos] != '"') {
        char c = text[pos++];
        if (c != '\\') {
            value += c;
            continue;
        }
        if (pos >= text.size()) break;
        c = text[pos++];
        switch (c) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case 'a':
                value += '\a';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'v':
                value += '\v';
                break;
            case '\\':
                value += '\\';
                break;
            case '"':
                value += '"';
                break;
            case '\'':
                value += '\'';
                break;
            case '?':
                value += '?';
                break;
            case 'x': {
                int byte = 0;
                int digits = 0;
                while (pos < text.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
                    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
                    byte = byte * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                    ++digits;
                }
                if (digits == 0) {
                    error = "\\x needs hexadecimal digits";
                    return false;
                }
                value += static_cast<char>(byte);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int byte = c - '0';
                    for (int digits = 1; digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7';
                         ++digits) {
                        byte = byte * 8 + (text[pos++] - '0');
                    }
                    value += static_cast<char>(byte & 0xFF);
                } else {
                    error = std::string("unknown escape \\") + c;
                    return false;
                }
        }
    }
    if (pos >= text.size()) {
        error = "unterminated string";
        return false;
    }
    ++pos;  // closing quote
    return true;
}

bool ScriptRunner::runLine(const std::string& line, std::string& error) {
    std::size_t pos = 0;
    skipBlanks(line, pos);
    if (pos >= line.size() || line[pos] == '#') return true;
    const std::string command = bareWord(line, pos);

    if (command == "files") {
        out_.startLine();
        for (const auto& [key, registration] : engine_.files()) {
            out_.write(registration.name + " " + std::to_string(registration.size) + "\n");
        }
        return true;
    }
    if (command == "dump") {
        skipBlanks(line, pos);
        std::string name;
        if (pos < line.size() && line[pos] == '"') {
            if (!parseQuoted(line, pos, name, error)) return false;
        } else {
            name = bareWord(line, pos);
        }
        if (name.empty()) {
            error = "dump needs a file name";
            return false;
        }
        out_.startLine();
        const auto registration = engine_.file(name);
        if (!registration) {
            out_.write(name + " is not registered\n");
        } else {
            out_.write(registration->name + " " + std::to_string(registration->size) + " " +
                       sha256Hex(registration->buffer, static_cast<std::size_t>(registration->size)) + "\n");
        }
        return true;
    }
    if (command == "attach") {
        plugin_.threadAttach();
        return true;
    }

    const Export* target = nullptr;
    for (const Export& candidate : kExports) {
        if (command == candidate.name) target = &candidate;
    }
    if (target == nullptr) {
        error = "unknown function or command: " + command;
        return false;
    }
    void* address = plugin_.symbol(target->name);
    if (address == nullptr) {
        error = std::string("the plug-in does not export ") + target->name;
        return false;
    }
    std::vector<Argument> arguments;
    if (!parseArguments(line, pos, arguments, error)) return false;
    const std::string signature = target->signature;
    bool matches = arguments.size() == signature.size();
    for (std::size_t i = 0; matches && i < arguments.size(); ++i) matches = accepts(signature[i], arguments[i]);
    if (!matches) {
        error = std::string(target->name) + " takes (" + signature +
                "): S a \"string\" or -, T a [text], list N or -, V a number";
        return false;
    }

    // Build the engine objects.
    std::vector<void*> objects(arguments.size(), nullptr);
    std::vector<var> numbers(arguments.size(), 0);
    std::vector<A6Text*> printed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        switch (argument.kind) {
            case Argument::Kind::String:
                objects[i] = engine_.newString(argument.text);
                break;
            case Argument::Kind::Absent:
                break;
            case Argument::Kind::Number:
                numbers[i] = static_cast<var>(static_cast<std::uint32_t>(argument.number) << 10);
                break;
            case Argument::Kind::Text: {
                std::vector<A6String*> strings;
                for (const auto& item : argument.items) strings.push_back(item ? engine_.newString(*item) : nullptr);
                objects[i] = engine_.newText(strings);
                break;
            }
            case Argument::Kind::List: {
                std::vector<A6String*> strings;
                for (std::int32_t n = 0; n < argument.number; ++n) strings.push_back(engine_.newString(""));
                objects[i] = engine_.newText(strings);
                printed.push_back(static_cast<A6Text*>(objects[i]));
                break;
            }
        }
    }

    auto S = [&](std::size_t i) { return static_cast<A6String*>(objects[i]); };
    auto T = [&](std::size_t i) { return static_cast<A6Text*>(objects[i]); };
    var result = 0;
    if (signature.empty()) {
        result = reinterpret_cast<decltype(&QX_busy_)>(address)();
    } else if (signature == "S") {
        result = reinterpret_cast<decltype(&QX_close_)>(address)(S(0));
    } else if (signature == "SS") {
        result = reinterpret_cast<decltype(&QX_open_)>(address)(S(0), S(1));
    } else if (signature == "ST") {
        result = reinterpret_cast<decltype(&QX_add_)>(address)(S(0), T(1));
    } else if (signature == "SV") {
        result = reinterpret_cast<decltype(&QX_addn_)>(address)(S(0), numbers[1]);
    } else if (signature == "SST") {
        result = reinterpret_cast<decltype(&QX_extract_)>(address)(S(0), S(1), T(2));
    } else if (signature == "SSS") {
        result = reinterpret_cast<decltype(&QX_extractone_)>(address)(S(0), S(1), S(2));
    } else if (signature == "SSV") {
        result = reinterpret_cast<decltype(&QX_extractn_)>(address)(S(0), S(1), numbers[2]);
    }

    out_.startLine();
    out_.write("= " + std::to_string(result >> 10) + "\n");
    for (A6Text* text : printed) {
        for (std::int32_t n = 0; n < Engine::countOf(text); ++n) {
            out_.write("[" + std::to_string(n) + "] " + Engine::textOf(Engine::stringAt(text, n)) + "\n");
        }
    }
    return true;
}

bool ScriptRunner::run(std::istream& in, std::string& error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string reason;
        if (!runLine(line, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace qxhost
