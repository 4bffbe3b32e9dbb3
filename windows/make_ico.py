"""Writes a Windows icon file holding the given PNG images, each as it is.

    make_ico.py OUTPUT.ico IMAGE.png...

Windows Vista and later read PNG images inside .ico files; a 256-pixel
image is recorded with the size 0, as the format asks.
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main():
    output, images = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for data in images:
        width, height = png_size(data)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    with open(output, "wb") as f:
        f.write(header + entries + blobs)


main()
