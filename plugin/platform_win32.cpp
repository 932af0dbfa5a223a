// Windows implementation of the platform layer and the DLL entry point that turns the loader's
// notifications into the plug-in's lifecycle.
#include "platform.h"

#include "lifecycle.h"
#include "qxpack.h"

#include <windows.h>

#include <io.h>

#include <cstdlib>

namespace qxpack::platform {

const char kPathSeparator = '\\';

std::string moduleDirectory() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&moduleDirectory), &module))
        return {};
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(module, path, sizeof(path));
    if (length == 0 || length >= sizeof(path)) return {};
    std::string text(path, length);
    const auto separator = text.find_last_of("\\/");
    return separator == std::string::npos ? std::string(".") : text.substr(0, separator);
}

void* allocateBuffer(std::size_t size) {
    return std::malloc(size > 0 ? size : 1);
}

void freeBuffer(void* buffer, std::size_t) {
    std::free(buffer);
}

std::FILE* openForReading(const std::string& path) {
    // A folder, a device or a pipe is no package.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rbN");
    if (file == nullptr) return nullptr;
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    return file;
}

int seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin);
}

std::int64_t tellFile(std::FILE* file) {
    return _ftelli64(file);
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool setFileDosTime(const std::string& path, std::uint32_t dosDateTime) {
    FILETIME local{};
    FILETIME utc{};
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFFu), &local))
        return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL done = SetFileTime(file, &utc, nullptr, &utc);
    CloseHandle(file);
    return done != 0;
}

}  // namespace qxpack::platform

extern "C" QXPACK_API int qxpack_notify(int reason) {
    qxpack::onLoaderNotification(reason);
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    qxpack::onLoaderNotification(static_cast<int>(reason));
    return TRUE;
}
