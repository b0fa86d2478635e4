#!/usr/bin/env python3
"""What a user reads and what other programs see: Vantrel's own messages read
right whatever Wine's code page is (Western 1252 by default, and 936 under a
zh_CN.GBK locale), and after a paste the clipboard's owner is Vantrel's main
window."""

import harness
from harness import refusal, wait_until


class RefusalReadsRight:
    """With F6 held by another program, the refusal box, read from outside in
    UTF-16, says 注册F6失败 under the caption 信息：."""

    code_page = None

    def test_refusal_box_reads_right(self):
        self.assertEqual(int(self.desk.inspect("acp").stdout), self.code_page,
                         "Wine runs with the code page this test is about")
        ready = self.desk.path("keyholder.ready")
        self.desk.start("keyholder.exe", harness.winpath(ready), "F6")
        self.desk.wait_file(ready, b"ready")
        proc = self.desk.start_vantrel()
        pid = self.desk.wait_window(shown=False).window()["pid"]

        def box_shown():
            boxes = [b for b in self.desk.dump(pid).boxes_of(pid) if b["visible"]]
            return boxes[0] if len(boxes) == 1 and harness.box_text(boxes[0]) else None
        box = wait_until(box_shown, "the message for F6")
        self.assertEqual(harness.box_text(box), refusal("F6"))
        self.assertEqual(box["title_w"], harness.REFUSAL_CAPTION)
        self.desk.screenshot("own-texts-%d" % self.code_page)

        self.desk.inspect("--pid", str(pid), "answer", str(harness.IDOK))
        self.desk.wait_window(pid)
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(proc), 0)


class OwnTextsWestern(RefusalReadsRight, harness.DesktopTest):
    code_page = 1252

    def test_after_a_paste_the_clipboard_belongs_to_the_main_window(self):
        self.desk.start_vantrel()
        main = self.desk.wait_window().window()["hwnd"]
        receiver = harness.Receiver(self.desk)
        receiver.focus()
        self.desk.set_text(110, b"owned")
        self.desk.key("F1")
        self.assertEqual(receiver.wait_paste(1), ("ok", b"owned"))
        owner = int(self.desk.inspect("clipowner").stdout)
        self.assertEqual(owner, main, "GetClipboardOwner() seen from another process")


class OwnTextsChinese(harness.ChineseCodePage, RefusalReadsRight, harness.DesktopTest):
    pass


if __name__ == "__main__":
    harness.main()
