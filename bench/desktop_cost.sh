#!/usr/bin/env bash
# What the real program costs on a desktop, under a private Xvfb, run from a
# folder of its own with the bitmaps beside it (as it finds them):
#
#   bench/desktop_cost.sh compare BUILD_DIR [REPETITIONS [SECONDS]]
#       the program side by side with bench/sdl_minimal, the least an SDL2
#       program can do to present the same rectangles on the same 36 ms
#       schedule. Each repetition (3 unless told; the two programs take
#       turns going first) starts each program under bench/first_frame,
#       then holds the left button for SECONDS (8 unless told) in each of
#       three phases: idle (nothing held), moving (the program's right and
#       left arrows in turn, never long enough to reach an edge; the left
#       half of sdl_minimal's window) and scrolling (the right arrow held
#       past the edge; the right half of sdl_minimal's window). It prints
#       every repetition, then the medians and their ratios: processor time
#       per tick (a tick every 36 ms) of the program, all its threads, and
#       of the X server; exec to the first complete frame on the screen; and
#       peak resident memory; then how far the repetitions spread (the
#       lowest and highest of each, and of the two programs' ratio).
#   bench/desktop_cost.sh memory BUILD_DIR SIZE
#       peak resident memory with a SIZE x SIZE world (a 24-bit gradient),
#       from start-up until it has settled; SIZE 16 gives the program's
#       baseline.
#
# PROGRAM_CPU and XVFB_CPU, when set, pin the programs and the X server to
# those processors (taskset -c) for steadier figures.
#
# Needs Xvfb, xdotool, xwininfo, python3 (bench/desktop_stats.py works out
# the figures) and the build's bench/sdl_minimal and bench/first_frame
# (libxdamage-dev).
set -euo pipefail

mode=${1:?usage: desktop_cost.sh compare|memory BUILD_DIR ...}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${2:?build folder}" && pwd)

pin_program=()
[ -n "${PROGRAM_CPU:-}" ] && pin_program=(taskset -c "$PROGRAM_CPU")
pin_xvfb=()
[ -n "${XVFB_CPU:-}" ] && pin_xvfb=(taskset -c "$XVFB_CPU")

work=$(mktemp -d)
exec 3< <("${pin_xvfb[@]}" Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
program=""
watcher=""
cleanup() {
    if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
    if [ -n "$watcher" ]; then wait "$watcher" 2>/dev/null || true; fi
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display_number"

cp "$build/sprite-demo" "$build/ship01.bmp" "$work/"

# Processor time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { print t }'; }

# The program's window and its client area's place on the screen.
find_window() {
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ] && xwininfo -id "$window" | grep -q "IsViewable"; then
            eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "win_x=" $NF }
                                               /Absolute upper-left Y/ { print "win_y=" $NF }')"
            return
        fi
        sleep 0.1
    done
    echo "no window appeared" >&2
    exit 1
}

# Ends a program: SIGTERM, and SIGKILL if it is still there 2 s later (SDL
# may not see a SIGTERM that arrives while it waits for events with no
# deadline until the next event comes).
end_program() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 20); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
}

# Holds the left button at client point ($1, $2) for $3 seconds.
hold() {
    xdotool mousemove "$((win_x + $1))" "$((win_y + $2))" mousedown 1
    sleep "$3"
    xdotool mouseup 1
}

# Runs "$2 ..." and prints "$1 WALL_NS PROGRAM_NS XVFB_NS": the wall time
# and the processor time of the program and of the X server meanwhile.
measure() {
    local label=$1
    shift
    local t0 p0 x0
    t0=$(date +%s%N) p0=$(cpu_ns "$program") x0=$(cpu_ns "$xvfb_pid")
    "$@"
    echo "$label $(($(date +%s%N) - t0)) $(($(cpu_ns "$program") - p0)) $(($(cpu_ns "$xvfb_pid") - x0))"
}

# Where each program is held to move and to scroll, in its client pixels:
# the demo's right arrow (at 96, 252, 33 pixels square) and left arrow (16,
# 252); the left and right halves of sdl_minimal's window.
phases() {
    local seconds=$1 right_x left_x arrow_y scroll_x
    if [ "$2" = program ]; then
        right_x=112 left_x=32 arrow_y=268 scroll_x=112
    else
        right_x=60 left_x=40 arrow_y=100 scroll_x=300
    fi
    sleep 1
    measure idle sleep "$seconds"
    # The box starts in the middle, 155 of its 310 pixels of travel: 4 pixels
    # a tick, so 2 s (55 ticks, 220 pixels) each way never reaches an edge.
    moving() {
        local t=0 x=$right_x
        hold "$x" "$arrow_y" 1
        while [ "$t" -lt "$seconds" ]; do
            x=$([ "$x" = "$right_x" ] && echo "$left_x" || echo "$right_x")
            hold "$x" "$arrow_y" 2
            t=$((t + 2))
        done
    }
    measure moving moving
    # About 1.2 s of moving to the edge, then scrolling.
    xdotool mousemove "$((win_x + scroll_x))" "$((win_y + arrow_y))" mousedown 1
    sleep 2
    measure scrolling sleep "$seconds"
    xdotool mouseup 1
}

# One run of one program: its start-up, its three phases and its peak
# memory, as lines "NAME what numbers...".
run_one() {
    local name=$1 seconds=$2
    shift 2
    "${pin_program[@]}" "$build/bench/first_frame" 500 "$@" >"$work/first_frame" &
    watcher=$!
    for _ in $(seq 200); do
        [ -s "$work/first_frame" ] && break
        sleep 0.05
    done
    read -r _ program _ mapped _ complete <"$work/first_frame"
    find_window "$program"
    echo "$name start $mapped $complete"
    phases "$seconds" "$name" | sed "s/^/$name /"
    echo "$name memory $(awk '/VmHWM/ { print $2 }' /proc/"$program"/status)"
    end_program "$program"
    wait "$watcher" || true
    program="" watcher=""
}

case "$mode" in
compare)
    repetitions=${3:-3}
    seconds=${4:-8}
    cp "$build/world.bmp" "$work/"
    results="$work/results"
    : >"$results"
    for r in $(seq "$repetitions"); do
        if [ $((r % 2)) = 1 ]; then order="program minimal"; else order="minimal program"; fi
        for name in $order; do
            if [ "$name" = program ]; then
                run_one program "$seconds" "$work/sprite-demo"
            else
                run_one minimal "$seconds" "$build/bench/sdl_minimal"
            fi
        done | tee -a "$results" | sed "s/^/repetition $r: /"
    done
    "$here/desktop_stats.py" summary "$results"
    "$here/desktop_stats.py" spread "$results"
    ;;
memory)
    size=${3:?world size}
    "$here/desktop_stats.py" world "$size" "$work/world.bmp"
    "$build/bench/first_frame" 500 "$work/sprite-demo" >"$work/first_frame" &
    watcher=$!
    for _ in $(seq 200); do
        [ -s "$work/first_frame" ] && break
        sleep 0.05
    done
    read -r _ program _ <"$work/first_frame"
    sleep 1
    echo "world ${size} x ${size}: peak resident $(awk '/VmHWM/ { print $2 }' /proc/"$program"/status) KiB"
    end_program "$program"
    wait "$watcher" || true
    program="" watcher=""
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
