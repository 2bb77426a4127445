# Checks that the man page PAGE names, in bold, every option that PROGRAM --help lists (the
# names at the start of its indented option lines), and that man reads it without a warning, as
# lintian reads it.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    ${PROGRAM} --help
  RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}):\n${errors}")
endif()
file(READ ${PAGE} page)

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(options "")
foreach(line IN LISTS lines)
  # "  -b, --baud <RATE>   text": the names before the gap that starts the text.
  if(line MATCHES "^ +(-[^ ].*)$")
    string(REGEX REPLACE "  .*" "" names "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "(^|[ ,])--?[A-Za-z0-9?][A-Za-z0-9-]*" found "${names}")
    foreach(option IN LISTS found)
      string(REGEX REPLACE "^[ ,]" "" option "${option}")
      list(APPEND options ${option})
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES options)
if(NOT options)
  message(FATAL_ERROR "${PROGRAM} --help lists no options:\n${help}")
endif()

set(missing "")
foreach(option IN LISTS options)
  string(REPLACE "-" "\\-" troff "${option}")
  string(FIND "${page}" "\\fB${troff}\\fR" at)
  if(at EQUAL -1)
    list(APPEND missing ${option})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not name these options of --help: ${missing}")
endif()

find_program(MAN man REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
    ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${PAGE}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "man on ${PAGE} (${status}):\n${warnings}")
endif()
message(STATUS "${PAGE} names every option of --help: ${options}")
