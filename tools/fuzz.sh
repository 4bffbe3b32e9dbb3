#!/usr/bin/env bash
# Fuzzes the picture loader (the header checks, SDL's decoder, libpng and
# SDL2_image behind them, and our conversion) with libFuzzer, and fails on any finding:
#   tools/fuzz.sh [seconds]      (60 unless told; CI runs the minute)
# Builds with clang in build-fuzz, writes the seed corpus there, keeps what
# the fuzzer learns in build-fuzz/corpus for the next run, and saves any
# finding in build-fuzz/findings. Ends with the line and branch coverage of
# the loader's own sources.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)"

# The limits. An input is at most max_len bytes (FUZZ_MAX_LEN, 4096 unless
# told). The loader decodes no more than the bytes could fill, and the most
# they can fill is run-length data, whose every 2 bytes may claim 255 pixels:
# 4 bytes of decoded picture each, so at most 510 bytes of picture for every
# byte of input, 2,088,960 bytes for 4096 (SDL's 8-bit surface of such a
# picture is a quarter of that). So no single allocation may reach the next
# whole MiB, 2 for 4096 (libFuzzer fails one of malloc_limit_mb MiB or
# more); the largest such picture is loaded first, to show that the limit
# holds what may be. The process needs about 160 MB besides what one input
# holds, with ASan's quarantine of freed memory kept at 64 MB; rss_limit_mb
# leaves room for that and two pictures. An input that takes longer than the
# timeout (seconds) counts as a hang.
max_len=${FUZZ_MAX_LEN:-4096}
malloc_limit_mb=$(( (510 * max_len >> 20) + 1 ))
rss_limit_mb=$(( 512 + 2 * malloc_limit_mb ))
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-malloc_limit_mb="$malloc_limit_mb" -rss_limit_mb="$rss_limit_mb" -timeout=5)

seeds=$build/seeds
rm -rf "$seeds"
"$build/make_fuzz_seeds" "$seeds" "$max_len" "$build/largest.bmp"
mkdir -p "$build/corpus" "$build/findings"

# The largest picture an input may claim loads within the limits.
"$build/bitmap_loader_fuzzer" "${limits[@]}" "$build/largest.bmp" >"$build/largest.log" 2>&1 || {
  cat "$build/largest.log" >&2
  echo "The largest picture a $max_len-byte input may claim broke the limits" >&2
  exit 1
}

echo "Fuzzing the picture loader for $seconds s"
log=$build/fuzz.log
if ! "$build/bitmap_loader_fuzzer" "${limits[@]}" -max_total_time="$seconds" -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$build/findings/" "$build/corpus" "$seeds" >"$log" 2>&1; then
  tail -n 80 "$log" >&2
  echo "The fuzzer found a fault; the input that shows it is in $build/findings/ (full log: $log)" >&2
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$log"

# Which lines and branches of the loader the corpus reaches. Out of its
# reach: the file length limit (over a gigabyte), SDL failing to take the
# bytes or to convert what it decoded, and the reading of files, which the
# unit tests cover (the target decodes bytes). For the branches line by
# line: llvm-cov-14 show build-fuzz/bitmap_loader_coverage
#   -instr-profile=build-fuzz/coverage/run.profdata -show-branches=count
#   platform/picture/bmp_header.cpp platform/picture/bit_fields.cpp platform/picture/picture_file.cpp
#   (and the other kinds' picture_header.cpp, picture_formats.cpp, image_library_sdl.cpp, png_reader.cpp)
profile=$build/coverage
rm -rf "$profile" && mkdir -p "$profile"
LLVM_PROFILE_FILE="$profile/run.profraw" "$build/bitmap_loader_coverage" -runs=0 "$build/corpus" "$seeds" >/dev/null 2>&1
llvm-profdata-14 merge -sparse "$profile/run.profraw" -o "$profile/run.profdata"
llvm-cov-14 report "$build/bitmap_loader_coverage" -instr-profile="$profile/run.profdata" \
  platform/picture/bmp_header.cpp platform/picture/bit_fields.cpp platform/picture/picture_file.cpp \
  platform/picture/picture_header.cpp platform/picture/picture_formats.cpp platform/picture/image_library_sdl.cpp \
  platform/picture/png_reader.cpp
