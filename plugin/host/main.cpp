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
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    qxhost::useBinaryStandardStreams();
    std::string pluginPath = qxhost::defaultPluginPath();
    std::string scriptPath;
    struct Definition {
        char kind;
        std::string name, value;
    };
    std::vector<Definition> definitions;
    bool havePassFunction = false;
    std::string passFunctionText;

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
            if (!next(pluginPath)) return usage("--plugin needs a path");
        } else if (arg == "--var" || arg == "--str") {
            Definition definition{arg[2], {}, {}};
            if (!next(value) || !splitDefinition(value, definition.name, definition.value))
                return usage(arg + " needs NAME=VALUE");
            if (definition.kind == 'v') {
                try {
                    std::size_t used = 0;
                    const long long number = std::stoll(definition.value, &used);
                    if (used != definition.value.size() || number > (INT32_MAX >> 10) ||
                        number < -(INT32_MAX >> 10) - 1)
                        throw std::out_of_range("var");
                } catch (const std::exception&) {
                    return usage("--var needs an integer in the var range: " + value);
                }
            }
            definitions.push_back(definition);
        } else if (arg == "--passfunc") {
            if (!next(passFunctionText)) return usage("--passfunc needs a text");
            havePassFunction = true;
        } else if (arg == "-" || (arg.rfind("--", 0) != 0 && scriptPath.empty())) {
            scriptPath = arg;
        } else {
            return usage("unexpected argument " + arg);
        }
    }

    qxhost::Output out(stdout);
    qxhost::Engine engine([&out](const char* text) { out.write(text); });
    for (const Definition& definition : definitions) {
        if (definition.kind == 'v') {
            engine.defineVar(definition.name,
                             static_cast<var>(static_cast<std::uint32_t>(std::stoll(definition.value)) << 10));
        } else {
            engine.defineString(definition.name, definition.value);
        }
    }
    if (havePassFunction) {
        engine.defineFunction("QX_PassFunc", [&engine, passFunctionText](var, var, var, var) {
            return reinterpret_cast<A6Word>(engine.newString(passFunctionText));
        });
    }

    std::ifstream file;
    std::istream* script = &std::cin;
    if (!scriptPath.empty() && scriptPath != "-") {
        file.open(scriptPath, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "qxhost: cannot read %s\n", scriptPath.c_str());
            return 2;
        }
        script = &file;
    }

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
    const bool ran = qxhost::ScriptRunner(engine, plugin, out).run(*script, error);
    plugin.stop();
    out.startLine();
    if (!ran) {
        std::fprintf(stderr, "qxhost: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
