# Installs the build tree into a fresh prefix, builds the host layer there on its own (its folder
# copied with wire/ alone, the plain Modbus framing it shares with the simulator, so nothing of
# the driver but the installed header can be included) and runs the installed rk27poll, which
# must find the installed driver.
# Arguments: BUILD_DIR PREFIX HOST_SOURCE WORK GENERATOR CXX_COMPILER TOOLCHAIN.
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

install_fresh(${BUILD_DIR} ${PREFIX})
foreach(program rk27poll rk27sim)
  expect_file(${PREFIX}/bin/${program})
endforeach()

file(REMOVE_RECURSE ${WORK})
file(COPY ${HOST_SOURCE} ${HOST_SOURCE}/../wire DESTINATION ${WORK}/source)
configure_and_build(${WORK}/source/host ${WORK}/build ${PREFIX})

run(${PREFIX}/bin/rk27poll sim D100 -1 --json)
expect_output_matches("\"values\":\\[100\\]" "the installed rk27poll")
