#!/usr/bin/env python3
"""Another program floods Vantrel with what any program may send it (our
hostile.exe): 0x8075 with random values to every window, WM_HOTKEY with
identifiers out of range and in range for keys Vantrel could not register, and
WM_SETTEXT too large to be carried between processes. Vantrel keeps running,
keeps the user's texts, writes nothing to the clipboard and pastes nothing;
the next real key press still pastes.

Then what closes or floods: WM_CLOSE and SC_CLOSE to every child, after which
each of F1-F10 still pastes its own text; and presses sent and posted as fast
as they go for three seconds, during which another program's WM_GETTEXT is
answered within 100 ms and no sender waits longer than one press, and a
WM_CLOSE or WM_QUIT posted half-way through a flood of sent or posted presses
ends Vantrel within half a second: its window is hidden, its destruction
begun. (Wine's queues have no limit: a program that posts faster than the
window takes its messages leaves a WM_CLOSE behind thousands of presses, where
Windows refuses posts beyond 10,000. Wine's X11 driver, with no window manager
on the display, then holds the window's hiding for two seconds, as on every
close here.) Each run's figures are appended to build/e2e/hostile-flood.txt."""

import os

import harness
from harness import SLOT_BOXES, refusal, wait_until

WM_CHAR = 0x0102
WM_QUIT = 0x0012
# Keys another program holds: their identifiers (33003, 33008) are in
# Vantrel's range, but no box has them.
HELD = ["F3", "F8"]
HELD_IDS = ["33003", "33008"]
SEED = "0x5eed"
ROUNDS = "100"
CLIPBOARD_MARK = b"the clipboard as the user left it"
KEYS = ["F%d" % n for n in range(1, 11)]
F1_ID = "33001"  # the identifier Vantrel hands F1 when it holds every key
FLOOD_MS = "3000"
# The bounds below hold on a machine of full speed; on one that is SLOW times
# slower (an emulator), every step of the program is too, and so are they.
ANSWER_BOUND_MS = 100 * harness.SLOW
# One press, each of its waits at its bound: the previous paste's read (500 ms),
# the clipboard's retry (100 ms) and a clipboard manager's read (150 ms).
ONE_PRESS_MS = 750 * harness.SLOW
END_BOUND_MS = 500 * harness.SLOW


class Hostile(harness.DesktopTest):

    def start_with_keys_held(self):
        ready = self.desk.path("keyholder.ready")
        self.desk.start("keyholder.exe", harness.winpath(ready), *HELD)
        self.desk.wait_file(ready, b"ready")
        proc = self.desk.start_vantrel()
        for key in HELD:
            def shown():
                boxes = [b for b in self.desk.dump().boxes if b["visible"]]
                return boxes if len(boxes) == 1 and harness.box_text(boxes[0]) == refusal(key) else None
            wait_until(shown, "the message for %s" % key)
            self.desk.inspect("answer", str(harness.IDOK))
            wait_until(lambda: not [b for b in self.desk.dump().boxes
                                    if b["visible"] and harness.box_text(b) == refusal(key)],
                       "the message for %s to go" % key)
        self.desk.wait_window()
        return proc

    def run_hostile(self, *args):
        """hostile.exe with these arguments; its report's lines by first word."""
        report = self.desk.path("hostile.report")
        result = harness.run_captured(
            harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "hostile.exe"),
                                    harness.winpath(report)] + list(args),
            self.desk.env, 300)
        with open(report) as f:
            lines = f.read().splitlines()
        self.assertEqual(result.returncode, 0, lines)
        self.assertEqual(lines[-1], "done")
        return {line.split()[0]: line.split() for line in lines}

    def fill_every_box(self):
        texts = {key: ("text of %s\r\n" % key).encode() * 2 for key in KEYS}
        for key, text in texts.items():
            self.desk.set_text(SLOT_BOXES[key], text)
        return texts

    def test_children_closed_by_another_program_stay(self):
        proc = self.desk.start_vantrel()
        self.desk.wait_window()
        texts = self.fill_every_box()
        children = sorted(c["id"] for c in self.desk.dump().window()["children"])

        steps = self.run_hostile("close")
        self.assertEqual(steps["close"][1:9], ["sent", "44", "failed", "0", "posted", "22",
                                               "failed", "0"],
                         "every message reached its child, which answered")
        self.desk.sync()
        self.assertEqual(sorted(c["id"] for c in self.desk.dump().window()["children"]), children)
        self.assertEqual({k: v[0] for k, v in self.boxes().items()},
                         {SLOT_BOXES[key]: text for key, text in texts.items()})

        receiver = harness.Receiver(self.desk)
        receiver.focus()
        for n, key in enumerate(KEYS, 1):
            self.desk.key(key)
            self.assertEqual(receiver.wait_paste(n), ("ok", texts[key]), key)
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(proc), 0)

    def flood(self, kinds, *end):
        """Vantrel with a text in every box and the receiver in front, flooded
        with F1's presses (sent, posted or both); returns the process, the
        texts, the receiver and the report."""
        proc = self.desk.start_vantrel()
        self.desk.wait_window()
        texts = self.fill_every_box()
        receiver = harness.Receiver(self.desk)
        receiver.focus()
        steps = self.run_hostile("flood", FLOOD_MS, F1_ID, kinds, *end)
        flood = steps["flood"]
        sent, slowest, posted, asks, longest, wrong = (int(flood[i]) for i in (2, 4, 6, 8, 10, 12))
        with open(os.path.join(harness.OUT_DIR, "hostile-flood.txt"), "a") as f:
            f.write("%s %s %s hidden %s gone %s\n" % (
                kinds, " ".join(end) or "-", " ".join(flood[1:]),
                " ".join(steps.get("hidden", ["hidden", "-"])[1:]),
                " ".join(steps.get("gone", ["gone", "-"])[1:])))
        self.assertGreater(sent + posted, 0)
        self.assertGreater(asks, 0)
        self.assertEqual(wrong, 0, "every answer was F2's text")
        self.assertLessEqual(longest, ANSWER_BOUND_MS, "the longest answer, in ms")
        self.assertLessEqual(slowest, ONE_PRESS_MS, "the longest a sender waited, in ms")
        return proc, texts, receiver, steps

    def test_a_flood_of_presses_leaves_the_window_answering(self):
        for kinds in ("sent", "posted", "both"):
            with self.subTest(kinds):
                try:
                    if kinds == "sent":
                        self.flood_then_press(kinds)
                    else:
                        # Every posted press is pasted, in order (it may be the
                        # user's): the pastes go on long after; only the answers count.
                        self.flood(kinds)
                finally:
                    self._end_programs()

    def flood_then_press(self, kinds):
        proc, texts, receiver, _ = self.flood(kinds)
        self.assertIsNone(proc.poll(), "Vantrel keeps running")
        self.assertEqual({k: v[0] for k, v in self.boxes().items()},
                         {SLOT_BOXES[key]: text for key, text in texts.items()})
        # The user's own press pastes its text, after the presses of the flood
        # still waiting.
        count = len(receiver.pastes())
        receiver.focus()
        self.desk.key("F6")
        def pasted():
            later = [p[1:] for p in receiver.pastes()[count:]]
            return later if ("ok", texts["F6"]) in later else None
        later = wait_until(pasted, "F6's paste", timeout=60)
        self.assertEqual(later[-1], ("ok", texts["F6"]))
        self.assertTrue(all(p == ("ok", texts["F1"]) for p in later[:-1]), later[:-1])
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(proc), 0)

    def test_a_close_or_quit_posted_during_a_flood_ends_it(self):
        # Sent presses leave the posted close its turn; posted ones put it
        # behind thousands of presses, which run for a quarter of a second
        # more at most before the window goes. A WM_QUIT ends the loop, or,
        # behind posted presses, closes the window as a WM_CLOSE does.
        for kinds in ("sent", "posted", "both"):
            for end in ("close", "quit"):
                with self.subTest(kinds=kinds, end=end):
                    try:
                        proc, _, _, steps = self.flood(kinds, end)
                        self.assertEqual(steps["hidden"][1], "after", "the window was hidden")
                        self.assertLessEqual(int(steps["hidden"][2]), END_BOUND_MS, "ms to hide")
                        self.assertEqual(steps["gone"][1], "after", "the window went")
                        self.assertEqual(self.desk.wait_exit(proc), 0)
                    finally:
                        self._end_programs()

    def test_a_quit_posted_with_the_paste_unread_leaves_it_on_the_clipboard(self):
        # A WM_QUIT another program posts ends the message loop with the window
        # still there, before the application has read the last paste.
        proc = self.desk.start_vantrel()
        self.desk.wait_window()
        self.desk.set_text(SLOT_BOXES["F1"], b"not read yet")
        receiver = harness.Receiver(self.desk, unread=True)
        receiver.focus()
        self.desk.key("F1")
        wait_until(lambda: ("scan", 0x56, 1) in [r[:3] for r in receiver.records()],
                   "the Ctrl+V in the receiver")
        self.desk.inspect("post", "0", str(WM_QUIT), "0", "0")
        self.assertEqual(self.desk.wait_exit(proc), 0, "closed as closing does: no error box")
        self.assertEqual(self.desk.clipboard(), b"not read yet")

    def boxes(self):
        return {c["id"]: (c["text"], c["shown"]) for c in self.desk.dump().window()["children"]
                if c["id"] in SLOT_BOXES.values()}

    def test_messages_from_another_program_change_nothing(self):
        proc = self.start_with_keys_held()
        texts = {key: ("text of %s, typed by the user\r\n" % key).encode() * 3
                 for key in SLOT_BOXES if key not in HELD}
        for key, text in texts.items():
            self.desk.set_text(SLOT_BOXES[key], text)
        before = self.boxes()

        # The clipboard holds something of the user's; a receiver has the focus,
        # so a Ctrl+V sent by mistake would show there.
        ready = self.desk.path("clipholder.ready")
        self.desk.start("clipholder.exe", harness.winpath(ready), CLIPBOARD_MARK.decode())
        self.desk.wait_file(ready, b"ready")
        self.desk.inspect("--title", "ClipHolder", "close")
        wait_until(lambda: self.desk.clipboard() == CLIPBOARD_MARK, "the user's text on the clipboard")
        receiver = harness.Receiver(self.desk)
        receiver.focus()

        report = self.desk.path("hostile.report")
        result = harness.run_captured(
            harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "hostile.exe"),
                                    harness.winpath(report), SEED, ROUNDS] + HELD_IDS,
            self.desk.env, 300 * harness.SLOW)
        with open(report) as f:
            lines = f.read().splitlines()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(lines[-1], "done")
        steps = {line.split()[0]: line.split() for line in lines}
        # The main window, its twelve controls and the boxes' ten key names.
        self.assertEqual(steps["windows"][1:4], ["23", "boxes", "10"])
        for step in ("feedback", "zero", "hotkey"):
            sent, send_failed, posted, post_failed = (int(steps[step][i]) for i in (2, 4, 6, 8))
            self.assertGreater(sent, 0)
            self.assertEqual((send_failed, post_failed), (0, 0),
                             "%s: every message reached Vantrel, which answered" % step)
        self.assertEqual(steps["settext"][4], "0",
                         "this Wine carries 2 MiB between processes; the oversized send is not one")

        # Posted messages are taken in order: once a character posted now has
        # arrived, all of hostile.exe's have been handled. It goes to a hidden
        # box (F3's, refused), which holds no text of the user's.
        self.desk.inspect("post", str(SLOT_BOXES["F3"]), str(WM_CHAR), str(ord("z")), "0")
        wait_until(lambda: self.boxes()[SLOT_BOXES["F3"]][0] == b"z", "Vantrel done with the flood")
        self.assertIsNone(proc.poll(), "Vantrel keeps running")
        self.assertEqual([harness.box_text(b) for b in self.desk.dump().boxes], [], "and shows no message")
        after = self.boxes()
        after[SLOT_BOXES["F3"]] = before[SLOT_BOXES["F3"]]
        self.assertEqual(after, before, "every text and every box's visibility as they were")
        self.assertEqual(receiver.records(), [], "no Ctrl+V, no key at all")
        self.assertEqual(self.desk.clipboard(), CLIPBOARD_MARK, "the clipboard untouched")

        # A real key press still pastes, and only its own box.
        receiver.focus()
        self.desk.key("F6")
        self.assertEqual(receiver.wait_paste(1), ("ok", texts["F6"]))
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(proc), 0)
        self.assertEqual(len(receiver.pastes()), 1)


if __name__ == "__main__":
    harness.main()
