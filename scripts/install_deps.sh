#!/usr/bin/env bash
# Installs the Debian packages that both builds need: the native x86_64 build and the i386 build
# of the library, its tests and the host tool (Qt Core, libmodbus and GoogleTest for i386 as
# well), and what the package tests run (lintian, systemd-analyze). Repeated runs only check and
# return. Fails, saying so, when a package cannot be had.
#
#   scripts/install_deps.sh [PACKAGE...]          also the packages named
#   scripts/install_deps.sh --only PACKAGE...     just those (what one script needs)
set -euo pipefail

packages=(
  cmake g++ g++-multilib pkg-config
  qtbase5-dev qtbase5-dev:i386
  libmodbus-dev libmodbus-dev:i386
  libgtest-dev libgtest-dev:i386 googletest
  libqt5charts5-dev libqt5serialport5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  fonts-dejavu-core
  libbenchmark-dev valgrind libc6-dbg libc6-dbg:i386 clang libclang-rt-14-dev
  libmosquitto-dev mosquitto mosquitto-clients openssl libprotobuf-dev protobuf-compiler
  dpkg-dev file man-db groff-base lintian systemd
)
if [[ ${1:-} == --only ]]; then
  shift
  packages=("$@")
else
  packages+=("$@")
fi
native=$(dpkg --print-architecture)

# A name without an architecture means the native or an architecture-independent package.
installed() {
  local package=$1 wanted
  if [[ $package == *:* ]]; then wanted=${package#*:}; else wanted="$native all"; fi
  local arch status
  while read -r arch status; do
    [[ $status == installed && " $wanted " == *" $arch "* ]] && return 0
  done < <(dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$package" 2>/dev/null)
  return 1
}

missing() {
  local package
  for package in "${packages[@]}"; do installed "$package" || echo "$package"; done
}

mapfile -t absent < <(missing)
if ((${#absent[@]} == 0)); then
  echo "install_deps: every package is installed"
  exit 0
fi
echo "install_deps: installing ${absent[*]}"

sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "install_deps: run as root to install packages" >&2; exit 1; }
  sudo=(sudo)
fi
if [[ " ${absent[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${absent[@]}"; then
  echo "install_deps: apt-get could not install: ${absent[*]}" >&2
  if [[ " ${absent[*]}" == *:i386* ]]; then
    echo "install_deps: this machine cannot install the i386 packages, so the i386 build cannot" \
      "be made here" >&2
  fi
  exit 1
fi

mapfile -t absent < <(missing)
if ((${#absent[@]} > 0)); then
  echo "install_deps: still missing after installing: ${absent[*]}" >&2
  exit 1
fi
echo "install_deps: done"
