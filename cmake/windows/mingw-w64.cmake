# Cross-build for Windows with Debian's MinGW-w64 toolchain (g++-mingw-w64-*, libz-mingw-w64-dev), included
# by the toolchain file of each processor once it has set ZORD_MINGW_TRIPLET. The runtime (libgcc, libstdc++,
# winpthreads) is linked statically, so qxpack.dll and qxhost.exe need no DLL beside them beyond the system's.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: the plug-in decodes on worker threads through std::thread and std::mutex, which the
# win32 model of GCC 12 does not provide; winpthreads is linked in statically with the rest of the runtime.
set(CMAKE_C_COMPILER ${ZORD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORD_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The static zlib, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release builds ship without symbols.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
