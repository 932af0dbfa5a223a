// The plug-in as qxhost loads it: the system's library loader, the binding call and the loader's
// notification sequence (plugin_module_posix.cpp, plugin_module_win32.cpp), and what else of the system
// qxhost needs.
#pragma once

#include "plugin/a6_engine.h"

#include <string>

// The plug-in's file name on this system.
#ifdef _WIN32
#define QXHOST_PLUGIN_FILE_NAME "qxpack.dll"
#else
#define QXHOST_PLUGIN_FILE_NAME "libqxpack.so"
#endif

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
    // A new thread of the process: on Windows a real thread, whose start the loader reports to DllMain.
    void threadAttach();
    // Process detach. On POSIX the library stays mapped so buffers the host still knows stay valid; on
    // Windows the library is freed (the loader reports the detach), and the host reads no buffer afterwards.
    void stop();

private:
    void* handle_ = nullptr;
};

// The folder of the running program, without a trailing separator.
std::string programDirectory();
// The plug-in beside the program.
std::string defaultPluginPath();
// Standard input and output carry bytes unchanged (Windows would otherwise turn "\n" into "\r\n").
void useBinaryStandardStreams();

}  // namespace qxhost
