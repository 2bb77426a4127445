#!/usr/bin/env bash
# Runs the unit, end-to-end, binary-interface and stress tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the concurrency and stress tests under ThreadSanitizer, each in
# a build folder of its own (g++). Any report fails the run; our own code has no suppressions.
# The panel and the MQTT bridge are left out, to keep the sanitizer builds within the CI's time
# (both are tested in the x86_64 build).
#
# Usage: scripts/test_sanitizers.sh   (RK27_STRESS_EXCHANGES shortens the stress runs)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

build_with() {  # folder, sanitizers
  cmake -S . -B "$1" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRK27_SANITIZE="$2" -DRK27_BUILD_MQTT=OFF -DRK27_BUILD_PANEL=OFF >/dev/null
  cmake --build "$1" -j"$jobs"
}

echo "=== ASan + UBSan: unit, e2e, abi and stress tests"
build_with build/reliability-asan address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/reliability-asan --output-on-failure -j"$jobs" -L 'unit|e2e|abi|stress' \
  -LE valgrind

echo "=== TSan: concurrency and stress tests"
build_with build/reliability-tsan thread
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir build/reliability-tsan --output-on-failure -j"$jobs" -L 'concurrency|stress'

echo "sanitizer runs passed"
