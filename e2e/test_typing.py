#!/usr/bin/env python3
"""Characters typed into a box from outside as input methods, the on-screen
keyboard and the emoji panel deliver them (KEYEVENTF_UNICODE, one UTF-16 unit
per key; unitype.exe) reach it whole, whatever Wine's code page: accents,
Cyrillic, CJK and an emoji. The box read back as UTF-16 holds exactly what was
typed, and F1 pastes it whole into an application asking for CF_UNICODETEXT.
Under code page 1252 and, in a prefix of its own, 936. (xdotool type would
prove nothing here: it remaps X keysyms on the fly and loses characters
outside the X keymap under Wine.)"""

import harness
from harness import wait_until

F1_BOX = harness.SLOT_BOXES["F1"]
TYPED = "café 日本 üß 😀 Ж"


class TypedCharactersArrive:
    code_page = None

    def type_unicode(self, text):
        path = self.desk.path("typed.bin")
        with open(path, "wb") as f:
            f.write(text.encode("utf-16-le"))
        proc = self.desk.start("unitype.exe", harness.winpath(path))
        self.assertEqual(self.desk.wait_exit(proc), 0, "unitype.exe put every key in")

    def test_typed_characters_stay_whole_and_paste_whole(self):
        self.assertEqual(int(self.desk.inspect("acp").stdout), self.code_page,
                         "Wine runs with the code page this test is about")
        proc = self.desk.start_vantrel()
        self.desk.wait_window()
        self.desk.focus(self.desk.x_window("Vantrel", proc))
        wait_until(lambda: self.desk.dump().window()["focus_id"] == F1_BOX, "the focus in F1's box")
        self.type_unicode(TYPED)
        held = []
        try:
            wait_until(lambda: held.append(self.desk.get_text(F1_BOX, unicode=True)) or
                       held[-1] == TYPED, "the typed text whole in F1's box")
        except harness.Timeout:
            self.fail("F1's box holds %r; typed was %r" % (held[-1] if held else None, TYPED))
        self.desk.screenshot("typing-%d" % self.code_page)
        receiver = harness.Receiver(self.desk, unicode=True)
        receiver.focus()  # hotkeys reach Wine only while a Wine window has the focus
        self.desk.key("F1")
        status, got = receiver.wait_paste(1)
        self.assertEqual(status, "ok")
        self.assertEqual(got.decode("utf-16-le"), TYPED)


class TypingWestern(TypedCharactersArrive, harness.DesktopTest):
    code_page = 1252


class TypingChinese(harness.ChineseCodePage, TypedCharactersArrive, harness.DesktopTest):
    pass


if __name__ == "__main__":
    harness.main()
