#!/usr/bin/env bash
# Builds the decoders that SDL2_image writes itself, for the picture kinds
# the program reads through it (ICO and CUR, QOI, PNM, PCX and IFF), from
# Debian's own source package, instrumented as the fuzz target is (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage), so
# that the fuzzer steers into them and sees every stray read and write. The
# system's SDL2_image is not instrumented: a decoder's overflow there shows
# only if it happens to break malloc's bookkeeping. JPEG, WebP and TIFF stay
# the system's (libjpeg-turbo, libwebp, libtiff).
#
#   tools/fuzz-deps.sh      build what is missing; the last line of stdout
#                           is the install prefix, which holds
#                           lib/libsdl2_image_decoders.a
#
# Environment:
#   FUZZ_DEPS_PREFIX   install prefix (default: a folder under
#                      ${XDG_CACHE_HOME:-$HOME/.cache}/sprite-demo named after
#                      a key of this script, the compiler and the source
#                      version)
#   FUZZ_DEPS_REFRESH  1: ask Debian's archive again for the newest source
#                      version now
set -euo pipefail

deps_name=fuzz-deps
prefix_variable=FUZZ_DEPS_PREFIX
refresh_variable=FUZZ_DEPS_REFRESH
script=$(readlink -f "${BASH_SOURCE[0]}")
tools_dir=$(dirname "$script")
# shellcheck source=tools/deb-source-deps.sh
. "$tools_dir/deb-source-deps.sh"
jobs=1

packages=(clang libsdl2-dev dpkg-dev xz-utils)
source_packages=(libsdl2-image)
install_missing_packages

compiler_version=$(dpkg-query -W -f='${Version}' clang)
open_cache
read_versions
open_prefix "$(cat "$script"; echo "clang $compiler_version")"

# The loaders of the kinds the program takes to SDL2_image besides JPEG,
# WebP and TIFF, each in a source file of its own.
build_decoders() {
  local src f objects=()
  src=$(source_dir libsdl2-image)
  mkdir -p "$work/decoders" "$prefix/lib"
  for f in IMG_bmp IMG_qoi IMG_pnm IMG_pcx IMG_lbm; do
    # shellcheck disable=SC2046  # pkg-config output is a list of flags
    step decoders clang -O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined \
      -fno-omit-frame-pointer -DLOAD_BMP -DLOAD_QOI -DLOAD_PNM -DLOAD_PCX -DLOAD_LBM -I"$src" -I"$src/include" \
      $(pkg-config --cflags sdl2) -c "$src/$f.c" -o "$work/decoders/$f.o"
    objects+=("$work/decoders/$f.o")
  done
  rm -f "$prefix/lib/libsdl2_image_decoders.a"
  step decoders ar rcs "$prefix/lib/libsdl2_image_decoders.a" "${objects[@]}"
  mkdir -p "$prefix/licences"
  cp "$src/debian/copyright" "$prefix/licences/SDL2_image.txt"
}

start=$SECONDS
timed fetch fetch_sources
timed decoders build_decoders
[ -e "$prefix/lib/libsdl2_image_decoders.a" ] || die "the build left no $prefix/lib/libsdl2_image_decoders.a"
cat "$apt_dir/versions" >"$prefix/versions.txt"
close_prefix
