#!/usr/bin/env python3
"""The window at display scales of 100 % to 200 % as another program sees it.
Each scale has a Wine prefix of this test's own with that LogPixels (96, 120,
144, 192), made once under build/e2e and kept. Read from outside: the client
area and every control's rectangle; from a screenshot (build/e2e/scale-DPI.png):
each key name at the top of its box's row (the rows of its pixels against the
box's rectangle), every box white inside the window; with the mouse: the last
box of each column takes the focus. test_gui_font.py runs the same on systems
with other GUI fonts."""

import os
import sys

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


def ink_rows(image, left, top, right, bottom, background):
    """The runs of rows (first, last) in which something other than the
    background is drawn."""
    runs, start = [], None
    for y in range(top, bottom):
        inked = any(image.rgb(x, y) != background for x in range(left, right))
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            runs.append((start, y - 1))
            start = None
    if start is not None:
        runs.append((start, bottom - 1))
    return runs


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
        names_drawn = {}
        for cid, first in LABELS.items():
            left, top, right, bottom = self.children[cid]["rect"]
            names = ink_rows(self.image, ox + left, oy + top, ox + right, oy + min(bottom, ch), face)
            names_drawn[cid] = len(names)
            for k, (ink_top, ink_bottom) in enumerate(names[:5]):
                key = "F%d" % (first + k)
                box = self.children[harness.SLOT_BOXES[key]]["rect"]
                rows.append((key, ink_top - oy, ink_bottom - oy, box[1], box[3]))
        print("\n%d DPI%s: client %dx%d; each key name's rows against its box's: %s" % (
            self.dpi, self.system and ", " + self.system, cw, ch,
            ", ".join("%s %d-%d in %d-%d" % row for row in rows)), file=sys.stderr)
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
