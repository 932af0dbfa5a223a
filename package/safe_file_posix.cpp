// The POSIX side of the safe file replacement: open(2) with O_EXCL, flock, fsync, rename and link.
#include "package/safe_file.h"
#include "package/safe_file_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qx {
namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// What the replacement file gets: its mode, and the owner of the file it replaces (when it is kept).
struct Ownership {
    mode_t mode = 0600;
    std::optional<std::pair<uid_t, gid_t>> owner;
};

Ownership ownershipFor(const fs::path& target, FileAccess access) {
    if (access == FileAccess::Private) return {};
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        return {static_cast<mode_t>(existing.st_mode & 07777), std::make_pair(existing.st_uid, existing.st_gid)};
    if (access == FileAccess::KeepOrPrivate) return {};
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return {static_cast<mode_t>(0666 & ~mask), std::nullopt};
}

// Gives the new file the old one's owner and group, as far as the user may (only the superuser can give a
// file away; a group the user belongs to can be given by anyone). Best effort: the data is what counts.
void keepOwner(int descriptor, const std::pair<uid_t, gid_t>& owner) {
    struct stat own {};
    if (::fstat(descriptor, &own) != 0 || (own.st_uid == owner.first && own.st_gid == owner.second)) return;
    if (::fchown(descriptor, owner.first, owner.second) != 0)
        (void)::fchown(descriptor, static_cast<uid_t>(-1), owner.second);
}

// Gives the new file the old one's user attributes (a file manager's comment or tags), as far as the file
// system keeps them. Best effort, as the owner.
void keepUserAttributes(const fs::path& target, int descriptor) {
    const ssize_t listSize = ::listxattr(target.c_str(), nullptr, 0);
    if (listSize <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(target.c_str(), names.data(), names.size());
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (std::strncmp(name, "user.", 5) != 0) continue;
        const ssize_t size = ::getxattr(target.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t read = ::getxattr(target.c_str(), name, value.data(), value.size());
        if (read >= 0) (void)::fsetxattr(descriptor, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}

std::size_t nameLimitOf(const fs::path& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// Removes one temporary file when no writer holds it: it must still be the regular file that was looked at
// and its lock must be free.
bool removeIfUnheld(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(file.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool pathExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A device, FIFO or socket is never replaced: renaming a file over /dev/full would remove the device.
bool isSpecialNode(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 &&
           (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::error_code SafeFile::open(const fs::path& target, FileAccess access) {
    discard();
    if (isSpecialNode(target)) return std::make_error_code(std::errc::not_supported);
    target_ = target;
    const fs::path folder = target.parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) return error;
    const Ownership ownership = ownershipFor(target, access);
    const std::string prefix = temporaryNamePrefix(target, nameLimitOf(folder));
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = folder / temporaryName(prefix);
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor_ >= 0) break;
        if (errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        error = lastError();
        temporary_.clear();
        return error;
    }
    // Held while this writer lives: it tells a live writer's temporary from one a killed writer left.
    ::flock(descriptor_, LOCK_EX | LOCK_NB);
    if (ownership.owner) {
        keepOwner(descriptor_, *ownership.owner);
        keepUserAttributes(target, descriptor_);
    }
    // The mode is set after creation (and after a change of owner, which clears set-id bits) so that the umask
    // cannot narrow what the caller asked for.
    if (::fchmod(descriptor_, ownership.mode) != 0) {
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

std::error_code SafeFile::commit(ExistingTarget existing, Durability durability) {
    if (descriptor_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code error;
    if ((durability == Durability::Now || pathExists(target_)) && ::fsync(descriptor_) != 0) error = lastError();
    if (::close(descriptor_) != 0 && !error) error = lastError();
    descriptor_ = -1;
    if (!error && isSpecialNode(target_)) error = std::make_error_code(std::errc::not_supported);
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
    if (durability == Durability::Now) syncFolder(target_.parent_path());
    return {};
}

void SafeFile::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::size_t removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = temporaryNamePrefix(target, nameLimitOf(folder));
    std::vector<fs::path> candidates;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isTemporaryName(name, prefix)) candidates.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& file : candidates) removed += removeIfUnheld(file) ? 1 : 0;
    return removed;
}

std::error_code RewriteLock::acquire(const fs::path& target, std::chrono::milliseconds wait) {
    release();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (;;) {
        bool onFolder = false;
        int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // Made under the lock of the nearest folder that exists (the writer makes the missing ones).
            onFolder = true;
            fs::path existing = folder;
            while ((fd = ::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == ENOENT) {
                const fs::path parent = existing.has_relative_path() ? existing.parent_path() : existing;
                if (parent == existing) break;
                existing = parent.empty() ? fs::path(".") : parent;
            }
        }
        if (fd < 0) return lastError();
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still what the path names? A writer that finished meanwhile replaced the file (or created it).
            struct stat locked {
            }, named{};
            const bool exists = ::stat(target.c_str(), &named) == 0;
            const bool same = onFolder ? !exists
                                       : exists && ::fstat(fd, &locked) == 0 && locked.st_dev == named.st_dev &&
                                             locked.st_ino == named.st_ino;
            if (same) {
                descriptor_ = fd;
                return {};
            }
            ::close(fd);
            continue;
        }
        const int reason = errno;
        ::close(fd);
        if (reason != EWOULDBLOCK && reason != EINTR) return {reason, std::generic_category()};
        if (std::chrono::steady_clock::now() >= deadline)
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void RewriteLock::release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identityOf(info);
}

std::error_code openRegularFile(const fs::path& path, int& descriptor, FileIdentity* identity) {
    descriptor = -1;
    // Without O_NONBLOCK opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastError();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::error_code error = lastError();
        ::close(fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::make_error_code(std::errc::not_supported);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (identity) *identity = identityOf(info);
    descriptor = fd;
    return {};
}

std::error_code readRegularFile(const fs::path& path, std::string& bytes, std::uint64_t limit) {
    bytes.clear();
    int fd = -1;
    if (const std::error_code opened = openRegularFile(path, fd)) return opened;
    std::error_code result;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = lastError();
            break;
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            result = std::make_error_code(std::errc::file_too_large);
            break;
        }
    }
    ::close(fd);
    if (result) bytes.clear();
    return result;
}

std::error_code checkRewritable(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return {};
    if ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

}  // namespace qx
