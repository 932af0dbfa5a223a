// POSIX implementation of the platform layer, and the notification entry that a host on a platform without
// library thread notifications calls in the loader's order.
#include "platform.h"

#include "lifecycle.h"
#include "qxpack.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace qxpack::platform {

const char kPathSeparator = '/';

std::string moduleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

constexpr std::size_t kMappedBufferSize = 256 * 1024;

// Sanitizer builds keep every buffer on the heap, where out-of-bounds accesses are caught.
#ifdef QXPACK_HEAP_BUFFERS
constexpr bool kHeapBuffers = true;
#else
constexpr bool kHeapBuffers = false;
#endif

// Mapped buffers up to this size get their pages at once (cheaper than a fault per page as the buffer is
// filled); a larger one takes them as it is filled, so a buffer its data does not fill stays small.
constexpr std::size_t kPopulatedBufferLimit = 16u << 20;

bool isMapped(std::size_t size) {
    return !kHeapBuffers && size >= kMappedBufferSize;
}

}  // namespace

void* allocateBuffer(std::size_t size) {
    if (!isMapped(size)) return std::malloc(size > 0 ? size : 1);
    const int populate = size <= kPopulatedBufferLimit ? MAP_POPULATE : 0;
    void* buffer = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    return buffer == MAP_FAILED ? nullptr : buffer;
}

void freeBuffer(void* buffer, std::size_t size) {
    if (buffer == nullptr) return;
    if (!isMapped(size)) {
        std::free(buffer);
    } else {
        ::munmap(buffer, size);
    }
}

std::FILE* openForReading(const std::string& path, FileIdentity& identity) {
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.number = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    identity.known = true;
    return file;
}

bool settledBefore(const FileIdentity& identity) {
    constexpr std::int64_t kCoarsestStamp = 3'000'000'000;  // nanoseconds
    timespec now{};
    if (!identity.known || ::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const std::int64_t current = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return std::max(identity.modified, identity.changed) < current - kCoarsestStamp;
}

int seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return ::fseeko(file, static_cast<off_t>(offset), origin);
}

std::int64_t tellFile(std::FILE* file) {
    return static_cast<std::int64_t>(::ftello(file));
}

std::filesystem::path filePath(const std::string& path) {
    return path;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool setFileDosTime(const std::string& path, std::uint32_t dosDateTime) {
    const unsigned date = dosDateTime >> 16;
    const unsigned time = dosDateTime & 0xFFFFu;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) & 0x7Fu) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0Fu) - 1;
    local.tm_mday = static_cast<int>(date & 0x1Fu);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1Fu);
    local.tm_min = static_cast<int>((time >> 5) & 0x3Fu);
    local.tm_sec = static_cast<int>(time & 0x1Fu) * 2;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // last access stays
    times[1].tv_sec = seconds;
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace qxpack::platform

extern "C" QXPACK_API int qxpack_notify(int reason) {
    qxpack::onLoaderNotification(reason);
    return 1;
}
