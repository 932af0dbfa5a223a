// qxhost's engine: the script objects, the six services the plug-in binds through the interface block,
// and the file names registered through add_buffer. One Engine is active per process (the block's entries
// are plain functions).
#pragma once

#include "plugin/a6_engine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qxhost {

class Engine {
public:
    struct Registration {
        std::string name;
        const void* buffer = nullptr;
        std::int64_t size = 0;
    };
    using ScriptFunction = std::function<A6Word(var, var, var, var)>;

    // Every diag text goes to sink, unchanged.
    explicit Engine(std::function<void(const char*)> sink);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    A6EngineBlock* block() { return &block_; }

    // Objects owned by the engine, laid out as the plug-in reads them.
    A6String* newString(const std::string& text);
    A6Text* newText(const std::vector<A6String*>& strings);
    static std::string textOf(const A6String* string);
    static std::int32_t countOf(const A6Text* text);
    static A6String* stringAt(const A6Text* text, std::int32_t i);

    // Named script objects the plug-in may look up.
    void defineVar(const std::string& name, var value);
    void defineString(const std::string& name, const std::string& text);
    void defineFunction(const std::string& name, ScriptFunction function);
    A6String* namedString(const std::string& name) const;

    // How often the plug-in asked for a name through engine_getobj / engine_getscript, and how often it
    // ran a script function.
    int lookupCount(const std::string& name) const;
    int callCount(const std::string& name) const;

    // File names now served from plug-in buffers, by name with ASCII letters folded, and every add_buffer
    // call in order.
    const std::map<std::string, Registration>& files() const { return files_; }
    std::optional<Registration> file(const std::string& name) const;
    const std::vector<Registration>& addBufferLog() const { return addBufferLog_; }

private:
    struct StringObject;
    struct TextObject;
    struct Function {
        std::string name;
        ScriptFunction call;
    };

    static void* A6_CALL resolve(const char* name);
    static int A6_CALL lookup(const char* name, A6Word words[2]);
    static A6Word A6_CALL callScript(A6Word function, var a, var b, var c, var d);
    static void A6_CALL diag(const char* text);
    static var A6_CALL addBuffer(const char* name, void* buffer, std::int64_t size);
    static A6String* A6_CALL strCpy(A6String* target, const char* text);

    A6EngineBlock block_{};
    std::function<void(const char*)> sink_;
    std::vector<std::unique_ptr<StringObject>> strings_;
    std::map<const A6String*, StringObject*> stringIndex_;
    std::vector<std::unique_ptr<TextObject>> texts_;
    std::map<std::string, std::unique_ptr<var>> vars_;
    std::map<std::string, A6String*> namedStrings_;
    std::map<std::string, std::unique_ptr<Function>> functions_;
    std::map<std::string, int> lookups_;
    std::map<std::string, int> calls_;
    std::map<std::string, Registration> files_;
    std::vector<Registration> addBufferLog_;
};

// SHA-256 of a buffer as lower-case hexadecimal (the system's own SHA-256: libsodium, or CNG on Windows).
std::string sha256Hex(const void* data, std::size_t size);
// Bytes as lower-case hexadecimal.
std::string hexText(const unsigned char* bytes, std::size_t size);

}  // namespace qxhost
