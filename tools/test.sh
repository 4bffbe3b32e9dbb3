#!/usr/bin/env bash
# Builds everything and runs every test: tools/test.sh
# First tools/check-layers.py makes sure that every include runs down the
# layers of the code; it names each one that does not, and the run stops.
# Tests that need a display start a private Xvfb of their own; the web
# page's tests run it in headless Chromium (the page is built first, by
# tools/web.sh). Then the whole suite runs again built with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan), leaks included; the program is
# opened and ended under a starved X server, and its X server stopped and
# continued under it, in both builds; and the picture loader is fuzzed for a
# minute (tools/fuzz.sh). Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
tools/check-layers.py
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# How many tests a CTest run failed, ran in all and skipped, from its closing
# summary and its list of tests that did not run.
counts() {
  local failed_total skipped
  failed_total=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$1" | tail -n 1)
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$1" || true)
  echo "$failed_total $skipped"
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
# The web page, which the browser tests (WebPage.*) load in Chromium. The
# first time, this builds its wasm libraries too (tools/web-deps.sh, about a
# minute; kept outside the checkout for the next run).
tools/web.sh --build-only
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

# The real program opened and ended a few dozen times in each build, on an
# X server starved of processor time (bench/endings_soak.sh; by hand with
# 1000 runs).
bench/endings_soak.sh 40 build 2
bench/endings_soak.sh 40 build-asan 2
# The X server stopped for a second under the program, idle, moving and
# scrolling, twice each in each build (bench/x_pause_soak.py; by hand with
# 20 runs of 1, 10 and 60 s).
bench/x_pause_soak.py --runs 2 --pauses 1 --build build
bench/x_pause_soak.py --runs 2 --pauses 1 --build build-asan

tools/fuzz.sh 60

read -r failed_release total_release skipped_release < <(counts "$logs/release")
read -r failed_asan total_asan skipped_asan < <(counts "$logs/asan")
failed=$((failed_release + failed_asan))
skipped=$((skipped_release + skipped_asan))
echo
# Both runs together; the fuzzer has said its own word above.
echo "tests: $((total_release + total_asan - failed - skipped)) passed, $failed failed, $skipped skipped"
