# What an integrator installs, in components that become the Debian packages: runtime (the
# library with its SONAME link), development (headers, the unversioned link, the CMake package,
# the pkg-config file), tools (rk27poll, rk27sim and their man pages) and mqtt (rk27mqtt).
include(CMakePackageConfigHelpers)

set(RK27_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zerin_rk27)
set(RK27_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zerin_RK27_Series)

# Users include <zerin_rk27/records.h> and need Qt Core for its record types.
target_link_libraries(Zerin_RK27_Series INTERFACE Qt5::Core)
target_include_directories(Zerin_RK27_Series INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS Zerin_RK27_Series EXPORT Zerin_RK27_SeriesTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/zerin_rk27/records.h
  ${PROJECT_BINARY_DIR}/include/zerin_rk27/version.h
  DESTINATION ${RK27_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT Zerin_RK27_SeriesTargets NAMESPACE Zerin_RK27_Series::
  DESTINATION ${RK27_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Zerin_RK27_SeriesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfig.cmake INSTALL_DESTINATION ${RK27_INSTALL_CMAKEDIR})
# The version file also rejects a package built for another pointer width.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfig.cmake
  ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfigVersion.cmake DESTINATION ${RK27_INSTALL_CMAKEDIR}
  COMPONENT development)

# The .pc file finds its prefix from its own place, so the tree may be installed anywhere. Qt
# refuses code built without -fPIC, and the run-time path lets a program find the library in a
# prefix that the loader does not search (/opt, or /usr/local before ldconfig has run).
file(RELATIVE_PATH RK27_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" RK27_PC_TO_PREFIX "${RK27_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerin_rk27_series.pc.in
  ${PROJECT_BINARY_DIR}/zerin_rk27_series.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zerin_rk27_series.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(RK27_BUILD_TOOLS)
  # The programs install themselves (component tools; rk27mqtt: mqtt); their man pages go here.
  # Man pages carry the project version and go compressed, as Debian keeps them.
  find_program(RK27_GZIP gzip REQUIRED)
  set(RK27_MAN_PAGES rk27poll.1 rk27sim.1)
  set(compressed)
  foreach(page ${RK27_MAN_PAGES})
    set(versioned ${PROJECT_BINARY_DIR}/man/${page})
    set(target ${versioned}.gz)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${versioned} @ONLY)
    add_custom_command(OUTPUT ${target} DEPENDS ${versioned}
      COMMAND ${RK27_GZIP} -9nc ${versioned} > ${target})
    list(APPEND compressed ${target})
  endforeach()
  add_custom_target(rk27_man_pages ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/debian_packages.cmake)
