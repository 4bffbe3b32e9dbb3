#!/usr/bin/env bash
# Builds the program as a web page and serves it on this machine:
#   tools/web.sh [PORT]         build, then serve on 127.0.0.1 (PORT, or a free
#                               port) and print the address; Ctrl-C stops it
#   tools/web.sh --build-only   build, and print the page's file last
# The page is build-web/sprite-demo.html, with its .js, .wasm and .data
# (the bitmaps and the caption face) beside it. The first build also builds
# the wasm libraries (tools/web-deps.sh, about a minute, kept outside the
# checkout); later builds take seconds.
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
jobs=$(nproc)

tools/install-deps.sh web
prefix=$(tools/web-deps.sh | tail -n 1)

# The page's bitmaps are painted by the generator built for this machine.
cmake -S . -B build-web/host -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF >/dev/null
cmake --build build-web/host --target make_sample_bitmaps -j"$jobs" >/dev/null

# shellcheck source=/dev/null  # written by tools/web-deps.sh
. "$prefix/web-env.sh"
# emcmake's default way of running node fails on node 20 (see
# tools/web-deps.sh).
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX="$prefix" \
  -DSPRITE_DEMO_BITMAP_MAKER="$PWD/build-web/host/assets/make_sample_bitmaps" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build build-web -j"$jobs"

page=$PWD/build-web/sprite-demo.html
if $build_only; then
  echo "$page"
  exit 0
fi
# Python's server, bound to this machine alone; it says which port it took.
exec /usr/bin/python3 - "$port" "$(dirname "$page")" <<'EOF'
import functools, http.server, sys

port, folder = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
print(f"The page: http://127.0.0.1:{server.server_address[1]}/sprite-demo.html (Ctrl-C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
