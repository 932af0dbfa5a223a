// zord_repair_cli: rebuilds a damaged package from the command line with RepairScanner.
//   zord_repair_cli DAMAGED OUTPUT   writes the rebuilt archive to OUTPUT (through the safe file replacement of
//                                    package/safe_file.h) and lists every candidate on standard output as "ok NAME" or
//                                    "rejected NAME" ("?" for a lost name).
// Exit code 0 when at least one entry was rebuilt, 1 when none was, 2 on a usage or file error (nothing is
// written then).
#include "editor/repair/repair_file.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// What the user reads for a repair that failed.
std::string failureText(const zord::RepairFileError& error, const std::string& damaged, const std::string& output) {
    using Kind = zord::RepairFileError::Kind;
    switch (error.kind) {
        case Kind::InputUnreadable:
            return "cannot read " + damaged + ": " + error.detail.message();
        case Kind::InputNotAFile:
            return damaged + " is not a file";
        case Kind::InputChanged:
            return damaged + " changed while it was read; nothing was written";
        case Kind::OutputUnwritable:
            return "cannot write " + output;
        case Kind::RebuildRefused:
            break;
    }
    switch (error.rebuild) {
        case zord::RepairError::Kind::MissingStream:
            return "No input or no output stream has been defined";
        case zord::RepairError::Kind::ArchiveTooLarge:
            return "The repaired archive would be larger than 4 GB";
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zord_repair_cli DAMAGED OUTPUT\n";
        return 2;
    }
    zord::RepairScanner fix;
    std::string report;
    fix.onFileFound = [&](zord::RepairScanner*, const std::string& name, bool ok) {
        report += ok ? "ok " : "rejected ";
        report += name.empty() ? "?" : name;
        report += '\n';
    };
    const zord::RepairFileResult result = zord::repairFile(argv[1], argv[2], fix);
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (result.error) {
        std::cerr << "zord_repair_cli: " << failureText(*result.error, argv[1], argv[2]) << "\n";
        return 2;
    }
    return result.accepted > 0 ? 0 : 1;
}
