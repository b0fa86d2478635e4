#!/usr/bin/env python3
"""The window at display scales of 100 % to 200 % as another program sees it.
Each scale has a Wine prefix of this test's own with that LogPixels (96, 120,
144, 192), made once under build/e2e and kept. Read from outside: the client
area and every control's rectangle; from a screenshot (build/e2e/scale-DPI.png):
each key name at the top of its box's row (the rows of its pixels against the
box's rectangle), every box white inside the window, each key name whole
beside its box (its ink ends before its box and is the name drawn alone, wide
enough); with the mouse: the last box of each column takes the focus. And the DPI awareness the
exe declares in its manifest, read from the exe, is what Wine gives its window.
test_gui_font.py runs the same on systems with other GUI fonts."""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

import harness
from harness import colorref_rgb

# The client area the window has at 96 DPI inside Windows' frame, which it
# scales at the other DPIs. At 96 DPI it keeps its outer size instead, and the
# client area is what Wine's frame leaves of that.
CLIENT_AT_96 = (364, 366)
OUTER_AT_96 = (370, 395)
LABELS = {100: 1, 160: 6}  # label id: its first key
# At 96 DPI the ink of a key name (the top of its F) starts 2 pixels below its
# box's top, as Wine draws its Western GUI font; at another DPI that distance
# scaled.
INK_BELOW_BOX_AT_96 = 2
# At 96 DPI, from the top of the Z order: id, left, top, width, height.
PLACES_AT_96 = [
    (210, 210, 296, 144, 64), (200, 210, 224, 144, 64), (190, 210, 152, 144, 64),
    (180, 210, 80, 144, 64), (170, 210, 8, 144, 64), (160, 186, 8, 18, 368),
    (150, 30, 296, 144, 64), (140, 30, 224, 144, 64), (130, 30, 152, 144, 64),
    (120, 30, 80, 144, 64), (110, 30, 8, 144, 64), (100, 6, 8, 16, 368),
]
LABEL_TEXTS = {100: b"".join(b"F%d" % n + b"\r\n" * 6 for n in range(1, 6)),
               160: b"".join(b"F%d" % n + b"\r\n" * 6 for n in range(6, 11))}


def scaled(pixels, dpi):
    """Pixels at 96 DPI at another DPI: to the nearest pixel, halves up."""
    return (pixels * dpi * 2 + 96) // (96 * 2)


def runs(inked, first, end):
    """The runs (first, last) of consecutive numbers in [first, end) that are inked."""
    found, start = [], None
    for i in range(first, end):
        if inked(i) and start is None:
            start = i
        elif not inked(i) and start is not None:
            found.append((start, i - 1))
            start = None
    if start is not None:
        found.append((start, end - 1))
    return found


def ink_rows(image, left, top, right, bottom, background):
    """The runs of rows (first, last) in which something other than the
    background is drawn."""
    return runs(lambda y: any(image.rgb(x, y) != background for x in range(left, right)),
                top, bottom)


def ink_columns(image, left, top, right, bottom, background):
    """The runs of columns (first, last) in which something other than the
    background is drawn."""
    return runs(lambda x: any(image.rgb(x, y) != background for y in range(top, bottom)),
                left, right)


MANIFEST_NS = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
               "s2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
               "s2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}


def declared_dpi_awareness(exe):
    """The dpiAware and dpiAwareness settings of the manifest the exe carries
    (the XML of its RT_MANIFEST resource, stored as it is in the file)."""
    with open(exe, "rb") as f:
        data = f.read()
    found = re.search(rb"<\?xml[^>]*\?>\s*<assembly.*?</assembly>", data, re.S)
    assert found, "no manifest in %s" % exe
    settings = ElementTree.fromstring(found.group(0).split(b"?>", 1)[1]).find(
        "v3:application/v3:windowsSettings", MANIFEST_NS)
    assert settings is not None, "the manifest has no windowsSettings"
    aware = settings.find("s2005:dpiAware", MANIFEST_NS)
    awareness = settings.find("s2016:dpiAwareness", MANIFEST_NS)
    return (aware.text.strip() if aware is not None else None,
            [v.strip() for v in awareness.text.split(",")] if awareness is not None else [])


class AtScale:
    """One start of Vantrel on a display of one DPI, looked at from outside."""

    dpi = None
    # The system: "" for Wine's Western one, else a name for the screenshots
    # and the prefixes. Each system and scale has a prefix of its own, made
    # once and kept, so that Wine is not started again to switch it.
    system = ""
    ink_below_box_at_96 = INK_BELOW_BOX_AT_96  # None where the font's is not known

    @classmethod
    def setUpClass(cls):
        name = "dpi%d%s" % (cls.dpi, cls.system and "-" + cls.system)
        cls.desktop_prefix = os.path.join(harness.OUT_DIR, "wineprefix-" + name)
        # A display of the size such a scale is used on.
        cls.desktop_size = (scaled(1024, cls.dpi), scaled(768, cls.dpi))
        super().setUpClass()
        cls.desk.set_system_dpi(cls.dpi)
        cls.proc = cls.desk.start_vantrel()
        cls.seen = cls.desk.wait_window()
        cls.main = cls.seen.window()
        cls.children = {c["id"]: c for c in cls.main["children"]}
        cls.shot = cls.desk.screenshot("scale-%d%s" % (cls.dpi, cls.system and "-" + cls.system))
        cls.image = harness.Image(cls.shot)

    def setUp(self):
        pass  # the program runs for the whole class

    def client(self):
        left, top, right, bottom = self.main["client"]
        return right - left, bottom - top

    def test_icons_have_the_systems_sizes_for_the_dpi(self):
        # 32 and 16 pixels at 96 DPI, each drawn for its size in the icon file
        # (every one a PNG image there, which Wine reads at every size).
        icon = self.desk.icon_property(self.desk.x_window("Vantrel", self.proc))
        sizes = harness.icon_sizes(icon)
        for size in (scaled(32, self.dpi), scaled(16, self.dpi)):
            self.assertIn((size, size), sizes)

    def test_client_area_is_the_96_dpi_one_scaled(self):
        left, top, right, bottom = self.main["rect"]
        width, height = self.desk.size
        if self.dpi == 96:
            self.assertEqual((right - left, bottom - top), OUTER_AT_96)
        else:
            self.assertEqual(self.client(), tuple(scaled(v, self.dpi) for v in CLIENT_AT_96))
        self.assertEqual((left, top), ((width - (right - left)) // 2, (height - (bottom - top)) // 2))

    def test_every_control_scaled_and_every_box_inside(self):
        cw, ch = self.client()
        self.assertEqual([c["id"] for c in self.main["children"]], [p[0] for p in PLACES_AT_96])
        for cid, left, top, width, height in PLACES_AT_96:
            with self.subTest(id=cid):
                want = [scaled(left, self.dpi), scaled(top, self.dpi)]
                want += [want[0] + scaled(width, self.dpi), want[1] + scaled(height, self.dpi)]
                rect = self.children[cid]["rect"]
                self.assertEqual(rect, want)
                self.assertTrue(self.children[cid]["shown"])
                if cid in LABELS:
                    self.assertEqual(self.children[cid]["text"], LABEL_TEXTS[cid])
                else:
                    self.assertTrue(0 <= rect[0] and rect[2] <= cw and 0 <= rect[1]
                                    and rect[3] <= ch, "box %d out of the window" % cid)

    def test_boxes_are_drawn_white_inside_the_window(self):
        ox, oy = self.main["client_origin"]
        for cid, child in self.children.items():
            if cid in LABELS:
                continue
            left, top, right, bottom = child["rect"]
            with self.subTest(box=cid):
                # Inside the sunken edge; the first pixels are left out for the caret.
                edge = scaled(3, self.dpi)
                inside = self.image.colours(ox + left + scaled(10, self.dpi), oy + top + edge,
                                            ox + right - edge, oy + bottom - edge)
                self.assertEqual(inside, {(255, 255, 255)})

    def test_each_key_name_at_the_top_of_its_boxs_row(self):
        ox, oy = self.main["client_origin"]
        face = colorref_rgb(self.seen.btnface)
        cw, ch = self.client()
        rows = []  # (key, first and last row of its name's ink, its box's top and bottom)
        columns = []  # (key, first and last column of its ink, runs of columns, its label's right)
        names_drawn = {}
        for cid, first in LABELS.items():
            left, top, right, bottom = self.children[cid]["rect"]
            names = ink_rows(self.image, ox + left, oy + top, ox + right, oy + min(bottom, ch), face)
            names_drawn[cid] = len(names)
            for k, (ink_top, ink_bottom) in enumerate(names[:5]):
                key = "F%d" % (first + k)
                box = self.children[harness.SLOT_BOXES[key]]["rect"]
                rows.append((key, ink_top - oy, ink_bottom - oy, box[1], box[3]))
                # Its columns, as far as its box: whatever the label drew.
                glyphs = ink_columns(self.image, ox + left, ink_top, ox + box[0], ink_bottom + 1,
                                     face)
                columns.append((key, glyphs[0][0] - ox, glyphs[-1][1] - ox, len(glyphs), right))
        print("\n%d DPI%s: client %dx%d, GUI font height %d; each key name's rows against its"
              " box's: %s; its columns (first-last, runs) against its label's right edge: %s" % (
                  self.dpi, self.system and ", " + self.system, cw, ch, self.gui_font_height(),
                  ", ".join("%s %d-%d in %d-%d" % row for row in rows),
                  ", ".join("%s %d-%d (%d) <%d" % c for c in columns)), file=sys.stderr)
        # Each name whole: its ink ends before its box, and it is the ink of the
        # name drawn alone, wide enough, in the system's GUI font at some
        # height (a name cut at its label's edge, F10 read as "F1(", has the
        # rows of its font and fewer columns than that font draws).
        for key, ink_top, ink_bottom, _, _ in rows:
            first_column, last_column = next((c[1], c[2]) for c in columns if c[0] == key)
            box_left = self.children[harness.SLOT_BOXES[key]]["rect"][0]
            with self.subTest(key=key, whole=True):
                self.assertLess(last_column, box_left)
                drawn = "/".join(
                    "".join("." if self.image.rgb(ox + x, oy + y) == face else "#"
                            for x in range(first_column, last_column + 1))
                    for y in range(ink_top, ink_bottom + 1))
                self.assertIn(drawn, self.alone(key), "%s is not drawn whole" % key)
        self.assertEqual(names_drawn, {cid: 5 for cid in LABELS},
                         "five key names in each label, each a run of rows")
        # Each name within the top third of its box's rows, all as far below
        # their boxes' tops within a pixel: level with its box, not drifting a
        # line further down each row.
        offsets = [ink_top - box_top for _, ink_top, _, box_top, _ in rows]
        for key, ink_top, ink_bottom, box_top, box_bottom in rows:
            with self.subTest(key=key):
                self.assertGreaterEqual(ink_top, box_top)
                self.assertLess(ink_bottom, box_top + (box_bottom - box_top) // 3)
        self.assertLessEqual(max(offsets) - min(offsets), 1, offsets)
        # As far as at 96 DPI, scaled, where the font is Wine's Western one.
        if self.ink_below_box_at_96 is not None:
            want = scaled(self.ink_below_box_at_96, self.dpi)
            self.assertTrue(all(abs(offset - want) <= 1 for offset in offsets),
                            "%r, want %d" % (offsets, want))

    def gui_font_height(self):
        """The system's GUI font's height in pixels (textink's first and largest)."""
        return int(self.desk.inspect("textink", "F").stdout.split()[0])

    def alone(self, text):
        """The pixels round the ink of the text drawn alone, wide enough, in
        the system's GUI font at each height from its own down (as
        inspect.exe textink prints them)."""
        lines = self.desk.inspect("textink", text).stdout.decode().split()
        return set(lines[1::2])

    def test_per_monitor_aware_as_the_exe_declares(self):
        # Windows 10 from 1703 takes PerMonitorV2, older ones dpiAware.
        aware, awareness = declared_dpi_awareness(os.path.join(harness.EXE_DIR, "vantrel.exe"))
        self.assertEqual(aware, "true")
        self.assertEqual(awareness[:1], ["PerMonitorV2"])
        # Wine gives the window that awareness (2: per monitor), and its DPI.
        declared, dpi = self.desk.inspect("dpi").stdout.split()
        self.assertEqual((int(declared), int(dpi)), (2, self.dpi))

    def test_the_last_box_of_each_column_takes_a_click(self):
        ox, oy = self.main["client_origin"]
        for key in ("F5", "F10"):
            cid = harness.SLOT_BOXES[key]
            left, top, right, bottom = self.children[cid]["rect"]
            with self.subTest(key=key):
                self.desk.x("xdotool", "mousemove", "--sync", str(ox + (left + right) // 2),
                            str(oy + (top + bottom) // 2), "click", "1")
                harness.wait_until(lambda: self.desk.dump().window()["focus_id"] == cid,
                                   "the focus in the box of %s" % key)


class At96(AtScale, harness.DesktopTest):
    dpi = 96


class At120(AtScale, harness.DesktopTest):
    dpi = 120


class At144(AtScale, harness.DesktopTest):
    dpi = 144


class At192(AtScale, harness.DesktopTest):
    dpi = 192


if __name__ == "__main__":
    harness.main()
