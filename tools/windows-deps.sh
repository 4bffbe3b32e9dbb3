#!/usr/bin/env bash
# Builds the libraries that the Windows build of the program links against:
# SDL2, FreeType, libpng, HarfBuzz and SDL2_ttf as static libraries for
# x86_64-w64-mingw32, compiled with Debian's MinGW-w64 from Debian's own
# source packages, and GoogleTest from Debian's libgtest-dev sources.
#
#   tools/windows-deps.sh      build what is missing; the last line of stdout
#                              is the install prefix
#
# Environment:
#   WINDOWS_DEPS_PREFIX   install prefix (default: a folder under
#                         ${XDG_CACHE_HOME:-$HOME/.cache}/sprite-demo named
#                         after a key of this script's text, the compiler's
#                         version and the source versions)
#   JOBS                  parallel build jobs (default: nproc)
#   WINDOWS_DEPS_REFRESH  1: ask Debian's archive again for the newest source
#                         versions now (otherwise done when the index is 7
#                         days old)
#
# Next to the prefix (in its parent folder) it keeps windows-deps-apt/, a
# private apt source list, index and cache with deb-src lines mirroring the
# system's Debian sources, and sdl2-checks-mingw-<versions>.cmake, the
# answers of SDL's configure checks when tools/windows-deps-checks/ has none
# for these versions. The prefix holds lib/ include/ lib/pkgconfig/
# lib/cmake/, licences/ (each library's licence, for the packages) and logs/.
set -euo pipefail

deps_name=windows-deps
prefix_variable=WINDOWS_DEPS_PREFIX
refresh_variable=WINDOWS_DEPS_REFRESH
script=$(readlink -f "${BASH_SOURCE[0]}")
tools_dir=$(dirname "$script")
checks_dir=$tools_dir/windows-deps-checks
toolchain=$(dirname "$tools_dir")/windows/toolchain.cmake
# shellcheck source=tools/deb-source-deps.sh
. "$tools_dir/deb-source-deps.sh"
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a positive number, not '$jobs'"

# Debian packages that the builds need: the cross compiler (the POSIX
# threads flavour), windres, zlib for Windows (libpng's), Wine (CMake's
# toolchain file names it as the emulator), GoogleTest's sources, and
# dpkg-dev for apt-get source.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine libgtest-dev
  cmake make pkg-config dpkg-dev xz-utils)
source_packages=(libsdl2 freetype libpng1.6 harfbuzz libsdl2-ttf)
install_missing_packages

compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
open_cache
read_versions
open_prefix "$(cat "$script" "$toolchain" "$checks_dir"/* 2>/dev/null; echo "mingw $compiler_version gtest $gtest_version")"

cmake_launcher=()
cmake_common=(
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
  "-DWINDOWS_DEPS_PREFIX=$prefix"
  "-DCMAKE_INSTALL_PREFIX=$prefix"
  "-DCMAKE_PREFIX_PATH=$prefix"
)
hb_cxx_flags=
platform_label="x86_64-w64-mingw32"

# SDL's configure asks about 160 questions of the compiler; the answers
# depend on the compiler and SDL alone, so a first configure keeps them.
build_sdl2() {
  sdl_seed "$checks_dir" "sdl2-checks-mingw-$compiler_version-${version[libsdl2]}.cmake"
  cmake_build sdl2 "$(source_dir libsdl2)" "${seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  keep_sdl_checks
  # The program has main() of its own (SDL_MAIN_HANDLED) and chooses its
  # subsystem itself, so neither SDL2main nor -mwindows comes with SDL.
  sed -i -E -e 's/ -lmingw32\b//g; s/ -lSDL2main\b//g; s/ -mwindows\b//g; s/ -Dmain=SDL_main\b//g' "$prefix/lib/pkgconfig/sdl2.pc"
  ! grep -q -e SDL2main -e -mwindows -e SDL_main "$prefix/lib/pkgconfig/sdl2.pc" ||
    die "sdl2.pc still names SDL2main, -mwindows or SDL_main"
}
# libpng is what the build's icon maker writes PNG files with.
build_libpng() {
  cmake_build libpng "$(source_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF
  [ -e "$prefix/lib/pkgconfig/libpng.pc" ] || cp "$prefix/lib/pkgconfig/libpng16.pc" "$prefix/lib/pkgconfig/libpng.pc"
}
# GoogleTest from the sources Debian's libgtest-dev ships for this purpose.
build_gtest() {
  cp -r /usr/src/googletest "$work/googletest"
  cmake_build gtest "$work/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

link_check() {
  local dir=$work/link-check
  mkdir -p "$dir"
  write_link_check "$dir/check.c"
  local flags
  flags=$(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --static --cflags --libs SDL2_ttf) ||
    die "pkg-config cannot resolve SDL2_ttf in $prefix/lib/pkgconfig"
  # shellcheck disable=SC2086  # pkg-config output is a list of flags
  step link-check x86_64-w64-mingw32-g++-posix -x c++ -O2 -DSDL_MAIN_HANDLED "$dir/check.c" $flags -static \
    -o "$dir/check.exe"
}

# Each library's licence, as its source package has it, for the packages
# that carry the program.
collect_licences() {
  mkdir -p "$prefix/licences"
  cp "$(source_dir libsdl2)/LICENSE.txt" "$prefix/licences/SDL2.txt"
  cp "$(source_dir freetype)/docs/FTL.TXT" "$prefix/licences/FreeType.txt"
  cp "$(source_dir libpng1.6)/LICENSE" "$prefix/licences/libpng.txt"
  cp "$(source_dir harfbuzz)/COPYING" "$prefix/licences/HarfBuzz.txt"
  cp "$(source_dir libsdl2-ttf)/LICENSE.txt" "$prefix/licences/SDL2_ttf.txt"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licences/zlib.txt"
  cp /usr/src/googletest/LICENSE "$prefix/licences/GoogleTest.txt" 2>/dev/null ||
    cp /usr/share/doc/libgtest-dev/copyright "$prefix/licences/GoogleTest.txt"
}

start=$SECONDS
timed fetch fetch_sources
timed SDL2 build_sdl2
timed FreeType build_freetype
timed libpng build_libpng
timed HarfBuzz build_harfbuzz
timed SDL2_ttf build_sdl2_ttf
timed GoogleTest build_gtest
timed link-check link_check
collect_licences
for f in lib/libSDL2.a lib/libfreetype.a lib/libpng16.a lib/libharfbuzz.a lib/libSDL2_ttf.a lib/libgtest.a \
         include/SDL2/SDL.h include/SDL2/SDL_ttf.h include/freetype2/ft2build.h include/png.h \
         lib/pkgconfig/sdl2.pc lib/pkgconfig/freetype2.pc lib/pkgconfig/harfbuzz.pc lib/pkgconfig/SDL2_ttf.pc \
         lib/pkgconfig/libpng.pc lib/cmake/GTest/GTestConfig.cmake; do
  [ -e "$prefix/$f" ] || die "the build left no $prefix/$f"
done
{
  echo "key $key"
  echo "mingw $compiler_version"
  echo "gtest $gtest_version"
  cat "$apt_dir/versions"
} >"$prefix/versions.txt"
close_prefix
