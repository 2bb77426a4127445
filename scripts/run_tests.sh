#!/usr/bin/env bash
# Builds and runs every test: the x86_64 and i386 suites, both architectures' library packages
# installed side by side, the sanitizer builds and the fuzz smoke runs. Installs what it needs
# first. Fails on the first failing step.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
step() { printf '\n=== %s ===\n' "$*"; }

step "dependencies"
scripts/install_deps.sh

step "x86_64: build"
cmake -S . -B build/x86_64 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/x86_64 -j"$jobs"

step "x86_64: tests"
ctest --test-dir build/x86_64 --output-on-failure -j"$jobs"

step "i386: build and tests"
scripts/test_i386.sh build/i386

step "amd64 and i386 packages side by side"
cmake -DNATIVE_BUILD=build/x86_64 -DI386_BUILD=build/i386 -DWORK=build/side-by-side-install \
  -P tests/driver/abi/side_by_side_install.cmake

step "sanitizers"
scripts/test_sanitizers.sh

step "fuzz smoke runs"
scripts/fuzz_smoke.sh "${RK27_FUZZ_SECONDS:-60}"

step "all tests passed"
