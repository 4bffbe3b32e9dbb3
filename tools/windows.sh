#!/usr/bin/env bash
# Builds the program for Windows and tests it under Wine: tools/windows.sh
# Installs what it lacks (through sudo when not root), builds the Windows
# libraries once (tools/windows-deps.sh, kept outside the checkout),
# cross-builds the program and its unit tests into build-windows/, runs the
# unit tests with ctest through Wine, and then the Linux harness's tests of
# the Windows program (tests/windows/), all under a private Wine prefix and a
# private Xvfb, which it stops at the end. It leaves in build-windows/ the
# program as Windows users get it: the zip (sprite-demo-<version>-windows-x64.zip)
# and the installer (sprite-demo-<version>-windows-x64.exe). Any failure
# ends it with a non-zero status. JOBS limits the parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs

tools/install-deps.sh windows
prefix=$(tools/windows-deps.sh | tail -n 1)

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  # Only this run's own Wine server and X server.
  if [ -d "$work/wine" ]; then WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private prefix, quick to make: no Mono, no Gecko, no messages; and no
# menu entries or file associations written into the user's desktop.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
# A private X server for the generators, the tests and the program's window.
exec 8>"$work/display"
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -noreset -dpi 96 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "windows.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
start=$SECONDS
wineboot --init >/dev/null 2>&1
echo "windows.sh: a fresh Wine prefix in $((SECONDS - start)) s"

# CMake keeps what pkg-config and find_package found: a build folder
# configured against another build of the libraries starts afresh.
if [ "$(cat build-windows/.windows-deps-prefix 2>/dev/null)" != "$prefix" ]; then
  rm -f build-windows/CMakeCache.txt
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/windows/toolchain.cmake" -DWINDOWS_DEPS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_BENCH=OFF >/dev/null
echo "$prefix" >build-windows/.windows-deps-prefix
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs" --timeout 120

(cd build-windows && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
ls build-windows/sprite-demo-*-windows-x64.zip build-windows/sprite-demo-*-windows-x64.exe

# The Windows program from the Linux harness: its window beside the Linux
# program's, pressed with xdotool, and its installer.
cmake -S . -B build-windows/linux -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_BENCH=OFF \
  -DSPRITE_DEMO_WINDOWS_BUILD="$PWD/build-windows" >/dev/null
cmake --build build-windows/linux -j"$jobs" --target sprite-demo sample_bitmaps windows_tests
ctest --test-dir build-windows/linux --output-on-failure -R '^(WineProgram|WindowsProgram)\.|^Pictures/WinePictures\.' --timeout 300
