// qxhost's script: one call a line, an export's name then its arguments, or a host command.
//   "text"        a string object (C escapes allowed)      -          an absent object
//   123 / -1      a var (shifted left by 10)                [ "a" - "" ]  a text object of those strings
//   list N        a text object of N empty strings, printed after the call
// Host commands: files, dump NAME, attach. Blank lines and lines starting with # are skipped.
// Output: the plug-in's diag text unchanged; after each call "= CODE" on a line of its own.
#pragma once

#include "engine.h"
#include "plugin_module.h"

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace qxhost {

// Writes to a stream and remembers whether the output so far ends with a line feed.
class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}
    void write(const std::string& text);
    // Starts a new line unless the output is empty or already at the start of one.
    void startLine();

private:
    std::FILE* stream_;
    bool empty_ = true;
    bool atLineStart_ = true;
};

class ScriptRunner {
public:
    ScriptRunner(Engine& engine, PluginModule& plugin, Output& out) : engine_(engine), plugin_(plugin), out_(out) {}

    // Runs one line; false with a reason when it cannot be run (the plug-in is then not called).
    bool runLine(const std::string& line, std::string& error);
    // Runs every line; stops at the first line that cannot be run, reporting "line N: reason".
    bool run(std::istream& in, std::string& error);

private:
    // files: every registered file name with its size.
    void listFiles();
    // dump NAME: the file's name, size and SHA-256, or that no file of that name is registered.
    bool dumpFile(const std::string& line, std::size_t pos, std::string& error);
    // The export of that name with the arguments from pos on, checked against its signature, then its code
    // and the strings of each list N.
    bool callExport(const std::string& name, const std::string& line, std::size_t pos, std::string& error);
    void printResult(var result, const std::vector<A6Text*>& lists);

    Engine& engine_;
    PluginModule& plugin_;
    Output& out_;
};

// Reads a C-style quoted string starting at text[pos] (the opening quote); advances pos past the closing one.
bool parseQuoted(const std::string& text, std::size_t& pos, std::string& value, std::string& error);

}  // namespace qxhost
