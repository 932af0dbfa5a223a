// Exports of the engine plug-in qxpack. Every script-callable function returns its integer result n as the
// var n << 10; an index argument is a var (shifted right by 10, sign kept). Object arguments may be null.
#ifndef QXPACK_QXPACK_H
#define QXPACK_QXPACK_H

#include "a6_engine.h"

#if defined(_WIN32)
#if defined(QXPACK_BUILDING)
#define QXPACK_API __declspec(dllexport)
#else
#define QXPACK_API __declspec(dllimport)
#endif
#else
#define QXPACK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Binding: the engine hands its interface block once; returns 630.
QXPACK_API int A6_CALL A6_DLLAPI(A6EngineBlock* block);

#if !defined(_WIN32)
// Library notification entry for platforms whose loader sends none (the Windows build gets them in DllMain).
// reason is one of A6_PROCESS_ATTACH, A6_THREAD_ATTACH, A6_THREAD_DETACH, A6_PROCESS_DETACH. Returns 1.
QXPACK_API int A6_CALL qxpack_notify(int reason);
#endif

// Package table and queries.
QXPACK_API var A6_CALL QX_open_(A6String* name, A6String* password);
QXPACK_API var A6_CALL QX_close_(A6String* name);
QXPACK_API var A6_CALL QX_getfcount_(A6String* name);
QXPACK_API var A6_CALL QX_getflist_(A6String* name, A6Text* list);
QXPACK_API var A6_CALL QX_itemexists_(A6String* name, A6String* item);
QXPACK_API var A6_CALL QX_busy_(void);

// Loading into engine memory and unloading.
QXPACK_API var A6_CALL QX_add_(A6String* name, A6Text* list);
QXPACK_API var A6_CALL QX_addone_(A6String* name, A6String* item);
QXPACK_API var A6_CALL QX_addn_(A6String* name, var index);
QXPACK_API var A6_CALL QX_addall_(A6String* name);
QXPACK_API var A6_CALL QX_del_(A6String* name, A6Text* list);
QXPACK_API var A6_CALL QX_delone_(A6String* name, A6String* item);
QXPACK_API var A6_CALL QX_deln_(A6String* name, var index);
QXPACK_API var A6_CALL QX_delall_(A6String* name);

// Extraction to disk.
QXPACK_API var A6_CALL QX_extract_(A6String* name, A6String* destination, A6Text* list);
QXPACK_API var A6_CALL QX_extractone_(A6String* name, A6String* destination, A6String* item);
QXPACK_API var A6_CALL QX_extractn_(A6String* name, A6String* destination, var index);
QXPACK_API var A6_CALL QX_extractall_(A6String* name, A6String* destination);

#ifdef __cplusplus
}
#endif

#endif
