#!/usr/bin/env bash
# Builds the browser smoke program (smoke.cpp) with em++ against the libraries
# of tools/web-deps.sh, with a font cut by pyftsubset from AR PL UMing TW down
# to ASCII and the characters the program draws, preloaded as /font.ttf.
#
#   tools/web-smoke/build.sh [OUT_DIR]     default OUT_DIR: build-web/smoke
#
# Environment: OPT (default -O2) is the optimisation flag; EXTRA_LDFLAGS are
# added to the link (e.g. -sALLOW_MEMORY_GROWTH=1). Writes OUT_DIR/smoke.html,
# .js, .wasm, .data and OUT_DIR/font.ttf; prints the sizes. Then:
#   tools/web-smoke/check.py OUT_DIR/smoke.html
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-web/smoke}
mkdir -p "$out"
out=$(cd "$out" && pwd)

die() { echo "web-smoke: error: $*" >&2; exit 1; }

# chromium is for check.py.
packages=(python3-fonttools fonts-arphic-uming chromium)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "web-smoke: installing ${missing[*]}" >&2
  { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >&2 ||
    die "apt-get could not install ${missing[*]}"
fi

prefix=$("$root/tools/web-deps.sh" | tail -n 1)
# shellcheck source=/dev/null  # written by web-deps.sh
. "$prefix/web-env.sh"

# Face 2 of the collection is AR PL UMing TW. "python3 -m fontTools.subset"
# is pyftsubset (whose command is in Debian's package fonttools); Debian's
# python3 is named because the library is installed for it alone.
font_source=/usr/share/fonts/truetype/arphic/uming.ttc
[ -f "$font_source" ] || die "$font_source is missing (package fonts-arphic-uming)"
/usr/bin/python3 -m fontTools.subset "$font_source" --font-number=2 \
  --text='←↑→↓遊戲貼圖範例' --unicodes='U+0020-007E' \
  --output-file="$out/font.ttf"

# -sUSE_SDL=0: no emscripten SDL (its JS SDL 1 or its downloaded SDL 2 port);
# -sMINIFY_HTML=0: Debian's emcc calls htmlmin wrongly (a TypeError) when it
# minifies an .html output at -O1 and up.
flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs SDL2_ttf)
# shellcheck disable=SC2086  # OPT, EXTRA_LDFLAGS and the pkg-config output are flag lists
em++ -std=c++20 ${OPT:--O2} -Wall -Wextra "$here/smoke.cpp" $flags \
  -sUSE_SDL=0 -sMINIFY_HTML=0 --shell-file "$here/shell.html" \
  --preload-file "$out/font.ttf@/font.ttf" \
  ${EXTRA_LDFLAGS:-} -o "$out/smoke.html"

for f in font.ttf smoke.html smoke.js smoke.wasm smoke.data; do
  printf '%-11s %8d bytes\n' "$f" "$(stat -c %s "$out/$f")"
done
echo "$out/smoke.html"
