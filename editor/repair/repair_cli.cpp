// zord_repair_cli: rebuilds a damaged package from the command line with TZipFix.
//   zord_repair_cli DAMAGED OUTPUT   writes the rebuilt archive to OUTPUT (through a temporary file) and lists
//                                    every candidate on standard output as "ok NAME" or "rejected NAME".
// Exit code 0 when at least one entry was rebuilt, 1 when none was, 2 on a usage or file error.
#include "editor/repair/zipfix.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zord_repair_cli DAMAGED OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "zord_repair_cli: cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::vector<std::uint8_t> damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "zord_repair_cli: cannot read " << argv[1] << "\n";
        return 2;
    }

    std::vector<std::uint8_t> rebuilt;
    zord::VectorSink sink(rebuilt);
    zord::TZipFix fix;
    std::size_t accepted = 0;
    std::string report;
    fix.OnFileFound = [&](zord::TZipFix*, const std::string& name, bool ok) {
        accepted += ok;
        report += ok ? "ok " : "rejected ";
        report += name.empty() ? "?" : name;
        report += '\n';
    };
    const zord::ByteView input(damaged);
    try {
        fix.Rebuild(&input, &sink);
    } catch (const std::exception& e) {
        std::cerr << "zord_repair_cli: " << e.what() << "\n";
        return 2;
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (accepted == 0) return 1;

    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rebuilt.data()), static_cast<std::streamsize>(rebuilt.size()));
        if (!out.flush()) {
            std::cerr << "zord_repair_cli: cannot write " << argv[2] << "\n";
            std::filesystem::remove(temporary);
            return 2;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, argv[2], error);
    if (error) {
        std::cerr << "zord_repair_cli: cannot write " << argv[2] << "\n";
        std::filesystem::remove(temporary);
        return 2;
    }
    return 0;
}
