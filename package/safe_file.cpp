#include "package/safe_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::string randomSuffix() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    std::uint64_t bits = random();
    for (int i = 0; i < 12; ++i, bits >>= 4) suffix.push_back(kHex[bits & 15]);
    return suffix;
}

mode_t modeFor(const fs::path& target, FileAccess access) {
    if (access == FileAccess::Private) return 0600;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
    if (access == FileAccess::KeepOrPrivate) return 0600;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Best effort: some file systems cannot sync a folder.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SafeFile::~SafeFile() {
    discard();
}

std::error_code SafeFile::open(const fs::path& target, FileAccess access) {
    discard();
    target_ = target;
    const fs::path folder = target.parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) return error;
    const mode_t mode = modeFor(target, access);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = folder / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor_ >= 0) break;
        if (errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        error = lastError();
        temporary_.clear();
        return error;
    }
    // The mode is set after creation so that the umask cannot narrow what the caller asked for.
    if (::fchmod(descriptor_, mode) != 0) {
        error = lastError();
        discard();
    }
    return error;
}

std::error_code SafeFile::write(const void* data, std::size_t size) {
    if (descriptor_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code SafeFile::commit(ExistingTarget existing) {
    if (descriptor_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code error;
    if (::fsync(descriptor_) != 0) error = lastError();
    if (::close(descriptor_) != 0 && !error) error = lastError();
    descriptor_ = -1;
    if (!error) {
        if (existing == ExistingTarget::Replace) {
            if (::rename(temporary_.c_str(), target_.c_str()) != 0) error = lastError();
        } else {
            // link() fails when the target exists: the first writer's file stays.
            if (::link(temporary_.c_str(), target_.c_str()) != 0) error = lastError();
            ::unlink(temporary_.c_str());
        }
    }
    if (error) {
        discard();
        return error;
    }
    temporary_.clear();
    syncFolder(target_.parent_path());
    return {};
}

void SafeFile::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

fs::path linkedFile(const fs::path& target) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) return target;
    const fs::path resolved = fs::weakly_canonical(target, error);
    return error ? target : resolved;
}

std::error_code replaceFile(const fs::path& target, std::string_view contents, FileAccess access) {
    SafeFile file;
    if (std::error_code error = file.open(target, access)) return error;
    if (std::error_code error = file.write(contents)) return error;
    return file.commit();
}

}  // namespace qx
