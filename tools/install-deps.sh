#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing, so that a second run is quick.
#   tools/install-deps.sh run    what building and running the program needs
#   tools/install-deps.sh web    that, plus what the web page's build needs
#                                beside tools/web-deps.sh (which installs
#                                emscripten itself)
#   tools/install-deps.sh test   all of that, plus the test tools
#   tools/install-deps.sh windows  what the Windows build, its packages and
#                                its tests under Wine need beside
#                                tools/windows-deps.sh (which installs the
#                                cross compiler and Wine itself), with the
#                                Linux build the tests compare it with
set -euo pipefail

# libsdl2-image-2.0-0 decodes the picture kinds beside bitmaps, PNG (libpng)
# and GIF (libgif-dev's giflib); the program opens it at run time and needs
# no headers of it.
run_packages=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-2.0-0 libx11-dev libxau-dev libpng-dev
  libgif-dev libfontconfig-dev fonts-arphic-uming)
# python3-fonttools cuts the page's copy of the caption face down.
web_packages=(python3 python3-fonttools)
# libwebp-dev and libjpeg-dev write the tests' WebP and JPEG pictures
# (libpng-dev, already there, their PNG ones).
# libxdamage-dev builds the whole-program benchmark's first-frame watcher;
# clang, its runtime and llvm-14 (llvm-cov, llvm-profdata, llvm-symbolizer)
# are for the fuzzer and the sanitizer run; python3 runs the layer check;
# python3-pil and imagemagick are the outside decoders the picture loader is
# checked against; openbox is the window manager the window's centring is
# checked under, and wmctrl asks it for fullscreen. dpkg-dev (dpkg-shlibdeps)
# and file are what cpack needs to make the Debian package; lintian,
# desktop-file-utils, appstream and man-db check it. chromium runs the web
# page's tests. stress-ng keeps processors busy while bench/endings_soak.sh
# starves the X server, and gdb shows where a run that never showed its
# window was.
test_packages=(libgtest-dev libbenchmark-dev libwebp-dev libjpeg-dev libxdamage-dev xvfb xdotool x11-apps x11-utils clang
  libclang-rt-14-dev llvm-14 python3 python3-pil imagemagick openbox wmctrl dpkg-dev file lintian desktop-file-utils
  appstream man-db chromium stress-ng gdb)

# The Windows build cuts the caption face down as the web page does
# (python3-fonttools); nsis makes the installer; the tests under Wine run on
# Xvfb, pressed by xdotool and read back with xwd (x11-apps), and the Linux
# harness's own build needs GoogleTest.
windows_packages=(python3 python3-fonttools nsis xvfb xdotool x11-apps x11-utils libgtest-dev)

packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  web) packages+=("${web_packages[@]}") ;;
  test) packages+=("${web_packages[@]}" "${test_packages[@]}") ;;
  windows) packages+=("${windows_packages[@]}") ;;
  *) echo "usage: tools/install-deps.sh [run | web | test | windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
