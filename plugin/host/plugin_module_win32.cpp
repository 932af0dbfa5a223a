// The plug-in module on Windows: LoadLibraryW, with the loader itself sending the notifications to the
// plug-in's DllMain: process attach while loading, a thread attach for every thread the process starts
// afterwards (the host starts one and waits for it, as the engine starts its threads), process detach
// when the library is freed. SHA-256 comes from the system's CNG (bcrypt.dll).
#include "engine.h"
#include "plugin_module.h"

#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace qxhost {

namespace {

std::wstring wideFromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

DWORD WINAPI idleThread(LPVOID) {
    return 0;
}

}  // namespace

PluginModule::~PluginModule() {
    // Freed in stop(); a module whose start failed stays loaded until the process ends.
}

bool PluginModule::load(const std::string& path, std::string& error) {
    // A bare file name would make the loader search the system's folders; a plug-in is taken from the path given.
    const bool bare = path.find_first_of("\\/:") == std::string::npos;
    const std::wstring target = wideFromAnsi(bare ? ".\\" + path : path);
    handle_ = LoadLibraryExW(target.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle_ == nullptr) {
        error = "cannot load " + path + ": " + systemMessage(GetLastError());
        return false;
    }
    return true;
}

void* PluginModule::symbol(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

int PluginModule::start(A6EngineBlock* block) {
    using Bind = int(A6_CALL*)(A6EngineBlock*);
    int result = 0;
    if (auto* bind = reinterpret_cast<Bind>(symbol("A6_DLLAPI"))) result = bind(block);
    threadAttach();
    threadAttach();
    return result;
}

void PluginModule::threadAttach() {
    HANDLE thread = CreateThread(nullptr, 0, idleThread, nullptr, 0, nullptr);
    if (thread == nullptr) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void PluginModule::stop() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

std::string programDirectory() {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return ".";
    const std::string text(path, length);
    const auto separator = text.find_last_of("\\/");
    return separator == std::string::npos ? "." : text.substr(0, separator);
}

std::string defaultPluginPath() {
    return programDirectory() + "\\" QXHOST_PLUGIN_FILE_NAME;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::string sha256Hex(const void* data, std::size_t size) {
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return "sha256 unavailable";
    const LONG status = BCryptHash(algorithm, nullptr, 0, static_cast<PUCHAR>(const_cast<void*>(data)),
                                   static_cast<ULONG>(size), digest, sizeof digest);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return status < 0 ? "sha256 failed" : hexText(digest, sizeof digest);
}

}  // namespace qxhost
