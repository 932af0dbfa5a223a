/*
 * Stands in for the script engine: it builds string and text objects in the byte layout the
 * plug-in reads, and answers the calls a plug-in makes through a block of function pointers.
 * Scripted variables, strings and functions are defined first; lookup then hands out their
 * addresses, and callScript accepts a function's address back as its handle. Buffers registered
 * through addBuffer are recorded under their names, and lookups and calls are counted for later
 * inspection. The callbacks other than resolve reach the instance through one global pointer, so
 * only one engine can exist at a time.
 */
#include "engine.h"

#include "package/conventions.h"

#include <cstring>
#include <stdexcept>

namespace qxhost {
namespace {

// Null while no engine exists; the callbacks that need an instance test it first and then return a
// neutral result.
Engine* g_engine = nullptr;

}  // namespace

// A string object: 32 bytes whose character pointer sits at byte 12, pointing into text.
struct Engine::StringObject {
    alignas(16) unsigned char bytes[32] = {};
    std::string text;

    void setText(const std::string& value) {
        text = value;
        const char* pointer = text.c_str();
        // The pointer is stored again after each assignment, since assigning may move the
        // characters. Copying bytes avoids a misaligned access: offset 12 is not a multiple of 8,
        // the pointer size of a 64-bit build.
        std::memcpy(bytes + A6_STRING_TEXT_OFFSET, &pointer, sizeof pointer);
    }
};

// A text object: 64 bytes with the string count at byte 48 and the string array's address at byte 52.
struct Engine::TextObject {
    alignas(16) unsigned char bytes[64] = {};
    // Owns the array whose address is written into bytes, so it must not be resized once newText
    // has stored that address.
    std::vector<A6String*> strings;
};

Engine::Engine(std::function<void(const char*)> sink) : sink_(std::move(sink)) {
    // Throwing before g_engine is assigned leaves the running engine registered, because the
    // destructor of a half-built object does not run.
    if (g_engine != nullptr) throw std::logic_error("one engine at a time");
    g_engine = this;
    block_.size = sizeof block_;
    block_.version = A6_ENGINE_BLOCK_VERSION;
    block_.resolve = &Engine::resolve;
    block_.lookup = &Engine::lookup;
    block_.callscript = &Engine::callScript;
}

Engine::~Engine() {
    g_engine = nullptr;
}

A6String* Engine::newString(const std::string& text) {
    auto object = std::make_unique<StringObject>();
    object->setText(text);
    auto* string = reinterpret_cast<A6String*>(object->bytes);
    // The caller gets the address of the bytes, not of the object; this index leads back to the
    // object for strCpy and lookup.
    stringIndex_[string] = object.get();
    strings_.push_back(std::move(object));
    return string;
}

A6Text* Engine::newText(const std::vector<A6String*>& strings) {
    auto object = std::make_unique<TextObject>();
    object->strings = strings;
    const std::int32_t count = static_cast<std::int32_t>(strings.size());
    // An empty list is stored as count 0 with a null array.
    A6String* const* array = object->strings.empty() ? nullptr : object->strings.data();
    std::memcpy(object->bytes + A6_TEXT_COUNT_OFFSET, &count, sizeof count);
    std::memcpy(object->bytes + A6_TEXT_STRINGS_OFFSET, &array, sizeof array);
    auto* text = reinterpret_cast<A6Text*>(object->bytes);
    texts_.push_back(std::move(object));
    return text;
}

std::string Engine::textOf(const A6String* string) {
    if (string == nullptr) return {};
    const char* pointer = nullptr;
    std::memcpy(&pointer, reinterpret_cast<const unsigned char*>(string) + A6_STRING_TEXT_OFFSET, sizeof pointer);
    return pointer != nullptr ? pointer : "";
}

std::int32_t Engine::countOf(const A6Text* text) {
    std::int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(text) + A6_TEXT_COUNT_OFFSET, sizeof count);
    return count;
}

// Needs a non-null text and an index from 0 to countOf(text) - 1; neither is checked.
A6String* Engine::stringAt(const A6Text* text, std::int32_t i) {
    A6String* const* array = nullptr;
    std::memcpy(&array, reinterpret_cast<const unsigned char*>(text) + A6_TEXT_STRINGS_OFFSET, sizeof array);
    return array[i];
}

void Engine::defineVar(const std::string& name, var value) {
    // Redefining a name replaces the heap object, so an address that lookup gave out earlier
    // becomes invalid and must be looked up again.
    vars_[name] = std::make_unique<var>(value);
}

void Engine::defineString(const std::string& name, const std::string& text) {
    // On redefinition the earlier string object stays owned by strings_, so pointers to it remain
    // valid.
    namedStrings_[name] = newString(text);
}

void Engine::defineFunction(const std::string& name, ScriptFunction function) {
    functions_[name] = std::make_unique<Function>(Function{name, std::move(function)});
}

A6String* Engine::namedString(const std::string& name) const {
    const auto it = namedStrings_.find(name);
    return it == namedStrings_.end() ? nullptr : it->second;
}

int Engine::lookupCount(const std::string& name) const {
    const auto it = lookups_.find(name);
    return it == lookups_.end() ? 0 : it->second;
}

int Engine::callCount(const std::string& name) const {
    const auto it = calls_.find(name);
    return it == calls_.end() ? 0 : it->second;
}

std::optional<Engine::Registration> Engine::file(const std::string& name) const {
    const auto it = files_.find(qx::asciiLower(name));
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

void* Engine::resolve(const char* name) {
    if (name == nullptr) return nullptr;
    const std::string wanted = name;
    if (wanted == "diag") return reinterpret_cast<void*>(&Engine::diag);
    if (wanted == "add_buffer") return reinterpret_cast<void*>(&Engine::addBuffer);
    if (wanted == "str_cpy") return reinterpret_cast<void*>(&Engine::strCpy);
    return nullptr;
}

int Engine::lookup(const char* name, A6Word words[2]) {
    words[0] = 0;
    words[1] = 0;
    if (g_engine == nullptr || name == nullptr) return A6_OBJ_NONE;
    Engine& self = *g_engine;
    // Counted before the search, so names that are not defined count too.
    ++self.lookups_[name];
    // Variables come before strings and strings before functions when a name is defined as more
    // than one kind.
    if (const auto it = self.vars_.find(name); it != self.vars_.end()) {
        words[0] = reinterpret_cast<A6Word>(it->second.get());
        return A6_OBJ_VAR;
    }
    if (const auto it = self.namedStrings_.find(name); it != self.namedStrings_.end()) {
        // The first word holds the character data, which a reader that took the wrong word would misread.
        words[0] = reinterpret_cast<A6Word>(self.stringIndex_.at(it->second)->text.c_str());
        words[1] = reinterpret_cast<A6Word>(it->second);
        return A6_OBJ_STRING;
    }
    if (const auto it = self.functions_.find(name); it != self.functions_.end()) {
        words[0] = reinterpret_cast<A6Word>(it->second.get());
        return A6_OBJ_FUNCTION;
    }
    return A6_OBJ_NONE;
}

A6Word Engine::callScript(A6Word function, var a, var b, var c, var d) {
    if (g_engine == nullptr || function == 0) return 0;
    // The handle is compared with the defined functions, never dereferenced, so an unknown one
    // yields 0.
    for (const auto& [name, candidate] : g_engine->functions_) {
        if (reinterpret_cast<A6Word>(candidate.get()) == function) {
            ++g_engine->calls_[name];
            return candidate->call(a, b, c, d);
        }
    }
    return 0;
}

void Engine::diag(const char* text) {
    if (g_engine != nullptr && text != nullptr && g_engine->sink_) g_engine->sink_(text);
}

var Engine::addBuffer(const char* name, void* buffer, std::int64_t size) {
    if (g_engine == nullptr || name == nullptr) return 0;
    Registration registration{name, buffer, size};
    // The log also keeps removals, which arrive with a null buffer, while files_ holds just the
    // latest registration per name, ignoring ASCII case.
    g_engine->addBufferLog_.push_back(registration);
    const std::string key = qx::asciiLower(name);
    if (buffer != nullptr) {
        g_engine->files_[key] = registration;
    } else {
        g_engine->files_.erase(key);
    }
    // A var carries 10 fractional bits, so this is the number 1: 1 << 10 is 1024, and 1024 >> 10
    // gives 1 again.
    return 1 << 10;
}

A6String* Engine::strCpy(A6String* target, const char* text) {
    if (g_engine == nullptr || target == nullptr) return target;
    const auto it = g_engine->stringIndex_.find(target);
    // Strings this engine did not create are left untouched. The text is copied into a temporary
    // before the assignment, so it may point into the target itself.
    if (it != g_engine->stringIndex_.end()) it->second->setText(text != nullptr ? text : "");
    return target;
}

std::string hexText(const unsigned char* bytes, std::size_t size) {
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 63 gives 63 >> 4 = 3 and 63 & 15 = 15, hence "3f".
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}

}  // namespace qxhost
