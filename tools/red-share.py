#!/usr/bin/env python3
"""Prints the share of pure red pixels (255, 0, 0) in a 24-bit BMP: stars nearer than the focal distance."""
import struct
import sys


def red_share(path, crop=None):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise SystemExit(f"{path}: {bits}-bit, not a 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = abs(height)
    # crop: (w, h, left, top) from the top-left corner; the rows of a BMP with a positive height run bottom-up
    w, h, left, top = crop or (width, rows, 0, 0)
    red = 0
    for y in range(top, top + h):
        line = rows - 1 - y if height > 0 else y
        row = data[offset + line * stride + left * 3: offset + line * stride + (left + w) * 3]
        red += sum(1 for x in range(0, len(row), 3) if row[x:x + 3] == b"\x00\x00\xff")
    return red, w * h


if __name__ == "__main__":
    # red-share.py PICTURE.bmp [NAME [WxH+LEFT+TOP]]
    crop = None
    if len(sys.argv) > 3:
        size, left, top = sys.argv[3].split("+")
        crop = tuple(int(v) for v in size.split("x")) + (int(left), int(top))
    red, total = red_share(sys.argv[1], crop)
    name = sys.argv[2] if len(sys.argv) > 2 else sys.argv[1]
    print(f"{name}: {red} of {total} pixels pure red ({100.0 * red / total:.2f} %)")
