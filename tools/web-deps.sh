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

die() { echo "web-deps: error: $*" >&2; exit 1; }
say() { echo "web-deps: $*" >&2; }

script=$(readlink -f "${BASH_SOURCE[0]}")
tools_dir=$(dirname "$script")
checks_dir=$tools_dir/web-deps-checks
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a positive number, not '$jobs'"

# Debian packages that the builds need. emscripten brings clang-14, lld,
# binaryen and node; dpkg-dev brings dpkg-source for apt-get source.
packages=(emscripten cmake make pkg-config python3 dpkg-dev xz-utils)

install_missing_packages() {
  local missing=() p status sudo=()
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  command -v apt-get >/dev/null || die "apt-get not found: cannot install ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "not root and no sudo: cannot install ${missing[*]}"
    sudo=(sudo)
  fi
  say "installing ${missing[*]}"
  local log
  log=$(mktemp)
  if ! { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    die "apt-get could not install ${missing[*]} (log: $log)"
  fi
  rm -f "$log"
}
install_missing_packages

emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)
[ -d /usr/share/emscripten/cache/sysroot ] || die "/usr/share/emscripten/cache/sysroot is missing: is the emscripten package complete?"

base=${XDG_CACHE_HOME:-$HOME/.cache}/sprite-demo
if [ -n "${WEB_DEPS_PREFIX:-}" ]; then
  [[ $WEB_DEPS_PREFIX == /* ]] || die "WEB_DEPS_PREFIX must be an absolute path"
  parent=$(dirname "$WEB_DEPS_PREFIX")
  # Only a folder that this script made (it holds .web-deps) is ever emptied.
  if [ -e "$WEB_DEPS_PREFIX" ] && [ ! -e "$WEB_DEPS_PREFIX/.web-deps" ] &&
     [ -n "$(ls -A "$WEB_DEPS_PREFIX" 2>/dev/null)" ]; then
    die "$WEB_DEPS_PREFIX exists and was not made by this script; choose another WEB_DEPS_PREFIX"
  fi
else
  parent=$base
fi
mkdir -p "$parent" || die "cannot create $parent"

# One run at a time per folder: a second run waits for the first one.
exec 9>"$parent/.web-deps.lock"
flock 9

# With the lock held no other run is building here, so a build folder or a
# prefix without its .complete stamp is what an interrupted run left.
for d in "$parent"/web-deps-*; do
  if [ ! -d "$d" ] || [ "$d" = "$parent/web-deps-apt" ]; then continue; fi
  if [[ $d == *.build ]] || { [ -e "$d/.web-deps" ] && [ ! -e "$d/.complete" ]; }; then
    say "removing $d, left by an interrupted run"
    rm -rf "$d"
  fi
done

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

# --- Debian source versions, through a private apt ----------------------------
apt_dir=$parent/web-deps-apt
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::State::status=/var/lib/dpkg/status"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Acquire::Languages=none"
)
if [ "$(id -u)" -eq 0 ]; then
  # The private folders are not readable by apt's _apt download user.
  apt_opts+=(-o "APT::Sandbox::User=root")
fi
source_packages=(libsdl2 freetype harfbuzz libsdl2-ttf)

codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
codename=${codename:-bookworm}

# Writes deb-src entries for every enabled Debian archive entry of the system
# (one-line .list and deb822 .sources files) whose suite is $codename or
# $codename-* (tools/apt-sources.py reads them).
write_private_sources() {
  mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  "$tools_dir/apt-sources.py" deb-src "$codename" "$apt_dir/etc/sources.list" \
    "$apt_dir/etc/sources.list.d/debian-src.sources" \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources ||
    die "no enabled Debian '$codename' archive in /etc/apt/sources.list(.d) to take deb-src lines from"
}

# Asks the private index for the newest version of each source package and
# writes "name version" lines to $apt_dir/versions.
refresh_versions() {
  write_private_sources
  local log=$apt_dir/update.log uris
  if ! apt-get "${apt_opts[@]}" update >"$log" 2>&1 || grep -q '^E:' "$log"; then
    if [ -s "$apt_dir/versions" ]; then
      say "warning: could not refresh Debian's source index (see $log); using the versions found before"
      return 0
    fi
    die "apt-get update of the private deb-src index failed (log: $log)"
  fi
  uris=$(apt-get "${apt_opts[@]}" source --print-uris -qq "${source_packages[@]}" 2>>"$log") ||
    die "apt-get source --print-uris ${source_packages[*]} failed (log: $log)"
  printf '%s\n' "$uris" | "$tools_dir/apt-sources.py" versions "${source_packages[@]}" >"$apt_dir/versions.tmp" ||
    die "Debian's index lacks a source package named above (log: $log)"
  mv "$apt_dir/versions.tmp" "$apt_dir/versions"
}

# The index is read again when a package is new to this script, too.
if [ "${WEB_DEPS_REFRESH:-0}" = 1 ] || [ ! -s "$apt_dir/versions" ] ||
   [ -n "$(find "$apt_dir/versions" -mtime +6 2>/dev/null)" ] ||
   [ "$(awk '{ print $1 }' "$apt_dir/versions" | sort | tr '\n' ' ')" != "$(printf '%s\n' "${source_packages[@]}" | sort | tr '\n' ' ')" ]; then
  say "reading Debian's source index"
  refresh_versions
fi
declare -A version
while read -r p v; do version[$p]=$v; done <"$apt_dir/versions"
for p in "${source_packages[@]}"; do
  [ -n "${version[$p]:-}" ] || die "$apt_dir/versions names no version of $p; run with WEB_DEPS_REFRESH=1"
done

# --- the prefix ---------------------------------------------------------------
key=$( { cat "$script" "$checks_dir"/*; echo "emscripten $emscripten_version"; cat "$apt_dir/versions"; } | sha256sum | cut -c1-12)
prefix=${WEB_DEPS_PREFIX:-$base/web-deps-$key}

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$key" ]; then
  echo "$prefix"
  exit 0
fi

say "building into $prefix (key $key, $jobs jobs)"
rm -rf "$prefix"
mkdir -p "$prefix/logs"
touch "$prefix/.web-deps"
work=$prefix.build
rm -rf "$work"
mkdir -p "$work"
logs=$prefix/logs

# Runs "$@" with its output in logs/$1.log; dies with one line if it fails.
step() {
  local name=$1; shift
  if ! "$@" >>"$logs/$name.log" 2>&1; then
    die "$name failed: $* (log: $logs/$name.log)"
  fi
}
timed() {
  local name=$1 start=$SECONDS; shift
  "$@"
  echo "$name $((SECONDS - start)) s" >>"$logs/times.txt"
  say "$name done in $((SECONDS - start)) s"
}

fetch_sources() {
  local pinned=() p
  if ! compgen -G "$apt_dir/state/lists/*Sources*" >/dev/null; then
    write_private_sources
    step fetch apt-get "${apt_opts[@]}" update
  fi
  for p in "${source_packages[@]}"; do pinned+=("$p=${version[$p]}"); done
  # apt-get source unpacks with dpkg-source, which applies Debian's patches.
  (cd "$work" && apt-get "${apt_opts[@]}" source -q "${pinned[@]}") >>"$logs/fetch.log" 2>&1 ||
    die "apt-get source ${pinned[*]} failed (log: $logs/fetch.log); WEB_DEPS_REFRESH=1 reads the index anew"
}
# The folder dpkg-source made for package $1.
source_dir() {
  local upstream=${version[$1]%-*}   # 2.26.5+dfsg-1 -> 2.26.5+dfsg
  upstream=${upstream#*:}
  [ -d "$work/$1-$upstream" ] || die "no unpacked source folder $work/$1-$upstream"
  echo "$work/$1-$upstream"
}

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
# Configures, builds and installs CMake project $2 (logs/$1.log), flags $3...
cmake_build() {
  local name=$1 src=$2 t0=$SECONDS t1; shift 2
  step "$name" emcmake cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@"
  t1=$SECONDS
  step "$name" cmake --build "$work/build-$name" --parallel "$jobs"
  step "$name" cmake --install "$work/build-$name"
  cp "$work/build-$name/CMakeCache.txt" "$logs/$name.CMakeCache.txt"
  if [ -f "$work/build-$name/CMakeFiles/CMakeError.log" ]; then
    cp "$work/build-$name/CMakeFiles/CMakeError.log" "$logs/$name.CMakeError.log"
  fi
  echo "$name: configure $((t1 - t0)) s, compile and install $((SECONDS - t1)) s" >>"$logs/times.txt"
}

# SDL's configure asks about 160 questions of the compiler (is there strlen,
# ...), each a link by emcc of about 1.4 s: four minutes. The answers depend
# on emscripten and SDL alone, so they are given to the configure as an
# initial cache: those for Debian 12's versions from tools/web-deps-checks/,
# taken from such a configure, or those a first configure of other versions
# kept beside the prefix.
build_sdl2() {
  local name=sdl2-checks-$emscripten_version-${version[libsdl2]}.cmake seed=()
  local checks=$parent/$name
  if [ -s "$checks_dir/$name" ]; then
    seed=(-C "$checks_dir/$name")
  elif [ -s "$checks" ]; then
    seed=(-C "$checks")
  fi
  cmake_build sdl2 "$(source_dir libsdl2)" "${seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  if [ ${#seed[@]} -eq 0 ]; then
    sed -nE 's/^((HAVE|LIBC_IS|STDC)_[A-Za-z0-9_]*):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
      "$logs/sdl2.CMakeCache.txt" >"$checks.tmp"
    mv "$checks.tmp" "$checks"
  fi
}
# FreeType with the modules that TrueType faces need and no others (its
# default list brings every format's driver, half of the page's code): the
# TrueType driver, the sfnt tables (embedded bitmaps among them), the
# auto-hinter (which FreeType uses for faces without hinting code, as the
# caption face is) and the anti-aliasing renderer. The list replaces the one
# in the unpacked source, which is this build's own copy; so does the option
# file, without support for variable fonts, which the caption face is not.
build_freetype() {
  local src
  src=$(source_dir freetype)
  sed -i 's|^#define TT_CONFIG_OPTION_GX_VAR_SUPPORT$|/* & */|' "$src/include/freetype/config/ftoption.h"
  cat >"$src/include/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
  cmake_build freetype "$src" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
# HarfBuzz places the glyphs of a line for SDL2_ttf, as it does in Debian's
# libsdl2-ttf: without it SDL2_ttf lays text out by FreeType's advances alone,
# and a bold caption's box comes out a pixel wider. HB_TINY leaves out what
# shaping plain text does not use, two thirds of its code.
build_harfbuzz() {
  cmake_build harfbuzz "$(source_dir harfbuzz)" -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON \
    -DHB_BUILD_SUBSET=OFF "-DCMAKE_CXX_FLAGS=-sUSE_SDL=0 -DHB_TINY"
}
build_sdl2_ttf() {
  local src
  src=$(source_dir libsdl2-ttf)
  # SDL2_DIR named: emscripten's sysroot has an SDL2 config of its own that
  # asks for its SDL2 port (-sUSE_SDL=2), which downloads.
  cmake_build sdl2_ttf "$src" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON "-DSDL2_DIR=$prefix/lib/cmake/SDL2"
  # SDL2_ttf's CMake writes a .pc file only for a shared library. This one is
  # for the static library alone, so HarfBuzz and FreeType are plain
  # requirements.
  local v=${version[libsdl2-ttf]%%+*}
  cat >"$prefix/lib/pkgconfig/SDL2_ttf.pc" <<EOF
prefix=$prefix
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: SDL2_ttf
Description: ttf library for Simple DirectMedia Layer with FreeType 2 and HarfBuzz support (static, wasm)
Version: $v
Requires: sdl2 >= 2.0.10 harfbuzz freetype2
Libs: -L\${libdir} -lSDL2_ttf
Cflags: -I\${includedir}/SDL2
EOF
}

# Links a program that calls into all four libraries, as proof that they fit;
# em++, since HarfBuzz is C++.
link_check() {
  local dir=$work/link-check
  mkdir -p "$dir"
  cat >"$dir/check.c" <<'EOF'
#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
int main(void) {
  if (!hb_version_atleast(1, 0, 0)) return 3;
  FT_Library ft;
  if (FT_Init_FreeType(&ft) != 0) return 1;
  FT_Done_FreeType(ft);
  if (TTF_Init() != 0) return 2;
  TTF_Quit();
  return SDL_Init(0);
}
EOF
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
echo "total $((SECONDS - start)) s" >>"$logs/times.txt"
rm -rf "$work"
echo "$key" >"$prefix/.complete"
say "done in $((SECONDS - start)) s"
echo "$prefix"
