// zord_archive_cli: drives the archive component from a shell, for benchmarks and for checking packages.
//   zord_archive_cli add PACKAGE LISTFILE [LEVEL]   adds the files named one a line in LISTFILE
//   zord_archive_cli test PACKAGE
//   zord_archive_cli list PACKAGE
//   zord_archive_cli extract PACKAGE FOLDER
//   zord_archive_cli stored-suffixes                the default stored suffixes, colon separated
// The package password is read from the environment variable ZORD_PACKAGE_PASSWORD (plain text; it is
// scrambled as the editor does). It is never printed.
#include "editor/archive/package_archive.h"
#include "package/conventions.h"
#include "package/scramble.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int usage() {
    std::fputs("usage: zord_archive_cli add PACKAGE LISTFILE [LEVEL] | test PACKAGE | list PACKAGE | extract PACKAGE FOLDER | stored-suffixes\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "stored-suffixes") {
        std::string joined;
        for (const auto& s : qx::storedSuffixSet(qx::StoredKindSet().set(), "")) joined += (joined.empty() ? "" : ":") + s;
        std::printf("%s\n", joined.c_str());
        return 0;
    }
    if (argc < 3) return usage();
    zord::PackageArchive zm;
    zm.OnMessage = [](int code, const std::string& text) {
        if (code > 0) std::fprintf(stderr, "error %d: %s\n", code, text.c_str());
    };
    const char* password = std::getenv("ZORD_PACKAGE_PASSWORD");
    zm.Password = qx::scramble(qx::trimPassword(password ? password : ""));
    zm.setZipFileName(argv[2]);
    int code = 0;
    if (command == "add" && argc >= 4) {
        std::ifstream list(argv[3]);
        for (std::string line; std::getline(list, line);) {
            if (!line.empty()) zm.FSpecArgs.push_back(line);
        }
        zm.AddCompLevel = argc >= 5 ? std::atoi(argv[4]) : 9;
        zm.AddOptions = zord::AddEncrypt | zord::AddZipTime;
        code = zm.add();
        std::printf("%d entries added\n", zm.successCount());
    } else if (command == "test") {
        zm.FSpecArgs = {"*.*"};
        code = zm.test();
        std::printf("%d of %d entries tested OK\n", zm.successCount(), zm.count() + zm.folderEntryCount());
    } else if (command == "list") {
        for (const auto& e : zm.entries())
            std::printf("%12llu %12llu %08x %s\n", static_cast<unsigned long long>(e.uncompressedSize),
                        static_cast<unsigned long long>(e.compressedSize), e.crc, e.name.c_str());
    } else if (command == "extract" && argc >= 4) {
        zm.ExtrBaseDir = argv[3];
        zm.ExtrOptions = zord::ExtrDirNames | zord::ExtrForceDirs | zord::ExtrOverWrite;
        code = zm.extract();
        std::printf("%d entries extracted\n", zm.successCount());
    } else {
        return usage();
    }
    return code == zord::ZipOk ? 0 : 1;
}
