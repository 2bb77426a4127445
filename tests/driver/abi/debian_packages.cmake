# Builds the Debian packages of the build tree, unpacks them with dpkg-deb, checks their names,
# contents and dependencies, and builds the example hosts against the unpacked packages.
# Arguments: BUILD_DIR WORK LIBDIR VERSION MAJOR CPACK and those of example_builds.cmake.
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

set(runtime libzerin-rk27-series${MAJOR})
set(exact "${runtime} \\(= ${VERSION}\\)")
# Package: files it must hold, and dependencies its Depends field must name.
set(runtime_files usr/${LIBDIR}/libZerin_RK27_Series.so.${MAJOR} usr/${LIBDIR}/libZerin_RK27_Series.so.${VERSION})
set(runtime_depends "libqt5core5a" "libstdc\\+\\+6" "libc6")
set(dev_files usr/include/zerin_rk27/records.h usr/include/zerin_rk27/version.h
  usr/${LIBDIR}/libZerin_RK27_Series.so usr/${LIBDIR}/pkgconfig/zerin_rk27_series.pc
  usr/${LIBDIR}/cmake/Zerin_RK27_Series/Zerin_RK27_SeriesConfig.cmake)
set(dev_depends "${exact}" "qtbase5-dev")
set(tools_files usr/bin/rk27poll usr/bin/rk27sim usr/share/man/man1/rk27poll.1.gz
  usr/share/man/man1/rk27sim.1.gz)
set(tools_depends "${exact}" "libmodbus5" "libqt5core5a")

set(root ${WORK}/root)
foreach(kind runtime dev tools)
  if(kind STREQUAL "runtime")
    set(name ${runtime})
  elseif(kind STREQUAL "dev")
    set(name libzerin-rk27-series-dev)
  else()
    set(name zerin-rk27-tools)
  endif()
  set(deb ${WORK}/packages/${name}_${VERSION}_${arch}.deb)
  expect_file(${deb})
  run(dpkg-deb -f ${deb} Package Architecture Depends)
  expect_output_matches("Package: ${name}\n" "${name}")
  expect_output_matches("Architecture: ${arch}\n" "${name}")
  foreach(dependency ${${kind}_depends})
    expect_output_matches("Depends:[^\n]*${dependency}" "dependencies of ${name}")
  endforeach()
  run(dpkg-deb -c ${deb})
  foreach(file ${${kind}_files})
    expect_output_matches(" \\./${file}( |\n)" "contents of ${name}")
  endforeach()
  run(dpkg-deb -x ${deb} ${root})
  if(NOT kind STREQUAL "dev")
    run(dpkg-deb -x ${deb} ${WORK}/without-dev)
  endif()
endforeach()

# The tools need the runtime package only: rk27poll finds the library by its SONAME.
run(${WORK}/without-dev/usr/bin/rk27poll sim D100 -1)
expect_output_matches("D100 +100" "rk27poll of the tools package")

# Packages built against the library get a dependency on this version or later.
run(dpkg-deb -I ${WORK}/packages/${runtime}_${VERSION}_${arch}.deb shlibs)
expect_output_matches("libZerin_RK27_Series ${MAJOR} ${runtime} \\(>= ${VERSION}\\)" "shlibs")

build_examples_with_cmake(${root}/usr ${WORK}/example)
build_examples_with_pkg_config(${root}/usr/${LIBDIR}/pkgconfig ${WORK}/example-g++)
