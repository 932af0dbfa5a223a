// qxhost: stands in for the game engine. Loads the qxpack plug-in as the engine does, gives it the engine
// services, runs a script of calls and prints the plug-in's diagnostic output with each call's code.
#include "engine.h"
#include "plugin_module.h"
#include "script.h"

#include "package/conventions.h"
#include "package/scramble.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: qxhost [--plugin PATH] [--var NAME=INT] [--str NAME=TEXT] [--passfunc TEXT] [SCRIPT|-]\n"
    "       qxhost --cipher-password TEXT\n"
    "Runs SCRIPT (or standard input) against the qxpack plug-in, by default the " QXHOST_PLUGIN_FILE_NAME
    "\nof qxhost's own installation (beside qxhost in a build tree).\n"
    "--var and --str define script objects (QX_AutoLoadPackage, QX_FileName_str, QX_CustomPassword_str);\n"
    "--passfunc defines the script function QX_PassFunc returning TEXT.\n"
    "--cipher-password prints in hexadecimal the bytes the ZIP cipher receives for the package password TEXT.\n";

int usage(const std::string& problem) {
    std::fprintf(stderr, "qxhost: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool splitDefinition(const std::string& text, std::string& name, std::string& value) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    name = text.substr(0, equals);
    value = text.substr(equals + 1);
    return true;
}

int cipherPassword(const std::string& text) {
    const std::string password = qx::trimPassword(text);
    if (password.empty()) {
        // An empty password stands for the installation's default package password, which stays unshown.
        std::fprintf(stderr, "qxhost: give the package password; the default package password is not shown\n");
        return 2;
    }
    static const char* const kHex = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : qx::cipherKey(qx::scramble(password))) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    std::printf("%s\n", hex.c_str());
    return 0;
}

// A script object from --var NAME=INT (kind 'v') or --str NAME=TEXT (kind 's').
struct Definition {
    char kind;
    std::string name, value;
};

struct Options {
    std::string pluginPath = qxhost::defaultPluginPath();
    std::string scriptPath;  // empty or "-": standard input
    std::vector<Definition> definitions;
    std::optional<std::string> passFunctionText;
};

// Whether a --var value is an integer, and one a var holds.
bool isVarValue(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long number = std::stoll(text, &used);
        return used == text.size() && number <= (INT32_MAX >> 10) && number >= -(INT32_MAX >> 10) - 1;
    } catch (const std::exception&) {
        return false;
    }
}

// The NAME=VALUE text after --var or --str; an exit status when it is not one.
std::optional<int> addDefinition(const std::string& option, const std::string& text,
                                 std::vector<Definition>& definitions) {
    Definition definition{option[2], {}, {}};
    if (!splitDefinition(text, definition.name, definition.value)) return usage(option + " needs NAME=VALUE");
    if (definition.kind == 'v' && !isVarValue(definition.value))
        return usage("--var needs an integer in the var range: " + text);
    definitions.push_back(std::move(definition));
    return std::nullopt;
}

// Reads the command line into options; an exit status when it is all there is to do (--help,
// --cipher-password) or it is wrong.
std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--cipher-password") {
            if (!next(value)) return usage("--cipher-password needs a password");
            return cipherPassword(value);
        } else if (arg == "--plugin") {
            if (!next(options.pluginPath)) return usage("--plugin needs a path");
        } else if (arg == "--var" || arg == "--str") {
            if (!next(value)) return usage(arg + " needs NAME=VALUE");
            if (const auto status = addDefinition(arg, value, options.definitions)) return status;
        } else if (arg == "--passfunc") {
            if (!next(value)) return usage("--passfunc needs a text");
            options.passFunctionText = value;
        } else if (arg == "-" || (arg.rfind("--", 0) != 0 && options.scriptPath.empty())) {
            options.scriptPath = arg;
        } else {
            return usage("unexpected argument " + arg);
        }
    }
    return std::nullopt;
}

void defineScriptObjects(qxhost::Engine& engine, const Options& options) {
    for (const Definition& definition : options.definitions) {
        if (definition.kind == 'v') {
            engine.defineVar(definition.name,
                             static_cast<var>(static_cast<std::uint32_t>(std::stoll(definition.value)) << 10));
        } else {
            engine.defineString(definition.name, definition.value);
        }
    }
    if (options.passFunctionText) {
        engine.defineFunction("QX_PassFunc", [&engine, text = *options.passFunctionText](var, var, var, var) {
            return reinterpret_cast<A6Word>(engine.newString(text));
        });
    }
}

// The script file opened into file, or standard input; null when the file cannot be read.
std::istream* openScript(const std::string& path, std::ifstream& file) {
    if (path.empty() || path == "-") return &std::cin;
    file.open(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qxhost: cannot read %s\n", path.c_str());
        return nullptr;
    }
    return &file;
}

// Loads and starts the plug-in as the engine does, runs the script against it and stops it; the exit status.
int runScript(qxhost::Engine& engine, qxhost::Output& out, const std::string& pluginPath, std::istream& script) {
    qxhost::PluginModule plugin;
    std::string error;
    if (!plugin.load(pluginPath, error)) {
        std::fprintf(stderr, "qxhost: %s\n", error.c_str());
        return 1;
    }
    if (plugin.start(engine.block()) != 630) {
        std::fprintf(stderr, "qxhost: %s is not an engine plug-in (A6_DLLAPI missing or refused)\n",
                     pluginPath.c_str());
        return 1;
    }
    const bool ran = qxhost::ScriptRunner(engine, plugin, out).run(script, error);
    plugin.stop();
    out.startLine();
    if (!ran) {
        std::fprintf(stderr, "qxhost: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qxhost::useBinaryStandardStreams();
    Options options;
    if (const auto status = parseCommandLine(argc, argv, options)) return *status;

    qxhost::Output out(stdout);
    qxhost::Engine engine([&out](const char* text) { out.write(text); });
    defineScriptObjects(engine, options);
    std::ifstream file;
    std::istream* script = openScript(options.scriptPath, file);
    if (script == nullptr) return 2;
    return runScript(engine, out, options.pluginPath, *script);
}
