#!/usr/bin/env bash
# Builds the program as a web page and serves it on this machine:
#   tools/web.sh [PORT]         build, then serve the site on 127.0.0.1 (PORT,
#                               or a free port) and print the address; Ctrl-C
#                               stops it
#   tools/web.sh --build-only   build, and print the site's folder last
# The site is build-web/site/: index.html, the program's .js, .wasm and
# .data (the bitmaps and the caption face), the favicon and the licences,
# all a static host needs; the server (tools/site_server.py) serves that
# folder alone, gzip'ing what compresses, as static hosts do. The first
# build also builds the wasm libraries (tools/web-deps.sh, about a minute,
# kept outside the checkout); later builds take seconds. JOBS: parallel
# build jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
port=0
case "${1:-}" in
  --build-only) build_only=true ;;
  "") ;;
  *[!0-9]*) echo "usage: tools/web.sh [PORT | --build-only]" >&2; exit 2 ;;
  *) port=$1 ;;
esac
jobs=${JOBS:-$(nproc)}

tools/install-deps.sh web
prefix=$(tools/web-deps.sh | tail -n 1)

# The page's bitmaps and icon are made by the generators built for this
# machine.
cmake -S . -B build-web/host -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF >/dev/null
cmake --build build-web/host --target make_sample_bitmaps make_icons -j"$jobs" >/dev/null

# shellcheck source=/dev/null  # written by tools/web-deps.sh
. "$prefix/web-env.sh"
# emcmake's default way of running node fails on node 20 (see
# tools/web-deps.sh).
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX="$prefix" \
  -DSPRITE_DEMO_BITMAP_MAKER="$PWD/build-web/host/assets/make_sample_bitmaps" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build build-web -j"$jobs"

site=$PWD/build-web/site
if $build_only; then
  echo "$site"
  exit 0
fi
exec /usr/bin/python3 tools/site_server.py "$site" "$port"
