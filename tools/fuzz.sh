#!/usr/bin/env bash
# Fuzzes the picture loader (the header checks, SDL's decoder, libpng,
# giflib and SDL2_image behind them, and our conversion) with libFuzzer,
# given the bytes and reading them as a file, and fails on any finding:
#   tools/fuzz.sh [seconds]      (60 unless told, shared by the two targets;
#                                 the test command runs the minute)
#   tools/fuzz.sh --coverage     only the coverage of the corpora kept so far
# Builds with clang in build-fuzz, with the decoders SDL2_image writes
# itself built instrumented from Debian's source (tools/fuzz-deps.sh, kept
# in ~/.cache/sprite-demo), writes the seed corpus there, keeps what the
# fuzzer learns for the next run, and saves any finding in
# build-fuzz/findings. Ends with the line and branch coverage of
# platform/picture/.
set -euo pipefail
cd "$(dirname "$0")/.."
coverage_only=
if [ "${1:-}" = --coverage ]; then coverage_only=1; shift; fi
seconds=${1:-60}
build=build-fuzz
targets=(bitmap_loader bitmap_file)

# SDL2_image's own decoders, built instrumented from Debian's source.
decoders=$(tools/fuzz-deps.sh | tail -n 1)
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_DEPS_PREFIX="$decoders" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The limits. An input is at most max_len bytes (FUZZ_MAX_LEN, 4096 unless
# told). The loader decodes no more than the bytes could fill, and the most
# they can fill is run-length data, whose every 2 bytes may claim 255 pixels:
# 4 bytes of decoded picture each, so at most 510 bytes of picture for every
# byte of input, 2,088,960 bytes for 4096 (SDL's 8-bit surface of such a
# picture is a quarter of that). A bitmap of 2 MiB or more is allocated in
# whole 2 MiB pages, so its allocation is that size rounded up to the next
# 2 MiB: 32 MiB for a 64 KiB input. No single allocation may reach the next
# whole MiB above that (libFuzzer fails one of malloc_limit_mb MiB or more);
# the largest such picture is loaded first, to show that the limit holds what
# may be. The process needs about 160 MB besides what one input holds, with
# ASan's quarantine of freed memory kept at 64 MB; rss_limit_mb leaves room
# for that and two pictures. An input that takes longer than the timeout
# (seconds) counts as a hang.
max_len=${FUZZ_MAX_LEN:-4096}
huge_page=$((2 << 20))
largest=$((510 * max_len))
if [ "$largest" -ge "$huge_page" ]; then largest=$(((largest + huge_page - 1) / huge_page * huge_page)); fi
malloc_limit_mb=$(((largest >> 20) + 1))
rss_limit_mb=$((512 + 2 * malloc_limit_mb))
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
limits=(-malloc_limit_mb="$malloc_limit_mb" -rss_limit_mb="$rss_limit_mb" -timeout=5)

seeds=$build/seeds
rm -rf "$seeds"
"$build/make_fuzz_seeds" "$seeds" "$max_len" "$build/largest.bmp"
mkdir -p "$build/findings"
# What each target learns is kept for the next run: build-fuzz/corpus for the
# bytes, build-fuzz/corpus-file for the file path.
corpus_of() { if [ "$1" = bitmap_loader ]; then echo "$build/corpus"; else echo "$build/corpus-file"; fi; }

if [ -z "$coverage_only" ]; then
  for target in "${targets[@]}"; do
    mkdir -p "$(corpus_of "$target")"
    # The largest picture an input may claim loads within the limits.
    "$build/${target}_fuzzer" "${limits[@]}" "$build/largest.bmp" >"$build/largest.log" 2>&1 || {
      cat "$build/largest.log" >&2
      echo "The largest picture a $max_len-byte input may claim broke the limits ($target)" >&2
      exit 1
    }
  done
  # The time is shared between the two targets.
  for target in "${targets[@]}"; do
    share=$((seconds / ${#targets[@]}))
    echo "Fuzzing the picture loader ($target) for $share s"
    log=$build/fuzz-$target.log
    if ! "$build/${target}_fuzzer" "${limits[@]}" -max_total_time="$share" -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$(corpus_of "$target")" "$seeds" >"$log" 2>&1; then
      tail -n 80 "$log" >&2
      echo "The fuzzer found a fault; the input that shows it is in $build/findings/ (full log: $log)" >&2
      exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$log"
  done
fi

# Which lines and branches of platform/picture/ the corpora reach, both
# targets together (the other kinds' picture_header.cpp, picture_formats.cpp,
# image_library_sdl.cpp, image_loader_dlopen.cpp and png_reader.cpp among
# them). Out of their reach: the file length limit (over a gigabyte), SDL
# failing to take the bytes or to convert what it decoded, and the file
# system's own failures (a file that cannot be opened, read or mapped),
# which the unit tests cover. For the
# branches line by line:
#   llvm-cov-14 show build-fuzz/bitmap_file_coverage -object build-fuzz/bitmap_loader_coverage
#   -instr-profile=build-fuzz/coverage/run.profdata -show-branches=count platform/picture/*.cpp
profile=$build/coverage
rm -rf "$profile" && mkdir -p "$profile/largest"
cp "$build/largest.bmp" "$profile/largest/"
for target in "${targets[@]}"; do
  mkdir -p "$(corpus_of "$target")"
  # The largest picture an input may claim is over the coverage builds'
  # allocation limit: it takes the out-of-memory path.
  LLVM_PROFILE_FILE="$profile/$target.profraw" "$build/${target}_coverage" -runs=0 "$(corpus_of "$target")" "$seeds" \
    "$profile/largest" >/dev/null 2>&1
done
llvm-profdata-14 merge -sparse "$profile"/*.profraw -o "$profile/run.profdata"
llvm-cov-14 report "$build/bitmap_file_coverage" -object "$build/bitmap_loader_coverage" \
  -instr-profile="$profile/run.profdata" platform/picture/*.cpp
