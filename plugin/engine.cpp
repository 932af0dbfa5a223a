/*
 * Wraps the engine's interface block in plain functions, so callers need not test for a missing
 * block or service. The block and three services looked up by name are kept in globals that bind
 * fills; until then the calls do nothing or return zero. The remaining functions read the engine's
 * string and text objects at fixed byte offsets and convert result codes to its number type.
 */
#include "engine.h"

#include <cstring>

namespace qxpack::engine {
namespace {

A6EngineBlock* g_block = nullptr;
A6DiagFn g_diag = nullptr;
A6AddBufferFn g_addBuffer = nullptr;
A6StrCpyFn g_strCpy = nullptr;

template <typename Fn>
Fn resolve(const char* name) {
    if (g_block == nullptr || g_block->resolve == nullptr) return nullptr;
    return reinterpret_cast<Fn>(g_block->resolve(name));
}

int lookup(const char* name, A6Word words[2]) {
    // Zeroed first, so callers read 0 from either word even when no lookup takes place.
    words[0] = 0;
    words[1] = 0;
    if (g_block == nullptr || g_block->lookup == nullptr || name == nullptr) return A6_OBJ_NONE;
    return g_block->lookup(name, words);
}

}  // namespace

void bind(A6EngineBlock* block) {
    // Must be set before the three lookups, because resolve reads it; binding null clears the
    // services too.
    g_block = block;
    g_diag = resolve<A6DiagFn>("diag");
    g_addBuffer = resolve<A6AddBufferFn>("add_buffer");
    g_strCpy = resolve<A6StrCpyFn>("str_cpy");
}

void print(std::initializer_list<const char*> pieces) {
    if (g_diag == nullptr) return;
    for (const char* piece : pieces) g_diag(piece != nullptr ? piece : "");
}

void addBuffer(const std::string& name, void* buffer, std::int64_t size) {
    if (g_addBuffer != nullptr) g_addBuffer(name.c_str(), buffer, size);
}

void strCpy(A6String* target, const char* text) {
    if (g_strCpy != nullptr && target != nullptr) g_strCpy(target, text);
}

A6Word getObj(const char* name) {
    A6Word words[2];
    const int type = lookup(name, words);
    // Strings and texts arrive in word 1, variables and functions in word 0.
    return (type == A6_OBJ_STRING || type == A6_OBJ_TEXT) ? words[1] : words[0];
}

A6Word getScript(const char* name) {
    A6Word words[2];
    return lookup(name, words) == A6_OBJ_FUNCTION ? words[0] : 0;
}

A6Word callScript4(A6Word function, var a, var b, var c, var d) {
    if (g_block == nullptr || g_block->callscript == nullptr || function == 0) return 0;
    return g_block->callscript(function, a, b, c, d);
}

// Engine objects are read field by field with memcpy: their pointer fields sit at offsets that are not
// aligned for a 64-bit pointer.
const char* textOf(const A6String* string) {
    if (string == nullptr) return nullptr;
    const char* text = nullptr;
    std::memcpy(&text, reinterpret_cast<const unsigned char*>(string) + A6_STRING_TEXT_OFFSET, sizeof text);
    // Null comes back only for a null object; an object without characters reads as "".
    return text != nullptr ? text : "";
}

bool hasText(const A6String* string) {
    const char* text = textOf(string);
    return text != nullptr && *text != '\0';
}

static A6String* const* stringArray(const A6Text* text) {
    A6String* const* strings = nullptr;
    std::memcpy(&strings, reinterpret_cast<const unsigned char*>(text) + A6_TEXT_STRINGS_OFFSET, sizeof strings);
    return strings;
}

std::int32_t stringCount(const A6Text* text) {
    if (text == nullptr || stringArray(text) == nullptr) return 0;
    std::int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(text) + A6_TEXT_COUNT_OFFSET, sizeof count);
    return count > 0 ? count : 0;
}

// Unchecked: text must be non-null and i from 0 to stringCount(text) - 1.
A6String* stringAt(const A6Text* text, std::int32_t i) {
    return stringArray(text)[i];
}

// Clamps before scaling, so the product fits 32 bits: 5 gives 5120, and 3000000 is cut to 2097151,
// giving 2147482624.
var toVar(std::int64_t code) {
    constexpr std::int64_t kMax = INT32_MAX / 1024;
    constexpr std::int64_t kMin = INT32_MIN / 1024;
    if (code > kMax) code = kMax;
    if (code < kMin) code = kMin;
    return static_cast<var>(code * 1024);
}

}  // namespace qxpack::engine
