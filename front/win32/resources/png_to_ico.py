#!/usr/bin/env python3
"""Makes the program's icon, pellorin.ico, from the pictures that
../../resources/draw_icon.py draws: 16, 32 and 48 pixels square as 32-bit
bitmaps (colour and alpha, with the transparency mask older programs
read), and 256 pixels square as the PNG itself, as Windows Vista and later
take it.

Run it from this folder after redrawing the pictures.
"""
import struct
import zlib

SOURCE, TARGET = "../../resources/pellorin-{}.png", "pellorin.ico"
BITMAP_SIZES, PNG_SIZE = (16, 32, 48), 256


def read_png(data):
    """The rows of (red, green, blue, alpha) pixels of an 8-bit RGBA PNG
    whose rows are unfiltered, as draw_icon.py writes them."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, header, packed = 8, None, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), "not an 8-bit RGBA PNG"
    raw, stride = zlib.decompress(packed), 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "a filtered row"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def bitmap(width, height, rows):
    """An icon image as Windows keeps it: a BITMAPINFOHEADER of twice the
    height, the pixels bottom-up as blue, green, red, alpha, then the mask
    (set where nothing is drawn), each of its rows a multiple of 4 bytes."""
    pixels, mask = b"", b""
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):
        pixels += b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
        bits = 0
        for _, _, _, alpha in row:
            bits = bits << 1 | (alpha == 0)
        bits <<= mask_stride * 8 - width
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico(images):
    """images: (size, bytes) pairs, smallest first; 256 is written as 0."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for size, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                                 len(image), offset)
        offset += len(image)
    return directory + b"".join(image for _, image in images)


if __name__ == "__main__":
    images = []
    for size in BITMAP_SIZES:
        width, height, rows = read_png(open(SOURCE.format(size), "rb").read())
        assert (width, height) == (size, size), f"pellorin-{size}.png is {width}x{height}"
        images.append((size, bitmap(width, height, rows)))
    images.append((PNG_SIZE, open(SOURCE.format(PNG_SIZE), "rb").read()))
    with open(TARGET, "wb") as out:
        out.write(ico(images))
