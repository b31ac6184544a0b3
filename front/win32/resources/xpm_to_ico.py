#!/usr/bin/env python3
"""Converts the window icon, ../../resources/pellorin.xpm, into pellorin.ico:
one 48 x 48 image in 256 colours (an 8-bit palette image with its
transparency mask), the format every Windows version shows as it is.

Run it from this folder after redrawing the XPM.
"""
import re
import struct

SOURCE, TARGET = "../../resources/pellorin.xpm", "pellorin.ico"


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path).read())
    width, height, count, chars = map(int, strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + count]:
        key, value = line[:chars], line[chars:].split()[-1]
        colours[key] = None if value == "None" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
    rows = [[colours[row[i:i + chars]] for i in range(0, width * chars, chars)]
            for row in strings[1 + count:1 + count + height]]
    return width, height, rows


def ico(width, height, rows):
    palette = sorted({c for row in rows for c in row if c is not None})
    assert len(palette) <= 256, "more than 256 colours"
    palette += [(0, 0, 0)] * (256 - len(palette))
    index = {c: i for i, c in enumerate(palette)}
    pixels, mask = b"", b""
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):  # bottom-up, as in a bitmap
        pixels += bytes(0 if c is None else index[c] for c in row)
        bits = 0
        for x, c in enumerate(row):
            bits = bits << 1 | (c is None)
        bits <<= mask_stride * 8 - width
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0,
                         len(pixels) + len(mask), 0, 0, 256, 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    image = header + colours + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8, len(image), 22)
    return directory + image


if __name__ == "__main__":
    with open(TARGET, "wb") as out:
        out.write(ico(*read_xpm(SOURCE)))
