# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). Each Debian package's description
# starts with its own synopsis; CPack would put the project's summary before it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
