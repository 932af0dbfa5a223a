// Packages a 32-bit process cannot load whole, for the Windows build that the engine, a 32-bit program,
// loads: one with entries whose sizes pass 2 GiB and 4 GiB, one whose entries together need more memory than
// such a process can map. The Linux build (64-bit) loads them; the 32-bit build must print and return what the
// Linux build does up to an entry it has no memory for, then end that call with the entry's corruption line
// and -4 (out of memory) instead of a crash, and load again once memory is freed.
#pragma once

#include "plugin_scripts.h"

#include <vector>

namespace qxdiff {

// Writes the packages into the runs' folder and runs their scripts through both hosts (each run's output is
// kept beside them); returns what differs from the rule above. linuxSettings is the installation settings
// file for the Linux run (the process environment names it as the Windows run sees it).
std::vector<Finding> checkAddressSpace(const PluginRun& linux, const PluginRun& windows,
                                       const fs::path& linuxSettings);

}  // namespace qxdiff
