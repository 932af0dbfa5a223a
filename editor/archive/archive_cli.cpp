// zord_archive_cli: drives the archive component from a shell, for benchmarks and for checking packages.
//   zord_archive_cli add PACKAGE LISTFILE [LEVEL]   adds the files named one a line in LISTFILE
//   zord_archive_cli test PACKAGE
//   zord_archive_cli list PACKAGE
//   zord_archive_cli extract PACKAGE FOLDER
//   zord_archive_cli stored-suffixes                the default stored suffixes, colon separated
// The package password is read from the environment variable ZORD_PACKAGE_PASSWORD (plain text; it is
// scrambled as the editor does). It is never printed. Errors go to standard error as
// "error CODE (KIND): SUBJECT[: DETAIL]"; the sentences the editor shows are the window's.
#include "editor/archive/package_archive.h"
#include "package/conventions.h"
#include "package/scramble.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char* kindName(zord::ZipError kind) {
    static const char* const names[] = {"ok",          "busy",           "no package", "not an archive", "read error",
                                        "write error", "source missing", "bad name",   "nothing to do",  "cancelled",
                                        "bad data",    "unsupported"};
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : "error";
}

void printError(const zord::ArchiveError& error) {
    if (error.isNote()) return;
    std::string detail =
        error.detail.cause == zord::ErrorCause::System ? error.detail.system.message() : error.detail.text;
    std::fprintf(stderr, "error %d (%s): %s%s%s\n", static_cast<int>(error.kind), kindName(error.kind),
                 error.subject.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

int usage() {
    std::fputs(
        "usage: zord_archive_cli add PACKAGE LISTFILE [LEVEL] | test PACKAGE | list PACKAGE | extract PACKAGE FOLDER | "
        "stored-suffixes\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "stored-suffixes") {
        std::string joined;
        for (const auto& s : qx::storedSuffixSet(qx::StoredKindSet().set(), ""))
            joined += (joined.empty() ? "" : ":") + s;
        std::printf("%s\n", joined.c_str());
        return 0;
    }
    if (argc < 3) return usage();
    zord::PackageArchive archive;
    archive.OnMessage = printError;
    const char* plainPassword = std::getenv("ZORD_PACKAGE_PASSWORD");
    const std::string password = qx::scramble(qx::trimPassword(plainPassword ? plainPassword : ""));
    archive.setZipFileName(argv[2]);
    zord::ZipError code = zord::ZipError::Ok;
    if (command == "add" && argc >= 4) {
        zord::AddRequest request;
        std::ifstream list(argv[3]);
        for (std::string line; std::getline(list, line);) {
            if (!line.empty()) request.files.push_back(line);
        }
        request.level = argc >= 5 ? std::atoi(argv[4]) : 9;
        request.options = zord::AddEncrypt | zord::AddZipTime;
        request.password = password;
        code = archive.add(request);
        std::printf("%d entries added\n", archive.successCount());
    } else if (command == "test") {
        code = archive.test({{"*.*"}, password});
        std::printf("%d of %d entries tested OK\n", archive.successCount(),
                    archive.count() + archive.folderEntryCount());
    } else if (command == "list") {
        for (const auto& e : archive.entries())
            std::printf("%12llu %12llu %08x %s\n", static_cast<unsigned long long>(e.uncompressedSize),
                        static_cast<unsigned long long>(e.compressedSize), e.crc, e.name.c_str());
    } else if (command == "extract" && argc >= 4) {
        zord::ExtractRequest request;
        request.destination = argv[3];
        request.options = zord::ExtrDirNames | zord::ExtrForceDirs | zord::ExtrOverWrite;
        request.password = password;
        code = archive.extract(request);
        std::printf("%d entries extracted\n", archive.successCount());
    } else {
        return usage();
    }
    return code == zord::ZipError::Ok ? 0 : 1;
}
