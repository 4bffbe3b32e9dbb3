#!/usr/bin/env python3
"""Stops the X server under the real program and continues it, and checks
that the program goes on where it was:

    bench/x_pause_soak.py [--runs N] [--build DIR] [--pauses 1,10,60]
                          [--parallel K]

For every pause and every state (idle, the box moving, the world scrolling)
it runs the program N times (20 unless told) on a private Xvfb, each run with
a server of its own, K at once (4 unless told). The world is a picture whose
every pixel says where in the world it lies, so a screenshot of the view
tells the scroll offset and the box's place. Each run holds the state,
looks, stops the server with SIGSTOP for the pause, continues it with
SIGCONT and looks again at once: the box and the world must have moved no
further than the ticks of the time the program could see pass (from asking
for the look before the stop to the stop, and from the continuation to the
look after it) and one tick more, which is the one tick a late timer gives; a
tick for every interval of the pause, a burst, would be far more. It then
looks again 0.5 s later, where a held arrow must have gone on moving, lets
go and presses Escape: the program must end with status 0 and nothing on
standard error. Prints one line per pause and state, and exits 1 on any
failure, naming the run and what went wrong.
"""

import argparse
import concurrent.futures
import math
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

TICK = 0.036  # the timer's interval, in seconds
STEP = 4  # the pixels of one tick's move
VIEW = (18, 18, 350, 180)  # the view in the window's client area
RIGHT_ARROW = (96 + 16, 252 + 16)  # the middle of the right arrow
WORLD_W, WORLD_H = 1024, 768


def world_pixel(x, y):
    """The colour of world pixel (x, y): red and green's top bits hold x,
    blue and green's next bits hold y."""
    return (x & 255, (x >> 8) << 6 | (y >> 8) << 4, y & 255)


def write_world(path):
    row_bytes = WORLD_W * 3
    pixels = bytearray()
    for y in range(WORLD_H - 1, -1, -1):  # bottom-up
        for x in range(WORLD_W):
            r, g, b = world_pixel(x, y)
            pixels += bytes((b, g, r))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WORLD_W, WORLD_H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    assert row_bytes % 4 == 0
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def screenshot(window, env):
    """The window's client area as a function (x, y) -> (r, g, b), from xwd."""
    data = subprocess.run(["xwd", "-id", window, "-silent"], env=env, capture_output=True, check=True,
                          timeout=30).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, byte_order, bpp, bytes_per_line, ncolours = fields[0], fields[7], fields[11], fields[12], fields[19]
    masks = fields[14:17]
    if bpp != 32:
        raise RuntimeError(f"xwd gave {bpp} bits per pixel")
    start = header_size + ncolours * 12
    form = "<I" if byte_order == 0 else ">I"

    def shifts(mask):
        return (mask & -mask).bit_length() - 1

    sr, sg, sb = (shifts(m) for m in masks)

    def pixel(x, y):
        (v,) = struct.unpack_from(form, data, start + y * bytes_per_line + x * 4)
        return ((v & masks[0]) >> sr, (v & masks[1]) >> sg, (v & masks[2]) >> sb)

    return pixel


def look(window, env):
    """The scroll offset and the left edge of the sprite in the view: the
    world point at the view's top-left pixel, and the first column where the
    view is not the world."""
    pixel = screenshot(window, env)
    vx, vy, vw, vh = VIEW
    r, g, b = pixel(vx, vy)
    ox, oy = r + ((g >> 6) << 8), b + (((g >> 4) & 3) << 8)
    for x in range(vw):
        for y in range(0, vh, 2):
            if pixel(vx + x, vy + y) != world_pixel((ox + x) % WORLD_W, (oy + y) % WORLD_H):
                return ox, oy, x
    raise RuntimeError("no sprite in the view")


def moved(a, b):
    """How far the view went from look a to look b, in pixels: the box's
    move and the world's scroll (rightwards, wrapping) added."""
    scroll = (b[0] - a[0]) % WORLD_W
    return abs(b[2] - a[2]) + scroll + abs(b[1] - a[1])


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True, timeout=30)


def one_run(program, world, state, pause):
    """One run; returns None when it went right, else what went wrong."""
    with tempfile.TemporaryDirectory() as work:
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                   "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        try:
            with os.fdopen(read) as f:
                number = f.readline().strip()
            # For the sanitizer build, as tools/test.sh runs it.
            env = dict(os.environ, DISPLAY=":" + number, LC_ALL="C.UTF-8",
                       ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0",
                       UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1",
                       LSAN_OPTIONS=f"suppressions={os.getcwd()}/tools/lsan-suppressions.txt:print_suppressions=0")
            err_path = os.path.join(work, "err")
            with open(err_path, "w") as err:
                demo = subprocess.Popen([program, "--world", world], env=env, stderr=err, stdout=err,
                                        stdin=subprocess.DEVNULL)
            try:
                window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(demo.pid)],
                                        env=env, capture_output=True, text=True, timeout=30).stdout.split()[0]
                geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                          capture_output=True, text=True, check=True).stdout
                g = dict(line.split("=") for line in geometry.split())
                if state != "idle":
                    xdotool(env, "mousemove", str(int(g["X"]) + RIGHT_ARROW[0]), str(int(g["Y"]) + RIGHT_ARROW[1]))
                    xdotool(env, "mousedown", "1")
                    # Scrolling: the box has reached the view's right edge (38 ticks).
                    time.sleep(2.0 if state == "scrolling" else 0.2)
                # The screenshot is taken some time after it is asked for:
                # the ticks counted from the asking on cover all it may miss.
                looked = time.monotonic()
                before = look(window, env)
                if state == "scrolling" and before[0] == 337:
                    return f"the world never scrolled: {before}"
                os.kill(server.pid, signal.SIGSTOP)
                stopped = time.monotonic()
                time.sleep(pause)
                os.kill(server.pid, signal.SIGCONT)
                continued = time.monotonic()
                after = look(window, env)
                seen = time.monotonic()
                if demo.poll() is not None:
                    return f"the program ended with status {demo.returncode}: {open(err_path).read()!r}"
                ticks = math.ceil((stopped - looked) / TICK) + math.ceil((seen - continued) / TICK) + 1
                went = moved(before, after)
                if state == "idle" and before != after:
                    return f"idle, the view changed from {before} to {after}"
                if went > STEP * ticks:
                    return (f"a burst: {went} pixels from {before} to {after} where {ticks} ticks allow "
                            f"{STEP * ticks}")
                time.sleep(0.5)
                later = look(window, env)
                if state != "idle" and moved(after, later) < STEP * 5:
                    return f"the held arrow no longer moves: {after} then {later}"
                if state != "idle":
                    xdotool(env, "mouseup", "1")
                xdotool(env, "windowfocus", "--sync", window, "key", "Escape")
                status = demo.wait(timeout=30)
                text = open(err_path).read()
                if status != 0 or text:
                    return f"ended with status {status}, standard error {text!r}"
                return None
            except Exception as e:  # a tool that failed or timed out, the program gone
                return f"{type(e).__name__}: {e}; standard error {open(err_path).read()!r}"
            finally:
                if demo.poll() is None:
                    demo.kill()
                    demo.wait()
        finally:
            os.kill(server.pid, signal.SIGCONT)
            server.terminate()
            server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--build", default="build")
    parser.add_argument("--pauses", default="1,10,60")
    parser.add_argument("--parallel", type=int, default=4)
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    program = os.path.abspath(os.path.join(args.build, "sprite-demo"))
    pauses = [float(p) for p in args.pauses.split(",")]
    with tempfile.TemporaryDirectory() as work:
        world = os.path.join(work, "world.bmp")
        write_world(world)
        jobs = {}
        with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
            for pause in pauses:
                for state in ("idle", "moving", "scrolling"):
                    for run in range(args.runs):
                        jobs[pool.submit(one_run, program, world, state, pause)] = (pause, state, run + 1)
            results = {key: future.result() for future, key in jobs.items()}
    failed = 0
    for pause in pauses:
        for state in ("idle", "moving", "scrolling"):
            faults = [(run, r) for (p, s, run), r in results.items() if p == pause and s == state and r]
            failed += len(faults)
            print(f"X server stopped {pause:g} s, {state}: {args.runs - len(faults)} of {args.runs} went on")
            for run, fault in faults:
                print(f"  run {run}: {fault}")
    print(f"pauses ({args.build}): {len(results) - failed} of {len(results)} runs went on where they were")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
