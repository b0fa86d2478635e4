#!/usr/bin/env python3
"""The window of test_scale.py, at 96 and 144 DPI, on systems whose GUI font is
not Wine's Western one, and whose font's line is therefore not 12 pixels at 96
DPI: a Chinese system (code page 936, its texts drawn in WenQuanYi Zen Hei, a
16-pixel line) and a Western one drawing its GUI font ("MS Shell Dlg") in
DejaVu Sans (13 pixels). Each key name must still lie at the top of its box's
row, measured from a screenshot (build/e2e/scale-DPI-SYSTEM.png) against the
box's rectangle read from outside, and the rest of test_scale.py holds as well.
Each system and scale has a prefix of this test's own, made once under
build/e2e and kept."""

import harness
from test_scale import AtScale


class OnAChineseSystem(harness.ChineseCodePage, AtScale):
    system = "936"
    ink_below_box_at_96 = None

    def test_wine_runs_with_code_page_936(self):
        self.assertEqual(int(self.desk.inspect("acp").stdout), 936)


class WithAnotherGuiFont(AtScale):
    system = "guifont"
    desktop_fonts = {"MS Shell Dlg": "DejaVu Sans"}
    ink_below_box_at_96 = None


class ChineseAt96(OnAChineseSystem, harness.DesktopTest):
    dpi = 96


class ChineseAt144(OnAChineseSystem, harness.DesktopTest):
    dpi = 144


class AnotherFontAt96(WithAnotherGuiFont, harness.DesktopTest):
    dpi = 96


class AnotherFontAt144(WithAnotherGuiFont, harness.DesktopTest):
    dpi = 144


if __name__ == "__main__":
    harness.main()
