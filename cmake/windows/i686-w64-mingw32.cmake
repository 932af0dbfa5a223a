# The engine's platform: 32-bit Windows (cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows/i686-w64-mingw32.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORD_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The engine, built by another compiler, calls the exports with its stack aligned to 4 bytes only: nothing
# may assume more on entry.
set(CMAKE_C_FLAGS_INIT "-march=i686 -mtune=generic -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -mtune=generic -mincoming-stack-boundary=2")
