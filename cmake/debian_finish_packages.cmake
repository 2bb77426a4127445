# Run by cpack after it built the Debian packages (CPACK_POST_BUILD_SCRIPTS): it sets what CPack
# cannot, and rebuilds each package it changed with dpkg-deb.
# - The packages of CPACK_RK27_MULTIARCH_SAME and their debug symbols get "Multi-Arch: same".
# - The package of CPACK_RK27_TRIGGERED loses the postinst and postrm that CPack writes to call
#   ldconfig: its trigger does that.
# - Each debug package (a .ddeb) gets md5sums of its own paths (CPack writes its staging folder
#   into them) and, as Debian's have, its documentation folder as a link to its package's.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(rewrite_md5sums tree)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(path ${files})
    if(NOT IS_SYMLINK ${tree}/${path})
      file(MD5 ${tree}/${path} sum)
      string(APPEND sums "${sum}  ${path}\n")
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
endfunction()

# CPack's postinst and postrm of a package with a library only call ldconfig; anything else in
# them would be lost, so it stops the build.
function(remove_ldconfig_scripts tree name)
  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      file(READ ${tree}/DEBIAN/${script} body)
      string(REGEX REPLACE "#[^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
        "" rest "${body}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${name}: its ${script} does more than call ldconfig:\n${body}")
      endif()
      file(REMOVE ${tree}/DEBIAN/${script})
    endif()
  endforeach()
endfunction()

function(finish_package file)
  execute_process(COMMAND dpkg-deb -f ${file} Package OUTPUT_VARIABLE name
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-dbgsym$" "" parent "${name}")
  set(debug FALSE)
  if(file MATCHES "\\.ddeb$")
    set(debug TRUE)
  endif()
  set(multiarch FALSE)
  if(parent IN_LIST CPACK_RK27_MULTIARCH_SAME)
    set(multiarch TRUE)
  endif()
  set(triggered FALSE)
  if(name IN_LIST CPACK_RK27_TRIGGERED)
    set(triggered TRUE)
  endif()
  if(NOT debug AND NOT multiarch AND NOT triggered)
    return()
  endif()

  set(tree ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/finish/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND dpkg-deb -R ${file} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(multiarch)
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "(\nArchitecture: [^\n]*\n)" "\\1Multi-Arch: same\n" control "\n${control}")
    string(SUBSTRING "${control}" 1 -1 control)
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  if(triggered)
    remove_ldconfig_scripts(${tree} ${name})
  endif()
  if(debug)
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${parent} ${tree}/usr/share/doc/${name} SYMBOLIC)
    rewrite_md5sums(${tree})
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${file}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endfunction()

foreach(file ${CPACK_PACKAGE_FILES})
  if(file MATCHES "\\.d?deb$")
    finish_package(${file})
  endif()
endforeach()
