// The Windows side of the safe file replacement. The temporary file is created exclusively (CREATE_NEW)
// beside the target through the wide-character API, shared with nobody for writing or deletion while this
// writer holds it, written through the C runtime's descriptor that the header promises, flushed to disk,
// and moved over the target with MoveFileExW (write-through, so the move is on disk when it returns).
// Windows keeps no Unix mode: FileAccess::Private relies on the folder's access list, as every file does.
#include "package/safe_file.h"
#include "package/safe_file_names.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace qx {
namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The longest file name NTFS and FAT keep, in UTF-16 units; a UTF-8 text of that many bytes never holds more.
constexpr std::size_t kNameLimit = 255;

// Creates the file and hands it to the C runtime as a write-only binary descriptor; -1 on failure, with the
// system's error left in GetLastError.
int createExclusive(const fs::path& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return descriptor;
}

}  // namespace

std::error_code SafeFile::open(const fs::path& target, FileAccess) {
    discard();
    target_ = target;
    const fs::path folder = target.parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) return error;
    const std::string prefix = temporaryNamePrefix(fs::path(target.filename().u8string()), kNameLimit);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = temporaryName(prefix);
        temporary_ = folder / fs::path(std::u8string(name.begin(), name.end()));
        descriptor_ = createExclusive(temporary_);
        if (descriptor_ >= 0 || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (descriptor_ < 0) {
        error = lastError();
        temporary_.clear();
    }
    return error;
}

std::error_code SafeFile::write(const void* data, std::size_t size) {
    if (descriptor_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = _write(descriptor_, bytes, chunk);
        if (written <= 0)
            return written < 0 ? std::error_code(errno, std::generic_category())
                               : std::make_error_code(std::errc::io_error);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

void syncFolder(const std::filesystem::path&) {}

std::error_code SafeFile::commit(ExistingTarget existing, Durability durability) {
    if (descriptor_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code error;
    const bool replaces = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool syncNow = durability == Durability::Now || replaces;
    if (syncNow && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_)))) error = lastError();
    if (_close(descriptor_) != 0 && !error) error = std::error_code(errno, std::generic_category());
    descriptor_ = -1;
    if (!error) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists: the first writer's file stays.
        const DWORD flags = (syncNow ? MOVEFILE_WRITE_THROUGH : 0) |
                            (existing == ExistingTarget::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(temporary_.c_str(), target_.c_str(), flags)) {
            const DWORD reason = GetLastError();
            error = reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS
                        ? std::make_error_code(std::errc::file_exists)
                        : std::error_code(static_cast<int>(reason), std::system_category());
        }
    }
    if (error) {
        discard();
        return error;
    }
    temporary_.clear();
    return {};
}

void SafeFile::discard() {
    if (descriptor_ >= 0) _close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
}

}  // namespace qx
