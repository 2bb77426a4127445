# Installs the build tree into a fresh prefix, checks what an integrator finds there (library,
# headers, CMake package, pkg-config file, tools, man pages), and builds the example hosts against
# it with the CMake package (the build that the serial_host test runs) and with plain g++.
# Arguments: BUILD_DIR PREFIX LIBDIR EXAMPLE_BUILD TOOLS and those of example_builds.cmake.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/example_builds.cmake)

install_fresh(${BUILD_DIR} ${PREFIX})

set(libdir ${PREFIX}/${LIBDIR})
expect_file(${PREFIX}/include/zerin_rk27/records.h)
expect_file(${PREFIX}/include/zerin_rk27/version.h)
expect_file(${libdir}/cmake/Zerin_RK27_Series/Zerin_RK27_SeriesConfig.cmake)
expect_file(${libdir}/cmake/Zerin_RK27_Series/i386-linux-gnu.cmake)
# The CMake target asks for the standard the header needs.
file(READ ${libdir}/cmake/Zerin_RK27_Series/Zerin_RK27_SeriesTargets.cmake output)
expect_output_matches("INTERFACE_COMPILE_FEATURES \"cxx_std_17\"" "the CMake target")
foreach(name libZerin_RK27_Series.so libZerin_RK27_Series.so.1)
  if(NOT IS_SYMLINK ${libdir}/${name})
    message(FATAL_ERROR "${libdir}/${name} is not a link to the versioned library")
  endif()
endforeach()
file(GLOB versioned ${libdir}/libZerin_RK27_Series.so.1.*)
if(NOT versioned)
  message(FATAL_ERROR "no versioned library in ${libdir}")
endif()

# The pkg-config file must lead to the installed header and library wherever the prefix lies,
# and carry Qt's requirement and the flags Qt insists on.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
if(PKG_CONFIG_LIBDIR)
  set(ENV{PKG_CONFIG_LIBDIR} ${PKG_CONFIG_LIBDIR})
endif()
foreach(variable includedir libdir)
  run(pkg-config --variable=${variable} zerin_rk27_series)
  string(STRIP "${output}" ${variable}_from_pc)
endforeach()
expect_file(${includedir_from_pc}/zerin_rk27/records.h)
expect_file(${libdir_from_pc}/libZerin_RK27_Series.so)
run(pkg-config --print-requires zerin_rk27_series)
expect_output_matches("Qt5Core" "pkg-config requirements")
run(pkg-config --cflags --libs zerin_rk27_series)
expect_output_matches("-fPIC" "pkg-config flags")
expect_output_matches("-std=c\\+\\+17" "pkg-config flags")
expect_output_matches("-Wl,-rpath,${libdir_from_pc}" "pkg-config flags")

if(TOOLS)
  # Both tools run from the install tree, finding the library by their run-time path, and their
  # man pages show from it.
  foreach(tool rk27poll rk27sim)
    run(${PREFIX}/bin/${tool} --version)
    expect_output_matches("^${tool} [0-9]+\\.[0-9]+\\.[0-9]+" "${tool} --version")
    run(${CMAKE_COMMAND} -E env MANPATH=${PREFIX}/share/man MANWIDTH=80 man -P cat ${tool})
    expect_output_matches("${tool} - " "man ${tool}")
  endforeach()
  run(${PREFIX}/bin/rk27poll sim D100 -1)
  expect_output_matches("D100 +100" "installed rk27poll polling the simulated PLC")
  # Every installed program, rk27panel and rk27mqtt included where they are built, has its page
  # and says its version.
  file(GLOB programs RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
  foreach(program ${programs})
    run(${CMAKE_COMMAND} -E env MANPATH=${PREFIX}/share/man MANWIDTH=80 man -P cat ${program})
    expect_output_matches("${program} - " "man ${program}")
    run(${CMAKE_COMMAND} -E env --unset=DISPLAY ${PREFIX}/bin/${program} --version)
    expect_output_matches("^${program} [0-9]+\\.[0-9]+\\.[0-9]+\n" "${program} --version")
  endforeach()
  # The man pages' example tag file, where they say it is installed.
  run(${PREFIX}/bin/rk27poll --tags ${PREFIX}/share/doc/zerin-rk27-tools/examples/plant.json sim
    Tank1Level Pump2Run -1)
  expect_output_matches("Pump2Run" "rk27poll with the installed plant.json")
endif()

build_examples_with_cmake(${PREFIX} ${EXAMPLE_BUILD})
build_examples_with_pkg_config(${libdir}/pkgconfig ${EXAMPLE_BUILD}-g++)
