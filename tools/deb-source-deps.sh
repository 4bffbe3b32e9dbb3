# Shared by the scripts that build libraries for another platform from
# Debian's own source packages (tools/web-deps.sh, tools/windows-deps.sh):
# the Debian packages they need, a private apt with deb-src lines, the
# newest source versions, a cache folder keyed by the script and those
# versions, and the logged steps of a build. Sourced, not run.
#
# Before sourcing, the script sets:
#   deps_name        its name, e.g. web-deps: the prefix of its messages and
#                    of its folders in the cache
#   packages         the Debian packages its builds need
#   source_packages  the source packages it builds
#   prefix_variable  the environment variable that may name the prefix
#   refresh_variable the one that asks for the source index anew
# and then calls, in order: install_missing_packages, open_cache,
# read_versions, and (with the key of its own inputs) open_prefix.

deps_tools_dir=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

die() { echo "$deps_name: error: $*" >&2; exit 1; }
say() { echo "$deps_name: $*" >&2; }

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

# Sets base, parent (the folder that holds the prefix and the private apt)
# and apt_dir; takes the folder's lock, and removes what an interrupted run
# left in it.
open_cache() {
  base=${XDG_CACHE_HOME:-$HOME/.cache}/sprite-demo
  chosen=${!prefix_variable:-}
  if [ -n "$chosen" ]; then
    [[ $chosen == /* ]] || die "$prefix_variable must be an absolute path"
    parent=$(dirname "$chosen")
    # Only a folder that this script made (it holds .$deps_name) is ever emptied.
    if [ -e "$chosen" ] && [ ! -e "$chosen/.$deps_name" ] &&
       [ -n "$(ls -A "$chosen" 2>/dev/null)" ]; then
      die "$chosen exists and was not made by this script; choose another $prefix_variable"
    fi
  else
    parent=$base
  fi
  mkdir -p "$parent" || die "cannot create $parent"

  # One run at a time per folder: a second run waits for the first one.
  exec 9>"$parent/.$deps_name.lock"
  flock 9

  # With the lock held no other run is building here, so a build folder or a
  # prefix without its .complete stamp is what an interrupted run left.
  local d
  for d in "$parent"/"$deps_name"-*; do
    if [ ! -d "$d" ] || [ "$d" = "$parent/$deps_name-apt" ]; then continue; fi
    if [[ $d == *.build ]] || { [ -e "$d/.$deps_name" ] && [ ! -e "$d/.complete" ]; }; then
      say "removing $d, left by an interrupted run"
      rm -rf "$d"
    fi
  done

  apt_dir=$parent/$deps_name-apt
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
  codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
  codename=${codename:-bookworm}
}

# Writes deb-src entries for every enabled Debian archive entry of the system
# (one-line .list and deb822 .sources files) whose suite is $codename or
# $codename-* (tools/apt-sources.py reads them). /etc/apt and the system's
# apt state are only read, never written.
write_private_sources() {
  mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  "$deps_tools_dir/apt-sources.py" deb-src "$codename" "$apt_dir/etc/sources.list" \
    "$apt_dir/etc/sources.list.d/debian-src.sources" \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources ||
    die "no enabled Debian '$codename' archive in /etc/apt/sources.list(.d) to take deb-src lines from"
}

# Version $2 of source package $1 when the archive serves its .dsc, else the
# newest older one in the index that it serves: a security update can be in
# the index before the mirror has its files (libpng1.6 1.6.39-2+deb12u6 was).
served_version() {
  local p=$1 v dir
  dir=$(mktemp -d)
  for v in $2 $(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V); do
    if dpkg --compare-versions "$v" le "$2" &&
       (cd "$dir" && apt-get "${apt_opts[@]}" source --dsc-only -qq "$p=$v") >>"$apt_dir/update.log" 2>&1; then
      rm -rf "$dir"
      [ "$v" = "$2" ] || say "warning: the archive does not serve $p $2; taking $v"
      echo "$v"
      return 0
    fi
  done
  rm -rf "$dir"
  die "the archive serves no version of '$p' up to $2 (log: $apt_dir/update.log)"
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
  local p v newest served out=""
  newest=$(printf '%s\n' "$uris" | "$deps_tools_dir/apt-sources.py" versions "${source_packages[@]}") ||
    die "Debian's index lacks a source package named above (log: $log)"
  while read -r p v; do
    served=$(served_version "$p" "$v") || exit 1
    out+="$p $served"$'\n'
  done <<<"$newest"
  printf '%s' "$out" >"$apt_dir/versions.tmp"
  mv "$apt_dir/versions.tmp" "$apt_dir/versions"
}

# Fills the array `version` with the source versions, reading the index
# again when it is 7 days old, when a package is new to the script, or when
# the refresh variable is 1.
read_versions() {
  if [ "${!refresh_variable:-0}" = 1 ] || [ ! -s "$apt_dir/versions" ] ||
     [ -n "$(find "$apt_dir/versions" -mtime +6 2>/dev/null)" ] ||
     [ "$(awk '{ print $1 }' "$apt_dir/versions" | sort | tr '\n' ' ')" != "$(printf '%s\n' "${source_packages[@]}" | sort | tr '\n' ' ')" ]; then
    say "reading Debian's source index"
    refresh_versions
  fi
  declare -gA version
  local p v
  while read -r p v; do version[$p]=$v; done <"$apt_dir/versions"
  for p in "${source_packages[@]}"; do
    [ -n "${version[$p]:-}" ] || die "$apt_dir/versions names no version of $p; run with $refresh_variable=1"
  done
}

# Sets key (of the given text, this file and the versions) and prefix; when
# the prefix is complete for that key, prints it and ends the script.
# Otherwise empties it and makes work/ and logs/ for a new build.
open_prefix() {
  key=$( { printf '%s\n' "$1"; cat "${BASH_SOURCE[0]}"; cat "$apt_dir/versions"; } | sha256sum | cut -c1-12)
  prefix=${!prefix_variable:-$base/$deps_name-$key}
  if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$key" ]; then
    echo "$prefix"
    exit 0
  fi
  say "building into $prefix (key $key, $jobs jobs)"
  rm -rf "$prefix"
  mkdir -p "$prefix/logs"
  touch "$prefix/.$deps_name"
  work=$prefix.build
  rm -rf "$work"
  mkdir -p "$work"
  logs=$prefix/logs
}

# Marks the prefix complete for its key, and prints it last.
close_prefix() {
  echo "total $((SECONDS - start)) s" >>"$logs/times.txt"
  rm -rf "$work"
  echo "$key" >"$prefix/.complete"
  say "done in $((SECONDS - start)) s"
  echo "$prefix"
}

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

# Unpacks the pinned source packages into work/.
fetch_sources() {
  local pinned=() p
  if ! compgen -G "$apt_dir/state/lists/*Sources*" >/dev/null; then
    write_private_sources
    step fetch apt-get "${apt_opts[@]}" update
  fi
  for p in "${source_packages[@]}"; do pinned+=("$p=${version[$p]}"); done
  # apt-get source unpacks with dpkg-source, which applies Debian's patches.
  (cd "$work" && apt-get "${apt_opts[@]}" source -q "${pinned[@]}") >>"$logs/fetch.log" 2>&1 ||
    die "apt-get source ${pinned[*]} failed (log: $logs/fetch.log); $refresh_variable=1 reads the index anew"
}
# The folder dpkg-source made for package $1.
source_dir() {
  local upstream=${version[$1]%-*}   # 2.26.5+dfsg-1 -> 2.26.5+dfsg
  upstream=${upstream#*:}
  [ -d "$work/$1-$upstream" ] || die "no unpacked source folder $work/$1-$upstream"
  echo "$work/$1-$upstream"
}

# Configures (through the command in the array cmake_launcher, which may be
# empty), builds and installs CMake project $2 (logs/$1.log), with the
# flags in cmake_common and then $3...
cmake_build() {
  local name=$1 src=$2 t0=$SECONDS t1; shift 2
  step "$name" "${cmake_launcher[@]}" cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@"
  t1=$SECONDS
  step "$name" cmake --build "$work/build-$name" --parallel "$jobs"
  step "$name" cmake --install "$work/build-$name"
  cp "$work/build-$name/CMakeCache.txt" "$logs/$name.CMakeCache.txt"
  if [ -f "$work/build-$name/CMakeFiles/CMakeError.log" ]; then
    cp "$work/build-$name/CMakeFiles/CMakeError.log" "$logs/$name.CMakeError.log"
  fi
  echo "$name: configure $((t1 - t0)) s, compile and install $((SECONDS - t1)) s" >>"$logs/times.txt"
}

# The SDL configure answers seeded as an initial cache: from the script's
# checks folder ($1) by the file name $2, or from one a first configure kept
# beside the prefix; sets seed and checks.
sdl_seed() {
  seed=()
  checks=$parent/$2
  if [ -s "$1/$2" ]; then
    seed=(-C "$1/$2")
  elif [ -s "$checks" ]; then
    seed=(-C "$checks")
  fi
}
# Keeps the answers of a configure that had none seeded.
keep_sdl_checks() {
  if [ ${#seed[@]} -eq 0 ]; then
    sed -nE 's/^((HAVE|LIBC_IS|STDC)_[A-Za-z0-9_]*):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
      "$logs/sdl2.CMakeCache.txt" >"$checks.tmp"
    mv "$checks.tmp" "$checks"
  fi
}

# The libraries every platform's build makes alike, so that the captions
# come out the same pixels: set hb_cxx_flags (extra C++ flags for HarfBuzz)
# and platform_label (for SDL2_ttf's .pc file) before calling them.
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
    -DHB_BUILD_SUBSET=OFF "-DCMAKE_CXX_FLAGS=$hb_cxx_flags -DHB_TINY"
}
build_sdl2_ttf() {
  local src
  src=$(source_dir libsdl2-ttf)
  # SDL2_DIR named: emscripten's sysroot has an SDL2 config of its own that
  # asks for its SDL2 port (-sUSE_SDL=2), which downloads; and a cross
  # build must not find the build machine's.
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
Description: ttf library for Simple DirectMedia Layer with FreeType 2 and HarfBuzz support (static, $platform_label)
Version: $v
Requires: sdl2 >= 2.0.10 harfbuzz freetype2
Libs: -L\${libdir} -lSDL2_ttf
Cflags: -I\${includedir}/SDL2
EOF
}


# A program that calls into SDL2, SDL2_ttf, FreeType and HarfBuzz, written
# to $1: linked, it proves that the libraries fit together.
write_link_check() {
  cat >"$1" <<'EOF'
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
}
