# Builds the Debian packages of the build tree, runs lintian on every one (no error, no warning),
# unpacks them with dpkg-deb, checks their names, fields, contents and dependencies, and builds
# the example hosts against the unpacked packages.
# Arguments: BUILD_DIR WORK LIBDIR VERSION DEB_VERSION MAJOR CPACK PANEL MQTT and those of
# example_builds.cmake.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/example_builds.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${CPACK} -G DEB -B ${WORK}/packages --config ${BUILD_DIR}/CPackConfig.cmake)
run(dpkg --print-architecture)
string(STRIP "${output}" native)
if(TOOLCHAIN)
  set(arch i386)
else()
  set(arch ${native})
endif()

# lintian exits non-zero on an error or a warning; overrides, each with its reason, are in the
# packages. Its output is checked too, so that a tag it only counts cannot pass unseen.
find_program(LINTIAN lintian REQUIRED)
file(GLOB built ${WORK}/packages/*.deb ${WORK}/packages/*.ddeb)
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${built}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR output MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian (${status}) on the packages:\n${output}")
endif()

set(runtime libzerin-rk27-series${MAJOR})
set(exact "${runtime} \\(= ${DEB_VERSION}\\)")
set(doc usr/share/doc)
# Package: files it must hold, dependencies its Depends field must name, and whether it installs
# beside the same package of another architecture.
set(runtime_name ${runtime})
set(runtime_files usr/${LIBDIR}/libZerin_RK27_Series.so.${MAJOR}
  usr/${LIBDIR}/libZerin_RK27_Series.so.${VERSION})
set(runtime_depends "libqt5core5a" "libstdc\\+\\+6" "libc6")
set(runtime_multiarch TRUE)
set(dev_name libzerin-rk27-series-dev)
set(dev_files usr/include/zerin_rk27/records.h usr/include/zerin_rk27/version.h
  usr/${LIBDIR}/libZerin_RK27_Series.so usr/${LIBDIR}/pkgconfig/zerin_rk27_series.pc
  usr/${LIBDIR}/cmake/Zerin_RK27_Series/Zerin_RK27_SeriesConfig.cmake)
set(dev_depends "${exact}" "qtbase5-dev")
set(dev_multiarch TRUE)
set(tools_name zerin-rk27-tools)
set(tools_files usr/bin/rk27poll usr/bin/rk27sim usr/share/man/man1/rk27poll.1.gz
  usr/share/man/man1/rk27sim.1.gz ${doc}/zerin-rk27-tools/examples/plant.json)
if(PANEL)
  list(APPEND tools_files usr/bin/rk27panel usr/share/man/man1/rk27panel.1.gz)
endif()
set(tools_depends "${exact}" "libmodbus5" "libqt5core5a")
set(tools_multiarch FALSE)
set(mqtt_name zerin-rk27-mqtt)
set(mqtt_files usr/bin/rk27mqtt usr/share/man/man1/rk27mqtt.1.gz
  usr/lib/systemd/system/rk27mqtt@.service etc/rk27mqtt/line1.conf
  ${doc}/zerin-rk27-mqtt/examples/plant.json)
set(mqtt_depends "${exact}" "libmosquitto1" "adduser")
set(mqtt_multiarch FALSE)
set(kinds runtime dev tools)
if(MQTT)
  list(APPEND kinds mqtt)
endif()

set(root ${WORK}/root)
foreach(kind ${kinds})
  set(name ${${kind}_name})
  set(deb ${WORK}/packages/${name}_${DEB_VERSION}_${arch}.deb)
  expect_file(${deb})
  run(dpkg-deb -f ${deb} Package Architecture Multi-Arch Depends)
  expect_output_matches("Package: ${name}\n" "${name}")
  expect_output_matches("Architecture: ${arch}\n" "${name}")
  foreach(dependency ${${kind}_depends})
    expect_output_matches("Depends:[^\n]*${dependency}" "dependencies of ${name}")
  endforeach()
  if(${kind}_multiarch)
    expect_output_matches("Multi-Arch: same\n" "${name}")
  elseif(output MATCHES "Multi-Arch")
    message(FATAL_ERROR "${name} claims to install beside another architecture's:\n${output}")
  endif()
  run(dpkg-deb -c ${deb})
  foreach(file ${${kind}_files} ${doc}/${name}/copyright ${doc}/${name}/changelog.Debian.gz)
    expect_output_matches(" \\./${file}( |\n)" "contents of ${name}")
  endforeach()
  run(dpkg-deb -x ${deb} ${root})
  if(NOT kind STREQUAL "dev")
    run(dpkg-deb -x ${deb} ${WORK}/without-dev)
  endif()
  # The debug information is in a package of its own, by build id.
  if(NOT kind STREQUAL "dev")
    set(ddeb ${WORK}/packages/${name}-dbgsym_${DEB_VERSION}_${arch}.ddeb)
    expect_file(${ddeb})
    run(dpkg-deb -c ${ddeb})
    expect_output_matches(" \\./usr/lib/debug/\\.build-id/../[0-9a-f]+\\.debug\n"
      "contents of ${name}-dbgsym")
  endif()
endforeach()

# The loader cache is updated by a trigger; no maintainer script of the library calls ldconfig.
run(dpkg-deb -I ${WORK}/packages/${runtime}_${DEB_VERSION}_${arch}.deb)
if(output MATCHES " (postinst|postrm) ")
  message(FATAL_ERROR "${runtime} has maintainer scripts:\n${output}")
endif()
run(dpkg-deb -I ${WORK}/packages/${runtime}_${DEB_VERSION}_${arch}.deb triggers)
expect_output_matches("\nactivate-noawait ldconfig\n" "triggers of ${runtime}")
if(MQTT)
  run(dpkg-deb -I ${WORK}/packages/${mqtt_name}_${DEB_VERSION}_${arch}.deb conffiles)
  expect_output_matches("^/etc/rk27mqtt/line1.conf\n" "conffiles of ${mqtt_name}")
endif()

# The tools need the runtime package only: rk27poll finds the library by its SONAME.
run(${WORK}/without-dev/usr/bin/rk27poll sim D100 -1)
expect_output_matches("D100 +100" "rk27poll of the tools package")
# The tag file the man pages' examples name, where the package puts it.
run(${WORK}/without-dev/usr/bin/rk27poll
  --tags ${WORK}/without-dev/usr/share/doc/zerin-rk27-tools/examples/plant.json sim Tank1Level -1)
expect_output_matches("Tank1Level" "rk27poll with the packaged plant.json")

# Packages built against the library get a dependency on this version or later.
run(dpkg-deb -I ${WORK}/packages/${runtime}_${DEB_VERSION}_${arch}.deb shlibs)
expect_output_matches("libZerin_RK27_Series ${MAJOR} ${runtime} \\(>= ${DEB_VERSION}\\)" "shlibs")

# Under /usr the loader finds the library: the package's pkg-config file names no run-time path.
file(READ ${root}/usr/${LIBDIR}/pkgconfig/zerin_rk27_series.pc pc)
if(pc MATCHES "rpath")
  message(FATAL_ERROR "the packaged zerin_rk27_series.pc sets a run-time path:\n${pc}")
endif()

build_examples_with_cmake(${root}/usr ${WORK}/example)
build_examples_with_pkg_config(${root}/usr/${LIBDIR}/pkgconfig ${WORK}/example-g++
  ${root}/usr/${LIBDIR})
