# Installs the mqtt component as the package does (prefix /usr, into a scratch root), then checks
# its systemd template unit with systemd-analyze verify on an instance, inside that root with the
# machine's own units beside it (the targets the unit is ordered after), and checks that the
# shipped line configuration sets every variable the unit's command line uses.
# Arguments: BUILD_DIR WORK.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/script_steps.cmake)

find_program(SYSTEMD_ANALYZE systemd-analyze)
if(NOT SYSTEMD_ANALYZE)
  message("skipped: systemd-analyze is not installed (Debian package systemd)")
  return()
endif()

set(root ${WORK}/root)
set(units ${root}/usr/lib/systemd/system)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${units})
run(cp -a /usr/lib/systemd/system/. ${units})
set(ENV{DESTDIR} ${root})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component mqtt --prefix /usr)
unset(ENV{DESTDIR})
expect_file(${units}/rk27mqtt@.service)
expect_file(${root}/etc/rk27mqtt/line1.conf)

# verify reports bad lines but exits 0 for them, so any output fails too. The man page named by
# Documentation= is looked up in the root.
set(ENV{MANPATH} ${root}/usr/share/man)
execute_process(COMMAND ${SYSTEMD_ANALYZE} verify --man=yes --root=${root} rk27mqtt@line1.service
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify rk27mqtt@line1.service (${status}):\n${output}")
endif()

file(READ ${units}/rk27mqtt@.service unit)
file(READ ${root}/etc/rk27mqtt/line1.conf conf)
string(REGEX MATCH "ExecStart=[^\n]*(\\\\\n[^\n]*)*" command "${unit}")
string(REGEX MATCHALL "\\$\\{?[A-Z_]+" used "${command}")
list(REMOVE_DUPLICATES used)
foreach(variable ${used})
  string(REGEX REPLACE "^\\$\\{?" "" variable "${variable}")
  if(NOT variable STREQUAL "CREDENTIALS_DIRECTORY" AND NOT conf MATCHES "(^|\n)${variable}=[^\n]")
    message(FATAL_ERROR "rk27mqtt@.service uses ${variable}, which line1.conf does not set")
  endif()
endforeach()
if(NOT used)
  message(FATAL_ERROR "no variables found in the unit's command line:\n${command}")
endif()
