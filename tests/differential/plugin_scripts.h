// The plug-in's side of the differential check: scripts that load or extract a package in every way a game
// script can, each run by qxhost under a time limit, with the output the plug-in's rules give for the package's
// entries as Info-ZIP reads them (which entries are intact and their bytes).
#pragma once

#include "package_shapes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxdiff {

// An entry as the reference reads it: whether unzip reads it without fault, and then its bytes.
struct ReferenceEntry {
    std::string name;
    std::uint32_t dosTime = 0;
    bool intact = true;
    // Whether the plug-in reads it without fault: an intact entry, or an empty one, whatever its data (the
    // plug-in reads none of an empty entry's data: unzip refuses a damaged encryption header as a wrong
    // password and inflates a damaged stream that yields nothing, the plug-in gives the empty file).
    bool loads = true;
    std::string bytes;
};

struct PluginRun {
    // qxhost's command line before its own options: the Linux qxhost with "--plugin" and the plug-in, or the
    // Wine loader and the Windows qxhost.exe (which loads the qxpack.dll beside it).
    std::vector<std::string> command;
    // The Windows build: it joins an extraction's destination and the file name with "\", and names that
    // differ in case only are one file there.
    bool windowsBuild = false;
    fs::path folder;  // holds the package; scripts run there
    std::chrono::seconds timeLimit{30};
};

// One finding: which script and what differed.
struct Finding {
    std::string mode;
    std::string detail;
};

// Runs every script on the package and returns what differs from the expected output, files and codes.
// The code a damaged entry fails with must be the same in every mode.
std::vector<Finding> checkPlugin(const PluginRun& run, const PlannedPackage& plan,
                                 const std::vector<ReferenceEntry>& entries, std::uint64_t seed);

}  // namespace qxdiff
