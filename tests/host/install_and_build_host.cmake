# Installs the build tree into a fresh prefix, builds the host layer there on its own (its folder
# copied alone, so nothing but the installed header can be included) and runs the installed
# rk27poll, which must find the installed driver.
# Arguments: BUILD_DIR PREFIX HOST_SOURCE WORK GENERATOR CXX_COMPILER TOOLCHAIN.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(program rk27poll rk27sim)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "not installed: ${PREFIX}/bin/${program}")
  endif()
endforeach()

file(COPY ${HOST_SOURCE} DESTINATION ${WORK}/source)
set(configure_args -S ${WORK}/source/host -B ${WORK}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(TOOLCHAIN)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK}/build)

run(${PREFIX}/bin/rk27poll sim D100 -1 --json)
if(NOT output MATCHES "\"values\":\\[100\\]")
  message(FATAL_ERROR "unexpected output of the installed rk27poll:\n${output}")
endif()
