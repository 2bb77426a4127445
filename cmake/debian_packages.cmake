# `cpack -G DEB` in the build folder makes the four Debian packages of the install components, and
# beside each its debug symbols (<package>-dbgsym, a .ddeb): the packaged binaries are stripped.
# Their run-time dependencies come from dpkg-shlibdeps (Qt, libmodbus, libmosquitto, the C++
# runtime); the development package adds Qt's headers, and the others require the library of
# this build. The files Debian wants beside the binaries live in packaging/debian/.
set(RK27_DEBIAN ${PROJECT_SOURCE_DIR}/packaging/debian)

# The changelog's latest entry is the package version: the project version and a Debian revision.
file(STRINGS ${RK27_DEBIAN}/changelog RK27_DEB_LATEST LIMIT_COUNT 1)
if(NOT RK27_DEB_LATEST MATCHES "^[a-z0-9.+-]+ \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: no version in its first line '${RK27_DEB_LATEST}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog: its latest entry is for ${CMAKE_MATCH_1}, the "
    "project is ${PROJECT_VERSION}; add an entry for this version")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

set(CPACK_PACKAGE_NAME zerin-rk27-series)
set(CPACK_PACKAGE_VENDOR "Zerin")
set(CPACK_PACKAGE_CONTACT "Zerin RK27 driver maintainers <rk27-driver@zerin.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install rules see the packages' prefix (/usr) and put /etc files under /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(RK27_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
if(TARGET rk27mqtt)
  list(APPEND CPACK_COMPONENTS_ALL mqtt)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Only the runtime package holds a shared library, so only it gets a shlibs file: packages built
# against it then depend on this version or a later one of the same SONAME.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The packages are for the machine the code was built for, not the one that packs it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# Each package's synopsis is the first line of its own description (CPack would put the
# project's summary before it), and cpack itself cannot write every field Debian needs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_cpack_options.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_finish_packages.cmake)

set(RK27_DEB_RUNTIME libzerin-rk27-series${PROJECT_VERSION_MAJOR})
set(RK27_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(RK27_DEB_EXACT "${RK27_DEB_RUNTIME} (= ${RK27_DEB_VERSION})")

# CPACK_DEBIAN_<COMPONENT>_DESCRIPTION: the synopsis, then the paragraphs wrapped as Debian
# shows them (lines of at most 79 characters; CPack indents them and marks empty lines).
function(rk27_deb_description component synopsis)
  set(text "${synopsis}")
  set(first TRUE)
  foreach(paragraph ${ARGN})
    if(NOT first)
      string(APPEND text "\n")
    endif()
    set(first FALSE)
    string(REPLACE " " ";" words "${paragraph}")
    set(line "")
    foreach(word ${words})
      string(LENGTH "${line} ${word}" length)
      if(line AND length GREATER 78)
        string(APPEND text "\n${line}")
        set(line "${word}")
      elseif(line)
        string(APPEND line " ${word}")
      else()
        set(line "${word}")
      endif()
    endforeach()
    string(APPEND text "\n${line}")
  endforeach()
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${text}" PARENT_SCOPE)
endfunction()

set(RK27_DEB_ABOUT "libZerin_RK27_Series is the communication driver that an HMI runtime loads \
to poll and write Zerin RK27 series PLCs over a serial line: it plans cyclic block reads, queues \
writes, builds Modbus RTU or relay frames, retries and keeps a register mirror.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${RK27_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The loader cache is brought up to date by a trigger, once per dpkg run.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${RK27_DEBIAN}/runtime/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
rk27_deb_description(runtime "communication driver for Zerin RK27 series PLCs"
  "${RK27_DEB_ABOUT}" "This package contains the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzerin-rk27-series-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${RK27_DEB_EXACT}, qtbase5-dev")
rk27_deb_description(development
  "communication driver for Zerin RK27 series PLCs - development files"
  "${RK27_DEB_ABOUT}"
  "This package contains the header <zerin_rk27/records.h>, the version header, the CMake \
package and the pkg-config file for building hosts of the driver.")

# Built for both architectures, the library and its development files install side by side; the
# programs (one /usr/bin) do not.
set(CPACK_RK27_MULTIARCH_SAME ${RK27_DEB_RUNTIME} libzerin-rk27-series-dev)
set(CPACK_RK27_TRIGGERED ${RK27_DEB_RUNTIME})

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zerin-rk27-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# The programs load the library with dlopen, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${RK27_DEB_EXACT}")
set(RK27_DEB_TOOLS "rk27poll polls and writes an RK27 PLC through the driver from the command \
line, for commissioning.")
if(TARGET rk27panel)
  string(APPEND RK27_DEB_TOOLS " rk27panel is an operator panel on the desktop: tag values with \
their quality, writes, a traffic monitor, the line's statistics and a trend.")
endif()
string(APPEND RK27_DEB_TOOLS " rk27sim simulates RK27 stations on a serial line, a \
pseudo-terminal or a TCP port, so that hosts of the driver run without hardware.")
rk27_deb_description(tools "commissioning tools for Zerin RK27 series PLCs"
  "${RK27_DEB_TOOLS}")

set(CPACK_DEBIAN_MQTT_PACKAGE_NAME zerin-rk27-mqtt)
set(CPACK_DEBIAN_MQTT_PACKAGE_SECTION net)
# rk27mqtt loads the library with dlopen too; libmosquitto comes from dpkg-shlibdeps. The
# maintainer scripts add the service's user and reload systemd.
set(CPACK_DEBIAN_MQTT_PACKAGE_DEPENDS "${RK27_DEB_EXACT}, adduser")
set(CPACK_DEBIAN_MQTT_PACKAGE_CONTROL_EXTRA ${RK27_DEBIAN}/mqtt/conffiles
  ${RK27_DEBIAN}/mqtt/postinst ${RK27_DEBIAN}/mqtt/prerm ${RK27_DEBIAN}/mqtt/postrm)
set(CPACK_DEBIAN_MQTT_PACKAGE_CONTROL_STRICT_PERMISSION ON)
rk27_deb_description(mqtt "MQTT bridge for Zerin RK27 series PLCs"
  "rk27mqtt publishes the tags of one PLC line on an MQTT broker, with their quality, and \
writes the values set there to the PLC."
  "The service rk27mqtt@LINE runs the bridge of one line as the system user rk27mqtt, \
configured in /etc/rk27mqtt/LINE.conf with the broker's credentials beside it.")

# Every package carries the copyright file and the changelog in its documentation folder, and
# its lintian overrides, each with its reason: those all packages share, then its own.
file(READ ${RK27_DEBIAN}/lintian-overrides RK27_DEB_OVERRIDES)
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${RK27_DEBIAN}/copyright DESTINATION ${docdir} COMPONENT ${component})
  rk27_install_compressed(${RK27_DEBIAN}/changelog changelog.Debian ${docdir} ${component})
  # The example tag files, as the programs' man pages name them, uncompressed so that they open
  # as they are.
  if(component STREQUAL "tools" OR component STREQUAL "mqtt")
    file(GLOB examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.json)
    install(FILES ${examples} DESTINATION ${docdir}/examples COMPONENT ${component})
  endif()
  set(overrides "${RK27_DEB_OVERRIDES}")
  if(EXISTS ${RK27_DEBIAN}/${component}/lintian-overrides)
    file(READ ${RK27_DEBIAN}/${component}/lintian-overrides own)
    string(APPEND overrides "${own}")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/lintian-overrides/${package} "${overrides}")
  install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides/${package}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component})
endforeach()

include(CPack)
