#!/usr/bin/env bash
# The driver side by side with libmodbus in one run on this machine: installs what it needs
# (libmodbus, Google Benchmark, valgrind, matplotlib), builds (Release) the driver, rk27poll,
# rk27sim and the comparison programs, runs scripts/side_by_side.py against one simulated PLC on a
# pseudo-terminal, paced at 9600 and 115200 baud with a turnaround of 0 and 5 ms (rk27poll with
# the least-time plan and the driver's plan, libmodbus per variable and SCADA-style), prints the
# tables, each master as a ratio to the optimum, and draws the plot pass_time.png.
# It also prints the paced simulator against the wire-time model over each line (paced_line).
#
#   scripts/side_by_side.sh [--docs] [build-dir] [side_by_side.py options, as --sizes 10,30]
# Everything it writes lands in the build folder (default build/perf): the figures in
# side_by_side.json, the tables in side_by_side.txt, the plot in pass_time.png. --docs copies the
# plot over docs/pass_time.png as well, for a run whose plot the docs are to show.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
docs=false
if [[ ${1:-} == --docs ]]; then
  docs=true
  shift
fi
build=$(realpath -m "$root/build/perf")
if [[ $# -gt 0 && ${1:-} != --* ]]; then
  build=$(realpath -m "$1")
  shift
fi

"$root/scripts/install_deps.sh" --only cmake g++ pkg-config qtbase5-dev libmodbus-dev \
  libbenchmark-dev valgrind python3-matplotlib

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRK27_BUILD_BENCH=ON \
  -DRK27_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target Zerin_RK27_Series rk27poll rk27sim libmodbus_master exchange_cpu paced_line >/dev/null

{
  "$build/bench/paced_line"
  python3 "$root/scripts/side_by_side.py" "$build" --out "$build/side_by_side.json" "$@"
} | tee "$build/side_by_side.txt"

# matplotlib comes with Debian's python3-matplotlib, which serves the system's python3.
plotter=python3
python3 -c 'import matplotlib' 2>/dev/null || plotter=/usr/bin/python3
"$plotter" "$root/scripts/plot_pass_time.py" "$build/side_by_side.json" "$build/pass_time.png"
echo "plot: $build/pass_time.png"
if $docs; then
  cp "$build/pass_time.png" "$root/docs/pass_time.png"
  echo "copied to docs/pass_time.png"
fi
