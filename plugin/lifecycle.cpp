/*
 * Counts the loader's thread-attach notifications, leaving out those announced for the plug-in's
 * own threads, and uses the count as a start-up sequence. The first counted attach prints the
 * banner, the second binds the script's objects and may auto-load a package, and later ones only
 * print a line. The script pointers bound on the way stay in file-level variables that the
 * password accessors read. Process detach drops the state kept between calls.
 */
#include "lifecycle.h"

#include "engine.h"
#include "entries.h"
#include "package_layout.h"
#include "package_table.h"
#include "platform.h"
#include "qxpack.h"
#include "indexed_walks.h"

#include "package/conventions.h"
#include "package/install_settings.h"
#include "package/scramble.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <new>

namespace qxpack {
namespace {

constexpr const char* kVersion = "1.3";
constexpr const char* kDefaultPackageName = "resource.gsr";

std::atomic<int> g_attachCount{0};
std::atomic<int> g_ownThreadAttaches{0};  // announced attaches of the plug-in's own threads still to come
// Points at the script's own variable, so each test sees its current value; null counts as
// switched off.
const var* g_autoLoadSwitch = nullptr;
A6String* g_fileNameObject = nullptr;
A6String* g_scriptPassword = nullptr;
bool g_passwordFromFunction = false;

bool autoLoadRequested() {
    return g_autoLoadSwitch != nullptr && *g_autoLoadSwitch != 0;
}

// Opens the file before touching the package table, so a missing file leaves no entry there. The
// table gets the scrambled password, not the plain one.
void autoLoad() {
    const std::string name = engine::hasText(g_fileNameObject) ? engine::textOf(g_fileNameObject) : kDefaultPackageName;
    engine::print({"\nQX Engine: ", "Resource file is ", qx::printableName(name).c_str()});
    PackageFile file(name);
    if (!file.isOpen()) {
        engine::print({"\nQX Engine: ", "bad file or file does not exists\n"});
        return;
    }
    std::string password;
    if (engine::hasText(g_scriptPassword)) {
        password = engine::textOf(g_scriptPassword);
    } else {
        password = defaultPackagePassword();
        engine::print({"\nQX Engine: ", "Empty password was given"});
    }
    Package& package = packageTable().add(name, qx::scramble(password));
    // The loader's notification is still being handled: no thread may be started here.
    Walk walk{file, package, EntryMode::Load, {}, false};
    walkAll(walk);
}

// The order matters: the switch is bound first because it decides whether the file name is looked
// up, and the password before autoLoad, which reads it. A QX_PassFunc in the script takes
// precedence over QX_CustomPassword_str.
void bindScript() {
    g_autoLoadSwitch = reinterpret_cast<const var*>(engine::getObj("QX_AutoLoadPackage"));
    if (autoLoadRequested()) g_fileNameObject = reinterpret_cast<A6String*>(engine::getObj("QX_FileName_str"));
    if (const A6Word function = engine::getScript("QX_PassFunc"); function != 0) {
        g_scriptPassword = reinterpret_cast<A6String*>(engine::callScript4(function, 0, 0, 0, 0));
        g_passwordFromFunction = true;
    } else {
        g_scriptPassword = reinterpret_cast<A6String*>(engine::getObj("QX_CustomPassword_str"));
        g_passwordFromFunction = false;
    }
    if (autoLoadRequested()) autoLoad();
}

// Printing may throw too; the exception is swallowed here because one leaving a noexcept function
// would end the process.
void reportAutoLoadFailure(const char* cause) noexcept {
    try {
        engine::print({"\nQX Engine: ", cause, "\n"});
    } catch (...) {
    }
}

// True when the notification is one of the announced attaches of the plug-in's own threads.
bool takeOwnThreadAttach() {
    // With 2 announced, two attaches take the count to 1 and 0, and a third is the engine's. A
    // failed exchange reloads expected, so racing threads cannot take the same announcement or
    // push the count below zero.
    int expected = g_ownThreadAttaches.load();
    while (expected > 0) {
        if (g_ownThreadAttaches.compare_exchange_weak(expected, expected - 1)) return true;
    }
    return false;
}

void onThreadAttach() {
    const int count = g_attachCount.load(std::memory_order_relaxed);
    if (count == 0) {
        engine::print({"\n== QX engine v", kVersion, "\n== ", " Support for custom resources", " engaged.", "\n"});
    } else if (count == 1) {
        // A failure during the auto-load leaves the packages opened so far as they are. Running out of
        // memory ends it silently; any other cause is reported.
        try {
            bindScript();
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& e) {
            reportAutoLoadFailure(e.what());
        } catch (...) {
            reportAutoLoadFailure("unknown exception");
        }
    } else {
        engine::print({"\nQX Engine: ", " Support for custom resources", " re-engaged."});
    }
    // Reached even when binding failed, so the binding is not tried again on a later attach.
    g_attachCount.fetch_add(1);
}

}  // namespace

void onLoaderNotification(int reason) {
    switch (reason) {
        case A6_PROCESS_DETACH:
            // Goes first because it stops the workers still decoding entries ahead.
            forgetIndexedWalks();
            forgetKeptReader();
            forgetPackageLayout();
            packageTable().clear();
            engine::print({" (QX engine unloaded)"});
            break;
        case A6_THREAD_ATTACH:
            if (!takeOwnThreadAttach()) onThreadAttach();
            break;
        default:
            break;
    }
}

// Announce before starting the thread; otherwise its attach may be counted as the engine's and
// advance the start-up sequence.
void expectOwnThreadAttach(int count) {
    g_ownThreadAttaches.fetch_add(count);
}

A6String* scriptPassword() {
    return g_scriptPassword;
}
bool passwordFromFunction() {
    return g_passwordFromFunction;
}

// Loads the settings anew on each call.
std::string defaultPackagePassword() {
    return qx::InstallSettings::load(qx::InstallSettings::pathFor(platform::moduleDirectory()))
        .defaultPackagePassword();
}

}  // namespace qxpack

extern "C" QXPACK_API int A6_DLLAPI(A6EngineBlock* block) {
    qxpack::engine::bind(block);
    return 630;
}
