// The plug-in as qxhost loads it: dlopen, the binding call and the loader's notification sequence.
#pragma once

#include "plugin/a6_engine.h"

#include <string>

namespace qxhost {

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the library; false with a reason in error.
    bool load(const std::string& path, std::string& error);
    void* symbol(const char* name) const;

    // What the engine's start does: process attach at load, the binding call, then the first and second
    // thread attach. Returns A6_DLLAPI's result (0 when the export is missing).
    int start(A6EngineBlock* block);
    void threadAttach() { notify(A6_THREAD_ATTACH); }
    // Process detach; the library stays mapped so buffers the host still knows stay valid.
    void stop() { notify(A6_PROCESS_DETACH); }

private:
    void notify(int reason);
    void* handle_ = nullptr;
};

// The folder of the running program (from /proc/self/exe), without a trailing slash.
std::string programDirectory();

}  // namespace qxhost
