# Installs the runtime and development packages of the x86_64 and the i386 build with dpkg into
# one scratch root (its own dpkg database; the machine's is not touched), checks that dpkg keeps
# both architectures, and has each build's rk27poll load and poll through the library of its
# architecture from that root.
#   cmake -DNATIVE_BUILD=build/x86_64 -DI386_BUILD=build/i386 -DWORK=build/side-by-side-install \
#     -P tests/driver/abi/side_by_side_install.cmake
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/script_steps.cmake)
foreach(argument NATIVE_BUILD I386_BUILD WORK)
  if(NOT ${argument})
    message(FATAL_ERROR "side_by_side_install: set ${argument}")
  endif()
  get_filename_component(${argument} ${${argument}} ABSOLUTE)
endforeach()

run(dpkg --print-architecture)
string(STRIP "${output}" native)
set(root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
foreach(state info updates triggers)
  file(MAKE_DIRECTORY ${root}/var/lib/dpkg/${state})
endforeach()
file(TOUCH ${root}/var/lib/dpkg/status ${root}/var/lib/dpkg/available)
run(dpkg --root=${root} --add-architecture i386)

# The runtime and development packages of each build: an HMI of either width needs the library,
# and a machine that builds both needs the headers, which both packages hold (dpkg refuses shared
# files that differ). Qt and the C runtime are the machine's, outside the scratch database:
# --force-depends.
foreach(build NATIVE_BUILD I386_BUILD)
  # Called directly: run() would split the list of components into arguments.
  execute_process(COMMAND cpack -G DEB -B ${WORK}/${build} --config ${${build}}/CPackConfig.cmake
    -D "CPACK_COMPONENTS_ALL=runtime;development" RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack in ${${build}} failed (${status}):\n${output}")
  endif()
  file(GLOB debs ${WORK}/${build}/libzerin-rk27-series*.deb)
  list(LENGTH debs count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected two packages from ${${build}}, found: ${debs}")
  endif()
  run(dpkg --root=${root} --force-depends -i ${debs})
endforeach()

# Installing the second architecture must have kept the first.
run(dpkg-query --root=${root} -W -f "\${Package}:\${Architecture} \${db:Status-Status}\n")
foreach(architecture ${native} i386)
  foreach(package "libzerin-rk27-series[0-9]+" "libzerin-rk27-series-dev")
    expect_output_matches("(^|\n)${package}:${architecture} installed\n"
      "packages in the scratch root")
  endforeach()
endforeach()

foreach(case "NATIVE_BUILD;x86_64-linux-gnu" "I386_BUILD;i386-linux-gnu")
  list(GET case 0 build)
  list(GET case 1 triplet)
  file(GLOB library ${root}/usr/lib/${triplet}/libZerin_RK27_Series.so.[0-9])
  expect_file("${library}")
  run(${${build}}/rk27poll --driver ${library} sim D100 -1)
  expect_output_matches("D100 +100" "${triplet} rk27poll with the library from the scratch root")
endforeach()
message("side_by_side_install: both architectures' packages installed in ${root}, both libraries loaded")
