#!/usr/bin/env python3
"""Draw Vantrel's icon and write it to vantrel.ico next to this script.

The picture is a clipboard holding a sheet with a stack of text lines, and a
small key cap with a downward arrow in the corner: texts kept at hand, put
down with one key.

Only the standard library is used, so the icon can be rebuilt anywhere:

    python3 resources/make_icon.py [OUTPUT]

The file holds one image for each size Windows asks for: 16, 20, 24 and 32
pixels (the small and large icons at 100 % and 125 %, the small at 150 %), 40,
48, 64 and 256, every one a PNG image (straight RGBA). Windows reads PNG images
in an icon at any size from Vista on (and so does Wine); a 32-bit bitmap of the
same picture takes three to five times the bytes, and the icon is most of the
exe's resources. Each size is
drawn for its pixel grid, not scaled from another: rims, text lines and the
arrow are whole pixels wide and sit on pixel edges, and the small sizes leave
out what they cannot show (the clip's peg hole, some text lines). Edges are
antialiased by sampling every pixel on a regular grid; the output is
byte-for-byte deterministic.
"""

import os
import struct
import sys
import zlib


# --- shapes: each is a predicate inside(x, y) in pixel units ----------------

def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        dx, dy = x - cx, y - cy
        return dx * dx + dy * dy <= r * r
    return inside


def capsule(xa, ya, xb, yb, r):
    """A segment with round caps, used for the text lines and the arrow."""
    vx, vy = xb - xa, yb - ya
    length2 = vx * vx + vy * vy

    def inside(x, y):
        t = ((x - xa) * vx + (y - ya) * vy) / length2 if length2 else 0.0
        t = min(max(t, 0.0), 1.0)
        dx, dy = x - (xa + t * vx), y - (ya + t * vy)
        return dx * dx + dy * dy <= r * r
    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def inside(x, y):
        d1 = side(ax, ay, bx, by, x, y)
        d2 = side(bx, by, cx, cy, x, y)
        d3 = side(cx, cy, ax, ay, x, y)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


def union(*shapes):
    def inside(x, y):
        return any(s(x, y) for s in shapes)
    return inside


def minus(shape, hole):
    def inside(x, y):
        return shape(x, y) and not hole(x, y)
    return inside


def rgb(hex_colour):
    v = int(hex_colour, 16)
    return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)


# --- the picture, back to front ---------------------------------------------

BOARD_EDGE = rgb("1F4E6B")
BOARD = rgb("2E7DA8")
PAPER_SHADE = rgb("C9D6DF")
PAPER = rgb("FAFCFD")
INK = rgb("4A5A68")
INK_LIGHT = rgb("8796A3")
CLIP_EDGE = rgb("3B4650")
CLIP = rgb("9AA7B2")
CLIP_SHINE = rgb("C4CED6")
KEY_EDGE = rgb("8A3D0E")
KEY_SIDE = rgb("C8581A")
KEY_TOP = rgb("F08A3C")
KEY_MARK = rgb("FFFFFF")

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


class Grid:
    """The design is laid out on a 48-unit square; a Grid puts it on the
    pixels of one size: places land on whole pixels, strokes are whole
    pixels wide (at least one)."""

    def __init__(self, size):
        self.size = size
        self.unit = size / 48.0

    def at(self, v):
        return float(round(v * self.unit))

    def width(self, v):
        return float(max(1, round(v * self.unit)))

    def radius(self, v):
        return max(0.5, v * self.unit)


def build_layers(size):
    g = Grid(size)
    small = size <= 24
    layers = []

    # Clipboard: a dark rim around a blue board.
    bx0, by0, bx1, by1 = g.at(5), g.at(4), g.at(39), g.at(46)
    rim = g.width(1.2)
    layers.append((rounded_rect(bx0, by0, bx1, by1, g.radius(5.0)), BOARD_EDGE))
    layers.append((rounded_rect(bx0 + rim, by0 + rim, bx1 - rim, by1 - rim, g.radius(3.9)), BOARD))

    # Sheet of paper with a shaded lower edge.
    px0, py0, px1, py1 = g.at(10), g.at(10), g.at(34.5), g.at(42)
    shade = g.width(1.0)
    layers.append((rounded_rect(px0, py0, px1, py1, g.radius(1.6)), PAPER_SHADE))
    layers.append((rounded_rect(px0, py0, px1, py1 - shade, g.radius(1.6)), PAPER))

    # Text lines of varied length, one pixel row or more each, evenly spaced
    # between the clip and the key cap; fewer where the pixels are few.
    lines = [(30.5, INK), (27.0, INK_LIGHT), (29.5, INK), (24.0, INK_LIGHT), (28.0, INK),
             (21.0, INK_LIGHT)]
    count = 2 if size <= 16 else 3 if size <= 24 else 4 if size <= 32 else 6
    thick = g.width(2.3)
    first, last = g.at(16.5 if not small else 17.5), g.at(36.5)
    step = max(thick + 1, round((last - first) / max(1, count - 1)))
    for i, (x_end, colour) in enumerate(lines[:count]):
        top = first + i * step - thick / 2
        top = float(round(top))
        if small:
            # Square ends: a round cap of a pixel or two is only a blur.
            layers.append((rounded_rect(g.at(14.0), top, g.at(x_end), top + thick, 0.0), colour))
        else:
            y = top + thick / 2
            layers.append((capsule(g.at(14.0) + thick / 2, y, g.at(x_end) - thick / 2, y,
                                   thick / 2), colour))

    # Clip across the top edge; from 32 pixels up with a hole for the board's peg.
    cx0, cy0, cx1, cy1 = g.at(14), g.at(1.5), g.at(30.5), g.at(12)
    crim = g.width(1.2)
    clip_outer = rounded_rect(cx0, cy0, cx1, cy1, g.radius(2.6))
    clip_inner = rounded_rect(cx0 + crim, cy0 + crim, cx1 - crim, cy1 - crim, g.radius(1.6))
    if size >= 32:
        hole = rounded_rect(g.at(19.6), g.at(4.2), g.at(24.9), g.at(7.0), g.radius(1.4))
        clip_outer, clip_inner = minus(clip_outer, hole), minus(clip_inner, hole)
    layers.append((clip_outer, CLIP_EDGE))
    layers.append((clip_inner, CLIP))
    if not small:
        shine = g.width(1.4)
        layers.append((rounded_rect(cx0 + crim + g.at(0.6), cy1 - crim - shine - g.at(0.6),
                                    cx1 - crim - g.at(0.6), cy1 - crim - g.at(0.6), 0.7 * g.unit),
                       CLIP_SHINE))

    # Key cap in the lower right corner, with a downward arrow: paste. The small
    # sizes give it more of the square, so that the arrow can still be seen.
    k0 = g.at(22 if size <= 16 else 25 if small else 27)
    k1 = g.at(47 if small else 46.5)
    krim = g.width(1.2)
    layers.append((rounded_rect(k0, k0, k1, k1, g.radius(4.2)), KEY_EDGE))
    layers.append((rounded_rect(k0 + krim, k0 + krim, k1 - krim, k1 - krim, g.radius(3.2)),
                   KEY_SIDE))
    top_bottom = k1 - krim - g.width(2.7 if not small else 1.2)
    layers.append((rounded_rect(k0 + 2 * krim, k0 + krim + (0 if small else g.at(0.6)),
                                k1 - 2 * krim, top_bottom, g.radius(2.6)), KEY_TOP))
    if size <= 32:
        # A pixel-drawn arrow: a straight stem and a solid head as wide as the
        # key's top, its sides at 45 degrees.
        inner0, inner1 = k0 + 2 * krim, k1 - 2 * krim
        mid = (inner0 + inner1) / 2.0
        stem = float(max(1, round(size / 12)))
        if (inner1 - inner0 - stem) % 2:
            stem += 1
        head_half = (inner1 - inner0) / 2.0
        tip = top_bottom
        head_top = tip - head_half
        top = k0 + krim + 1.0
        arrow = union(rounded_rect(mid - stem / 2, top, mid + stem / 2, head_top + 0.5, 0.0),
                      triangle(mid - head_half, head_top, mid + head_half, head_top, mid, tip))
        layers.append((arrow, KEY_MARK))
        return layers
    stroke = g.width(3.0)
    mid = (k0 + k1) / 2.0
    if stroke % 2:  # an odd stroke is centred on a pixel, an even one on an edge
        mid = float(int(mid)) + 0.5
    else:
        mid = float(round(mid))
    r = stroke / 2.0
    head = (top_bottom - (k0 + 2 * krim)) * 0.42
    tip = top_bottom - krim - r
    arrow = union(capsule(mid, k0 + 2 * krim + r + g.at(0.5), mid, tip, r),
                  capsule(mid - head, tip - head, mid, tip, r),
                  capsule(mid + head, tip - head, mid, tip, r))
    layers.append((arrow, KEY_MARK))
    return layers


def render(size):
    """Return size*size (r, g, b, a) tuples, top row first."""
    layers = list(reversed(build_layers(size)))  # front first: first hit wins
    samples = 8 if size <= 64 else 4
    offsets = [(i + 0.5) / samples for i in range(samples)]
    total = samples * samples
    pixels = []
    for py in range(size):
        for px in range(size):
            r = g = b = hits = 0
            for oy in offsets:
                y = py + oy
                for ox in offsets:
                    x = px + ox
                    for inside, colour in layers:
                        if inside(x, y):
                            r += colour[0]
                            g += colour[1]
                            b += colour[2]
                            hits += 1
                            break
            if hits == 0:
                pixels.append((0, 0, 0, 0))
            else:
                # Colours are averaged over covered samples only (straight,
                # not premultiplied, alpha), alpha is the covered fraction.
                pixels.append(((r + hits // 2) // hits, (g + hits // 2) // hits,
                               (b + hits // 2) // hits, (255 * hits + total // 2) // total))
    return pixels


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_bytes(size, pixels):
    """An RGBA PNG; each row takes the filter that leaves the smallest sum."""
    bpp = 4
    raw = bytearray()
    previous = bytes(size * bpp)
    for row in range(size):
        line = bytes(v for p in pixels[row * size:(row + 1) * size] for v in p)
        candidates = []
        for kind in range(5):
            out = bytearray([kind])
            for i, x in enumerate(line):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                predictor = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
                out.append((x - predictor) & 0xFF)
            candidates.append(out)
        raw += min(candidates, key=lambda f: sum(v if v < 128 else 256 - v for v in f[1:]))
        previous = line

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def ico_bytes(images):
    """images: [(size, image bytes)], smallest first."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(image for _, image in images)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "vantrel.ico")
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, png_bytes(size, pixels)))
    data = ico_bytes(images)
    with open(out, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes: %s)" % (out, len(data), ", ".join(
        "%d: %d" % (size, len(image)) for size, image in images)))


if __name__ == "__main__":
    main()
