// zord_repair_cli: rebuilds a damaged package from the command line with RepairScanner.
//   zord_repair_cli DAMAGED OUTPUT   writes the rebuilt archive to OUTPUT (through the safe file replacement of
//                                    package/safe_file.h) and lists every candidate on standard output as "ok NAME" or
//                                    "rejected NAME" ("?" for a lost name).
// Exit code 0 when at least one entry was rebuilt, 1 when none was, 2 on a usage or file error.
#include "editor/repair/repair_scanner.h"
#include "package/safe_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace {

// What the user reads for a rebuild that the scanner refused.
std::string failureText(const zord::RepairError& error) {
    switch (error.kind()) {
        case zord::RepairError::Kind::MissingStream:
            return "No input or no output stream has been defined";
        case zord::RepairError::Kind::ArchiveTooLarge:
            return "The repaired archive would be larger than 4 GB";
    }
    return error.what();
}

// The damaged file, mapped where the system can map it, else read into memory.
class DamagedFile {
public:
    bool open(const char* path) {
#if defined(__unix__)
        const int fd = ::open(path, O_RDONLY);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<std::size_t>(st.st_size);
            if (size_ == 0) {
                ::close(fd);
                return true;
            }
            void* map = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            ::close(fd);
            if (map == MAP_FAILED) return false;
            map_ = static_cast<const std::uint8_t*>(map);
            return true;
        }
        ::close(fd);
#endif
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        std::ifstream in(path, std::ios::binary);
        if (error || !in) return false;
        copy_.resize(static_cast<std::size_t>(size));
        size_ = copy_.size();
        return static_cast<bool>(in.read(reinterpret_cast<char*>(copy_.data()), static_cast<std::streamsize>(size_)));
    }
    ~DamagedFile() {
#if defined(__unix__)
        if (map_) munmap(const_cast<std::uint8_t*>(map_), size_);
#endif
    }
    zord::ByteView view() const {
        return zord::ByteView(map_ ? map_ : copy_.data(), size_);
    }

private:
    const std::uint8_t* map_ = nullptr;
    std::vector<std::uint8_t> copy_;
    std::size_t size_ = 0;
};

// Streams the rebuilt archive into a file.
class FileSink final : public zord::ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    std::FILE* file_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zord_repair_cli DAMAGED OUTPUT\n";
        return 2;
    }
    DamagedFile damaged;
    if (!damaged.open(argv[1])) {
        std::cerr << "zord_repair_cli: cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::string output = argv[2];
    // The package goes to an exclusive temporary beside OUTPUT, put into place only when the rebuild succeeded
    // (package/safe_file.h); stdio buffers the stream through a duplicate of its descriptor.
    // OUTPUT's folder must exist already (the safe file would make it).
    qx::SafeFile safeFile;
    std::FILE* file = nullptr;
    const std::filesystem::path outputFolder = std::filesystem::path(output).parent_path();
    std::error_code folderError;
    if ((outputFolder.empty() || std::filesystem::is_directory(outputFolder, folderError)) &&
        !safeFile.open(output, qx::FileAccess::KeepOrShared)) {
        const int duplicate = ::dup(safeFile.descriptor());
        file = duplicate >= 0 ? ::fdopen(duplicate, "wb") : nullptr;
        if (!file && duplicate >= 0) ::close(duplicate);
    }
    if (!file) {
        std::cerr << "zord_repair_cli: cannot write " << output << "\n";
        return 2;
    }
    static char buffer[1 << 20];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);

    FileSink sink(file);
    zord::RepairScanner fix;
    std::size_t accepted = 0;
    std::string report;
    fix.onFileFound = [&](zord::RepairScanner*, const std::string& name, bool ok) {
        if (ok) ++accepted;
        report += ok ? "ok " : "rejected ";
        report += name.empty() ? "?" : name;
        report += '\n';
    };
    const zord::ByteView input = damaged.view();
    std::string failure;
    try {
        fix.rebuild(&input, &sink);
    } catch (const zord::RepairError& e) {
        failure = failureText(e);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const bool written = std::fclose(file) == 0 && !sink.failed();
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (!failure.empty() || !written || accepted == 0) {
        safeFile.discard();
        if (!failure.empty())
            std::cerr << "zord_repair_cli: " << failure << "\n";
        else if (!written)
            std::cerr << "zord_repair_cli: cannot write " << output << "\n";
        return failure.empty() && written ? 1 : 2;
    }
    if (safeFile.commit()) {
        std::cerr << "zord_repair_cli: cannot write " << output << "\n";
        return 2;
    }
    return 0;
}
