// The script-callable exports. Each one runs the same call pattern: busy guard, argument check, the line
// naming the function and the package, the package file opened afresh, the work, and on every exit the
// package file closed, the call's copies freed and the busy flag cleared.
#include "qxpack.h"

#include "engine.h"
#include "entries.h"
#include "lifecycle.h"
#include "package_table.h"
#include "platform.h"
#include "indexed_walks.h"

#include "package/conventions.h"
#include "package/safe_file.h"
#include "package/scramble.h"

#include <minizip/unzip.h>

#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <memory>
#include <string>

namespace qxpack {
namespace {

std::atomic<bool> g_busy{false};

using engine::hasText;
using engine::print;
using engine::textOf;

// An exception other than running out of memory ended a call: its cause on the diagnostic output, in the
// form of the call's other error lines. The report itself never throws.
std::int64_t reportFailure(const char* function, const char* cause) noexcept {
    try {
        print({"\nQX Engine: ", function, cause, "\n"});
    } catch (...) {
    }
    return kInternalError;
}

// Whether a call keeps the entries QX_addn_ decoded ahead for the calls after it; every other call frees them.
enum class EntriesAhead { Drop, Keep };

// Runs body under the busy guard; turns escaping exceptions into codes so that none crosses the boundary.
// The flag is tested and set in one step, so of two calls that arrive together only one runs.
var guarded(const char* function, const std::function<std::int64_t()>& body,
            EntriesAhead entriesAhead = EntriesAhead::Drop) {
    if (g_busy.exchange(true)) {
        print({"\nQX Engine: ", function, "was called while other routine in progress, CHECK YOUR CODE!!!\n"});
        return engine::toVar(kBusy);
    }
    if (entriesAhead == EntriesAhead::Drop) dropEntriesAhead();
    std::int64_t code;
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        code = kOutOfMemory;
    } catch (const std::exception& e) {
        code = reportFailure(function, e.what());
    } catch (...) {
        code = reportFailure(function, "unknown exception");
    }
    g_busy.store(false);
    return engine::toVar(code);
}

std::int64_t wrongParameters(const char* function) {
    print({"\nQX Engine: ", function, "wrong parameter(s)\n"});
    return kWrongParameters;
}

// Runs another export from inside a call, as a script would: with the busy flag down.
std::int64_t delegate(const std::function<var()>& call) {
    g_busy.store(false);
    const var result = call();
    g_busy.store(true);
    return result >> 10;
}

// Steps 4 and 5 of the call pattern: the package line, then the package file opened by name.
std::unique_ptr<PackageFile> openPackage(const char* function, const std::string& name) {
    print({"\nQX Engine: ", function, qx::printableName(name).c_str()});
    auto file = std::make_unique<PackageFile>(name);
    if (!file->isOpen()) {
        print({"\nQX Engine: ", function, "bad file or file does not exists\n"});
        file.reset();
    }
    return file;
}

Package* tableRecord(A6String* name) {
    return name != nullptr ? packageTable().find(textOf(name)) : nullptr;
}

bool listIsEmpty(const A6Text* list) {
    return engine::stringCount(list) == 0;
}

// Runs the named-entry walk for each string of the list with text; the first failure ends the list.
std::int64_t walkList(Walk& walk, const A6Text* list) {
    const std::int32_t count = engine::stringCount(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const A6String* item = engine::stringAt(list, i);
        if (!hasText(item)) continue;
        const std::int64_t code = walkNamed(walk, textOf(item));
        if (code != kOk) return code;
    }
    return kOk;
}

// Which entries a call names.
enum class Selector { All, Named, Nth, List };

// Walks the entries the selector names: all, one by name, the n-th, or those of a list.
std::int64_t walkSelected(Walk& walk, Selector selector, A6String* item, var index, const A6Text* list) {
    switch (selector) {
        case Selector::All:
            return walkAll(walk);
        case Selector::Named:
            return walkNamed(walk, textOf(item));
        case Selector::Nth:
            return walkNth(walk, index);
        case Selector::List:
            return walkList(walk, list);
    }
    return kOk;
}

// The four functions that load or unload: check, package line, package file, then the walk.
std::int64_t loadOrUnload(const char* function, EntryMode mode, Selector selector, A6String* name, A6String* item,
                          var index, const A6Text* list) {
    Package* package = tableRecord(name);
    if (package == nullptr) return wrongParameters(function);
    if (selector == Selector::Named && !hasText(item)) return wrongParameters(function);
    if (selector == Selector::List && listIsEmpty(list)) {
        return delegate([&] { return mode == EntryMode::Load ? QX_addall_(name) : QX_delall_(name); });
    }
    auto file = openPackage(function, package->name);
    if (!file) return kBadFile;
    Walk walk{*file, *package, mode, {}};
    return walkSelected(walk, selector, item, index, list);
}

std::int64_t extract(const char* function, Selector selector, A6String* name, A6String* destination, A6String* item,
                     var index, const A6Text* list) {
    Package* package = tableRecord(name);
    if (package == nullptr) return wrongParameters(function);
    if (selector == Selector::Named && !hasText(item)) return wrongParameters(function);
    if (selector == Selector::List && listIsEmpty(list)) {
        return delegate([&] { return QX_extractall_(name, destination); });
    }
    // The destination is copied once and serves every entry of the call.
    const std::string folder = hasText(destination) ? textOf(destination) : "";
    auto file = openPackage(function, package->name);
    if (!file) return kBadFile;
    if (!folder.empty() && !platform::pathExists(folder)) return wrongParameters(function);
    Walk walk{*file, *package, EntryMode::Extract, folder};
    const std::int64_t code = walkSelected(walk, selector, item, index, list);
    // The files went into place without syncs of their own: one sync of their folder makes them last.
    qx::syncFolder(platform::filePath(folder.empty() ? std::string(".") : folder));
    return code;
}

}  // namespace
}  // namespace qxpack

using namespace qxpack;

extern "C" {

QXPACK_API var QX_open_(A6String* name, A6String* password) {
    static constexpr const char* kName = "QX_open_ ";
    return guarded(kName, [&]() -> std::int64_t {
        if (name == nullptr) return wrongParameters(kName);
        const std::string packageName = textOf(name);
        auto file = openPackage(kName, packageName);
        if (!file) return kBadFile;
        const A6String* source = passwordFromFunction() ? scriptPassword() : password;
        std::string plain;
        if (hasText(source)) {
            plain = textOf(source);
        } else {
            plain = defaultPackagePassword();
            print({"\nQX Engine: ", kName, "Empty password was given"});
        }
        packageTable().add(packageName, qx::scramble(plain));
        return kOk;
    });
}

QXPACK_API var QX_close_(A6String* name) {
    static constexpr const char* kName = "QX_close_ ";
    return guarded(kName, [&]() -> std::int64_t {
        Package* package = tableRecord(name);
        if (package == nullptr) return wrongParameters(kName);
        const std::string packageName = package->name;
        if (!openPackage(kName, packageName)) return kBadFile;
        const std::int64_t code = delegate([&] { return QX_delall_(name); });
        packageTable().remove(packageName);
        return code;
    });
}

QXPACK_API var QX_getfcount_(A6String* name) {
    static constexpr const char* kName = "QX_getfcount_ ";
    return guarded(kName, [&]() -> std::int64_t {
        Package* package = tableRecord(name);
        if (package == nullptr) return wrongParameters(kName);
        auto file = openPackage(kName, package->name);
        if (!file) return kBadFile;
        std::uint64_t count = 0;
        if (const int code = file->entryCount(count); code != UNZ_OK) {
            print({"\nQX Engine: ", kName, "bad file or file does not exists\n"});
            return code;
        }
        return static_cast<std::int64_t>(count);
    });
}

QXPACK_API var QX_getflist_(A6String* name, A6Text* list) {
    static constexpr const char* kName = "QX_getflist_ ";
    return guarded(kName, [&]() -> std::int64_t {
        Package* package = tableRecord(name);
        if (package == nullptr || list == nullptr) return wrongParameters(kName);
        auto file = openPackage(kName, package->name);
        if (!file) return kBadFile;
        std::uint64_t count = 0;
        if (const int code = file->entryCount(count); code != UNZ_OK) {
            print({"\nQX Engine: ", kName, "bad file or file does not exists\n"});
            return code;
        }
        if (static_cast<std::uint64_t>(engine::stringCount(list)) < count) return wrongParameters(kName);
        std::string stored;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (const int code = currentEntryName(file->zip(), stored); code != UNZ_OK) {
                print({"\nQX Engine: ", " can't locate next file in ", qx::printableName(package->name).c_str()});
                return code;
            }
            // An absent string in the list is skipped: there is nothing to copy into.
            engine::strCpy(engine::stringAt(list, static_cast<std::int32_t>(i)), baseName(stored).c_str());
            if (i + 1 < count) {
                if (const int code = unzGoToNextFile(static_cast<unzFile>(file->zip())); code != UNZ_OK) return code;
            }
        }
        return kOk;
    });
}

QXPACK_API var QX_itemexists_(A6String* name, A6String* item) {
    static constexpr const char* kName = "QX_itemexists_ ";
    return guarded(kName, [&]() -> std::int64_t {
        if (name == nullptr || !hasText(item)) return wrongParameters(kName);
        Package* package = tableRecord(name);
        if (package == nullptr) return wrongParameters(kName);
        auto file = openPackage(kName, package->name);
        if (!file) return kBadFile;
        const int code = locateEntry(*file, textOf(item));
        if (code != UNZ_OK) {
            print({"\nQX Engine: ", kName, qx::printableName(textOf(item)).c_str(), " was not found in the ",
                   qx::printableName(package->name).c_str()});
            return code;
        }
        return kOk;
    });
}

QXPACK_API var QX_busy_(void) {
    return engine::toVar(g_busy.load() ? 1 : 0);
}

QXPACK_API var QX_addall_(A6String* name) {
    return guarded("QX_addall_ ", [&] {
        return loadOrUnload("QX_addall_ ", EntryMode::Load, Selector::All, name, nullptr, 0, nullptr);
    });
}
QXPACK_API var QX_addone_(A6String* name, A6String* item) {
    return guarded("QX_addone_ ", [&] {
        return loadOrUnload("QX_addone_ ", EntryMode::Load, Selector::Named, name, item, 0, nullptr);
    });
}
QXPACK_API var QX_addn_(A6String* name, var index) {
    return guarded(
        "QX_addn_ ",
        [&] { return loadOrUnload("QX_addn_ ", EntryMode::Load, Selector::Nth, name, nullptr, index, nullptr); },
        EntriesAhead::Keep);
}
QXPACK_API var QX_add_(A6String* name, A6Text* list) {
    return guarded("QX_add_ ",
                   [&] { return loadOrUnload("QX_add_ ", EntryMode::Load, Selector::List, name, nullptr, 0, list); });
}
QXPACK_API var QX_delall_(A6String* name) {
    return guarded("QX_delall_ ", [&] {
        return loadOrUnload("QX_delall_ ", EntryMode::Unload, Selector::All, name, nullptr, 0, nullptr);
    });
}
QXPACK_API var QX_delone_(A6String* name, A6String* item) {
    return guarded("QX_delone_ ", [&] {
        return loadOrUnload("QX_delone_ ", EntryMode::Unload, Selector::Named, name, item, 0, nullptr);
    });
}
QXPACK_API var QX_deln_(A6String* name, var index) {
    return guarded("QX_deln_ ", [&] {
        return loadOrUnload("QX_deln_ ", EntryMode::Unload, Selector::Nth, name, nullptr, index, nullptr);
    });
}
QXPACK_API var QX_del_(A6String* name, A6Text* list) {
    return guarded("QX_del_ ",
                   [&] { return loadOrUnload("QX_del_ ", EntryMode::Unload, Selector::List, name, nullptr, 0, list); });
}

QXPACK_API var QX_extractall_(A6String* name, A6String* destination) {
    return guarded("QX_extractall_ ",
                   [&] { return extract("QX_extractall_ ", Selector::All, name, destination, nullptr, 0, nullptr); });
}
QXPACK_API var QX_extractone_(A6String* name, A6String* destination, A6String* item) {
    return guarded("QX_extractone_ ",
                   [&] { return extract("QX_extractone_ ", Selector::Named, name, destination, item, 0, nullptr); });
}
QXPACK_API var QX_extractn_(A6String* name, A6String* destination, var index) {
    return guarded("QX_extractn_ ",
                   [&] { return extract("QX_extractn_ ", Selector::Nth, name, destination, nullptr, index, nullptr); });
}
QXPACK_API var QX_extract_(A6String* name, A6String* destination, A6Text* list) {
    return guarded("QX_extract_ ",
                   [&] { return extract("QX_extract_ ", Selector::List, name, destination, nullptr, 0, list); });
}

}  // extern "C"
