#!/usr/bin/env bash
# Builds the driver, the host tool, the simulated PLC and the MQTT bridge (where libmosquitto is
# there to build it), then polls the simulated PLC for a few passes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
cmake -S . -B build/x86_64 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(Zerin_RK27_Series rk27poll rk27sim)
if cmake --build build/x86_64 --target help | grep -qx '\.\.\. rk27mqtt'; then
  targets+=(rk27mqtt)
fi
cmake --build build/x86_64 -j"$(nproc)" --target "${targets[@]}"
build/x86_64/rk27poll sim D0 D100:4 M0:8 X0:8 CV200:2 --cycles 5 --period 500 "$@"
