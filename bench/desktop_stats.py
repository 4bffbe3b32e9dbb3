#!/usr/bin/env python3
"""The figures of bench/desktop_cost.sh:

    bench/desktop_stats.py summary RESULTS
        the medians of the repetitions in RESULTS, lines "NAME what numbers"
        that desktop_cost.sh writes for NAME program and minimal, as a
        Markdown table with the ratio of the two:
          NAME start MAPPED_MS COMPLETE_MS
          NAME idle|moving|scrolling WALL_NS PROGRAM_NS XVFB_NS
          NAME memory PEAK_KIB
        Processor times are given per tick, a tick every 36 ms of wall time.
    bench/desktop_stats.py spread RESULTS
        how far the repetitions spread: for each figure the lowest and the
        highest of each program, and of the ratios of the two programs in
        the same repetition (the i-th of each, as they took turns).
    bench/desktop_stats.py world SIZE FILE
        writes a SIZE x SIZE 24-bit bottom-up bitmap of a gradient to FILE.
"""

import statistics
import struct
import sys

TICK_NS = 36e6

# The table's rows: label, key and unit.
ROWS = [
    ("CPU per tick, moving: the program", "moving program", "µs"),
    ("CPU per tick, moving: the X server", "moving xvfb", "µs"),
    ("CPU per tick, scrolling: the program", "scrolling program", "µs"),
    ("CPU per tick, scrolling: the X server", "scrolling xvfb", "µs"),
    ("CPU per 36 ms, idle: the program", "idle program", "µs"),
    ("CPU per 36 ms, idle: the X server", "idle xvfb", "µs"),
    ("exec to the window mapped", "mapped", "ms"),
    ("exec to the first complete frame", "complete", "ms"),
    ("peak resident memory", "memory", "MiB"),
]


def samples(lines):
    """Every figure of the results, as lists under "NAME key"."""
    found = {}

    def add(key, value):
        found.setdefault(key, []).append(value)

    for line in lines:
        fields = line.split()
        if len(fields) < 3:
            continue
        name, what, numbers = fields[0], fields[1], [float(f) for f in fields[2:]]
        if what == "start":
            add(f"{name} mapped", numbers[0])
            add(f"{name} complete", numbers[1])
        elif what == "memory":
            add(f"{name} memory", numbers[0] / 1024)
        elif what in ("idle", "moving", "scrolling"):
            wall, program, xvfb = numbers
            ticks = wall / TICK_NS
            add(f"{name} {what} program", program / 1e3 / ticks)
            add(f"{name} {what} xvfb", xvfb / 1e3 / ticks)
    return found


def summary(lines):
    """The medians of both programs and their ratios, as the table's text."""
    found = samples(lines)
    out = ["", f"Medians of {len(found.get('program complete', []))} repetitions:", "",
           "| | this program | minimal SDL2 program | ratio |", "|---|---|---|---|"]
    for label, key, unit in ROWS:
        p = statistics.median(found[f"program {key}"])
        m = statistics.median(found[f"minimal {key}"])
        ratio = f"{p / m:.2f}" if m > 0 else "—"
        out.append(f"| {label} | {p:.1f} {unit} | {m:.1f} {unit} | {ratio} |")
    return "\n".join(out) + "\n"


def spread(lines):
    """The lowest and highest figures of both programs and of their ratios
    repetition by repetition, as a table's text."""
    found = samples(lines)
    out = ["", "Lowest to highest of the repetitions:", "",
           "| | this program | minimal SDL2 program | ratio |", "|---|---|---|---|"]
    for label, key, unit in ROWS:
        p, m = found[f"program {key}"], found[f"minimal {key}"]
        ratios = [a / b for a, b in zip(p, m) if b > 0]
        ratio = f"{min(ratios):.2f}–{max(ratios):.2f}" if ratios else "—"
        out.append(f"| {label} | {min(p):.1f}–{max(p):.1f} {unit} | {min(m):.1f}–{max(m):.1f} {unit} | {ratio} |")
    return "\n".join(out) + "\n"


def world(n):
    """A bottom-up 24-bit bitmap of n x n pixels: a gradient from bottom to top."""
    row = (3 * n + 3) // 4 * 4
    data = bytearray(b"BM" + struct.pack("<IHHI", 54 + row * n, 0, 0, 54))
    data += struct.pack("<IiiHHIIiiII", 40, n, n, 1, 24, 0, row * n, 2835, 2835, 0, 0)
    for y in range(n):
        v = 255 * y // max(1, n - 1)
        data += bytes([128 - v // 2, v // 2, v // 2]) * n + bytes(row - 3 * n)
    return bytes(data)


def main(argv):
    if len(argv) == 3 and argv[1] == "summary":
        with open(argv[2], encoding="utf-8") as f:
            sys.stdout.write(summary(f))
        return 0
    if len(argv) == 3 and argv[1] == "spread":
        with open(argv[2], encoding="utf-8") as f:
            sys.stdout.write(spread(f))
        return 0
    if len(argv) == 4 and argv[1] == "world":
        with open(argv[3], "wb") as f:
            f.write(world(int(argv[2])))
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
