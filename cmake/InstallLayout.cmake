# Where an installation puts each part, relative to the prefix. A build tree keeps everything in build/bin;
# an installation spreads it over the standard folders:
#   bin/            zord and qxhost
#   lib/zord/       the engine plug-in libqxpack.so with its qxinstall.ini beside it, as the plug-in reads it
#   share/zord/     the translation catalogs (locale/), the help files (HELP/) and the skins (Skins/)
# The programs find the data and the plug-in relative to their own folder (package/program_layout.h).
include(GNUInstallDirs)
set(ZORD_INSTALL_PLUGINDIR "lib/zord" CACHE STRING "Folder of the engine plug-in, relative to the prefix")
set(ZORD_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/zord")

file(RELATIVE_PATH ZORD_DATA_FROM_PROGRAMS /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZORD_INSTALL_DATADIR})
file(RELATIVE_PATH ZORD_PLUGIN_FROM_PROGRAMS /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZORD_INSTALL_PLUGINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_layout.h.in ${CMAKE_BINARY_DIR}/generated/install_layout.h @ONLY)
