// The engine services as the plug-in uses them, resolved from the interface block at binding.
// Every call is safe before binding: output is dropped and lookups find nothing.
#pragma once

#include "a6_engine.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qxpack::engine {

// Keeps the block and resolves the services by name.
void bind(A6EngineBlock* block);

// One diag call per piece, in order ("\n" pieces included as given).
void print(std::initializer_list<const char*> pieces);

void addBuffer(const std::string& name, void* buffer, std::int64_t size);
void strCpy(A6String* target, const char* text);

// engine_getobj: the named object's data address (a var's value, a string object), or null.
A6Word getObj(const char* name);
// engine_getscript: the named script function's handle, or 0.
A6Word getScript(const char* name);
// engine_callscript4.
A6Word callScript4(A6Word function, var a, var b, var c, var d);

// The text of a string object: null for an absent object; "" when its character pointer is null.
const char* textOf(const A6String* string);
// True when the object is present and its text is not empty.
bool hasText(const A6String* string);

// The string count of a text object (0 when absent, negative or without a string array).
std::int32_t stringCount(const A6Text* text);
// The i-th string object of a text object (may be null); i must be below stringCount().
A6String* stringAt(const A6Text* text, std::int32_t i);

// A result code as the var the script receives (code << 10), kept within the var's range.
var toVar(std::int64_t code);

}  // namespace qxpack::engine
