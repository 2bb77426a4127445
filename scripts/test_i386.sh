#!/usr/bin/env bash
# Builds the library, its tests and the host tool as i386 binaries, the host runtime's target,
# and runs the unit and binary-interface tests. The MQTT bridge is left out: Debian has no i386
# libmosquitto to build it against here.
#   scripts/test_i386.sh [build-dir]        (default: build/i386)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/i386}")
jobs=$(nproc)

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRK27_BUILD_MQTT=OFF -DRK27_BUILD_PANEL=OFF >/dev/null
cmake --build "$build" -j"$jobs"

# Every ELF program and library that came out must be 32-bit (ELF class byte 1).
wrong=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file") == $'\x7fELF' ]] || continue
  if [[ $(od -An -tx1 -j4 -N1 "$file" | tr -d ' ') != 01 ]]; then
    echo "test_i386: not an i386 binary: $file" >&2
    wrong=1
  fi
done < <(find "$build" -path "$build/CMakeFiles" -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)
((wrong == 0))

ctest --test-dir "$build" -L 'unit|abi' --output-on-failure -j"$jobs"
