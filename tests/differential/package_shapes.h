// Packages of varied shape generated from a seed, for the differential check of the plug-in and the archive
// engine against Info-ZIP: entry counts from none to thousands, sizes just below, at and above every
// read-ahead limit of the plug-in build under test, compressible and random data, stored and deflated,
// encrypted or not, names in folders with base names that repeat, a damaged entry at a random place; written
// by the archive engine, by Info-ZIP's zip or by the test's own minizip writer.
#pragma once

#include "plugin/read_ahead_limits.h"
#include "tests/plugin/fixtures.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qxdiff {

namespace fs = std::filesystem;

enum class Writer { ArchiveEngine, InfoZip, Minizip };
const char* writerName(Writer writer);

struct PlannedEntry {
    std::string name;  // the stored name, folders separated by '/'
    std::string data;
    bool deflate = true;
    bool encrypted = true;  // the archive engine encrypts all entries of a package or none
};

struct PlannedPackage {
    std::string fileName;  // within the work folder
    Writer writer = Writer::Minizip;
    std::string password;  // the package password as a script passes it; empty: the default one
    std::vector<PlannedEntry> entries;
    int level = 9;        // the archive engine's and zip's level (0 stores)
    bool damage = false;  // one entry's data gets a changed byte once written
};

// The shape of the package with that index of a seed's run, sized for the given limits.
PlannedPackage planPackage(std::uint64_t seed, int index, const qxpack::ReadAheadLimits& limits);

// An entry as the written package holds it, in stored order.
struct StoredEntry {
    std::string name;
    std::uint32_t dosTime = 0;
    std::string data;      // the bytes planned for it
    bool damaged = false;  // its data was changed after writing
};

// Writes the planned package into folder (a scratch folder beside it holds the source files) and damages it
// as planned. Returns the entries in stored order, or an error text.
std::vector<StoredEntry> writePlannedPackage(const PlannedPackage& plan, const fs::path& folder, std::string& error);

// A one-line description of a plan for failure reports.
std::string describe(const PlannedPackage& plan);

}  // namespace qxdiff
