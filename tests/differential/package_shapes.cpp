/*
 * Plans random packages from a seed and writes them to disk with one of three ZIP writers.
 * planPackage makes the plan in memory, drawing names, sizes and contents from one generator, so
 * the number and order of the draws are part of what a seed means: one draw more changes
 * everything after it. writePlannedPackage then has the chosen writer produce the file, reads its
 * directory back with minizip to learn the order and times of the stored entries, and last changes
 * a byte of one entry if the plan asks for damage.
 */
#include "package_shapes.h"

#include "editor/archive/package_archive.h"
#include "package/conventions.h"
#include "package/scramble.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace qxdiff {
namespace {

using qxtest::ProcessResult;
using qxtest::runProcess;

using Random = std::mt19937_64;

// Gives 0 to bound - 1. A bound of 0 gives 0 without drawing, so the generator does not advance
// then.
std::uint64_t below(Random& random, std::uint64_t bound) {
    return bound == 0 ? 0 : random() % bound;
}

bool chance(Random& random, int percent) {
    return static_cast<int>(below(random, 100)) < percent;
}

// Sizes every limit of the build is crossed at: a read-ahead limit, its half (where a window refills) and
// the plug-in's own buffer sizes (buffers of 256 KiB and more are mapped, not taken from the heap).
std::vector<std::uint64_t> boundaries(const qxpack::ReadAheadLimits& limits) {
    // pickSize chooses from this list by position, so a new or moved value changes the packages
    // that existing seeds give.
    return {limits.wholeEntry,        limits.aheadData, limits.aheadData / 2, limits.aheadBuffers,
            limits.aheadBuffers / 2,  limits.batchData, limits.windowBuffers, limits.windowData,
            limits.windowBuffers / 2, 256u << 10};
}

// A size near a boundary: just below, at or just above it, also by the 12 bytes of the encryption header,
// or a little way off; otherwise a small size.
std::uint64_t pickSize(Random& random, const qxpack::ReadAheadLimits& limits, std::uint64_t budget, bool many) {
    // The budget caps each size returned here, so the caller can subtract it without wrapping
    // below 0. Once the budget is used up the remaining entries are empty.
    if (many || budget == 0 || chance(random, 45))
        return std::min<std::uint64_t>(budget, below(random, many ? 200 : 5000));
    const std::vector<std::uint64_t> sizes = boundaries(limits);
    const std::int64_t boundary = static_cast<std::int64_t>(sizes[below(random, sizes.size())]);
    static constexpr std::int64_t kSteps[] = {-13, -12, -11, -1, 0, 1, 11, 12, 13};
    // Signed, because a step can take a small boundary below 0. The max with 0 at the end must
    // come before the cast to unsigned, or a size of -1 would turn into a huge one.
    std::int64_t size = boundary;
    if (chance(random, 70)) {
        size += kSteps[below(random, std::size(kSteps))];
    } else {
        // Up to a sixteenth of the boundary either way: for 262144 the draw is 0 to 32768, and
        // taking off 16384 leaves -16384 to 16384.
        size += static_cast<std::int64_t>(below(random, static_cast<std::uint64_t>(boundary / 8) + 1)) - boundary / 16;
    }
    return std::min<std::uint64_t>(budget, static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
}

// Rows of a level file (deflate to almost nothing), random bytes (do not deflate at all) or text-like data.
std::string makeData(Random& random, std::size_t size) {
    std::string data;
    switch (below(random, 3)) {
        case 0: {
            const std::string row = "row " + std::to_string(below(random, 10000)) + "\n";
            data.reserve(size + row.size());
            while (data.size() < size) data += row;
            data.resize(size);
            break;
        }
        case 1: {
            data.resize(size);
            // Eight bytes are taken from each draw, and the last copy is cut to what is left: 13
            // bytes take 8 and then 5.
            for (std::size_t i = 0; i < size; i += 8) {
                const std::uint64_t bits = random();
                std::memcpy(data.data() + i, &bits, std::min<std::size_t>(8, size - i));
            }
            break;
        }
        default:
            data = qxtest::sampleData(size, static_cast<unsigned>(random()));
    }
    return data;
}

int pickCount(Random& random) {
    // Gives no entries in 5 of 100 packages, 1 to 3 in 20, 4 to 40 in 50, 41 to 300 in 19 and 301
    // to 2500 in 6. The last group is the one planPackage treats as many.
    const int roll = static_cast<int>(below(random, 100));
    if (roll < 5) return 0;
    if (roll < 25) return 1 + static_cast<int>(below(random, 3));
    if (roll < 75) return 4 + static_cast<int>(below(random, 37));
    if (roll < 94) return 41 + static_cast<int>(below(random, 260));
    return 301 + static_cast<int>(below(random, 2200));
}

// Entry names: flat for the archive engine (it stores base names); elsewhere sometimes in a folder, and
// sometimes with the base name of an earlier entry (in another folder or letter case), which the plug-in
// loads into one item and extracts to one file.
std::string pickName(Random& random, Writer writer, int index, const std::vector<PlannedEntry>& earlier,
                     const std::string& storedSuffix) {
    const std::string suffix = chance(random, 20) ? storedSuffix : (chance(random, 50) ? "dat" : "txt");
    // The index makes the base name unique within the package; only the reuse below can bring a
    // name up twice.
    std::string base = "e" + std::to_string(index) + "_" + std::to_string(below(random, 1000)) + "." + suffix;
    if (writer == Writer::ArchiveEngine) return base;
    if (!earlier.empty() && chance(random, 15)) {
        const std::string& other = earlier[below(random, earlier.size())].name;
        // For "d2/e5_17.txt" this gives "e5_17.txt". For a name without a folder find_last_of
        // returns npos, and adding 1 wraps to 0, which takes the whole name.
        base = other.substr(other.find_last_of('/') + 1);
        if (chance(random, 50)) std::transform(base.begin(), base.end(), base.begin(), ::toupper);
    }
    const std::string folder = chance(random, 50) ? "d" + std::to_string(below(random, 4)) + "/" : "";
    return folder + base;
}

}  // namespace

const char* writerName(Writer writer) {
    switch (writer) {
        case Writer::ArchiveEngine:
            return "archive engine";
        case Writer::InfoZip:
            return "zip";
        case Writer::Minizip:
            return "minizip";
    }
    return "?";
}

PlannedPackage planPackage(std::uint64_t seed, int index, const qxpack::ReadAheadLimits& limits) {
    // Each package has its own generator, so it can be planned without the ones before it. The
    // factor keeps the packages of neighbouring seeds apart as long as the index stays below
    // 1000003.
    Random random(seed * 1000003u + static_cast<std::uint64_t>(index));
    PlannedPackage plan;
    plan.fileName = "p" + std::to_string(index) + ".gsr";
    // The cast needs the three writers to be numbered 0 to 2.
    plan.writer = static_cast<Writer>(below(random, 3));
    plan.password = chance(random, 15) ? "" : "pw" + std::to_string(below(random, 100000));
    const int count = pickCount(random);
    const bool many = count > 300;
    // The plain bytes of all entries together stay within this budget; each entry takes its size
    // off it.
    std::uint64_t budget = 3 * limits.aheadBuffers;
    const std::vector<std::string> storedSuffixes = qx::storedSuffixSet(qx::StoredKindSet().set(), "");
    const std::string storedSuffix =
        storedSuffixes.empty() ? "png" : storedSuffixes[below(random, storedSuffixes.size())];
    // Level 9 stands twice and so comes up in two of five packages; level 0 stores without
    // compressing.
    static constexpr int kLevels[] = {9, 9, 6, 1, 0};
    plan.level = kLevels[below(random, std::size(kLevels))];
    const bool engineEncrypts = chance(random, 90);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        PlannedEntry entry;
        // Draws again until the name is new. This ends, since a fresh base name carries index i,
        // which no earlier entry has. For the archive engine names that differ only in letter case
        // count as equal; for the other writers both may stand in one package.
        do {
            entry.name = pickName(random, plan.writer, i, plan.entries, storedSuffix);
        } while (!names.insert(plan.writer == Writer::ArchiveEngine ? qx::asciiLower(entry.name) : entry.name).second);
        // The first entry is where a walk starts its window: it sits at a boundary more often.
        std::uint64_t size = pickSize(random, limits, budget, many);
        if (i == 0 && !many && chance(random, 50)) size = pickSize(random, limits, budget, false);
        budget -= size;
        entry.data = makeData(random, static_cast<std::size_t>(size));
        entry.deflate = chance(random, 75);
        // The archive engine takes one encryption option for a whole request, so its entries share
        // a single draw. The other writers mix encrypted and plain entries.
        entry.encrypted = plan.writer == Writer::ArchiveEngine ? engineEncrypts : chance(random, 85);
        plan.entries.push_back(std::move(entry));
    }
    plan.damage = count > 0 && chance(random, 30);
    return plan;
}

std::string describe(const PlannedPackage& plan) {
    std::uint64_t bytes = 0;
    for (const PlannedEntry& entry : plan.entries) bytes += entry.data.size();
    return plan.fileName + " (" + writerName(plan.writer) + ", " + std::to_string(plan.entries.size()) + " entries, " +
           std::to_string(bytes) + " bytes" + (plan.damage ? ", one damaged" : "") +
           (plan.password.empty() ? ", default password" : "") + ")";
}

namespace {

std::string packagePassword(const PlannedPackage& plan) {
    return plan.password.empty() ? qxtest::kDefaultPassword : plan.password;
}

bool writeWithArchiveEngine(const PlannedPackage& plan, const fs::path& package, const fs::path& scratch,
                            std::string& error) {
    zord::AddRequest request;
    for (const PlannedEntry& entry : plan.entries) {
        qxtest::writeFile(scratch / entry.name, entry.data);
        request.files.push_back((scratch / entry.name).string());
    }
    request.level = plan.level;
    // The first entry speaks for all of them, which holds because planPackage gives every entry of
    // this writer the same encrypted value.
    request.options =
        zord::AddZipTime | (plan.entries.empty() || plan.entries.front().encrypted ? unsigned{zord::AddEncrypt} : 0u);
    request.password = qx::scramble(packagePassword(plan));
    zord::PackageArchive archive;
    // A message that is not a note fills error even if add then returns Ok, and
    // writePlannedPackage reports whatever error holds. Of several messages the last one stays.
    archive.OnMessage = [&](const zord::ArchiveError& message) {
        if (!message.isNote()) error = "the archive engine failed on " + message.subject;
    };
    if (archive.setZipFileName(package.string()) != zord::ZipError::Ok) return false;
    if (plan.entries.empty()) return true;  // the engine writes no package without entries
    return archive.add(request) == zord::ZipError::Ok;
}

// Info-ZIP's zip adds the encrypted entries in one run and the others in a second one; within a run the
// stored suffixes stay stored (-n) and the level is the plan's.
bool writeWithZip(const PlannedPackage& plan, const fs::path& package, const fs::path& scratch, std::string& error) {
    // The second run adds to the package of the first, so the encrypted entries come first in the
    // file, whatever their place in the plan. A run without entries is skipped, and an empty plan
    // therefore leaves no file.
    for (const bool encrypted : {true, false}) {
        std::vector<std::string> argv = {"/usr/bin/zip", "-q", "-X", "-n", ".png:.jpg:.ogg:.wav"};
        std::vector<std::string> names;
        bool deflate = false;
        for (const PlannedEntry& entry : plan.entries) {
            if (entry.encrypted != encrypted) continue;
            fs::create_directories((scratch / entry.name).parent_path());
            qxtest::writeFile(scratch / entry.name, entry.data);
            names.push_back(entry.name);
            deflate = deflate || entry.deflate;
        }
        if (names.empty()) continue;
        // The level holds for a whole run: one entry that wants deflate turns it on for the others
        // too, except those with a suffix listed after -n. With no such entry, or at level 0, the
        // run stores everything.
        argv.push_back(deflate && plan.level > 0 ? "-" + std::to_string(plan.level) : "-0");
        if (encrypted) argv.insert(argv.end(), {"-P", qxtest::cipherKeyOf(packagePassword(plan))});
        argv.push_back(fs::absolute(package).string());
        argv.insert(argv.end(), names.begin(), names.end());
        // zip runs inside scratch so that names such as "d1/e3_42.txt" are stored relative to it;
        // the package's own path has to be absolute for that reason.
        const ProcessResult zip = runProcess(argv, scratch);
        if (zip.exitCode != 0) {
            error = "zip failed: " + zip.err;
            return false;
        }
    }
    return true;
}

// Changes one byte of a random entry's data (its encryption header included), after the package is written.
bool damageOneEntry(const fs::path& package, Random& random, std::string& damagedName) {
    unzFile zip = unzOpen64(package.string().c_str());
    if (zip == nullptr) return false;
    struct Span {
        std::string name;
        std::uint64_t start, size;
    };
    std::vector<Span> spans;
    for (int code = unzGoToFirstFile(zip); code == UNZ_OK; code = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // An entry without compressed bytes has nothing to change. Raw mode opens an encrypted
        // entry without its password, which is enough to learn where its data starts in the file.
        if (info.compressed_size == 0 || unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) continue;
        spans.push_back({name, static_cast<std::uint64_t>(unzGetCurrentFileZStreamPos64(zip)), info.compressed_size});
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (spans.empty()) return false;
    const Span& span = spans[below(random, spans.size())];
    std::string bytes = qxtest::readFile(package);
    // The mask is 1 to 255 and never 0, so the byte is sure to change.
    bytes[span.start + below(random, span.size)] ^= static_cast<char>(1 + below(random, 255));
    qxtest::writeFile(package, bytes);
    damagedName = span.name;
    return true;
}

std::vector<StoredEntry> listStored(const fs::path& package, const PlannedPackage& plan, std::string& error) {
    // Points into plan.entries, which must not change while the map is in use.
    std::map<std::string, const PlannedEntry*> planned;
    for (const PlannedEntry& entry : plan.entries) planned[entry.name] = &entry;
    std::vector<StoredEntry> stored;
    unzFile zip = unzOpen64(package.string().c_str());
    if (zip == nullptr) {
        if (!plan.entries.empty()) error = "minizip cannot open the written package";
        return stored;
    }
    for (int code = unzGoToFirstFile(zip); code == UNZ_OK; code = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        const auto it = planned.find(name);
        // Together with the count check at the end this shows that plan and package hold the same
        // entries: an unknown name stops here, and a missing one leaves stored too short.
        if (it == planned.end()) {
            error = std::string("the written package holds an entry not planned: ") + name;
            break;
        }
        // The order and the time come from the package, the bytes from the plan, so the data is
        // what the entry should give, not what was read back.
        stored.push_back({name, static_cast<std::uint32_t>(info.dosDate), it->second->data, false});
    }
    unzClose(zip);
    if (error.empty() && stored.size() != plan.entries.size()) error = "the written package misses planned entries";
    return stored;
}

}  // namespace

std::vector<StoredEntry> writePlannedPackage(const PlannedPackage& plan, const fs::path& folder, std::string& error) {
    const fs::path package = folder / plan.fileName;
    const fs::path scratch = folder / (plan.fileName + ".files");
    // zip adds to a package that already exists, so one left in the folder by an earlier run would
    // mix its entries into this one.
    fs::remove(package);
    fs::create_directories(scratch);
    bool written = true;
    switch (plan.writer) {
        case Writer::ArchiveEngine:
            written = writeWithArchiveEngine(plan, package, scratch, error);
            break;
        case Writer::InfoZip:
            written = writeWithZip(plan, package, scratch, error);
            break;
        case Writer::Minizip: {
            std::vector<qxtest::Entry> entries;
            for (const PlannedEntry& entry : plan.entries)
                entries.push_back({entry.name, entry.data, entry.deflate, entry.encrypted});
            qxtest::writePackage(package, entries, packagePassword(plan));
            break;
        }
    }
    fs::remove_all(scratch);
    if (!written) {
        if (error.empty()) error = std::string(writerName(plan.writer)) + " could not write the package";
        return {};
    }
    // The signature's 4 bytes and 18 zeros make the 22 bytes of an end record that counts no
    // entries and has no comment.
    if (plan.entries.empty() && !fs::exists(package)) {
        // A package whose every entry was deleted: the end record alone.
        qxtest::writeFile(package, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    }
    // Listed before the damage, so that the check against the plan sees the package as its writer
    // left it. Any error returns here and the package stays undamaged.
    std::vector<StoredEntry> stored = listStored(package, plan, error);
    if (!error.empty() || !plan.damage) return stored;
    // A separate generator, so damaging takes no draw from the plan's. std::hash may differ
    // between standard libraries, and the same seed may then damage another byte.
    Random random(std::hash<std::string>{}(plan.fileName + plan.password) ^ plan.entries.size());
    std::string damagedName;
    if (damageOneEntry(package, random, damagedName)) {
        // Names are unique in a plan, so this marks one entry. If damageOneEntry finds nothing to
        // change, no entry is marked and all count as intact.
        for (StoredEntry& entry : stored) entry.damaged = entry.damaged || entry.name == damagedName;
    }
    return stored;
}

}  // namespace qxdiff
