// The engine side of the plug-in boundary: the engine's number type, the layout of its string and text
// objects, and the interface block the engine hands to A6_DLLAPI. Plain C, shared by the plug-in and by
// qxhost, which implements the block.
#ifndef QXPACK_A6_ENGINE_H
#define QXPACK_A6_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The engine's calling convention for its services and for the plug-in's exports: the C convention
// (arguments pushed right to left, the caller removes them). Named so on Windows, where a compiler may be
// told to make another convention the default.
#if defined(_WIN32)
#define A6_CALL __cdecl
#else
#define A6_CALL
#endif

// The engine's number: signed 32-bit fixed point with 10 fraction bits. An integer n travels as n << 10.
typedef int32_t var;

// One machine word of the engine (an object address or a function handle).
typedef intptr_t A6Word;

// Engine string object: opaque but for the character pointer at byte offset 12.
typedef struct A6String A6String;
// Engine text object (a list of strings): 32-bit string count at byte offset 48, and at byte offset 52 the
// address of an array of string-object pointers; an element of that array may be null.
typedef struct A6Text A6Text;

enum { A6_STRING_TEXT_OFFSET = 12, A6_TEXT_COUNT_OFFSET = 48, A6_TEXT_STRINGS_OFFSET = 52 };

// Type codes of the object lookup.
enum {
    A6_OBJ_NONE = 0,
    A6_OBJ_VAR = 1,       // word 0: address of the value
    A6_OBJ_STRING = 3,    // word 1: the string object
    A6_OBJ_FUNCTION = 6,  // word 0: the function handle
    A6_OBJ_TEXT = 9       // word 1: the text object
};

// Engine services resolved by name through the block's resolver.
typedef void(A6_CALL* A6DiagFn)(const char* text);                                  // "diag"
typedef var(A6_CALL* A6AddBufferFn)(const char* name, void* buffer, int64_t size);  // "add_buffer"
typedef A6String*(A6_CALL* A6StrCpyFn)(A6String* target, const char* text);         // "str_cpy"

// The interface block. The engine owns it and keeps it alive for the life of the process.
typedef struct A6EngineBlock {
    uint32_t size;     // sizeof(A6EngineBlock) as the engine was built
    uint32_t version;  // A6_ENGINE_BLOCK_VERSION
    // Address of the engine function of that name, or null.
    void*(A6_CALL* resolve)(const char* name);
    // Looks up a script object by name: fills two data words and returns its type code (A6_OBJ_NONE and
    // two zero words when there is none).
    int(A6_CALL* lookup)(const char* name, A6Word words[2]);
    // Runs a script function with four var arguments and returns its result word.
    A6Word(A6_CALL* callscript)(A6Word function, var a, var b, var c, var d);
} A6EngineBlock;

#define A6_ENGINE_BLOCK_VERSION 1u

// Library notifications, numbered as the Windows loader numbers them.
enum { A6_PROCESS_DETACH = 0, A6_PROCESS_ATTACH = 1, A6_THREAD_ATTACH = 2, A6_THREAD_DETACH = 3 };

#ifdef __cplusplus
}
#endif

#endif
