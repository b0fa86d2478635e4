#!/usr/bin/env python3
"""Every character a box shows reaches the application, whatever Wine's code
page: texts copied in another program and pasted into a box (which then holds
them whole) are pasted by the box's key into an application that asks for
CF_UNICODETEXT, as most do, and arrive whole; an application that asks for
CF_TEXT gets, byte for byte, what GetWindowTextA gives for the box: the
system's code page, '?' for what it cannot hold. Under code page 1252 and,
in a prefix of its own, 936."""

import harness

F1_BOX = harness.SLOT_BOXES["F1"]
WM_PASTE = 0x0302


def big_text():
    """About 1 MiB of UTF-16: lines of ASCII, accents, CJK and an emoji."""
    line = "%06d café – naïve 日本語 中文 😀 Grüße\r\n"
    text = "".join(line % i for i in range(15000))
    return text[:len(text) // 2]


TEXTS = [
    ("ascii", "plain ASCII, punctuation: ;:!?"),
    ("western", "café – naïve Grüße"),
    ("cjk", "日本語の文章 中文"),
    ("emoji", "😀 smile 👍"),
    ("mixed", "café – 日本語 😀 naïve"),
    ("crlf", "line one\r\nline two\r\n"),
    ("empty", ""),
    ("1 MiB", None),  # big_text()
]


class EveryCharacterArrives:
    code_page = None

    def put_into_box(self, text):
        """The user copies the text elsewhere and pastes it into F1's box."""
        self.desk.set_text(F1_BOX, b"")
        self.desk.set_clipboard_unicode(text)
        # The box lays out a megabyte of text for seconds on a busy machine.
        self.desk.inspect("--timeout", "60000", "send", str(F1_BOX), str(WM_PASTE), "0", "0",
                          timeout=120)

    def test_unicode_reader_gets_the_text_and_ansi_reader_gets_get_window_text_a(self):
        self.assertEqual(int(self.desk.inspect("acp").stdout), self.code_page,
                         "Wine runs with the code page this test is about")
        self.desk.start_vantrel()
        self.desk.wait_window()
        texts = [(name, big_text() if text is None else text) for name, text in TEXTS]
        # One application at a time: the one in front asks for CF_UNICODETEXT,
        # then one that asks for CF_TEXT.
        for unicode in (True, False):
            receiver = harness.Receiver(self.desk, unicode=unicode)
            receiver.focus()  # hotkeys reach Wine only while a Wine window has the focus
            for n, (name, text) in enumerate(texts, 1):
                with self.subTest(text=name, reader="CF_UNICODETEXT" if unicode else "CF_TEXT"):
                    self.put_into_box(text)
                    if unicode and len(text) < 65536:  # what a message between processes carries
                        self.assertEqual(self.desk.get_text(F1_BOX, unicode=True), text,
                                         "the box holds the text whole")
                    want = text.encode("utf-16-le") if unicode else self.desk.get_text(F1_BOX)
                    if text.isascii():
                        self.assertEqual(self.desk.get_text(F1_BOX), text.encode("ascii"))
                    self.desk.key("F1")
                    status, got = receiver.wait_paste(n, timeout=120)
                    self.assertEqual(status, "ok")
                    if got != want:
                        self.fail("%s: %d bytes, differ from byte %d on from %s" % (
                            "CF_UNICODETEXT" if unicode else "CF_TEXT", len(got),
                            first_difference(got, want),
                            "the text" if unicode else "GetWindowTextA's"))
                    if name == "mixed" and unicode:
                        self.desk.screenshot("text-%d" % self.code_page)
            self.desk.inspect("--title", "Receiver", "close")
            self.desk.wait_exit(receiver.proc)


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


class TextWestern(EveryCharacterArrives, harness.DesktopTest):
    code_page = 1252


class TextChinese(harness.ChineseCodePage, EveryCharacterArrives, harness.DesktopTest):
    pass


if __name__ == "__main__":
    harness.main()
