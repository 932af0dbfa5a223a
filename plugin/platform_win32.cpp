// Windows implementation of the platform layer, and the DLL entry point that turns the loader's
// notifications into the plug-in's lifecycle. Every file name goes to the system in wide characters.
#include "platform.h"

#include "lifecycle.h"

#include <windows.h>

#include <io.h>

#include <cstdlib>

namespace qxpack::platform {

const char kPathSeparator = '\\';

namespace {

std::wstring widen(const std::string& text, UINT codePage, DWORD flags) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

std::wstring wideName(const std::string& path) {
    std::wstring wide = widen(path, CP_UTF8, MB_ERR_INVALID_CHARS);
    return wide.empty() && !path.empty() ? widen(path, CP_ACP, 0) : wide;
}

constexpr std::size_t kReservedBufferSize = 256 * 1024;

}  // namespace

std::filesystem::path filePath(const std::string& path) {
    return std::filesystem::path(wideName(path));
}

std::string moduleDirectory() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&moduleDirectory), &module))
        return {};
    // The installation settings path is read with the C runtime's 8-bit file names, in the ANSI code page.
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(module, path, sizeof(path));
    if (length == 0 || length >= sizeof(path)) return {};
    std::string text(path, length);
    const auto separator = text.find_last_of("\\/");
    return separator == std::string::npos ? std::string(".") : text.substr(0, separator);
}

// Large buffers are reserved and committed by the system, which gives a page memory when it is first written.
void* allocateBuffer(std::size_t size) {
    if (size < kReservedBufferSize) return std::malloc(size > 0 ? size : 1);
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeBuffer(void* buffer, std::size_t size) {
    if (buffer == nullptr) return;
    if (size < kReservedBufferSize) {
        std::free(buffer);
    } else {
        VirtualFree(buffer, 0, MEM_RELEASE);
    }
}

std::FILE* openForReading(const std::string& path, FileIdentity& identity) {
    const std::wstring name = wideName(path);
    // A folder, a device or a pipe is no package.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
    std::FILE* file = _wfopen(name.c_str(), L"rbN");
    if (file == nullptr) return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information)) {
        identity.volume = information.dwVolumeSerialNumber;
        identity.number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        identity.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        identity.modified =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                                      information.ftLastWriteTime.dwLowDateTime);
        identity.known = true;
    }
    return file;
}

bool settledBefore(const FileIdentity& identity) {
    constexpr std::int64_t kCoarsestStamp = 30'000'000;  // 100-nanosecond units
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto current =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return identity.known && identity.modified < current - kCoarsestStamp;
}

int seekFile(std::FILE* file, std::int64_t offset, int origin) {
    return _fseeki64(file, offset, origin);
}

std::int64_t tellFile(std::FILE* file) {
    return _ftelli64(file);
}

bool pathExists(const std::string& path) {
    return GetFileAttributesW(wideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool setFileDosTime(const std::string& path, std::uint32_t dosDateTime) {
    FILETIME local{};
    FILETIME utc{};
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFFu), &local))
        return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    HANDLE file = CreateFileW(wideName(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Creation and last-write time; the null last-access time stays as it is.
    const BOOL done = SetFileTime(file, &utc, nullptr, &utc);
    CloseHandle(file);
    return done != 0;
}

}  // namespace qxpack::platform

// The loader's notifications, numbered as A6_PROCESS_DETACH .. A6_THREAD_DETACH. Every thread the engine
// starts after loading the plug-in brings a thread attach; the lifecycle acts on the first two and the rest.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    qxpack::onLoaderNotification(static_cast<int>(reason));
    return TRUE;
}
