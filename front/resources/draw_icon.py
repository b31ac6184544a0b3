#!/usr/bin/env python3
"""Draws the application icon, a cat walking home to its house, as a
48 x 48 XPM in at most 256 colours (a 6 x 6 x 6 colour cube plus clear),
the same 48 x 48 picture as a PNG for the desktop's icon theme, a smooth
256 x 256 PNG of the same drawing for menus and software centres, and
smooth 16 x 16 and 32 x 32 PNGs for the small places of Windows' icon.

Run it from this folder to redraw pellorin.xpm, pellorin-16.png,
pellorin-32.png, pellorin-48.png and pellorin-256.png.
"""
import math
import struct
import zlib

SIZE, SUB = 48, 4  # pixels, and samples per pixel along each axis
OUTLINE = (40, 30, 30)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = [side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)

    return inside


def thick_curve(points, width):
    def inside(x, y):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2:
                return True
        return False

    return inside


def grow(shape, by):
    """The shape widened by `by` pixels, for its outline."""
    offsets = [(by * math.cos(a), by * math.sin(a)) for a in
               [i * math.pi / 4 for i in range(8)]]
    return lambda x, y: shape(x, y) or any(shape(x + dx, y + dy) for dx, dy in offsets)


# Back to front: each entry is (shape, colour); outlined shapes come twice.
house = [
    (rect(24, 22, 44, 41), (240, 220, 160)),
    (triangle((34, 7), (19, 24), (47, 24)), (200, 50, 40)),
    (rect(30, 29, 37, 41), (130, 80, 40)),
    (ellipse(34, 18, 2.6, 2.6), (255, 230, 90)),
]
cat_tail = thick_curve([(6, 36), (3, 31), (3, 25), (5, 21)], 2.6)
cat = [
    (cat_tail, (235, 140, 40)),
    (ellipse(12, 35, 8, 5), (235, 140, 40)),
    (rect(6, 36, 8.5, 42), (235, 140, 40)),
    (rect(15, 36, 17.5, 42), (235, 140, 40)),
    (triangle((15, 26), (17, 20), (19.5, 25)), (235, 140, 40)),
    (triangle((20, 25), (23, 20), (24, 27)), (235, 140, 40)),
    (ellipse(19.5, 29, 5, 4.5), (235, 140, 40)),
]
layers = [(ellipse(24, 44, 24, 4), (90, 170, 70))]
for shape, colour in house + cat:
    layers.append((grow(shape, 1.0), OUTLINE))
    layers.append((shape, colour))
layers += [
    (ellipse(21, 28, 1.0, 1.3), OUTLINE),
    (ellipse(24, 30.5, 0.9, 0.7), (230, 90, 110)),
    (ellipse(11, 33, 4, 1.5), (250, 190, 110)),
]


def sample(x, y):
    for shape, colour in reversed(layers):
        if shape(x, y):
            return colour
    return None


def quantise(channel):
    return round(channel / 51) * 51


def covered(px, py, scale, sub):
    """The colours drawn at the sub x sub samples of one pixel, None where
    nothing is drawn; the drawing is SIZE units wide, the picture SIZE * scale
    pixels."""
    return [sample((px + (i + 0.5) / sub) / scale, (py + (j + 0.5) / sub) / scale)
            for i in range(sub) for j in range(sub)]


def average(colours):
    return tuple(sum(c[k] for c in colours) / len(colours) for k in range(3))


pixels = []
for py in range(SIZE):
    row = []
    for px in range(SIZE):
        hits = covered(px, py, 1, SUB)
        solid = [c for c in hits if c is not None]
        if len(solid) * 2 < len(hits):
            row.append(None)
        else:
            row.append(tuple(quantise(channel) for channel in average(solid)))
    pixels.append(row)

colours = sorted({c for row in pixels for c in row if c is not None})
assert len(colours) < 256
chars = "".join(chr(c) for c in range(35, 127) if chr(c) not in '"\\')
keys = {None: " "}
for n, colour in enumerate(colours):
    keys[colour] = chars[n % len(chars)] + chars[n // len(chars)]
keys[None] = "  "

with open("pellorin.xpm", "w") as out:
    out.write("/* XPM */\n// Drawn by draw_icon.py; redraw rather than edit.\n")
    out.write("static const char* const pellorin_xpm[] = {\n")
    out.write(f'"{SIZE} {SIZE} {len(colours) + 1} 2",\n')
    out.write('"   c None",\n')
    for colour in colours:
        out.write('"%s c #%02X%02X%02X",\n' % ((keys[colour],) + colour))
    for row in pixels:
        out.write('"' + "".join(keys[c] for c in row) + '",\n')
    out.write("};\n")


def write_png(name, rows):
    """Writes rows of (red, green, blue, alpha) pixels as an 8-bit RGBA PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


write_png("pellorin-48.png",
          [[(0, 0, 0, 0) if c is None else c + (255,) for c in row] for row in pixels])



def smooth(size, sub):
    """The drawing at size x size pixels in full colour, its edges smoothed
    by partial cover."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = covered(px, py, size / SIZE, sub)
            solid = [c for c in hits if c is not None]
            if not solid:
                row.append((0, 0, 0, 0))
            else:
                colour = tuple(round(channel) for channel in average(solid))
                row.append(colour + (round(255 * len(solid) / len(hits)),))
        rows.append(row)
    return rows


write_png("pellorin-256.png", smooth(256, 2))
write_png("pellorin-32.png", smooth(32, 8))
write_png("pellorin-16.png", smooth(16, 8))
