#!/usr/bin/env bash
# Opens and closes the real program again and again on an X server starved of
# processor time, and checks how every run ended:
#   bench/endings_soak.sh [runs] [build folder] [busy processors]
# (runs 1000, build folder build, busy processors 2 unless told). The runs
# take turns at the four endings a person gives: Escape, the window manager's
# close request (openbox's Alt+F4), SIGTERM and SIGINT. A close or Escape must
# end with status 0 and nothing on standard error; a signal with the
# program's one line and the process ended by that signal. A private Xvfb
# runs at nice 19 under openbox beside `stress-ng --cpu N`, so that the
# server answers late and out of step with the program's two connections.
# Prints one line per kind of ending and the total, keeps the standard error
# of every failed run in a folder it names, and exits 1 on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000}
build=${2:-build}
busy=${3:-2}
case $build in /*) program=$build/sprite-demo ;; *) program=$PWD/$build/sprite-demo ;; esac
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 2; }

# For the sanitizer build, as tools/test.sh runs it: leaks are reported,
# but not those inside fontconfig and libdbus (tools/lsan-suppressions.txt).
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0

work=$(mktemp -d)
failures=$work/failures
mkdir -p "$failures"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -z "$(ls -A "$failures")" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# A display number nobody uses, and the server on it at the lowest priority.
display=$((200 + $$ % 700))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
nice -n 19 Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# openbox runs its start-up command once it manages windows.
openbox --sm-disable --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -e "$work/managing" ] && break; sleep 0.1; done
if [ "$busy" -gt 0 ]; then
  stress-ng --cpu "$busy" --quiet >/dev/null 2>&1 &
  pids+=($!)
fi

endings=(escape close sigterm sigint)
declare -A clean=() failed=()
for e in "${endings[@]}"; do clean[$e]=0; failed[$e]=0; done

# Waits up to 30 s for process $1 to end; gives its status as the shell
# gives it (128 + the signal for one ended by a signal), 255 on time-out.
wait_for_end() {
  local pid=$1
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 255
  fi
  wait "$pid"
}

for run in $(seq "$runs"); do
  ending=${endings[$(((run - 1) % 4))]}
  err=$work/err
  # A script's background job starts with SIGINT ignored; the program gets
  # it as a terminal would give it.
  LC_ALL=C.UTF-8 python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$program" </dev/null >"$work/out" 2>"$err" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    case $ending in
      escape) xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true ;;
      close) xdotool windowfocus --sync "$window" key alt+F4 2>/dev/null || true ;;
      sigterm) kill -TERM "$pid" ;;
      sigint) kill -INT "$pid" ;;
    esac
  else
    # What the screen holds and where the program is.
    { xwininfo -root -tree; echo "program waiting in: $(cat /proc/"$pid"/wchan 2>/dev/null)"
      timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(#|Thread)'; } >"$work/tree" 2>&1
  fi
  status=0
  wait_for_end "$pid" || status=$?
  case $ending in
    escape | close) want_status=0 want_err= ;;
    sigterm) want_status=143 want_err="sprite-demo: ended by SIGTERM (Terminated)" ;;
    sigint) want_status=130 want_err="sprite-demo: ended by SIGINT (Interrupt)" ;;
  esac
  if [ -n "$window" ] && [ "$status" -eq "$want_status" ] && [ "$(cat "$err")" = "$want_err" ] && [ ! -s "$work/out" ]; then
    clean[$ending]=$((clean[$ending] + 1))
  else
    failed[$ending]=$((failed[$ending] + 1))
    { echo "run $run, $ending: status $status, window ${window:-never seen}"; cat "$err" "$work/out"
      [ -n "$window" ] || cat "$work/tree"; } >"$failures/run-$run-$ending.txt"
  fi
done

total_failed=0
for e in "${endings[@]}"; do
  echo "$e: ${clean[$e]} clean, ${failed[$e]} failed"
  total_failed=$((total_failed + failed[$e]))
done
echo "endings ($build, X server at nice 19 beside $busy busy processors): $((runs - total_failed)) of $runs clean"
if [ "$total_failed" -gt 0 ]; then
  echo "the standard error of each failed run is in $failures" >&2
  exit 1
fi
