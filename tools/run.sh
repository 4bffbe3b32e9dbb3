#!/usr/bin/env bash
# Builds the program and starts it, passing it the options given:
#   tools/run.sh [OPTION]...        e.g. tools/run.sh --scale 2
# It builds into build/ (or the folder named by SPRITE_DEMO_BUILD_DIR) only
# what the program needs, so that it shares the folder with the test command
# without undoing its configuration. The build's messages go to standard
# error, so that the program's own output (--help, --version) stands alone.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run >&2
build=${SPRITE_DEMO_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target sprite-demo sample_bitmaps >&2
exec "$build/sprite-demo" "$@"
