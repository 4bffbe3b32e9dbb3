#!/usr/bin/env bash
# Builds the program and starts it: tools/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/sprite-demo
