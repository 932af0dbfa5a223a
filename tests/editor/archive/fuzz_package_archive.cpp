// libFuzzer target of the archive engine: every input is taken as a package, listed, tested and extracted
// with folder names. Whatever it holds, a test that passes has verified no more bytes than the input can
// yield (entries that share bytes are a damaged package), and the extraction writes only inside its
// destination, never a file whose name holds a control character, never more bytes than the input can
// yield. Built with -DZORD_FUZZ=ON and clang; see run-fuzz.
#include "editor/archive/package_archive.h"
#include "package/conventions.h"
#include "package/scramble.h"
#include "package/zip_bytes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Session {
    fs::path folder;
    fs::path package;
    fs::path out;
    std::string password = qx::scramble("fuzz");

    Session() {
        folder = fs::temp_directory_path() / ("zord-archive-fuzz-" + std::to_string(::getpid()));
        out = folder / "out";
        package = folder / "input.gsr";
        fs::create_directories(out);
    }
};

void check(bool sound, const std::string& what) {
    if (sound) return;
    std::fprintf(stderr, "unsound result: %s\n", what.c_str());
    std::abort();
}

// The bytes of the files below folder; every name below it checked on the way.
std::uint64_t writtenBytes(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        check(!qx::hasControlCharacter(name), "a file named with a control character: " + qx::printableName(name));
        if (item.is_regular_file()) total += item.file_size();
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    {
        std::ofstream file(session.package, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zord::PackageArchive archive;
    archive.setThreadCount(2);
    if (archive.setZipFileName(session.package.string()) != zord::ZipError::Ok) return 0;
    const std::uint64_t limit = std::uint64_t{size} * qx::zip::kDeflateMaxRatio;
    if (archive.test({{}, session.password, false}) == zord::ZipError::Ok) {
        std::uint64_t verified = 0;
        for (const auto& entry : archive.entries()) verified += entry.uncompressedSize;
        check(verified <= limit, std::to_string(verified) + " bytes verified from " + std::to_string(size));
    }
    zord::ExtractRequest request;
    request.destination = session.out.string();
    request.options = zord::ExtrDirNames | zord::ExtrOverWrite;
    request.password = session.password;
    archive.OnCRC32Error = [](const std::string&) { return true; };  // damaged entries are written too
    archive.extract(request);
    const std::uint64_t written = writtenBytes(session.out);
    check(written <= limit, std::to_string(written) + " bytes written from " + std::to_string(size));
    for (const auto& item : fs::directory_iterator(session.folder))
        check(item.path() == session.out || item.path() == session.package,
              "written outside the destination: " + item.path().string());
    fs::remove_all(session.out);
    fs::create_directories(session.out);
    return 0;
}
