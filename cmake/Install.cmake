# The installation (cmake --install, make install PREFIX=...) and the Debian package made from it
# (make deb, through CPack). The folders come from InstallLayout.cmake.
#
# Components: Runtime is what every installation and the Debian package hold. InstallationSettings is the
# build's own qxinstall.ini (its default package password), installed beside the plug-in by cmake --install
# so that an installation from this build reads the packages the build tree wrote; the Debian package leaves
# it out and makes a fresh one per machine when it is installed (packaging/debian/postinst). DebianPackage
# holds the Debian changelog and the settings link, for the package only.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME Runtime)
set(ZORD_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zord)

# What is installed binds its symbols at start and keeps its relocation table read-only afterwards.
foreach(installed qxhost qxpack zord)
  if(TARGET ${installed})
    target_link_options(${installed} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
endforeach()

install(TARGETS qxhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qxpack LIBRARY DESTINATION ${ZORD_INSTALL_PLUGINDIR})
install(FILES ${QX_INSTALL_SETTINGS_FILE} DESTINATION ${ZORD_INSTALL_PLUGINDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT InstallationSettings)

# Manual pages, compressed as Debian installs them.
set(manual_pages qxhost)
if(ZORD_BUILD_EDITOR)
  list(APPEND manual_pages zord)
endif()
foreach(page IN LISTS manual_pages)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(zord_manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md packaging/debian/copyright DESTINATION ${ZORD_INSTALL_DOCDIR})

if(ZORD_BUILD_EDITOR)
  install(TARGETS zord RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/locale ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/HELP
          DESTINATION ${ZORD_INSTALL_DATADIR})

  # What the desktop needs: the application entry, the ".gsr" type, the icons and the AppStream metainfo.
  install(FILES data/zord.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/zord-package.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES data/icons/zord.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES data/icons/application-x-3dgs-resource.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
  install(FILES data/org.varnok.zord.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES data/zord.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

  # Installed for the user alone (the data folder is the user's own, $XDG_DATA_HOME or ~/.local/share), the
  # desktop learns the new type and application only from its databases there, which a system package's
  # triggers would update: they are updated here.
  install(CODE [[
    set(data_home "$ENV{XDG_DATA_HOME}")
    if(data_home STREQUAL "")
      set(data_home "$ENV{HOME}/.local/share")
    endif()
    get_filename_component(data_home "${data_home}" REALPATH)
    get_filename_component(installed_data "${CMAKE_INSTALL_PREFIX}/share" REALPATH)
    if("$ENV{DESTDIR}" STREQUAL "" AND installed_data STREQUAL data_home)
      foreach(update "update-mime-database;mime" "update-desktop-database;applications")
        list(GET update 0 tool)
        list(GET update 1 folder)
        find_program(path_of_${tool} ${tool})
        if(path_of_${tool})
          message(STATUS "Updating: ${data_home}/${folder}")
          execute_process(COMMAND ${path_of_${tool}} "${data_home}/${folder}")
        else()
          message(STATUS "Not updated (${tool} is missing): ${data_home}/${folder}")
        endif()
      endforeach()
    endif()
  ]])
endif()

# What only the Debian package holds: its changelog (a native package's) and the link through which the
# plug-in reads the machine's settings, which the package's postinst writes.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian)
file(CREATE_LINK /etc/zord/qxinstall.ini ${CMAKE_BINARY_DIR}/debian/qxinstall.ini SYMBOLIC)
add_custom_target(zord_debian_files ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${ZORD_INSTALL_DOCDIR}
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/debian/qxinstall.ini DESTINATION ${ZORD_INSTALL_PLUGINDIR}
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zord)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 5945b997 maintainers <maintainers@users.noreply.c-seed-5945b997.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of password-protected game resource packages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZORD creates, edits, tests and repairs the resource packages (.gsr) of a
3D game: ZIP archives whose every entry is encrypted under one package
password. The package also holds qxpack, the game engine's plug-in that
loads such packages, and qxhost, which runs the plug-in as the engine would.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (standard buttons, file dialogs) in the editor's languages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Runtime;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};DebianPackage;/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
