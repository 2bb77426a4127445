# <zerin_rk27/version.h> from the project version, for the installed headers and the tools.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
  ${PROJECT_BINARY_DIR}/include/zerin_rk27/version.h @ONLY)
add_library(rk27_version INTERFACE)
target_include_directories(rk27_version INTERFACE ${PROJECT_BINARY_DIR}/include)
