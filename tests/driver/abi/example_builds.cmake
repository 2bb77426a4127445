# Helpers of the installation and packaging tests: the shared script steps, and building the
# example hosts against an installed tree in both ways an integrator does (the CMake package,
# and a plain g++ line from pkg-config).
# Needs: GENERATOR CXX_COMPILER CXX_FLAGS TOOLCHAIN PKG_CONFIG_LIBDIR EXAMPLE_SOURCE.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/script_steps.cmake)

# The example hosts from the CMake package under `prefix`, into `build`; then minimal_host runs.
function(build_examples_with_cmake prefix build)
  file(REMOVE_RECURSE ${build})
  configure_and_build(${EXAMPLE_SOURCE} ${build} ${prefix})
  run(${build}/minimal_host)
  expect_output_matches("request: 01 03 43 9C 00 01 51 A0" "minimal_host built with CMake")
endfunction()

# Both examples with nothing but g++ and the pkg-config file in `pcdir`, into `build`; the
# programs must run without LD_LIBRARY_PATH. An optional third argument is the library folder
# the programs run with instead: a package's pkg-config file names no run-time path, since
# installed under /usr the loader finds the library itself.
function(build_examples_with_pkg_config pcdir build)
  file(REMOVE_RECURSE ${build})
  file(MAKE_DIRECTORY ${build})
  set(ENV{PKG_CONFIG_PATH} ${pcdir})
  if(PKG_CONFIG_LIBDIR)
    set(ENV{PKG_CONFIG_LIBDIR} ${PKG_CONFIG_LIBDIR})
  endif()
  unset(ENV{LD_LIBRARY_PATH})
  if(ARGC GREATER 2)
    set(ENV{LD_LIBRARY_PATH} ${ARGV2})
  endif()
  foreach(host minimal_host serial_host)
    run(sh -c "${CXX_COMPILER} ${CXX_FLAGS} -std=c++17 -Wall -Wextra -Werror -pthread \
${EXAMPLE_SOURCE}/${host}.cpp -o ${build}/${host} $(pkg-config --cflags --libs zerin_rk27_series)")
  endforeach()
  run(${build}/minimal_host)
  expect_output_matches("request: 01 03 43 9C 00 01 51 A0" "minimal_host built with g++")
  run(${build}/serial_host --version)
  expect_output_matches("serial_host with driver headers" "serial_host built with g++")
endfunction()
