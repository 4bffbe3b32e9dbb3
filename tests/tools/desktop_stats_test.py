#!/usr/bin/env python3
"""Tests of bench/desktop_stats.py, which bench/desktop_cost.sh runs: the
medians and ratios of a small set of results, and the gradient world it
writes for the memory figures."""

import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "bench" / "desktop_stats.py"

# Three repetitions of the program and two of the minimal one. The phases
# last 7.2 s, 200 ticks of 36 ms, so a processor time of 200 µs is 1 µs a
# tick. The minimal program's idle X server time is 0 in both: no ratio.
RESULTS = """\
program start 40 60
program idle 7200000000 400000 200000
program moving 7200000000 2000000 4000000
program scrolling 7200000000 20000000 40000000
program memory 2048
program start 44 90
program idle 7200000000 600000 200000
program moving 7200000000 3000000 6000000
program scrolling 7200000000 30000000 60000000
program memory 3072
program start 42 61
program idle 7200000000 200000 200000
program moving 7200000000 1000000 2000000
program scrolling 7200000000 10000000 20000000
program memory 1024
minimal start 20 30
minimal idle 7200000000 100000 0
minimal moving 7200000000 1000000 1000000
minimal scrolling 7200000000 10000000 10000000
minimal memory 1024
minimal start 30 40
minimal idle 7200000000 300000 0
minimal moving 7200000000 3000000 3000000
minimal scrolling 7200000000 20000000 30000000
minimal memory 2048
"""

WANT = """
Medians of 3 repetitions:

| | this program | minimal SDL2 program | ratio |
|---|---|---|---|
| CPU per tick, moving: the program | 10.0 µs | 10.0 µs | 1.00 |
| CPU per tick, moving: the X server | 20.0 µs | 10.0 µs | 2.00 |
| CPU per tick, scrolling: the program | 100.0 µs | 75.0 µs | 1.33 |
| CPU per tick, scrolling: the X server | 200.0 µs | 100.0 µs | 2.00 |
| CPU per 36 ms, idle: the program | 2.0 µs | 1.0 µs | 2.00 |
| CPU per 36 ms, idle: the X server | 1.0 µs | 0.0 µs | — |
| exec to the window mapped | 42.0 ms | 25.0 ms | 1.68 |
| exec to the first complete frame | 61.0 ms | 35.0 ms | 1.74 |
| peak resident memory | 2.0 MiB | 1.5 MiB | 1.33 |
"""


# Lowest and highest: the ratios pair the first repetition of each program,
# then the second; the program's third has no partner.
WANT_SPREAD = """
Lowest to highest of the repetitions:

| | this program | minimal SDL2 program | ratio |
|---|---|---|---|
| CPU per tick, moving: the program | 5.0–15.0 µs | 5.0–15.0 µs | 1.00–2.00 |
| CPU per tick, moving: the X server | 10.0–30.0 µs | 5.0–15.0 µs | 2.00–4.00 |
| CPU per tick, scrolling: the program | 50.0–150.0 µs | 50.0–100.0 µs | 1.50–2.00 |
| CPU per tick, scrolling: the X server | 100.0–300.0 µs | 50.0–150.0 µs | 2.00–4.00 |
| CPU per 36 ms, idle: the program | 1.0–3.0 µs | 0.5–1.5 µs | 2.00–4.00 |
| CPU per 36 ms, idle: the X server | 1.0–1.0 µs | 0.0–0.0 µs | — |
| exec to the window mapped | 40.0–44.0 ms | 20.0–30.0 ms | 1.47–2.00 |
| exec to the first complete frame | 60.0–90.0 ms | 30.0–40.0 ms | 2.00–2.25 |
| peak resident memory | 1.0–3.0 MiB | 1.0–2.0 MiB | 1.50–2.00 |
"""


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True)


def run_on_results(command):
    """The script's `command` run on RESULTS."""
    with tempfile.TemporaryDirectory() as folder:
        results = pathlib.Path(folder) / "results"
        results.write_text(RESULTS)
        return run(command, str(results))


class SummaryTest(unittest.TestCase):
    def test_medians_per_tick_and_ratios(self):
        result = run_on_results("summary")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, WANT)


class SpreadTest(unittest.TestCase):
    def test_lowest_and_highest_and_the_ratios_repetition_by_repetition(self):
        result = run_on_results("spread")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, WANT_SPREAD)


class WorldTest(unittest.TestCase):
    def world(self, n):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "world.bmp"
            result = run("world", str(n), str(path))
            self.assertEqual(result.returncode, 0, result.stderr)
            return path.read_bytes()

    def test_a_bottom_up_24_bit_bitmap_with_padded_rows(self):
        for n, row in [(5, 16), (4, 12), (1, 4)]:
            with self.subTest(n=n):
                data = self.world(n)
                self.assertEqual(data[:2], b"BM")
                self.assertEqual(struct.unpack_from("<I", data, 2)[0], len(data))
                self.assertEqual(len(data), 54 + row * n)
                size, width, height, planes, bits = struct.unpack_from("<IiiHH", data, 14)
                self.assertEqual((size, width, height, planes, bits), (40, n, n, 1, 24))
                self.assertEqual(data[54 + 3 * n:54 + row], bytes(row - 3 * n), "padding")

    def test_the_gradient_runs_from_the_bottom_row_to_the_top(self):
        n, row = 5, 16
        data = self.world(n)
        bottom = data[54:54 + 3]  # stored first
        top = data[54 + row * (n - 1):54 + row * (n - 1) + 3]
        self.assertEqual(bottom, bytes([128, 0, 0]))  # blue, green, red
        self.assertEqual(top, bytes([1, 127, 127]))
        for y in range(n):
            pixels = data[54 + row * y:54 + row * y + 3 * n]
            self.assertEqual(pixels, pixels[:3] * n, f"row {y} is one colour")


if __name__ == "__main__":
    unittest.main(verbosity=2)
