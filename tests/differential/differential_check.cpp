// Differential check of the plug-in and the archive engine against Info-ZIP's unzip, on packages generated
// from a seed (package_shapes.h). Every package is read by unzip first: which entries it reads without fault
// and their bytes are the reference. The plug-in must give exactly that through qxhost in every way a script
// loads or extracts, each run under a time limit (plugin_scripts.h); the archive engine's test and extract
// must pass and write exactly the intact entries.
//
//   differential_check --seed N [--packages N] [--limits small|full] [--plugin PATH] [--work DIR]
//
// --limits names the read-ahead limits the packages are sized for: "small" (the default) runs the test build
// of the plug-in whose limits are scaled down, "full" the plug-in as shipped. Each failure is printed with
// the seed and the package; the status is 1 when anything differed. --work keeps the packages in DIR.
#include "package_shapes.h"
#include "plugin_scripts.h"

#include "editor/archive/package_archive.h"
#include "package/scramble.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>

namespace qxdiff {
namespace {

struct Options {
    std::uint64_t seed = 0;
    int packages = 20;
    bool smallLimits = true;
    fs::path plugin;
    fs::path work;
};

std::string cipherKey(const PlannedPackage& plan) {
    return qxtest::cipherKeyOf(plan.password.empty() ? qxtest::kDefaultPassword : plan.password);
}

// The reference: unzip extracts the package once; an entry that was damaged is read again alone with
// unzip -p, whose status says whether it is intact. Every entry not damaged must come out as it was written.
std::vector<ReferenceEntry> readReference(const PlannedPackage& plan, const std::vector<StoredEntry>& stored,
                                          const fs::path& folder, std::vector<Finding>& findings) {
    std::vector<ReferenceEntry> reference;
    if (stored.empty()) return reference;
    const fs::path extracted = folder / (plan.fileName + ".unzip");
    fs::remove_all(extracted);
    const std::string key = cipherKey(plan);
    qxtest::runProcess({"/usr/bin/unzip", "-q", "-o", "-P", key, plan.fileName, "-d", extracted.string()}, folder);
    for (const StoredEntry& entry : stored) {
        ReferenceEntry ref{entry.name, entry.dosTime, true, true, {}};
        if (entry.damaged) {
            const qxtest::ProcessResult alone =
                qxtest::runProcess({"/usr/bin/unzip", "-p", "-P", key, plan.fileName, entry.name}, folder);
            ref.intact = alone.exitCode == 0;
            ref.loads = ref.intact || entry.data.empty();
            ref.bytes = ref.loads ? entry.data : alone.out;
        } else {
            ref.bytes = fs::exists(extracted / entry.name) ? qxtest::readFile(extracted / entry.name) : "<missing>";
            if (ref.bytes != entry.data)
                findings.push_back({"unzip", entry.name + " does not give the bytes written (" +
                                                 std::to_string(ref.bytes.size()) + " of " +
                                                 std::to_string(entry.data.size()) + ")"});
        }
        reference.push_back(std::move(ref));
    }
    fs::remove_all(extracted);
    return reference;
}

// The archive engine tests every entry and extracts the package with its folders: the intact entries pass and
// are written with the reference's bytes, a damaged one is named and not written.
void checkArchiveEngine(const PlannedPackage& plan, const std::vector<ReferenceEntry>& reference,
                        const fs::path& folder, std::vector<Finding>& findings) {
    std::set<std::string> intact;
    std::set<std::string> failing;
    for (const ReferenceEntry& entry : reference) (entry.intact ? intact : failing).insert(entry.name);
    const std::string password = qx::scramble(plan.password.empty() ? qxtest::kDefaultPassword : plan.password);
    const fs::path destination = folder / (plan.fileName + ".engine");
    fs::remove_all(destination);

    zord::PackageArchive archive;
    std::set<std::string> named;
    archive.OnMessage = [&](const zord::ArchiveError& message) {
        if (message.step == zord::ArchiveStep::TestCheckFailed || !message.isNote()) named.insert(message.subject);
    };
    if (archive.setZipFileName((folder / plan.fileName).string()) != zord::ZipError::Ok) {
        findings.push_back({"archive engine", "the package does not open"});
        return;
    }
    const zord::ZipError tested = archive.test({{}, password});
    if ((tested == zord::ZipError::Ok) != failing.empty() || named != failing ||
        archive.successCount() != static_cast<int>(intact.size()))
        findings.push_back({"archive engine test", std::to_string(archive.successCount()) + " of " +
                                                       std::to_string(reference.size()) + " passed, " +
                                                       std::to_string(named.size()) + " named as failing"});
    zord::ExtractRequest request;
    request.destination = destination.string();
    request.options = zord::ExtrDirNames | zord::ExtrForceDirs | zord::ExtrOverWrite;
    request.password = password;
    const zord::ZipError extracted = archive.extract(request);
    if ((extracted == zord::ZipError::Ok) != failing.empty())
        findings.push_back({"archive engine extract", "the result differs from unzip's"});
    for (const ReferenceEntry& entry : reference) {
        const fs::path file = destination / entry.name;
        if (entry.intact && (!fs::exists(file) || qxtest::readFile(file) != entry.bytes))
            findings.push_back({"archive engine extract", entry.name + " is not written as unzip gives it"});
        if (!entry.intact && fs::exists(file))
            findings.push_back({"archive engine extract", "the damaged " + entry.name + " is written"});
    }
    fs::remove_all(destination);
}

bool parseOptions(int argc, char** argv, Options& options) {
    bool seeded = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--seed") {
            options.seed = std::stoull(value);
            seeded = true;
        } else if (name == "--packages") {
            options.packages = std::stoi(value);
        } else if (name == "--limits" && (value == "small" || value == "full")) {
            options.smallLimits = value == "small";
        } else if (name == "--plugin") {
            options.plugin = value;
        } else if (name == "--work") {
            options.work = value;
        } else {
            return false;
        }
    }
    return seeded && argc % 2 == 1;
}

int run(const Options& options) {
    const qxpack::ReadAheadLimits limits = qxpack::readAheadLimits(options.smallLimits);
    std::optional<qxtest::TempDir> temporary;
    fs::path folder = options.work;
    if (folder.empty()) {
        temporary.emplace();
        folder = temporary->path();
    }
    fs::create_directories(folder);
    setenv("QX_INSTALL_SETTINGS", qxtest::writeInstallSettings(folder).c_str(), 1);
    PluginRun pluginRun;
    pluginRun.qxhost = qxtest::binDir() / "qxhost";
    pluginRun.plugin = !options.plugin.empty() ? options.plugin
                       : options.smallLimits   ? qxtest::binDir().parent_path() / "tests" / "libqxpack_small_limits.so"
                                               : qxtest::binDir() / "libqxpack.so";
    pluginRun.folder = folder;

    // Packages are written first and checked once they are a few seconds old: the plug-in decodes ahead of
    // calls in index order only from a file whose times would show a later change.
    std::vector<PlannedPackage> plans;
    std::vector<std::vector<StoredEntry>> stored;
    int failures = 0;
    const auto report = [&](const PlannedPackage& plan, const Finding& finding) {
        ++failures;
        std::cout << "FAIL seed " << options.seed << " " << describe(plan) << ": " << finding.mode << ": "
                  << finding.detail << std::endl;
    };
    for (int i = 0; i < options.packages; ++i) {
        plans.push_back(planPackage(options.seed, i, limits));
        std::string error;
        stored.push_back(writePlannedPackage(plans.back(), folder, error));
        if (!error.empty()) report(plans.back(), {"writing", error});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    for (int i = 0; i < options.packages; ++i) {
        std::vector<Finding> findings;
        const std::vector<ReferenceEntry> reference = readReference(plans[i], stored[i], folder, findings);
        for (const Finding& finding : checkPlugin(pluginRun, plans[i], reference, options.seed))
            findings.push_back(finding);
        checkArchiveEngine(plans[i], reference, folder, findings);
        for (const Finding& finding : findings) report(plans[i], finding);
    }
    std::cout << "seed " << options.seed << ": " << options.packages << " packages ("
              << (options.smallLimits ? "small" : "full") << " limits), " << failures << " failures" << std::endl;
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace qxdiff

int main(int argc, char** argv) {
    // A qxhost that stops before reading its whole script is a finding, not the end of the check.
    std::signal(SIGPIPE, SIG_IGN);
    qxdiff::Options options;
    if (!qxdiff::parseOptions(argc, argv, options)) {
        std::cerr << "usage: differential_check --seed N [--packages N] [--limits small|full] [--plugin PATH] "
                     "[--work DIR]\n";
        return 2;
    }
    return qxdiff::run(options);
}
