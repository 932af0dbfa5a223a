# 64-bit Windows: the same sources for a Wine that runs 64-bit programs only (scripts/test-windows).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORD_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
