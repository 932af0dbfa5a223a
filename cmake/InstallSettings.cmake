# The installation settings file beside the programs (bin/qxinstall.ini).
#
# The editor's build provisions it on the first configure: a fresh default package password (32 upper-case
# hexadecimal digits) unless the environment gives one in QX_DEFAULT_PACKAGE_PASSWORD. The value is written
# to the file only, never to the cache or the console; an existing file is kept, so rebuilding never changes it.
#
# A cross build for Windows makes only the plug-in, which must read the packages an editor writes with its
# default password: it takes that password from the editor build's file that ZORD_EDITOR_INSTALL_SETTINGS
# names (make windows passes build/bin/qxinstall.ini), and ships no settings file when none is named.
set(QX_INSTALL_SETTINGS_FILE ${CMAKE_BINARY_DIR}/bin/qxinstall.ini)
set(ZORD_EDITOR_INSTALL_SETTINGS "" CACHE FILEPATH
    "Cross builds: the editor build's qxinstall.ini whose default package password the plug-in takes")

if(CMAKE_CROSSCOMPILING)
  if(NOT ZORD_EDITOR_INSTALL_SETTINGS)
    file(REMOVE ${QX_INSTALL_SETTINGS_FILE})
    message(STATUS "No qxinstall.ini beside the plug-in: ZORD_EDITOR_INSTALL_SETTINGS names no editor build's file")
    return()
  endif()
  if(NOT EXISTS ${ZORD_EDITOR_INSTALL_SETTINGS})
    message(FATAL_ERROR "ZORD_EDITOR_INSTALL_SETTINGS: ${ZORD_EDITOR_INSTALL_SETTINGS} does not exist "
                        "(configure the editor's build first)")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORD_EDITOR_INSTALL_SETTINGS})
  file(STRINGS ${ZORD_EDITOR_INSTALL_SETTINGS} _password_line REGEX "^DefaultPackagePassword=[0-9A-F]+$")
  string(LENGTH "${_password_line}" _password_line_length)
  if(NOT _password_line_length EQUAL 55)  # "DefaultPackagePassword=" and 32 digits
    message(FATAL_ERROR "${ZORD_EDITOR_INSTALL_SETTINGS} holds no well-formed default package password")
  endif()
  # Only the password goes beside the plug-in (not the editor's creator identity), readable by its owner.
  set(_content "[Installation]\n${_password_line}\n")
  set(_current "")
  if(EXISTS ${QX_INSTALL_SETTINGS_FILE})
    file(READ ${QX_INSTALL_SETTINGS_FILE} _current)
  endif()
  if(NOT _current STREQUAL _content)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    file(REMOVE ${QX_INSTALL_SETTINGS_FILE})
    file(TOUCH ${QX_INSTALL_SETTINGS_FILE})
    file(CHMOD ${QX_INSTALL_SETTINGS_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
    file(APPEND ${QX_INSTALL_SETTINGS_FILE} "${_content}")
  endif()
  return()
endif()

if(NOT EXISTS ${QX_INSTALL_SETTINGS_FILE})
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/provision-install-settings ${QX_INSTALL_SETTINGS_FILE}
    RESULT_VARIABLE _provision_result)
  if(NOT _provision_result EQUAL 0)
    message(FATAL_ERROR "could not provision ${QX_INSTALL_SETTINGS_FILE}")
  endif()
endif()
