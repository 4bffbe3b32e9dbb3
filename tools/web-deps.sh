#!/usr/bin/env bash
# Builds the libraries that a WebAssembly build of the program links against:
# SDL2, FreeType, HarfBuzz and SDL2_ttf as static wasm libraries, compiled with
# Debian's emscripten package from Debian's own source packages.
#
#   tools/web-deps.sh          build what is missing; the last line of stdout
#                              is the install prefix
#
# Environment:
#   WEB_DEPS_PREFIX   install prefix (default: a folder under
#                     ${XDG_CACHE_HOME:-$HOME/.cache}/sprite-demo named after a
#                     key of this script's text and the source versions)
#   JOBS              parallel build jobs (default: nproc)
#   WEB_DEPS_REFRESH  1: ask Debian's archive again for the newest source
#                     versions now (otherwise done when the index is 7 days old)
#
# Next to the prefix (in its parent folder) it keeps:
#   web-deps-apt/                  a private apt source list, index and cache
#                                  with deb-src lines mirroring the system's
#                                  Debian sources; /etc/apt and the system's
#                                  apt state are only read, never written
#   sdl2-checks-<versions>.cmake   the answers of SDL's configure checks, for
#                                  versions tools/web-deps-checks/ has none
#                                  for (see build_sdl2)
# The prefix holds lib/ include/ lib/pkgconfig/ lib/cmake/, web-env.sh (to be
# sourced before emcc/emcmake: NODE_PATH and friends) and logs/ of the build.
# Nothing is downloaded but Debian packages: emscripten's ports are not used,
# and its cache stays Debian's frozen one, which holds every library variant
# these builds and the program's link use.
set -euo pipefail

deps_name=web-deps
prefix_variable=WEB_DEPS_PREFIX
refresh_variable=WEB_DEPS_REFRESH
script=$(readlink -f "${BASH_SOURCE[0]}")
checks_dir=$(dirname "$script")/web-deps-checks
# shellcheck source=tools/deb-source-deps.sh
. "$(dirname "$script")/deb-source-deps.sh"
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a positive number, not '$jobs'"

# Debian packages that the builds need. emscripten brings clang-14, lld,
# binaryen and node; dpkg-dev brings dpkg-source for apt-get source.
packages=(emscripten cmake make pkg-config python3 dpkg-dev xz-utils)
source_packages=(libsdl2 freetype harfbuzz libsdl2-ttf)
install_missing_packages

emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)
[ -d /usr/share/emscripten/cache/sysroot ] || die "/usr/share/emscripten/cache/sysroot is missing: is the emscripten package complete?"

open_cache

# --- emscripten ---------------------------------------------------------------
# Debian ships emscripten with FROZEN_CACHE=True and its cache (prebuilt libc,
# libc++, ...) under /usr/share; nothing here needs a variant it lacks. An
# earlier version of this script kept a writable copy of it (749 MB).
for d in "$parent"/emcache-*; do
  if [ -d "$d" ]; then say "removing $d, no longer used"; rm -rf "$d"; fi
done
unset EM_CACHE EM_FROZEN_CACHE
export EMSDK_PYTHON=/usr/bin/python3   # the emcc wrappers run "python3" from PATH otherwise
# emcc's JS optimizer (at -O1 and up) needs Debian's node-acorn, which lives in
# /usr/share/nodejs: Debian's node looks there, a node from elsewhere does not.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Node >= 18 has fetch(), which emscripten 3.1.6's loader then uses for a file
# path and fails; and node 20 refuses emcmake's --experimental-wasm-threads.
node_emulator="$(command -v node);--no-experimental-fetch"

# --- Debian source versions, through a private apt; the prefix --------------
read_versions
open_prefix "$(cat "$script" "$checks_dir"/*; echo "emscripten $emscripten_version")"

# Built for size: the page downloads the code, and start-up decodes two
# bitmaps and draws four captions, no more. -sUSE_SDL=0 everywhere: by
# default emcc puts its sysroot's SDL 1 headers on the include path (where
# e.g. an SDL_image.h would be found) and links its JavaScript SDL 1.
cmake_common=(
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DCMAKE_C_FLAGS=-sUSE_SDL=0
  -DCMAKE_EXE_LINKER_FLAGS=-sUSE_SDL=0
  "-DCMAKE_INSTALL_PREFIX=$prefix"
  "-DCMAKE_FIND_ROOT_PATH=$prefix"
  "-DCMAKE_PREFIX_PATH=$prefix"
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$node_emulator"
)
cmake_launcher=(emcmake)

# SDL's configure asks about 160 questions of the compiler (is there strlen,
# ...), each a link by emcc of about 1.4 s: four minutes. The answers depend
# on emscripten and SDL alone, so they are given to the configure as an
# initial cache: those for Debian 12's versions from tools/web-deps-checks/,
# taken from such a configure, or those a first configure of other versions
# kept beside the prefix.
build_sdl2() {
  sdl_seed "$checks_dir" "sdl2-checks-$emscripten_version-${version[libsdl2]}.cmake"
  cmake_build sdl2 "$(source_dir libsdl2)" "${seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  keep_sdl_checks
}
# FreeType, HarfBuzz and SDL2_ttf are built as for every platform
# (tools/deb-source-deps.sh), HarfBuzz with emcc's flag too.
hb_cxx_flags=-sUSE_SDL=0
platform_label=wasm

# Links a program that calls into all four libraries, as proof that they fit;
# em++, since HarfBuzz is C++.
link_check() {
  local dir=$work/link-check
  mkdir -p "$dir"
  write_link_check "$dir/check.c"
  local flags
  flags=$(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --cflags --libs SDL2_ttf) ||
    die "pkg-config cannot resolve SDL2_ttf in $prefix/lib/pkgconfig"
  # shellcheck disable=SC2086  # pkg-config output is a list of flags
  step link-check em++ -x c++ -O2 "$dir/check.c" $flags -sUSE_SDL=0 -o "$dir/check.js"
  step link-check node --no-experimental-fetch "$dir/check.js"
}

start=$SECONDS
timed fetch fetch_sources
timed SDL2 build_sdl2
timed FreeType build_freetype
timed HarfBuzz build_harfbuzz
timed SDL2_ttf build_sdl2_ttf
timed link-check link_check
for f in lib/libSDL2.a lib/libfreetype.a lib/libharfbuzz.a lib/libSDL2_ttf.a include/SDL2/SDL.h \
         include/SDL2/SDL_ttf.h include/freetype2/ft2build.h \
         lib/pkgconfig/sdl2.pc lib/pkgconfig/freetype2.pc lib/pkgconfig/harfbuzz.pc lib/pkgconfig/SDL2_ttf.pc; do
  [ -e "$prefix/$f" ] || die "the build left no $prefix/$f"
done
[ -z "$(ls -A /usr/share/emscripten/cache/ports 2>/dev/null)" ] ||
  die "something fetched emscripten ports into /usr/share/emscripten/cache/ports"

cat >"$prefix/web-env.sh" <<EOF
# Source this before emcc, em++ or emcmake to build against $prefix.
export EMSDK_PYTHON=/usr/bin/python3
export NODE_PATH=/usr/share/nodejs\${NODE_PATH:+:\$NODE_PATH}
export WEB_DEPS_PREFIX='$prefix'
export EM_PKG_CONFIG_PATH='$prefix/lib/pkgconfig'
EOF
{
  echo "key $key"
  echo "emscripten $emscripten_version"
  cat "$apt_dir/versions"
} >"$prefix/versions.txt"
close_prefix
