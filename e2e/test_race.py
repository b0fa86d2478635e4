#!/usr/bin/env python3
"""Fast presses into an application that reads the clipboard once per Ctrl+V
(receiver.exe opens it once, as the system's edit control does, and pastes
nothing when it is busy), on an idle machine and with both cores kept busy.

Each box holds a short token of its own and no key follows one of the keys
just before it, so the receiver's log shows every press that was lost (no
paste, or the clipboard busy), every paste of another press's text, and every
paste beyond the presses.

Other programs read the clipboard too: a clipboard manager reads every new
content at once, holding the clipboard open meanwhile, and under Wine anything
reading the X clipboard reaches the Windows clipboard through Wine. The table
runs the presses beside each of these readers (READERS); the tests run one of
them.

    python3 e2e/test_race.py           the tests (`make test` runs them)
    python3 e2e/test_race.py --table [PRESSES [READER ...]]
                                       every pace on an idle and on a loaded
                                       machine, beside each reader (or the
                                       ones named: none, honour, all, x), as a
                                       table; the receiver asks for
                                       CF_UNICODETEXT
"""

import contextlib
import difflib
import random
import sys
import unittest

import harness
from harness import SLOT_BOXES, wait_until

EM_SETREADONLY = 0x00CF
ES_READONLY = 0x0800
VK_F1 = 0x70
VK_F10 = 0x79
VK_F12 = 0x7B
KEYS = list(SLOT_BOXES)
TOKENS = {key: ("<%s>" % key).encode() for key in KEYS}
# (name, milliseconds between keys as xdotool --delay takes them)
PACES = [("machine", 1), ("12 ms", 12), ("40 ms", 40)]
PRESSES = 150
# On a machine many times slower (an emulator), fast presses say nothing about
# the program: keys come faster than a receiver there takes a paste, the
# press before gives up waiting for it, and presses are lost for any build.
# There the presses come at a pace it keeps, fewer of them, and every one must
# paste, in order; the fast paces and the readers are left to the real machine.
SLOW_MACHINE = harness.SLOW > 1
if SLOW_MACHINE:
    PACES = [("%d ms" % (100 * harness.SLOW), int(100 * harness.SLOW))]
    PRESSES = 30
timing = unittest.skipIf(SLOW_MACHINE, "about fast presses: run on a machine of full speed")
# What reads the clipboard besides the application in front, as the table
# names them.
READERS = {
    "none": "(a) no other reader",
    "honour": "(b) a manager that honours the markers",
    "all": "(c) a manager that reads every change",
    "x": "(d) the X clipboard read in a loop",
}


def press_order(count, seed):
    """Random keys, none equal to either of the two before it: a paste of a
    neighbour's text never matches by chance."""
    rng = random.Random(seed)
    order = []
    while len(order) < count:
        key = rng.choice(KEYS)
        if key not in order[-2:]:
            order.append(key)
    return order


def score(order, pastes):
    """(lost, wrong, extra) of the presses in order against the receiver's
    pastes, lined up in order: a press is lost when no paste of its own text
    lines up with it (nothing was pasted, the clipboard was busy, or another
    text came instead); a paste is wrong when it brought a text but not the
    one of the press it lines up with (a later press's text pasted twice
    counts here); extra are the pastes beyond the number of presses."""
    want = [TOKENS[k] for k in order]
    got = [text if status == "ok" else None for status, text in pastes]
    matcher = difflib.SequenceMatcher(None, want, got, autojunk=False)
    right = sum(block.size for block in matcher.get_matching_blocks())
    brought = sum(1 for text in got if text is not None)
    return len(want) - right, brought - right, max(0, len(got) - len(want))


class OtherReader:
    """What one of READERS read during a run: texts (str) and the reads that
    found the clipboard busy, brought nothing or skipped the content."""

    def __init__(self, kind):
        self.kind = kind
        self.texts = []
        self.missed = 0
        self.skipped = 0
        self.unanswered = 0

    def tokens(self):
        """How many of its reads brought a box's text."""
        return sum(1 for text in self.texts if text.encode() in TOKENS.values())

    def summary(self):
        if self.kind == "none":
            return "-"
        if self.kind == "x":
            return "%d read, %d missed, %d unanswered" % (len(self.texts), self.missed,
                                                         self.unanswered)
        return "%d read, %d skipped, %d missed" % (len(self.texts), self.skipped, self.missed)


@contextlib.contextmanager
def other_reader(desk, kind):
    """Runs the reader of that kind (a key of READERS) beside Vantrel for the
    block; yields an OtherReader, filled in when the block ends."""
    seen = OtherReader(kind)
    if kind == "none":
        yield seen
    elif kind in ("honour", "all"):
        watcher = harness.ClipWatcher(desk, kind)
        try:
            yield seen
        finally:
            watcher.stop()
            for record in watcher.records():
                if record[0] == "skip":
                    seen.skipped += 1
                elif record[1] == "ok":
                    seen.texts.append(record[2])
                else:
                    seen.missed += 1
    elif kind == "x":
        reader = harness.XClipboardReader(desk).start()
        try:
            yield seen
        finally:
            reader.stop()
            seen.texts = [text.decode(errors="replace") for text in reader.texts]
            seen.missed = reader.failed
            seen.unanswered = reader.unanswered
    else:
        raise ValueError("no reader %r (%s)" % (kind, ", ".join(READERS)))


class RaceDesk:
    """Vantrel with a token in every box and the receiver in front."""

    def __init__(self, desk, unicode=False):
        """unicode: the receiver asks for CF_UNICODETEXT, as most applications."""
        self.desk = desk
        self.proc = desk.start_vantrel()
        desk.wait_window()
        for key in KEYS:
            desk.set_text(SLOT_BOXES[key], TOKENS[key])
        self.unicode = unicode
        self.receiver = harness.Receiver(desk, unicode=unicode)
        self.receiver.focus()
        self.marks = 0

    def barrier(self):
        """Returns once everything pressed so far has been handled. F12 (no
        hotkey, and logged by the receiver whatever modifier Vantrel holds down
        at that moment) reaches the receiver after the keys before it, so every
        hotkey has been passed on to Vantrel; EM_SETREADONLY posted to a box
        after that takes effect once Vantrel has handled every hotkey before it
        (a posted message, not input, which a press waiting for a read would
        serve early); and a second F12 reaches the receiver after the Ctrl+Vs."""
        self._mark()
        box = SLOT_BOXES["F3"]
        self.desk.inspect("post", str(box), str(EM_SETREADONLY), "1", "0")
        wait_until(lambda: self._box(box)["style"] & ES_READONLY, "Vantrel done with the presses",
                   timeout=300)
        self.desk.inspect("send", str(box), str(EM_SETREADONLY), "0", "0")
        self._mark()

    def _mark(self):
        self.marks += 1
        self.desk.key("F12")
        wait_until(lambda: sum(1 for r in self.receiver.records() if r[:2] == ("key", VK_F12)) >= self.marks,
                   "F12 number %d in the receiver" % self.marks, timeout=300)

    def _box(self, cid):
        return [c for c in self.desk.dump().window()["children"] if c["id"] == cid][0]

    def run(self, order, delay_ms):
        """Presses the keys at that pace; returns (lost, wrong, extra), the
        pastes, and the presses that reached the receiver as keys with Ctrl
        held (not as hotkeys: they came between the events of a Ctrl+V)."""
        records = len(self.receiver.records())
        self.desk.x("xdotool", "key", "--delay", str(delay_ms), *order, timeout=300)
        self.barrier()
        new = self.receiver.records()[records:]
        pastes = [r[1:] for r in new if r[0] == "paste"]
        if self.unicode:  # the tokens are ASCII: as bytes, whatever the format
            pastes = [(status, text.decode("utf-16-le", errors="replace").encode())
                      for status, text in pastes]
        swallowed = [r[1] - VK_F1 + 1 for r in new
                     if r[0] == "key" and VK_F1 <= r[1] <= VK_F10 and r[2] & 1]
        return score(order, pastes), pastes, ["F%d" % n for n in swallowed]


def measure(desk, presses, loaded, readers, seed=11):
    """{(reader, pace): (lost, wrong, extra, lost with Ctrl held, pastes that
    found the clipboard busy, what the reader read)} for one load; every
    reader sees the same presses."""
    race = RaceDesk(desk, unicode=True)
    results = {}
    with harness.cpu_hog(loaded):
        for kind in readers:
            for n, (name, delay) in enumerate(PACES):
                with other_reader(desk, kind) as reader:
                    (lost, wrong, extra), pastes, swallowed = race.run(
                        press_order(presses, seed + n), delay)
                busy = sum(1 for status, _ in pastes if status == "busy")
                results[kind, name] = (lost, wrong, extra, len(swallowed), busy, reader.summary())
                print("%s, %s, %s: %d lost (%d with Ctrl held, %d pastes found the clipboard "
                      "busy), %d wrong, %d extra; reader: %s"
                      % (kind, "loaded" if loaded else "idle", name, lost, len(swallowed), busy,
                         wrong, extra, reader.summary()), file=sys.stderr, flush=True)
    race.desk.inspect("close")
    desk.wait_exit(race.proc)
    return results


class Race(harness.DesktopTest):

    def check(self, loaded):
        race = RaceDesk(self.desk)
        with harness.cpu_hog(loaded):
            for n, (name, delay) in enumerate(PACES):
                with self.subTest(pace=name):
                    order = press_order(PRESSES, 11 + n)
                    (lost, wrong, extra), pastes, swallowed = race.run(order, delay)
                    print("%s, %s: %d presses, %d lost (%d came with Ctrl held), %d wrong, %d extra"
                          % ("loaded" if loaded else "idle", name, len(order), lost, len(swallowed),
                             wrong, extra))
                    self.assertEqual((wrong, extra), (0, 0), "no paste of another box, none twice")
                    if delay >= 12:
                        # Every press is pasted, in order.
                        busy = sum(1 for status, _ in pastes if status != "ok")
                        self.assertEqual((lost, swallowed), (0, []),
                                         "every press pasted: %d pastes of %d presses, %d of them "
                                         "found no text or a busy clipboard; presses that came "
                                         "with Ctrl held: %s" % (len(pastes), len(order), busy, swallowed))
        self.assertIsNone(race.proc.poll(), "Vantrel keeps running")
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(race.proc), 0)

    def test_fast_presses_on_an_idle_machine(self):
        self.check(loaded=False)

    @timing
    def test_fast_presses_with_both_cores_busy(self):
        self.check(loaded=True)

    @timing
    def test_beside_a_manager_no_press_pastes_another_text_and_at_most_one_is_lost(self):
        # The manager asks for each promised text as soon as it is on the
        # clipboard, usually before the receiver's Ctrl+V does.
        race = RaceDesk(self.desk, unicode=True)
        with other_reader(self.desk, "all") as reader:
            order = press_order(PRESSES, 31)
            (lost, wrong, extra), pastes, swallowed = race.run(order, 40)
        busy = sum(1 for status, _ in pastes if status == "busy")
        print("beside a manager, 40 ms: %d presses, %d lost (%d came with Ctrl held, %d pastes "
              "found the clipboard busy), %d wrong, %d extra; the manager: %s"
              % (len(order), lost, len(swallowed), busy, wrong, extra, reader.summary()))
        self.assertGreater(reader.tokens(), 0, "the manager read the pasted texts")
        self.assertEqual((wrong, extra), (0, 0), "no paste of another box, none twice")
        self.assertLessEqual(lost, 1, "at most one press lost: %d pastes of %d presses, %d of "
                             "them found the clipboard busy" % (len(pastes), len(order), busy))
        self.assertIsNone(race.proc.poll(), "Vantrel keeps running")
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(race.proc), 0)


    @timing
    def test_a_reader_holding_the_clipboard_gets_the_previous_text_as_the_next_key_goes_down(self):
        # A reader that reads one format after another opens the clipboard and,
        # a moment later, asks for the text promised before (the receiver took
        # CF_UNICODETEXT; CF_TEXT is still a promise), just as the next key is
        # pressed. The press waits for the clipboard and answers the request
        # meanwhile: the reader gets the previous text and lets go, and the
        # press pastes its own.
        race = RaceDesk(self.desk, unicode=True)
        keys = ["F1", "F2", "F3", "F4", "F5", "F6", "F7"]
        self.desk.key(keys[0])
        race.barrier()
        for previous, key in zip(keys, keys[1:]):
            with self.subTest(key=key):
                records = len(race.receiver.records())
                ready = self.desk.path("reader.ready")
                reader = self.desk.start("clipholder.exe", "--ask", str(READER_ASKS_AFTER_MS),
                                         harness.winpath(ready))
                wait_until(lambda: b"ready" in _read(ready), "the reader holding the clipboard",
                           timeout=60, interval=0.002)
                self.desk.key(key)
                self.assertEqual(self.desk.wait_exit(reader), 0)
                race.barrier()
                pastes = [r[1:] for r in race.receiver.records()[records:] if r[0] == "paste"]
                got = _read(ready).split(b"got ")[-1].strip()
                self.assertEqual(bytes.fromhex(got.decode()) if got != b"none" else None,
                                 TOKENS[previous], "the reader got the previous text")
                self.assertEqual(pastes, [("ok", TOKENS[key].decode().encode("utf-16-le"))],
                                 "the press pasted its own text")
        self.assertIsNone(race.proc.poll(), "Vantrel keeps running")
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(race.proc), 0)


# How long the reader holds the clipboard before it asks: the next key goes down
# meanwhile, and its press waits for the clipboard up to a tenth of a second.
READER_ASKS_AFTER_MS = 60


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def table(presses, readers):
    rows = []
    with harness.WineDesktop("RaceTable") as desk:
        for loaded in (False, True):
            results = measure(desk, presses, loaded, readers)
            for kind in readers:
                for name, _ in PACES:
                    rows.append((kind, name, "busy" if loaded else "idle", results[kind, name]))
            for proc in desk.procs:
                if proc.poll() is None:
                    proc.kill()
            desk.procs.clear()
    print("| other reader | pace | machine | lost (with Ctrl held) | wrong | extra "
          "| pastes finding the clipboard busy | the reader |")
    print("|---|---|---|---|---|---|---|---|")
    for kind, name, load, (lost, wrong, extra, held, busy, seen) in sorted(
            rows, key=lambda row: list(READERS).index(row[0])):
        print("| %s | %s | %s | %d (%d) / %d | %d / %d | %d | %d | %s |"
              % (READERS[kind], name, load, lost, held, presses, wrong, presses, extra, busy, seen))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--table":
        readers = sys.argv[3:] or list(READERS)
        unknown = [kind for kind in readers if kind not in READERS]
        if unknown:
            sys.exit("no reader %s (%s)" % (", ".join(unknown), ", ".join(READERS)))
        table(int(sys.argv[2]) if len(sys.argv) > 2 else 1000, readers)
    else:
        harness.main()
