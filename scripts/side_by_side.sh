#!/usr/bin/env bash
# The driver side by side with libmodbus in one run on this machine: installs what it needs
# (libmodbus, Google Benchmark, valgrind, matplotlib), builds (Release) the driver, rk27poll,
# rk27sim and the comparison programs, runs scripts/side_by_side.py against one simulated PLC on a
# pseudo-terminal, paced at 9600 and 115200 baud with a turnaround of 0 and 5 ms (rk27poll with
# the least-time plan and the driver's plan, libmodbus per variable and SCADA-style), prints the
# tables, each master as a ratio to the optimum, and draws docs/pass_time.png.
# It also prints the paced simulator against the wire-time model over each line (paced_line).
#
#   scripts/side_by_side.sh [build-dir]          (default build/perf)
# The figures also land in <build-dir>/side_by_side.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/perf}")

"$root/scripts/install_deps.sh" --only cmake g++ pkg-config qtbase5-dev libmodbus-dev \
  libbenchmark-dev valgrind python3-matplotlib

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRK27_BUILD_BENCH=ON \
  -DRK27_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target Zerin_RK27_Series rk27poll rk27sim libmodbus_master exchange_cpu paced_line >/dev/null

"$build/bench/paced_line"
python3 "$root/scripts/side_by_side.py" "$build" --out "$build/side_by_side.json"

# matplotlib comes with Debian's python3-matplotlib, which serves the system's python3.
plotter=python3
python3 -c 'import matplotlib' 2>/dev/null || plotter=/usr/bin/python3
"$plotter" "$root/scripts/plot_pass_time.py" "$build/side_by_side.json" "$root/docs/pass_time.png"
