# `cpack -G DEB` in the build folder makes the three Debian packages of the install components.
# Their run-time dependencies come from dpkg-shlibdeps (Qt Core, libmodbus, the C++ runtime);
# the development package adds Qt's headers, and both others require the library of this build.
set(CPACK_PACKAGE_NAME zerin-rk27-series)
set(CPACK_PACKAGE_VENDOR "Zerin")
set(CPACK_PACKAGE_CONTACT "Zerin RK27 driver maintainers <rk27-driver@zerin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
# Only the runtime package holds a shared library, so only it gets a shlibs file: packages built
# against it then depend on this version or a later one of the same SONAME.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The packages are for the machine the code was built for, not the one that packs it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()

set(RK27_DEB_RUNTIME libzerin-rk27-series${PROJECT_VERSION_MAJOR})
set(RK27_DEB_EXACT "${RK27_DEB_RUNTIME} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${RK27_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "RK27 PLC communication driver library\n The shared library that an HMI runtime loads to poll and write RK27 series PLCs over a serial line (Modbus RTU or relay frames).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzerin-rk27-series-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${RK27_DEB_EXACT}, qtbase5-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "RK27 PLC communication driver: development files\n The public header <zerin_rk27/records.h>, the version header, the CMake package and the pkg-config file for building hosts of the driver.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zerin-rk27-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# rk27poll loads the library with dlopen, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${RK27_DEB_EXACT}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "RK27 PLC host tool and simulated PLC\n rk27poll polls and writes an RK27 PLC through the driver; rk27sim simulates RK27 stations on a serial line or a pseudo-terminal.")

set(CPACK_DEBIAN_MQTT_PACKAGE_NAME zerin-rk27-mqtt)
set(CPACK_DEBIAN_MQTT_PACKAGE_SECTION net)
# rk27mqtt loads the library with dlopen too; libmosquitto comes from dpkg-shlibdeps.
set(CPACK_DEBIAN_MQTT_PACKAGE_DEPENDS "${RK27_DEB_EXACT}")
set(CPACK_COMPONENT_MQTT_DESCRIPTION
  "RK27 PLC to MQTT bridge\n rk27mqtt publishes the tags of one RK27 line on an MQTT broker and writes the values set there to the PLC.")

include(CPack)
