#!/usr/bin/env bash
# What the real program costs on a desktop, under a private Xvfb, run from a
# folder of its own with the bitmaps beside it (as it finds them):
#
#   bench/desktop_cost.sh memory BUILD_DIR SIZE
#       peak resident memory with a SIZE x SIZE world (24-bit, made with
#       ImageMagick), from start-up to a clean close; SIZE 16 gives the
#       program's baseline.
#   bench/desktop_cost.sh cpu BUILD_DIR
#       processor time with the sample bitmaps: 10 s idle, about 10 s with
#       the box kept moving (the left button held on the right and left
#       arrows in turn, never long enough to reach an edge), and 10 s of
#       scrolling (the right arrow held after the box reached the edge).
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick's convert.
set -euo pipefail

mode=${1:?usage: desktop_cost.sh memory|cpu BUILD_DIR [SIZE]}
build=$(cd "${2:?build folder}" && pwd)

work=$(mktemp -d)
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
program=""
cleanup() {
    if [ -n "$program" ]; then
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display_number"

cp "$build/sprite-demo" "$build/ship01.bmp" "$work/"

wait_for_window() {
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ] && xwininfo -id "$window" | grep -q "IsViewable"; then return; fi
        sleep 0.1
    done
    echo "no window appeared" >&2
    exit 1
}

# Processor time of every thread of the process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { print t }'; }

# Prints the share of one core that process $1 used while "$2 ..." ran.
measure() {
    local pid=$1 label=$2
    shift 2
    local t0 c0 t1 c1
    t0=$(date +%s%N)
    c0=$(cpu_ns "$pid")
    "$@"
    t1=$(date +%s%N)
    c1=$(cpu_ns "$pid")
    awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v l="$label" \
        'BEGIN { printf "%-10s %6.2f s wall  %8.3f ms cpu  %6.3f %% of a core\n", l, t / 1e9, c / 1e6, 100 * c / t }'
}

# Holds the left button on the arrow at client point ($1, $2) for $3 seconds.
hold() {
    xdotool mousemove "$((win_x + $1))" "$((win_y + $2))" mousedown 1
    sleep "$3"
    xdotool mouseup 1
}

keep_moving() {
    # The box starts in the middle, 155 of its 310 pixels of travel: 4 pixels
    # a 36 ms tick, so 2.2 s covers 244 pixels and never reaches an edge.
    hold "$right_x" "$arrow_y" 1.1
    hold "$left_x" "$arrow_y" 2.2
    hold "$right_x" "$arrow_y" 2.2
    hold "$left_x" "$arrow_y" 2.2
    hold "$right_x" "$arrow_y" 2.2
}

case "$mode" in
memory)
    size=${3:?world size}
    convert -size "${size}x${size}" gradient:navy-olive -type TrueColor "BMP3:$work/world.bmp"
    /usr/bin/time -f "%M" -o "$work/maxrss" "$work/sprite-demo" &
    timer=$!
    for _ in $(seq 100); do
        program=$(pgrep -P "$timer" || true)
        [ -n "$program" ] && break
        sleep 0.05
    done
    wait_for_window "$program"
    sleep 1
    kill -TERM "$program"
    wait "$timer" || true
    program=""
    echo "world ${size} x ${size}: peak resident $(cat "$work/maxrss") KiB"
    ;;
cpu)
    cp "$build/world.bmp" "$work/"
    "$work/sprite-demo" &
    program=$!
    wait_for_window "$program"
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "win_x=" $NF } /Absolute upper-left Y/ { print "win_y=" $NF }')"
    # The arrow pad below the 180-pixel view: left at x 16, right at x 96,
    # both at y 252, 33 pixels square.
    left_x=32 right_x=112 arrow_y=268
    sleep 1
    measure "$program" idle sleep 10
    measure "$program" moving keep_moving
    # Hold the right arrow: about 1.2 s of moving to the edge, then scrolling.
    xdotool mousemove "$((win_x + right_x))" "$((win_y + arrow_y))" mousedown 1
    sleep 2
    measure "$program" scrolling sleep 10
    xdotool mouseup 1
    sleep 0.5
    measure "$program" "idle again" sleep 5
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
