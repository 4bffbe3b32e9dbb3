#!/usr/bin/env bash
# Builds everything and runs every test: tools/test.sh
# Tests that need a display start a private Xvfb of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
