#!/usr/bin/env bash
# Builds the libraries that the Windows build of the program links against:
# SDL2, FreeType, libpng, HarfBuzz, SDL2_ttf, libwebp, libtiff, giflib and
# SDL2_image as static libraries for x86_64-w64-mingw32, compiled with
# Debian's MinGW-w64 from Debian's own source packages, and GoogleTest from
# Debian's libgtest-dev sources.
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
# threads flavour), windres, zlib for Windows (libpng's and libtiff's), Wine (CMake's
# toolchain file names it as the emulator), GoogleTest's sources, and
# dpkg-dev for apt-get source.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine libgtest-dev
  cmake make pkg-config dpkg-dev xz-utils)
source_packages=(libsdl2 freetype libpng1.6 harfbuzz libsdl2-ttf libwebp tiff giflib libsdl2-image)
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
# FreeType without its gzip streams, which the caption face never needs:
# its own copy of zlib's inflate exports some of zlib's names, which then
# clash with zlib itself in a program that links libtiff too.
build_freetype_without_zlib() {
  sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* & */|' "$(source_dir freetype)/include/freetype/config/ftoption.h"
  build_freetype
}
# libpng is what the build's icon maker writes PNG files with.
build_libpng() {
  cmake_build libpng "$(source_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF
  [ -e "$prefix/lib/pkgconfig/libpng.pc" ] || cp "$prefix/lib/pkgconfig/libpng16.pc" "$prefix/lib/pkgconfig/libpng.pc"
}
# The decoders of the picture kinds beside bitmap files and PNG. WebP and
# TIFF through their own libraries, without their tools; libtiff with the
# codecs it has built in and zlib's Deflate, none that needs another
# library. SDL2_image decodes JPEG with the stb_image that Debian's source
# keeps, and GIF, ICO, CUR, QOI, PNM, PCX and IFF with its own loaders; PNG
# stays libpng's (platform/picture/png_reader.cpp), and the kinds the
# program does not read are left out.
mingw_zlib=(-DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a)
build_libwebp() {
  cmake_build libwebp "$(source_dir libwebp)" -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF
}
build_libtiff() {
  cmake_build libtiff "$(source_dir tiff)" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON "${mingw_zlib[@]}" -Dlibdeflate=OFF -Djpeg=OFF \
    -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dsphinx=OFF
}
# giflib's decoder alone (the program reads GIF files through it, not
# through SDL2_image): its four sources as its Makefile compiles them, into
# a static library with a .pc file, without the encoder and the tools.
build_giflib() {
  local src dir=$work/build-giflib f objects=()
  src=$(source_dir giflib)
  mkdir -p "$dir"
  for f in dgif_lib gif_err gifalloc openbsd-reallocarray; do
    step giflib x86_64-w64-mingw32-gcc-posix -O2 -std=gnu99 -Wall -c "$src/$f.c" -o "$dir/$f.o"
    objects+=("$dir/$f.o")
  done
  rm -f "$prefix/lib/libgif.a"
  step giflib x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "${objects[@]}"
  mkdir -p "$prefix/include"
  cp "$src/gif_lib.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/libgif.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libgif
Description: GIF decoder (static, $platform_label)
Version: ${version[giflib]%%-*}
Libs: -L\${libdir} -lgif
Cflags: -I\${includedir}
EOF
}
build_sdl2_image() {
  cmake_build sdl2_image "$(source_dir libsdl2-image)" -DBUILD_SHARED_LIBS=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_PNG=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=ON -DSDL2IMAGE_WEBP=ON \
    "-DSDL2_DIR=$prefix/lib/cmake/SDL2"
  # As for SDL2_ttf: a .pc file for the static library, whose decoders'
  # libraries are plain requirements.
  cat >"$prefix/lib/pkgconfig/SDL2_image.pc" <<EOF
prefix=$prefix
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: SDL2_image
Description: image loading library for Simple DirectMedia Layer (static, $platform_label)
Version: ${version[libsdl2-image]%%+*}
Requires: sdl2 >= 2.0.9 libwebp libtiff-4
Libs: -L\${libdir} -lSDL2_image
Cflags: -I\${includedir}/SDL2
EOF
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
  # SDL2_image with the decoders' libraries behind it: each loader that
  # needs one, and the JPEG writer the tests make their files with.
  cat >"$dir/image-check.c" <<'EOF'
#include <SDL.h>
#include <SDL_image.h>
int main(void) {
  SDL_RWops *none = SDL_RWFromConstMem("", 1);
  return IMG_LoadJPG_RW(none) != NULL || IMG_LoadWEBP_RW(none) != NULL || IMG_LoadTIF_RW(none) != NULL ||
         IMG_SaveJPG_RW(NULL, none, 0, 100) == 0;
}
EOF
  flags=$(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig \
    pkg-config --static --cflags --libs SDL2_image) ||
    die "pkg-config cannot resolve SDL2_image in $prefix/lib/pkgconfig"
  # shellcheck disable=SC2086  # pkg-config output is a list of flags
  step link-check x86_64-w64-mingw32-gcc-posix -O2 -DSDL_MAIN_HANDLED "$dir/image-check.c" $flags -static \
    -o "$dir/image-check.exe"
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
  # SDL2_image's with those of the stb_image, QOI and tiny_jpeg code it
  # carries, as Debian's copyright file lists them.
  cp "$(source_dir libsdl2-image)/debian/copyright" "$prefix/licences/SDL2_image.txt"
  cp "$(source_dir libwebp)/COPYING" "$prefix/licences/libwebp.txt"
  cp "$(source_dir tiff)/LICENSE.md" "$prefix/licences/libtiff.txt"
  cp "$(source_dir giflib)/COPYING" "$prefix/licences/giflib.txt"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licences/zlib.txt"
  cp /usr/src/googletest/LICENSE "$prefix/licences/GoogleTest.txt" 2>/dev/null ||
    cp /usr/share/doc/libgtest-dev/copyright "$prefix/licences/GoogleTest.txt"
}

start=$SECONDS
timed fetch fetch_sources
timed SDL2 build_sdl2
timed FreeType build_freetype_without_zlib
timed libpng build_libpng
timed HarfBuzz build_harfbuzz
timed SDL2_ttf build_sdl2_ttf
timed libwebp build_libwebp
timed libtiff build_libtiff
timed giflib build_giflib
timed SDL2_image build_sdl2_image
timed GoogleTest build_gtest
timed link-check link_check
collect_licences
for f in lib/libSDL2.a lib/libfreetype.a lib/libpng16.a lib/libharfbuzz.a lib/libSDL2_ttf.a lib/libgtest.a \
         lib/libwebp.a lib/libtiff.a lib/libgif.a lib/libSDL2_image.a \
         include/SDL2/SDL.h include/SDL2/SDL_ttf.h include/freetype2/ft2build.h include/png.h \
         include/SDL2/SDL_image.h include/webp/encode.h include/tiffio.h include/gif_lib.h \
         lib/pkgconfig/sdl2.pc lib/pkgconfig/freetype2.pc lib/pkgconfig/harfbuzz.pc lib/pkgconfig/SDL2_ttf.pc \
         lib/pkgconfig/libpng.pc lib/pkgconfig/libwebp.pc lib/pkgconfig/libtiff-4.pc lib/pkgconfig/SDL2_image.pc \
         lib/pkgconfig/libgif.pc licences/SDL2_image.txt licences/libwebp.txt licences/libtiff.txt licences/giflib.txt \
         lib/cmake/GTest/GTestConfig.cmake; do
  [ -e "$prefix/$f" ] || die "the build left no $prefix/$f"
done
{
  echo "key $key"
  echo "mingw $compiler_version"
  echo "gtest $gtest_version"
  cat "$apt_dir/versions"
} >"$prefix/versions.txt"
close_prefix
