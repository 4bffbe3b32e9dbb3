#!/usr/bin/env bash
# Builds everything and runs every test: tools/test.sh
# Tests that need a display start a private Xvfb of their own. Then the whole
# suite runs again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), leaks included, and the picture loader is fuzzed for a
# minute (tools/fuzz.sh). Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# How many tests a CTest run passed and failed, from its closing summary.
counts() {
  sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$1" | tail -n 1
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300 | tee "$logs/release"

# The sanitizer run. Allocation stacks are recorded in full, so that the
# suppressions (leaks inside fontconfig and libdbus only) match by function
# and a leak of our own is always reported.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITE_DEMO_TESTS=ON -DSPRITE_DEMO_BENCH=OFF \
  -DSPRITE_DEMO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PWD/tools/lsan-suppressions.txt":print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 300 | tee "$logs/asan"

tools/fuzz.sh 60

read -r failed_release total_release < <(counts "$logs/release")
read -r failed_asan total_asan < <(counts "$logs/asan")
echo
# Both runs together; the fuzzer has said its own word above.
echo "tests: $((total_release - failed_release + total_asan - failed_asan)) passed, $((failed_release + failed_asan)) failed"
