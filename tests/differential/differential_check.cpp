// Differential check of the plug-in and the archive engine against Info-ZIP's unzip, on packages generated
// from a seed (package_shapes.h). Every package is read by unzip first: which entries it reads without fault
// and their bytes are the reference. The plug-in must give exactly that through qxhost in every way a script
// loads or extracts, each run under a time limit (plugin_scripts.h); the archive engine's test and extract
// must pass and write exactly the intact entries.
//
//   differential_check --seed N [--packages N] [--limits small|full] [--plugin PATH] [--work DIR]
//                      [--windows-host QXHOST.EXE [--address-space]]
//
// --limits names the read-ahead limits the packages are sized for: "small" (the default) runs the test build
// of the plug-in whose limits are scaled down, "full" the plug-in as shipped. Each failure is printed with
// the seed and the package; the status is 1 when anything differed. --work keeps the packages in DIR.
// --windows-host runs the scripts through the Windows build's qxhost.exe under Wine (WINE names the loader,
// default /usr/lib/wine/wine) with the qxpack.dll beside it, whose limits are the shipped ones; the archive
// engine, the same on both, is then not checked again. --address-space adds the packages a 32-bit process
// cannot load whole (address_space.h), run through both builds.
#include "address_space.h"
#include "package_shapes.h"
#include "plugin_scripts.h"

#include "editor/archive/package_archive.h"
#include "package/scramble.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    fs::path windowsHost;
    bool addressSpace = false;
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

// A Linux path as a Windows program under Wine names it (drive Z: is the root).
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Runs a program with its standard streams on /dev/null; true when it ends with status 0.
bool runQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nowhere = open("/dev/null", O_RDWR);
        for (int stream = 0; stream < 3; ++stream) dup2(nowhere, stream);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wine's server and the services it starts with the first program of a prefix outlive that program: they are
// started here once, their output going nowhere, so that they hold no pipe of a script's run open after it.
void startWine(const std::vector<std::string>& command) {
    const fs::path server = fs::path(command.front()).parent_path() / "wineserver";
    runQuietly({server.string(), "-p"});
    if (!runQuietly({command.front(), command.back(), "--help"}))
        std::cerr << "differential_check: Wine did not start " << command.back() << "\n";
}

bool parseOptions(int argc, char** argv, Options& options) {
    bool seeded = false;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto flag = std::find(arguments.begin(), arguments.end(), "--address-space"); flag != arguments.end()) {
        options.addressSpace = true;
        arguments.erase(flag);
    }
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string name = arguments[i];
        const std::string value = arguments[i + 1];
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
        } else if (name == "--windows-host") {
            options.windowsHost = value;
        } else {
            return false;
        }
    }
    if (!options.windowsHost.empty()) options.smallLimits = false;  // the DLL has the shipped limits only
    return seeded && arguments.size() % 2 == 0 && (!options.addressSpace || !options.windowsHost.empty());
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
    const fs::path settings = qxtest::writeInstallSettings(folder);
    PluginRun pluginRun;
    if (options.windowsHost.empty()) {
        setenv("QX_INSTALL_SETTINGS", settings.c_str(), 1);
        const fs::path plugin = !options.plugin.empty() ? options.plugin
                                : options.smallLimits
                                    ? qxtest::binDir().parent_path() / "tests" / "libqxpack_small_limits.so"
                                    : qxtest::binDir() / "libqxpack.so";
        pluginRun.command = {(qxtest::binDir() / "qxhost").string(), "--plugin", plugin.string()};
    } else {
        setenv("QX_INSTALL_SETTINGS", windowsPath(settings).c_str(), 1);
        const char* wine = std::getenv("WINE");
        pluginRun.command = {wine ? wine : "/usr/lib/wine/wine", fs::absolute(options.windowsHost).string()};
        pluginRun.windowsBuild = true;
        pluginRun.timeLimit = std::chrono::seconds(120);  // Wine starts slowly
        startWine(pluginRun.command);
    }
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
        if (options.windowsHost.empty()) checkArchiveEngine(plans[i], reference, folder, findings);
        for (const Finding& finding : findings) report(plans[i], finding);
    }
    if (options.addressSpace) {
        PluginRun onLinux = pluginRun;
        onLinux.command = {(qxtest::binDir() / "qxhost").string(), "--plugin",
                           (qxtest::binDir() / "libqxpack.so").string()};
        onLinux.windowsBuild = false;
        for (const Finding& finding : checkAddressSpace(onLinux, pluginRun, settings)) {
            ++failures;
            std::cout << "FAIL " << finding.mode << ": " << finding.detail << std::endl;
        }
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
                     "[--work DIR] [--windows-host QXHOST.EXE [--address-space]]\n";
        return 2;
    }
    return qxdiff::run(options);
}
