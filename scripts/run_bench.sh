#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all: one exchange, the CRC, the register reads
# and writes, the read-list rebuild and the panel's screen refresh, then the pass rate of a line
# with the soak's fault mix beside a clean one (line_faults). Not part of the tests: timings
# depend on the machine.
#
#   scripts/run_bench.sh [build-dir] [extra Google Benchmark flags...]
# e.g. scripts/run_bench.sh build/perf --benchmark_repetitions=5 --benchmark_report_aggregates_only
# Each benchmark's JSON lands in <build-dir>/bench/<name>.json as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/perf}")
shift || true
benches=(exchange_bench crc_bench register_access_bench read_list_rebuild_bench
  panel_refresh_bench)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRK27_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${benches[@]}" line_faults

for bench in "${benches[@]}"; do
  printf '\n=== %s ===\n' "$bench"
  "$build/bench/$bench" --benchmark_counters_tabular=true \
    --benchmark_out="$build/bench/$bench.json" --benchmark_out_format=json "$@"
done

printf '\n=== line_faults ===\n'
"$build/bench/line_faults"
