#!/usr/bin/python3
"""Checks our picture loader against outside decoders.

    check_good_bitmaps.py <good_bitmaps program>

The program writes a bitmap file for every layout of BMP Suite's good set,
with what our loader decoded beside each as a PPM. Every file is read here
with Pillow (Debian's python3-pil) and with ImageMagick, and at least one of
them must give exactly our pixels; where the other differs the line says
how. They differ from each other: Pillow reads no rgb32bf masks and, in
9.4, misreads the last pixel of an odd RLE4 run; ImageMagick widens 5- and
6-bit channels by repeating their top bits, where Pillow and we scale by
255 / 31 or 255 / 63 and round down. Ends with "N passed, N failed"; the
exit status is 1 when any failed.
"""

import io
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image


def read_ppm(path):
    data = path.read_bytes()
    # One whitespace byte ends the header; the pixels may begin with bytes
    # that look like whitespace.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        raise ValueError(f"{path} is not an 8-bit binary PPM")
    return (int(header[1]), int(header[2])), data[header.end():]


def with_pillow(path):
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        return rgb.size, rgb.tobytes()


def with_imagemagick(path):
    convert = shutil.which("convert-im6.q16")
    if convert is None:
        raise RuntimeError("ImageMagick (convert-im6.q16) is not installed")
    ppm = subprocess.run([convert, str(path), "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    with Image.open(io.BytesIO(ppm)) as image:
        return image.size, image.convert("RGB").tobytes()


def first_difference(size, ours, theirs):
    width = size[0]
    for i in range(0, min(len(ours), len(theirs)), 3):
        if ours[i:i + 3] != theirs[i:i + 3]:
            x, y = (i // 3) % width, (i // 3) // width
            return f"({x}, {y}): ours {ours[i:i + 3].hex()}, theirs {theirs[i:i + 3].hex()}"
    return "the end: the lengths differ"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        for bmp in sorted(Path(folder).glob("*.bmp")):
            size, ours = read_ppm(bmp.with_suffix(".ppm"))
            agree, differ = [], []
            for name, decode in (("Pillow", with_pillow), ("ImageMagick", with_imagemagick)):
                try:
                    their_size, theirs = decode(bmp)
                except (OSError, ValueError, subprocess.CalledProcessError) as refusal:
                    differ.append(f"{name} does not read it ({refusal})")
                    continue
                if their_size != size:
                    differ.append(f"{name} reads {their_size[0]} x {their_size[1]}")
                elif theirs != ours:
                    differ.append(f"{name} differs at {first_difference(size, ours, theirs)}")
                else:
                    agree.append(name)
            if agree:
                passed += 1
                print(f"{bmp.name}: as {' and '.join(agree)} read it" + "".join(f"; {d}" for d in differ))
            else:
                failed += 1
                print(f"{bmp.name}: FAILED: " + "; ".join(differ))
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
