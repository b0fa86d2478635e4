#!/usr/bin/env python3
"""Every user can tell the boxes apart: a screen reader in another process
hears each box named by its key, and the key names and the boxes' texts stand
out in a high-contrast colour scheme as in the default one."""

import os

import harness
from harness import colorref_rgb

ROLE_SYSTEM_TEXT = 42
# Where the labels stand in the client area (96 DPI): left, top, width, height.
LABELS = {"F1": (6, 8, 16, 368), "F6": (186, 8, 18, 368)}
BOX_TEXT = b"Hello"
# Windows' "High Contrast Black", as HKCU\Control Panel\Colors holds it.
HIGH_CONTRAST = {"ButtonFace": "0 0 0", "ButtonText": "255 255 255",
                 "Window": "0 0 0", "WindowText": "255 255 255"}
COLORS_KEY = "HKCU\\Control Panel\\Colors"
STAND_OUT = 96  # the least brightness difference between text and its background


def brightness(rgb):
    r, g, b = rgb
    return (299 * r + 587 * g + 114 * b) // 1000


def accessible_boxes(desk, pid):
    """{child id: (role, name)} of every box, read by accprobe.exe."""
    result = harness.run_captured(
        harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "accprobe.exe"), str(pid)],
        desk.env, timeout=120)
    if result.returncode != 0:
        raise AssertionError("accprobe.exe: exit %d: %s" % (
            result.returncode, result.stderr.decode(errors="replace").strip()))
    boxes = {}
    for line in result.stdout.decode().splitlines():
        cid, role, name = line.split()
        boxes[int(cid)] = (int(role), b"" if name == "-" else bytes.fromhex(name))
    return boxes


class Scheme:
    """Mixed into a DesktopTest: one start of Vantrel with a text in the F1
    box, a screenshot, and what is drawn where."""

    @classmethod
    def start(cls):
        cls.proc = cls.desk.start_vantrel()
        cls.seen = cls.desk.wait_window()
        cls.desk.set_text(harness.SLOT_BOXES["F1"], BOX_TEXT)
        cls.main = cls.desk.wait_window().window()
        cls.origin = cls.main["client_origin"]
        ox, oy = cls.origin

        def drawn():  # the box draws its new text when its thread next gets to it
            image = harness.Image(cls.desk.screenshot("access-" + cls.__name__))
            return image if len(image.colours(ox + 32, oy + 10, ox + 172, oy + 24)) > 1 else None
        cls.image = harness.wait_until(drawn, "the text drawn in the F1 box")

    def setUp(self):
        pass  # the program runs for the whole class

    def region(self, left, top, right, bottom):
        ox, oy = self.origin
        return [self.image.rgb(ox + x, oy + y) for y in range(top, bottom) for x in range(left, right)]

    def assert_stands_out(self, pixels, background, what):
        self.assertIn(background, pixels, "%s: the background is drawn" % what)
        contrast = max(abs(brightness(p) - brightness(background)) for p in pixels)
        self.assertGreaterEqual(contrast, STAND_OUT, "%s: the text does not stand out" % what)

    def check_key_names_and_box_text(self, face, window):
        for first, (left, top, width, height) in LABELS.items():
            for row in range(5):
                key = "F%d" % (int(first[1:]) + row)
                with self.subTest(key=key):
                    y = top + 72 * row
                    self.assert_stands_out(self.region(left, y, left + width, y + 12), face,
                                           "the key name %s" % key)
        # The text of the F1 box, inside its 2-pixel edge.
        self.assert_stands_out(self.region(32, 10, 172, 24), window, "the text of the F1 box")


class DefaultScheme(Scheme, harness.DesktopTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start()

    def test_each_box_is_an_editable_text_named_by_its_key(self):
        boxes = accessible_boxes(self.desk, self.main["pid"])
        self.assertEqual(boxes, {cid: (ROLE_SYSTEM_TEXT, key.encode())
                                 for key, cid in harness.SLOT_BOXES.items()})

    def test_black_on_the_face_and_on_white_as_always(self):
        face = colorref_rgb(self.seen.btnface)
        self.check_key_names_and_box_text(face, (255, 255, 255))
        left, top, width, height = LABELS["F1"]
        self.assertIn((0, 0, 0), self.region(left, top, left + width, top + 12))
        self.assertIn((0, 0, 0), self.region(32, 10, 172, 24))


class HighContrastScheme(Scheme, harness.DesktopTest):
    # A prefix of its own, so that the other tests keep the default colours.
    desktop_prefix = os.path.join(harness.OUT_DIR, "wineprefix-contrast")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name, value in HIGH_CONTRAST.items():
            cls.desk.x(*harness.WINE_COMMAND, "reg", "add", COLORS_KEY, "/v", name, "/t", "REG_SZ",
                       "/d", value, "/f")
        cls.desk.restart_wine()  # the colours are read when Wine starts
        cls.start()

    def test_key_names_and_box_texts_stand_out(self):
        self.assertEqual(self.seen.btnface, 0, "the scheme's button face is black")
        self.check_key_names_and_box_text((0, 0, 0), (0, 0, 0))
        # The boxes are drawn in the scheme's window colour.
        self.assertEqual(set(self.region(40, 40, 170, 68)), {(0, 0, 0)})


if __name__ == "__main__":
    harness.main()
