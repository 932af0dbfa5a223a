/*
 * Reads a line-based script and turns each line into a command or a call of a plug-in export,
 * printing what comes back. ScriptRunner::run feeds lines to runLine, which handles files, dump
 * and attach itself and passes other words to callExport. There the arguments are parsed into
 * plain Argument values and checked against the export's signature string before engine objects
 * are built and the function is called through its address. Parsers share one convention: pos
 * moves forward through the line, and a false return leaves the reason in error. Output remembers
 * whether the last text ended its line, so results start on a fresh one.
 */
#include "script.h"

#include "plugin/qxpack.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace qxhost {

void Output::write(const std::string& text) {
    // Empty text must leave the state alone, and back() below needs at least one character.
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stream_);
    // Flushed on each write, so the text has left the buffer before the next plug-in call runs,
    // even if that call ends the process.
    std::fflush(stream_);
    empty_ = false;
    atLineStart_ = text.back() == '\n';
}

// Ends a line that earlier text, such as a diagnostic without a newline, left open. Writes nothing
// at the very start of the output or when the last text already ended in a newline, so no blank
// lines appear.
void Output::startLine() {
    if (!empty_ && !atLineStart_) write("\n");
}

namespace {

// One parsed argument, still without any engine object; kind tells which of the other fields
// counts. Absent becomes a null pointer in the call, which is different from a String with empty
// text.
struct Argument {
    enum class Kind { String, Absent, Number, Text, List } kind = Kind::Absent;
    std::string text;                               // String
    std::int32_t number = 0;                        // Number; List: the string count
    std::vector<std::optional<std::string>> items;  // Text
};

// Argument kinds of each export: S a string object, T a text object, V a var.
struct Export {
    const char* name;
    // One letter per parameter, in order. The string is used twice: matchesSignature checks the
    // arguments against it and invokeExport picks the function type by it.
    const char* signature;
};

// The names a script may call. An entry with a signature not used here so far also needs its own
// branch in invokeExport, and a new letter needs a case in accepts.
constexpr Export kExports[] = {
    {"QX_open_", "SS"},       {"QX_close_", "S"},       {"QX_getfcount_", "S"}, {"QX_getflist_", "ST"},
    {"QX_itemexists_", "SS"}, {"QX_busy_", ""},         {"QX_add_", "ST"},      {"QX_addone_", "SS"},
    {"QX_addn_", "SV"},       {"QX_addall_", "S"},      {"QX_del_", "ST"},      {"QX_delone_", "SS"},
    {"QX_deln_", "SV"},       {"QX_delall_", "S"},      {"QX_extract_", "SST"}, {"QX_extractone_", "SSS"},
    {"QX_extractn_", "SSV"},  {"QX_extractall_", "SS"},
};

// Largest whole number a var holds, 2147483647 >> 10 = 2097151. The lowest is one further from
// zero, -2097152, so that a shift left by 10 still fits 32 bits.
constexpr std::int64_t kVarLimit = INT32_MAX >> 10;

// The cast matters here and in the other character tests: a byte above 127 may be a negative char,
// for which isspace is undefined.
void skipBlanks(const std::string& line, std::size_t& pos) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
}

// Ends at a blank, a bracket or the end of the line, but not at a quote, so a name must be
// separated from a following string by a blank. The result is empty when pos already stands on a
// bracket.
std::string bareWord(const std::string& line, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) && line[pos] != '[' &&
           line[pos] != ']')
        ++pos;
    return line.substr(start, pos - start);
}

// Takes decimal digits with an optional sign and nothing else. The word must not be empty, since
// its first character is read unchecked.
bool parseNumber(const std::string& word, std::int64_t& value) {
    std::size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // Refuses a lone sign. The limit of 12 characters keeps stoll below from ever overflowing and
    // throwing; the callers check the real range.
    if (i >= word.size() || word.size() > 12) return false;
    for (std::size_t j = i; j < word.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(word[j]))) return false;
    }
    value = std::stoll(word);
    return true;
}

// The byte of an escape of one character (\n, \" ...); none for a character that starts no such escape.
std::optional<char> singleCharacterEscape(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        case '\\':
        case '"':
        case '\'':
        case '?':
            return c;
    }
    return std::nullopt;
}

// \x and one or two hexadecimal digits; pos stands after the x.
bool readHexEscape(const std::string& text, std::size_t& pos, std::string& value, std::string& error) {
    int byte = 0;
    int digits = 0;
    // Stops after two digits, so \x41B is the byte 0x41 followed by the letter B.
    while (pos < text.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
        const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos++])));
        // Works on the lowered digit: for \x4a, 4 and then 4 * 16 + 10 = 74.
        byte = byte * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        ++digits;
    }
    if (digits == 0) {
        error = "\\x needs hexadecimal digits";
        return false;
    }
    value += static_cast<char>(byte);
    return true;
}

// A backslash and one to three octal digits, the first of them already read; above \377 the low byte counts.
void readOctalEscape(char first, const std::string& text, std::size_t& pos, std::string& value) {
    // For \101 the value goes 1, 8, 65, which is the letter A; \777 reaches 511 and is cut to 255.
    int byte = first - '0';
    for (int digits = 1; digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++digits) {
        byte = byte * 8 + (text[pos++] - '0');
    }
    value += static_cast<char>(byte & 0xFF);
}

// The escape after a backslash; pos stands at its first character and ends past the escape.
bool readEscape(const std::string& text, std::size_t& pos, std::string& value, std::string& error) {
    // Needs a character at pos; parseQuoted checks for the end of the line before calling.
    const char c = text[pos++];
    if (const std::optional<char> byte = singleCharacterEscape(c)) {
        value += *byte;
        return true;
    }
    if (c == 'x') return readHexEscape(text, pos, value, error);
    if (c >= '0' && c <= '7') {
        readOctalEscape(c, text, pos, value);
        return true;
    }
    error = std::string("unknown escape \\") + c;
    return false;
}

// A - standing alone (before a blank, the closing ] or the end of the line) is an absent string.
bool isAbsentItem(const std::string& line, std::size_t pos) {
    return line[pos] == '-' &&
           (pos + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[pos + 1])) || line[pos + 1] == ']');
}

// [ "a" - "" ]: pos stands at the [ and ends past the ].
bool parseTextObject(const std::string& line, std::size_t& pos, Argument& argument, std::string& error) {
    argument.kind = Argument::Kind::Text;
    ++pos;  // [
    // Blanks are skipped before every item and before the closing bracket, so items may also stand
    // directly side by side. The loop ends either on the ] or at the end of the line, which the
    // check below tells apart.
    for (skipBlanks(line, pos); pos < line.size() && line[pos] != ']'; skipBlanks(line, pos)) {
        if (line[pos] == '"') {
            std::string item;
            if (!parseQuoted(line, pos, item, error)) return false;
            argument.items.emplace_back(std::move(item));
        } else if (isAbsentItem(line, pos)) {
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
    ++pos;  // ]
    return true;
}

// The count after "list".
bool parseListCount(const std::string& line, std::size_t& pos, Argument& argument, std::string& error) {
    skipBlanks(line, pos);
    const std::string count = bareWord(line, pos);
    std::int64_t number = 0;
    // The bound also makes the narrowing to 32 bits below lossless, and limits how many string
    // objects newEmptyList creates.
    if (count.empty() || !parseNumber(count, number) || number < 0 || number > 1000000) {
        error = "list needs a count from 0 to 1000000";
        return false;
    }
    argument.kind = Argument::Kind::List;
    argument.number = static_cast<std::int32_t>(number);
    return true;
}

// An argument without quotes or brackets: -, list N or a number.
bool parseBareArgument(const std::string& line, std::size_t& pos, Argument& argument, std::string& error) {
    const std::string word = bareWord(line, pos);
    if (word == "-") {
        argument.kind = Argument::Kind::Absent;
        return true;
    }
    if (word == "list") return parseListCount(line, pos, argument, error);
    std::int64_t number = 0;
    if (word.empty() || !parseNumber(word, number)) {
        // The word is empty when a stray ] stands here, because bareWord stops on it at once; the
        // message then shows that character instead.
        error = "unexpected argument: " + (word.empty() ? line.substr(pos, 1) : word);
        return false;
    }
    // Checked before the shift by 10 in makeCallObjects, which would otherwise drop the high bits
    // and pass a different number.
    if (number > kVarLimit || number < -kVarLimit - 1) {
        error = "number out of the var range: " + word;
        return false;
    }
    argument.kind = Argument::Kind::Number;
    argument.number = static_cast<std::int32_t>(number);
    return true;
}

// The first character decides the form, so pos must stand on a non-blank character within the
// line.
bool parseArgument(const std::string& line, std::size_t& pos, Argument& argument, std::string& error) {
    if (line[pos] == '"') {
        argument.kind = Argument::Kind::String;
        return parseQuoted(line, pos, argument.text, error);
    }
    if (line[pos] == '[') return parseTextObject(line, pos, argument, error);
    return parseBareArgument(line, pos, argument, error);
}

// Consumes the whole rest of the line. There are no trailing comments here: a # after the
// arguments is reported as an unexpected argument.
bool parseArguments(const std::string& line, std::size_t pos, std::vector<Argument>& arguments, std::string& error) {
    for (skipBlanks(line, pos); pos < line.size(); skipBlanks(line, pos)) {
        Argument argument;
        if (!parseArgument(line, pos, argument, error)) return false;
        arguments.push_back(std::move(argument));
    }
    return true;
}

// Strings and texts may be absent and then arrive as null, but a var has no absent form. An
// unknown signature letter accepts nothing, so such a call is refused.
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

const Export* findExport(const std::string& name) {
    for (const Export& candidate : kExports) {
        if (name == candidate.name) return &candidate;
    }
    return nullptr;
}

// The count is compared first, which keeps the indexing below in range; an export with an empty
// signature matches only an empty argument list.
bool matchesSignature(const std::string& signature, const std::vector<Argument>& arguments) {
    if (arguments.size() != signature.size()) return false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!accepts(signature[i], arguments[i])) return false;
    }
    return true;
}

// The engine objects of one call, by argument position: strings and texts (null for an absent one), vars,
// and the texts made for list N, which are printed after the call.
struct CallObjects {
    // objects and numbers both have one slot per argument, so a signature position indexes either
    // directly. The slot that does not apply stays null or 0.
    std::vector<void*> objects;
    std::vector<var> numbers;
    std::vector<A6Text*> printed;

    A6String* string(std::size_t i) const { return static_cast<A6String*>(objects[i]); }
    A6Text* text(std::size_t i) const { return static_cast<A6Text*>(objects[i]); }
};

// An absent item becomes a null entry in the text object, not an empty string.
A6Text* newTextObject(Engine& engine, const std::vector<std::optional<std::string>>& items) {
    std::vector<A6String*> strings;
    for (const auto& item : items) strings.push_back(item ? engine.newString(*item) : nullptr);
    return engine.newText(strings);
}

A6Text* newEmptyList(Engine& engine, std::int32_t count) {
    std::vector<A6String*> strings;
    // Each slot gets a newString call of its own, giving the plug-in a string to fill per entry.
    for (std::int32_t n = 0; n < count; ++n) strings.push_back(engine.newString(""));
    return engine.newText(strings);
}

CallObjects makeCallObjects(Engine& engine, const std::vector<Argument>& arguments) {
    CallObjects call{std::vector<void*>(arguments.size(), nullptr), std::vector<var>(arguments.size(), 0), {}};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        switch (argument.kind) {
            case Argument::Kind::String:
                call.objects[i] = engine.newString(argument.text);
                break;
            case Argument::Kind::Absent:
                break;
            case Argument::Kind::Number:
                // A var carries its number shifted left by 10: 5 becomes 5120 and -1 becomes
                // -1024. The shift is done unsigned because shifting a negative signed value was
                // undefined before C++20.
                call.numbers[i] = static_cast<var>(static_cast<std::uint32_t>(argument.number) << 10);
                break;
            case Argument::Kind::Text:
                call.objects[i] = newTextObject(engine, argument.items);
                break;
            case Argument::Kind::List:
                call.objects[i] = newEmptyList(engine, argument.number);
                // Must follow the assignment above, since text(i) reads the slot just filled.
                call.printed.push_back(call.text(i));
                break;
        }
    }
    return call;
}

// Calls the export at address as the function type of its signature.
var invokeExport(void* address, const std::string& signature, const CallObjects& call) {
    // Each branch borrows the declared type of one export to stand for all with the same
    // signature, so exports sharing a signature in kExports must share parameter types, return
    // type and calling convention.
    if (signature.empty()) return reinterpret_cast<decltype(&QX_busy_)>(address)();
    if (signature == "S") return reinterpret_cast<decltype(&QX_close_)>(address)(call.string(0));
    if (signature == "SS") return reinterpret_cast<decltype(&QX_open_)>(address)(call.string(0), call.string(1));
    if (signature == "ST") return reinterpret_cast<decltype(&QX_add_)>(address)(call.string(0), call.text(1));
    if (signature == "SV") return reinterpret_cast<decltype(&QX_addn_)>(address)(call.string(0), call.numbers[1]);
    if (signature == "SST")
        return reinterpret_cast<decltype(&QX_extract_)>(address)(call.string(0), call.string(1), call.text(2));
    if (signature == "SSS")
        return reinterpret_cast<decltype(&QX_extractone_)>(address)(call.string(0), call.string(1), call.string(2));
    if (signature == "SSV")
        return reinterpret_cast<decltype(&QX_extractn_)>(address)(call.string(0), call.string(1), call.numbers[2]);
    // Reached only by a signature without a branch above; nothing is called then.
    return 0;
}

}  // namespace

// Expects pos on the opening quote and leaves it past the closing one. An escaped quote is
// consumed by readEscape and so does not end the string.
bool parseQuoted(const std::string& text, std::size_t& pos, std::string& value, std::string& error) {
    value.clear();
    ++pos;  // opening quote
    while (pos < text.size() && text[pos] != '"') {
        const char c = text[pos++];
        if (c != '\\') {
            value += c;
            continue;
        }
        if (pos >= text.size()) break;  // a backslash ends the line: the string is unterminated
        if (!readEscape(text, pos, value, error)) return false;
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
    // Blank lines and lines whose first non-blank character is # succeed without doing anything.
    if (pos >= line.size() || line[pos] == '#') return true;
    const std::string command = bareWord(line, pos);
    if (command == "files") {
        listFiles();
        return true;
    }
    if (command == "dump") return dumpFile(line, pos, error);
    if (command == "attach") {
        plugin_.threadAttach();
        return true;
    }
    return callExport(command, line, pos, error);
}

void ScriptRunner::listFiles() {
    out_.startLine();
    // Prints the name as registered, not the folded key the map is sorted by.
    for (const auto& [key, registration] : engine_.files()) {
        out_.write(registration.name + " " + std::to_string(registration.size) + "\n");
    }
}

bool ScriptRunner::dumpFile(const std::string& line, std::size_t pos, std::string& error) {
    skipBlanks(line, pos);
    std::string name;
    // A name containing blanks or brackets has to be quoted; others may be written bare.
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
        // An unregistered name is a normal result in the output and not a script error, so the
        // script goes on.
        out_.write(name + " is not registered\n");
    } else {
        out_.write(registration->name + " " + std::to_string(registration->size) + " " +
                   sha256Hex(registration->buffer, static_cast<std::size_t>(registration->size)) + "\n");
    }
    return true;
}

bool ScriptRunner::callExport(const std::string& name, const std::string& line, std::size_t pos, std::string& error) {
    const Export* target = findExport(name);
    if (target == nullptr) {
        error = "unknown function or command: " + name;
        return false;
    }
    // Looked up before the arguments are parsed, so a missing export is reported ahead of any
    // mistake in them.
    void* address = plugin_.symbol(target->name);
    if (address == nullptr) {
        error = std::string("the plug-in does not export ") + target->name;
        return false;
    }
    std::vector<Argument> arguments;
    if (!parseArguments(line, pos, arguments, error)) return false;
    const std::string signature = target->signature;
    if (!matchesSignature(signature, arguments)) {
        error = std::string(target->name) + " takes (" + signature +
                "): S a \"string\" or -, T a [text], list N or -, V a number";
        return false;
    }
    // Objects are made only after all checks have passed, so a rejected line creates nothing in
    // the engine.
    const CallObjects call = makeCallObjects(engine_, arguments);
    // The call finishes before printResult starts, so diagnostics written during it come ahead of
    // the result line.
    printResult(invokeExport(address, signature, call), call.printed);
    return true;
}

void ScriptRunner::printResult(var result, const std::vector<A6Text*>& lists) {
    out_.startLine();
    // Undoes the var shift: 1024 prints as 1 and -1024 as -1.
    out_.write("= " + std::to_string(result >> 10) + "\n");
    for (A6Text* text : lists) {
        // Count and strings are read from the text object after the call, so the lines show what
        // the plug-in left there.
        for (std::int32_t n = 0; n < Engine::countOf(text); ++n) {
            out_.write("[" + std::to_string(n) + "] " + Engine::textOf(Engine::stringAt(text, n)) + "\n");
        }
    }
}

bool ScriptRunner::run(std::istream& in, std::string& error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The input is read as bytes, so a script with \r\n line ends still carries the \r here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string reason;
        // The first failing line ends the run, while the effects and output of earlier lines
        // remain. Numbering starts at 1 and counts blank and comment lines, so the message matches
        // the line in the script.
        if (!runLine(line, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace qxhost
