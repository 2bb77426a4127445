# Where an install puts what depends on its prefix, worked out when the install runs (cpack
# installs into /usr, an integrator anywhere); the install rules of install.cmake include it.
#   rk27_prefix        CMAKE_INSTALL_PREFIX without a trailing slash
#   rk27_system_prefix TRUE for / and /usr, whose library folders the loader searches unasked
#   rk27_sysconfdir    /etc there, else PREFIX/etc, as GNUInstallDirs has it
string(REGEX REPLACE "(.)/+$" "\\1" rk27_prefix "${CMAKE_INSTALL_PREFIX}")
if(rk27_prefix STREQUAL "/" OR rk27_prefix STREQUAL "/usr")
  set(rk27_system_prefix TRUE)
  set(rk27_sysconfdir /etc)
else()
  set(rk27_system_prefix FALSE)
  set(rk27_sysconfdir ${rk27_prefix}/etc)
endif()
