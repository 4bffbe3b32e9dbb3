#!/usr/bin/env bash
# Takes the README's screenshot: the program's window under a private Xvfb,
# cropped to the window. Needs a built program (build/sprite-demo) and
# ImageMagick's import. Usage: tools/screenshot.sh [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"

build/sprite-demo &
program=$!
trap 'kill "$program" "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
geometry=$(xwininfo -root -tree | awk '/"sprite-demo"/ { print $(NF-1) }' | head -n 1)
import -window root -crop "$geometry" +repage "$out"
echo "wrote $out ($geometry)"
