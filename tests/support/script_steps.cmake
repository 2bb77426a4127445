# Steps shared by the test scripts that install the build tree and build against it: run a
# command and fail with its output, check installed files and output, install into a fresh
# prefix, and configure and build a project against that prefix.
# configure_and_build needs: GENERATOR CXX_COMPILER TOOLCHAIN.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

function(expect_output_matches pattern what)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: expected '${pattern}' in:\n${output}")
  endif()
endfunction()

# The build tree `build_dir` installed into `prefix`, emptied first.
function(install_fresh build_dir prefix)
  file(REMOVE_RECURSE ${prefix})
  run(${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix})
endfunction()

# The project in `source` configured into `build` against what is installed under `prefix`,
# with the compiler and toolchain of the tree under test, and built.
function(configure_and_build source build prefix)
  set(configure_args -S ${source} -B ${build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  if(TOOLCHAIN)
    list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  endif()
  run(${CMAKE_COMMAND} ${configure_args})
  run(${CMAKE_COMMAND} --build ${build})
endfunction()
