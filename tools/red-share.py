#!/usr/bin/env python3
"""Prints the share of pure red pixels (255, 0, 0) in a 24-bit BMP: stars nearer than the focal distance."""
import struct
import sys


def red_share(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise SystemExit(f"{path}: {bits}-bit, not a 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = abs(height)
    red = 0
    for y in range(rows):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        red += sum(1 for x in range(0, len(row), 3) if row[x:x + 3] == b"\x00\x00\xff")
    return red, width * rows


if __name__ == "__main__":
    red, total = red_share(sys.argv[1])
    name = sys.argv[2] if len(sys.argv) > 2 else sys.argv[1]
    print(f"{name}: {red} of {total} pixels pure red ({100.0 * red / total:.2f} %)")
