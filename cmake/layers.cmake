# Every build checks the includes against the README's Layout table, so that a folder that
# reaches into a tier it may not use fails the build, not only a test.
add_custom_target(layering ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  COMMENT "Checking the includes against the README's Layout table"
  VERBATIM)
