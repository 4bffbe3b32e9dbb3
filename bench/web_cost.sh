#!/usr/bin/env bash
# Times the browser build's raster kernels and the program's tick under node,
# built without and with wasm SIMD (-msimd128), in build-web-bench/:
#   bench/web_cost.sh
# Needs the web toolchain (tools/web.sh builds it; this runs tools/web-deps.sh
# and the bitmap generator the same way).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(tools/web-deps.sh | tail -n 1)
cmake -S . -B build-web-bench/host -DCMAKE_BUILD_TYPE=Release -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF >/dev/null
cmake --build build-web-bench/host --target make_sample_bitmaps -j"$(nproc)" >/dev/null
mkdir -p build-web-bench/bitmaps
build-web-bench/host/assets/make_sample_bitmaps build-web-bench/bitmaps >/dev/null
# shellcheck source=/dev/null  # written by tools/web-deps.sh
. "$prefix/web-env.sh"
for simd in OFF ON; do
  dir=build-web-bench/simd-$simd
  emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX="$prefix" \
    -DSPRITE_DEMO_BITMAP_MAKER="$PWD/build-web-bench/host/assets/make_sample_bitmaps" \
    -DSPRITE_DEMO_WEB_BENCH=ON -DSPRITE_DEMO_WEB_SIMD=$simd \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
  cmake --build "$dir" --target web_tick_bench sprite-demo -j"$(nproc)" >/dev/null
  echo "== wasm SIMD $simd (page's .wasm: $(stat -c %s "$dir/sprite-demo.wasm") bytes)"
  node --no-experimental-fetch "$dir/bench/web/web_tick_bench.js" "$PWD/build-web-bench/bitmaps"
done
