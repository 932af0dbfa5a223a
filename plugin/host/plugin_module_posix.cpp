// The plug-in module on POSIX: dlopen, and the loader's notifications sent through the plug-in's
// qxpack_notify export in the order the Windows loader sends them.
#include "engine.h"
#include "plugin_module.h"

#include "package/program_layout.h"

#include <dlfcn.h>
#include <sodium.h>
#include <unistd.h>

#include <climits>

namespace qxhost {

PluginModule::~PluginModule() {
    // The library is not unloaded: the host may still hold names of buffers it served.
}

bool PluginModule::load(const std::string& path, std::string& error) {
    // A bare file name would make dlopen search the library path; a plug-in is always taken from the path given.
    const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load " + target;
        return false;
    }
    return true;
}

void* PluginModule::symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

namespace {

void notify(const PluginModule& module, int reason) {
    using Notify = int(A6_CALL*)(int);
    if (auto* entry = reinterpret_cast<Notify>(module.symbol("qxpack_notify"))) entry(reason);
}

}  // namespace

int PluginModule::start(A6EngineBlock* block) {
    using Bind = int(A6_CALL*)(A6EngineBlock*);
    notify(*this, A6_PROCESS_ATTACH);
    int result = 0;
    if (auto* bind = reinterpret_cast<Bind>(symbol("A6_DLLAPI"))) result = bind(block);
    notify(*this, A6_THREAD_ATTACH);
    notify(*this, A6_THREAD_ATTACH);
    return result;
}

void PluginModule::threadAttach() {
    notify(*this, A6_THREAD_ATTACH);
}

void PluginModule::stop() {
    notify(*this, A6_PROCESS_DETACH);
}

// The plug-in of qxhost's own installation: beside qxhost in a build tree, in its plug-in folder when installed.
std::string defaultPluginPath() {
    return qx::programLayout(programDirectory()).pluginFolder + "/" QXHOST_PLUGIN_FILE_NAME;
}

void useBinaryStandardStreams() {}

std::string programDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string text(path, static_cast<std::size_t>(length));
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::string sha256Hex(const void* data, std::size_t size) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, static_cast<const unsigned char*>(data), size);
    return hexText(digest, sizeof digest);
}

}  // namespace qxhost
