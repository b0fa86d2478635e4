#!/usr/bin/env python3
"""The icon file holds every size the system asks for, each in the format the
system reads for it, and is what make_icon.py draws."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICON = os.path.join(HERE, "vantrel.ico")
SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def entries(data):
    """(size, image bytes) of each image of an .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    out = []
    for i in range(count):
        width, height, colours, _, planes, bits, length, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        size = width or 256
        if (height or 256) != size or colours != 0 or planes != 1 or bits != 32:
            raise ValueError("entry %d: %dx%d, %d colours, %d planes, %d bits" % (
                i, size, height or 256, colours, planes, bits))
        if offset + length > len(data):
            raise ValueError("entry %d runs past the end of the file" % i)
        out.append((size, data[offset:offset + length]))
    return out


def png_alpha(image, size):
    """The alpha values of an 8-bit RGBA PNG of size x size, top row first."""
    data, pos = b"", 8
    while pos < len(image):
        length, kind = struct.unpack_from(">I4s", image, pos)
        if kind == b"IDAT":
            data += image[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(data)
    stride = 4 * size
    previous = bytearray(stride)
    alpha = []
    for row in range(size):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            p = a + b - c
            paeth = min((abs(p - a), 0, a), (abs(p - b), 1, b), (abs(p - c), 2, c))[2]
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF
        alpha += line[3::4]
        previous = line
    return alpha


class IconFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ICON, "rb") as f:
            cls.data = f.read()
        cls.images = entries(cls.data)

    def test_every_size_smallest_first(self):
        self.assertEqual([size for size, _ in self.images], SIZES)

    def test_every_size_is_an_rgba_png_with_transparent_corners(self):
        # Windows reads PNG images in an icon at every size from Vista on.
        for size, image in self.images:
            with self.subTest(size=size):
                self.assertEqual(image[:8], PNG_SIGNATURE)
                length, kind = struct.unpack_from(">I4s", image, 8)
                self.assertEqual((length, kind), (13, b"IHDR"))
                width, height, depth, colour = struct.unpack_from(">IIBB", image, 16)
                self.assertEqual((width, height, depth, colour), (size, size, 8, 6))
                alpha = png_alpha(image, size)
                self.assertEqual(alpha[0], 0, "the corners are transparent")
                self.assertIn(255, alpha)

    def test_the_file_is_what_make_icon_draws(self):
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "drawn.ico")
            subprocess.run([sys.executable, os.path.join(HERE, "make_icon.py"), out], check=True,
                           stdout=subprocess.DEVNULL, timeout=600)
            with open(out, "rb") as f:
                self.assertTrue(f.read() == self.data,
                                "vantrel.ico is out of date: run python3 resources/make_icon.py")


if __name__ == "__main__":
    unittest.main(verbosity=2)
