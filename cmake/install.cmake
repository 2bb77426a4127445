# What an integrator installs: the library with its SONAME links, the records header it is built
# against, a CMake package (find_package(Zerin_RK27_Series)) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RK27_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zerin_rk27)
set(RK27_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zerin_RK27_Series)

# Users include <zerin_rk27/records.h> and need Qt Core for its record types.
target_link_libraries(Zerin_RK27_Series INTERFACE Qt5::Core)
target_include_directories(Zerin_RK27_Series INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS Zerin_RK27_Series EXPORT Zerin_RK27_SeriesTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/driver/records.h DESTINATION ${RK27_INSTALL_INCLUDEDIR})

install(EXPORT Zerin_RK27_SeriesTargets NAMESPACE Zerin_RK27_Series::
  DESTINATION ${RK27_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Zerin_RK27_SeriesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfig.cmake INSTALL_DESTINATION ${RK27_INSTALL_CMAKEDIR})
# The version file also rejects a package built for another pointer width.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfig.cmake
  ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfigVersion.cmake DESTINATION ${RK27_INSTALL_CMAKEDIR})

# The .pc file finds its prefix from its own place, so the tree may be installed anywhere.
file(RELATIVE_PATH RK27_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" RK27_PC_TO_PREFIX "${RK27_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerin_rk27_series.pc.in
  ${PROJECT_BINARY_DIR}/zerin_rk27_series.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zerin_rk27_series.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
