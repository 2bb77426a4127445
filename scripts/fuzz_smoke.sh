#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan and UBSan) and runs each for a bounded time, starting from
# its checked-in seeds. Fails on a crash, a sanitizer report, a broken invariant or a hang.
#
# Usage: scripts/fuzz_smoke.sh [seconds per target, default 60]
# What a run finds is kept in build/reliability-fuzz/corpus/<target>/ for the next run; crash
# inputs land in build/reliability-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/reliability-fuzz
targets=(reply_fuzzer interface_fuzzer host_input_fuzzer mbap_reply_fuzzer)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRK27_BUILD_FUZZ=ON -DRK27_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  work=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  log=$build/$target.log
  mkdir -p "$work" "$artifacts"
  echo "--- $target: ${seconds}s"
  # A target's leak suppressions (fuzz/<target>.lsan) name frames of libraries built without frame
  # pointers, which only the slow unwinder sees.
  leak_options=()
  if [[ -f fuzz/$target.lsan ]]; then
    leak_options=(env "LSAN_OPTIONS=suppressions=fuzz/$target.lsan" "ASAN_OPTIONS=fast_unwind_on_malloc=0")
  fi
  # The first folder takes the new inputs; the checked-in seeds stay as they are.
  if ! "${leak_options[@]}" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$target" \
    >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAIL: $target found a fault; the input is in $artifacts" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log"
done
echo "fuzz smoke runs passed"
