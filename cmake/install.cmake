# What an integrator installs, in components that become the Debian packages: runtime (the
# library with its SONAME link), development (headers, the unversioned link, the CMake package
# with the i386 toolchain file, the pkg-config file), tools (rk27poll, rk27sim, rk27panel where
# it is built, their man pages) and mqtt (rk27mqtt, its man page, its systemd service and the
# configuration of a first line).
include(CMakePackageConfigHelpers)

set(RK27_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zerin_rk27)
set(RK27_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zerin_RK27_Series)

# Users include <zerin_rk27/records.h> and need Qt Core for its record types and C++17 for its
# inline constants; the pkg-config file asks for both too.
target_link_libraries(Zerin_RK27_Series INTERFACE Qt5::Core)
target_compile_features(Zerin_RK27_Series INTERFACE cxx_std_17)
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
# The toolchain file goes beside them, for hosts built for the 32-bit HMI runtime.
install(FILES ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfig.cmake
  ${PROJECT_BINARY_DIR}/Zerin_RK27_SeriesConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/i386-linux-gnu.cmake DESTINATION ${RK27_INSTALL_CMAKEDIR}
  COMPONENT development)

# The .pc file finds its prefix from its own place, so the tree may be installed anywhere. Qt
# refuses code built without -fPIC. In a prefix that the loader does not search (/opt, or
# /usr/local before ldconfig has run) a run-time path lets a program find the library; under /usr
# the loader finds it itself and a run-time path there is wrong. Which prefix it is shows only
# when the install runs (cpack installs into /usr), so both files are made here.
file(RELATIVE_PATH RK27_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" RK27_PC_TO_PREFIX "${RK27_PC_TO_PREFIX}")
set(RK27_PC_RUNPATH "-Wl,-rpath,\${libdir} ")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerin_rk27_series.pc.in
  ${PROJECT_BINARY_DIR}/pkgconfig/with-runpath/zerin_rk27_series.pc @ONLY)
set(RK27_PC_RUNPATH "")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zerin_rk27_series.pc.in
  ${PROJECT_BINARY_DIR}/pkgconfig/system/zerin_rk27_series.pc @ONLY)
install(CODE "include(${CMAKE_CURRENT_LIST_DIR}/install_places.cmake)
  if(rk27_system_prefix)
    set(variant system)
  else()
    set(variant with-runpath)
  endif()
  file(INSTALL DESTINATION \"\${rk27_prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
    FILES \"${PROJECT_BINARY_DIR}/pkgconfig/\${variant}/zerin_rk27_series.pc\")"
  COMPONENT development)

# A file compressed as Debian keeps documentation (gzip -9n: the same bytes on every build, so
# that the packages of both architectures hold the same file), installed into `destination`.
# With BUILT the source is made by a build step of the calling folder.
find_program(RK27_GZIP gzip REQUIRED)
add_custom_target(rk27_compressed_docs ALL)
function(rk27_install_compressed source name destination component)
  cmake_parse_arguments(PARSE_ARGV 4 arg "BUILT" "" "")
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${component}/${name}.gz)
  set(plain ${source})
  if(NOT arg_BUILT)
    set(plain ${PROJECT_BINARY_DIR}/compressed/${component}/${name})
    configure_file(${source} ${plain} COPYONLY)
  endif()
  add_custom_command(OUTPUT ${compressed} DEPENDS ${plain}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed/${component}
    COMMAND ${RK27_GZIP} -9nc ${plain} > ${compressed})
  add_custom_target(rk27_compressed_${component}_${name} DEPENDS ${compressed})
  add_dependencies(rk27_compressed_docs rk27_compressed_${component}_${name})
  install(FILES ${compressed} DESTINATION ${destination} COMPONENT ${component})
endfunction()

if(RK27_BUILD_TOOLS)
  # The programs install themselves (component tools; rk27mqtt: mqtt); their man pages are made
  # and installed there, and the example tag files go beside the tools' documentation.
  add_subdirectory(${PROJECT_SOURCE_DIR}/docs/man ${PROJECT_BINARY_DIR}/docs/man)
endif()

if(TARGET rk27mqtt)
  # The service, one instance a line, and the first line's configuration. Their paths name the
  # program and the configuration folder of this install, known only when it runs.
  set(RK27MQTT_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/rk27mqtt)
  install(CODE "include(${CMAKE_CURRENT_LIST_DIR}/install_places.cmake)
  set(RK27MQTT_PROGRAM \${rk27_prefix}/${CMAKE_INSTALL_BINDIR}/rk27mqtt)
  set(RK27MQTT_CONFIG_DIR \${rk27_sysconfdir}/rk27mqtt)
  set(made ${PROJECT_BINARY_DIR}/rk27mqtt-service)
  configure_file(${RK27MQTT_PACKAGING}/rk27mqtt@.service.in \${made}/rk27mqtt@.service @ONLY)
  configure_file(${RK27MQTT_PACKAGING}/line.conf.in \${made}/line1.conf @ONLY)
  file(INSTALL DESTINATION \"\${rk27_prefix}/lib/systemd/system\" TYPE FILE
    FILES \"\${made}/rk27mqtt@.service\")
  file(INSTALL DESTINATION \"\${RK27MQTT_CONFIG_DIR}\" TYPE FILE FILES \"\${made}/line1.conf\")"
    COMPONENT mqtt)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/debian_packages.cmake)
