# Provisions the installation settings file beside the programs on the first configure:
# a fresh default package password (32 upper-case hexadecimal digits) unless the environment
# gives one in QX_DEFAULT_PACKAGE_PASSWORD. The value is written to the file only, never to
# the cache or the console; an existing file is kept, so rebuilding never changes it.
set(QX_INSTALL_SETTINGS_FILE ${CMAKE_BINARY_DIR}/bin/qxinstall.ini)
if(NOT EXISTS ${QX_INSTALL_SETTINGS_FILE})
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/provision-install-settings ${QX_INSTALL_SETTINGS_FILE}
    RESULT_VARIABLE _provision_result)
  if(NOT _provision_result EQUAL 0)
    message(FATAL_ERROR "could not provision ${QX_INSTALL_SETTINGS_FILE}")
  endif()
endif()
