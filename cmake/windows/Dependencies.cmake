# The Windows build's ZIP reader and fast inflater: minizip and libdeflate compiled from the Debian sources
# that scripts/windows-sources unpacks into ZORD_WINDOWS_SOURCES (minizip is the same Debian source and
# version as the library the Linux build links, so both builds give the same result codes). They take the
# names of the Linux build's pkg-config targets, so the plug-in's own build files stay the same.
set(ZORD_WINDOWS_SOURCES "${CMAKE_BINARY_DIR}/sources" CACHE PATH "Unpacked Debian sources of minizip and libdeflate")
set(_minizip ${ZORD_WINDOWS_SOURCES}/minizip)
set(_libdeflate ${ZORD_WINDOWS_SOURCES}/libdeflate)
if(NOT EXISTS ${_minizip}/unzip.c OR NOT EXISTS ${_libdeflate}/lib/deflate_decompress.c)
  message(FATAL_ERROR "minizip and libdeflate sources missing: run scripts/windows-sources ${ZORD_WINDOWS_SOURCES}")
endif()

# The plug-in includes <minizip/unzip.h>: the folder above the sources is the include root.
add_library(zord_minizip STATIC ${_minizip}/ioapi.c ${_minizip}/unzip.c)
target_include_directories(zord_minizip SYSTEM PUBLIC ${ZORD_WINDOWS_SOURCES} PRIVATE ${_minizip})
target_link_libraries(zord_minizip PUBLIC ZLIB::ZLIB)
target_compile_options(zord_minizip PRIVATE -w)
add_library(PkgConfig::MINIZIP ALIAS zord_minizip)

# Decompression and CRC-32 only (libdeflate's compressor is the editor's, which Windows does not build).
add_library(zord_libdeflate STATIC
  ${_libdeflate}/lib/utils.c
  ${_libdeflate}/lib/deflate_decompress.c
  ${_libdeflate}/lib/crc32.c
  ${_libdeflate}/lib/x86/cpu_features.c)
target_include_directories(zord_libdeflate SYSTEM PUBLIC ${_libdeflate} PRIVATE ${_libdeflate}/lib)
target_compile_options(zord_libdeflate PRIVATE -w)
add_library(PkgConfig::LIBDEFLATE ALIAS zord_libdeflate)
