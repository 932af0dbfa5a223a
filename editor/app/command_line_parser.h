// CommandLineParser: the editor's command line. Holds no state of its own: every query reads the parameter
// list afresh from its source (by default the process's parameters recorded at start).
//
// A parameter whose first character is "-", "/" or "\" is a switch, any other non-empty parameter an
// argument; empty parameters are neither. Where absolute paths begin with "/" (POSIX), a parameter that
// begins with "/" and names an existing file or folder, or whose folder part (other than the root) exists, is
// an argument, not a switch.
// A switch carries a name when the text after the prefix begins with the name (ASCII case ignored) and no
// longer switch name of the vocabulary begins it too, so "-PROJ..." and "-PACK..." never answer a query
// for "P".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

enum class CommandSwitch { List, Project, Package, Password, Help };

enum class CommandCode : int {
    Open = 1,
    Add = 2,
    ExtractHere = 3,
    New = 4,
    Options = 5,
    ExtractTo = 6,
    Help = 7,
    Test = 8,
    List = 9,
};

// The name of a switch after its prefix character ("@", "PROJ", "PACK", "P", "?").
const char* switchName(CommandSwitch sw);

// The longest value a switch gives.
inline constexpr std::size_t kMaxSwitchValue = 260;

class CommandLineParser {
public:
    using ParameterSource = std::function<std::vector<std::string>()>;
    using DirectorySource = std::function<std::string()>;

    // Reads the process's parameters and the process's current directory.
    CommandLineParser();
    // Reads the given sources (tests and embedders).
    CommandLineParser(ParameterSource parameters, DirectorySource currentDirectory);
    virtual ~CommandLineParser();

    CommandLineParser(const CommandLineParser&) = delete;
    CommandLineParser& operator=(const CommandLineParser&) = delete;

    virtual std::string switchValueByName(std::string_view name) const;
    virtual std::string switchValue(CommandSwitch sw) const;
    virtual bool hasSwitchByName(std::string_view name) const;
    virtual bool hasSwitch(CommandSwitch sw) const;
    // Clears the list and fills it with the file arguments and the entries of the list file. Does nothing
    // when list is null.
    virtual void collectFiles(std::vector<std::string>* list) const;

    // The switch parameters that carry no name of the vocabulary, in order.
    std::vector<std::string> unknownSwitches() const;

    CommandCode command() const;
    // The package named on the command line (first ".gsr" argument), with the current directory put in
    // front when it has no folder part; empty when there is none.
    std::string packageArgument() const;

private:
    std::vector<std::string> parameters() const;
    std::string currentDirectory() const;
    // The index of the first switch that carries name, or -1.
    int findSwitch(const std::vector<std::string>& params, std::string_view name) const;
    // Step 2 and 4 of collecting: directory prefix and directory expansion.
    std::string expandEntry(const std::string& entry, const std::string& cwd) const;

    ParameterSource parameters_;
    DirectorySource currentDirectory_;
};

// Records the process's parameters (those after the program name) for the parser. Program start calls it
// once the application object has taken its own options out of argv.
void setProcessParameters(int argc, const char* const* argv);
const std::vector<std::string>& processParameters();

// The one parser of the program: created on the first call if, and only if, the process has at least one
// parameter; null otherwise.
CommandLineParser* commandLineParser();
bool commandLineParserExists();
// Destroys the parser (the application does so at exit) and clears the global reference.
void destroyCommandLineParser();

}  // namespace zord
