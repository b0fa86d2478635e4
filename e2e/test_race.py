#!/usr/bin/env python3
"""Fast presses into an application that reads the clipboard once per Ctrl+V
(receiver.exe opens it once, as the system's edit control does, and pastes
nothing when it is busy), on an idle machine and with both cores kept busy.

Each box holds a short token of its own and no key follows one of the keys
just before it, so the receiver's log shows every press that was lost (no
paste, or the clipboard busy), every paste of another press's text, and every
paste beyond the presses. It also shows how long each Ctrl+V waited in the
receiver's input before the receiver took it: one taken after Vantrel had
stopped waiting for its read is counted apart (Outcome), as the application's
lateness, not as a press Vantrel lost.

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


def score(order, pastes, texts=TOKENS):
    """(lost, wrong, extra) of the presses in order against the receiver's
    pastes, lined up in order: a press is lost when no paste of its own text
    lines up with it (nothing was pasted, the clipboard was busy, or another
    text came instead); a paste is wrong when it brought a text but not the
    one of the press it lines up with (a later press's text pasted twice
    counts here); extra are the pastes beyond the number of presses. texts:
    each key's text."""
    want = [texts[k] for k in order]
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
        self.began = []  # when it began each read (ms, the receiver's clock)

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
            for ms, record in watcher.records(times=True):
                if record[0] == "read":
                    seen.began.append(ms)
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
        """Presses the keys at that pace; returns the Outcome."""
        records = len(self.receiver.timeline())
        self.desk.x("xdotool", "key", "--delay", str(delay_ms), *order, timeout=300)
        self.barrier()
        return Outcome(order, self.receiver.timeline()[records:], self.unicode)


# How long Vantrel waits at most for the application to ask for a paste's text
# before the next press replaces it (kReadPatienceMs, desktop/paste_guard.h),
# and for another reader that asks for every paste to be done with the clipboard
# before the Ctrl+V (kReaderPatienceMs).
READ_PATIENCE_MS = 500
READER_PATIENCE_MS = 150


class Paste:
    """One Ctrl+V as the receiver took it: when (its clock), what it found
    ("ok", "busy" or "none"), the text (as ASCII bytes, whatever the format),
    how long the V had waited in its input stream, and who held the clipboard
    or owned an empty one."""

    def __init__(self, ms, status, text, waited, note, holder=None):
        self.ms, self.status, self.text, self.waited, self.note = ms, status, text, waited, note
        self.holder = holder  # the window class of whoever held the clipboard

    def late(self):
        """The receiver took the Ctrl+V only once Vantrel had stopped waiting
        for its read: the next press may have replaced the text by then."""
        return self.waited >= READ_PATIENCE_MS

    def __str__(self):
        shown = "%r" % self.text if len(self.text) <= 24 else "%r... (%d bytes)" % (
            self.text[:24], len(self.text))
        what = ("found the clipboard busy" if self.status == "busy" else "found no text"
                if self.status == "none" else "brought " + shown)
        return "its Ctrl+V %s, taken %d ms after it was sent%s" % (
            what, self.waited, "; " + self.note if self.note else "")


class Outcome:
    """What one run of presses came to in the receiver.

    Under Wine the application in front is also the one that turns every key
    event of the X display into the system's input: each F-key that becomes a
    hotkey goes through its thread first. On a busy machine a fast stream of
    keys can keep that thread behind for most of a second, and it takes the
    Ctrl+V waiting in its queue only when it has caught up. Vantrel waits for
    an application's read READ_PATIENCE_MS at most (an application that never
    reads must not hold every press up), so by then the next press may have
    replaced the text: that late Ctrl+V pastes the next press's text, or finds
    the clipboard being written, and its request counts as the read of the
    next paste, whose Ctrl+V then may find a later text still. Such pastes are
    late, not lost by Vantrel, and are counted on their own: `late` are the
    presses whose Ctrl+V the receiver took after Vantrel's patience, `shifted`
    those right after them that brought a later press's text or nothing.
    Every other press must paste its own text."""

    def __init__(self, order, timeline, unicode, texts=TOKENS):
        """texts: each key's text, as the receiver logs it (the tokens)."""
        self.order = order
        self.texts = texts
        self.want = [texts[k] for k in order]  # each press's text
        self.pastes = []
        note = holder = None
        for ms, record in timeline:
            if record[0] in ("holder", "owner"):
                note = "%s process %d, window class %s" % (
                    "held by" if record[0] == "holder" else "owned by", record[1], record[2])
                holder = record[2] if record[0] == "holder" else None
            elif record[0] == "paste":
                _, status, text, waited = record
                if unicode:  # the tokens are ASCII
                    text = text.decode("utf-16-le", errors="replace").encode()
                self.pastes.append(Paste(ms, status, text, waited, note, holder))
                note = holder = None
        self.swallowed = ["F%d" % (r[1] - VK_F1 + 1) for _, r in timeline
                          if r[0] == "key" and VK_F1 <= r[1] <= VK_F10 and r[2] & 1]
        self.lost, self.wrong, self.extra = score(order, [(p.status, p.text) for p in self.pastes],
                                                  texts)
        self.late, self.shifted, self.faults = self._attribute()
        self.wrong_faults = self._wrong_not_late()

    def _attribute(self):
        """(late, shifted, faults): the indices of the pastes late and shifted
        (see the class), and a line for each press or paste that went wrong
        otherwise."""
        want = self.want
        late, shifted, faults = [], [], []
        self.fault_at = []  # the pastes of those lines, with one paste a press
        if len(self.pastes) != len(want):
            # Some press made no Ctrl+V, or some Ctrl+V came from nowhere: the
            # pastes cannot be matched to presses one for one. Lined up, they
            # still show where.
            return late, shifted, ["%d pastes for %d presses" % (len(self.pastes), len(want))
                                   ] + self._lined_up()
        excused, ahead = False, 0
        for j, paste in enumerate(self.pastes):
            if paste.status == "ok" and paste.text == want[j]:
                excused = False
                continue
            # What a Ctrl+V taken too late finds: the text of a press after
            # it, one more for every half second it waited (Vantrel waits that
            # long for each paste's read), or the clipboard being written, or
            # emptied for it.
            if paste.late():
                ahead = 1 + paste.waited // READ_PATIENCE_MS
            later = paste.status != "ok" or paste.text in want[j + 1:j + 1 + max(ahead, 2)]
            if paste.late() and later:
                late.append(j)
                excused = True
            elif excused and later:
                shifted.append(j)
            else:
                excused = False
                faults.append("press %d (%s): %s" % (j + 1, self.order[j], paste))
                self.fault_at.append(j)
        return late, shifted, faults

    def held_past_patience(self, reader_class, began, patience_ms):
        """The pastes among the faults that found the clipboard held by the
        other reader (its window class) though their Ctrl+V went out
        patience_ms or more after that reader began the read it was in (its
        start times in began). Vantrel's wait for such a reader to be done
        begins before the reader can begin, and lasts patience_ms at most: a
        reader kept that long holds the clipboard past it."""
        held = []
        for j in self.fault_at:
            paste = self.pastes[j]
            if paste.status != "busy" or paste.holder != reader_class:
                continue
            before = [ms for ms in began if ms <= paste.ms]
            if before and paste.ms - paste.waited - before[-1] >= patience_ms:
                held.append(j)
        return held

    def _lined_up(self):
        """A line for each press that no paste of its text lines up with, saying
        what the receiver took in its place, if anything."""
        got = [p.text if p.status == "ok" else None for p in self.pastes]
        matcher = difflib.SequenceMatcher(None, self.want, got, autojunk=False)
        lines = []
        for op, i1, i2, j1, j2 in matcher.get_opcodes():
            if op in ("equal", "insert"):
                continue
            for n, i in enumerate(range(i1, i2)):
                where = "press %d (%s)" % (i + 1, self.order[i])
                if j1 + n < j2:
                    lines.append("%s, lined up with paste %d: %s" % (where, j1 + n + 1,
                                                                     self.pastes[j1 + n]))
                else:
                    lines.append("%s: no paste lines up with it" % where)
        return lines

    def _wrong_not_late(self):
        """A line for each paste of another press's text that is neither late
        nor right after one, and for each paste beyond the presses. With one
        paste a press they are matched one for one; else lined up as score()
        does, so that presses lost before them do not count."""
        want = self.want
        if len(self.pastes) == len(want):
            # One paste a press: _attribute() has said which are late.
            return ["press %d (%s): %s" % (j + 1, self.order[j], paste)
                    for j, paste in enumerate(self.pastes)
                    if paste.status == "ok" and paste.text != want[j]
                    and j not in self.late and j not in self.shifted]
        # What a late Ctrl+V brought says nothing of its press: it is not lined up.
        got = [p.text if p.status == "ok" and not p.late() else None for p in self.pastes]
        matcher = difflib.SequenceMatcher(None, want, got, autojunk=False)
        matched = set()
        for block in matcher.get_matching_blocks():
            matched.update(range(block.b, block.b + block.size))
        faults, excused = [], False
        for j, paste in enumerate(self.pastes):
            if j in matched:
                excused = False
                continue
            excused = paste.late() or excused
            if paste.text is not None and paste.status == "ok" and not excused:
                faults.append("paste %d: %s" % (j + 1, paste))
        if len(got) > len(want):
            faults.append("%d pastes for %d presses" % (len(got), len(want)))
        return faults

    def lines(self):
        """A line for each press that did not paste its own text."""
        marks = {j: "late" for j in self.late}
        marks.update({j: "after a late one" for j in self.shifted})
        out = []
        for j, paste in enumerate(self.pastes):
            if j in marks:
                out.append("press %d (%s), %s: %s" % (j + 1, self.order[j], marks[j], paste))
        return out + self.faults

    def busy(self):
        """How many Ctrl+V found the clipboard held by another program."""
        return sum(1 for p in self.pastes if p.status == "busy")

    def lost_on_time(self):
        """How many presses did not paste their own text though their Ctrl+V
        was taken in time (all lost presses, when the pastes cannot be
        matched to presses one for one)."""
        return len(self.faults) if len(self.pastes) == len(self.order) else self.lost

    def summary(self):
        return ("%d presses, %d lost (%d came with Ctrl held), %d wrong, %d extra; "
                "the receiver took %d Ctrl+V too late for them (%d more after them)"
                % (len(self.order), self.lost, len(self.swallowed), self.wrong, self.extra,
                   len(self.late), len(self.shifted)))


def measure(desk, presses, loaded, readers, seed=11):
    """{(reader, pace): (lost, wrong, extra, lost with Ctrl held, pastes that
    found the clipboard busy, Ctrl+V the receiver took too late, what the
    reader read)} for one load; every reader sees the same presses."""
    race = RaceDesk(desk, unicode=True)
    results = {}
    with harness.cpu_hog(loaded):
        for kind in readers:
            for n, (name, delay) in enumerate(PACES):
                with other_reader(desk, kind) as reader:
                    outcome = race.run(press_order(presses, seed + n), delay)
                busy = outcome.busy()
                results[kind, name] = (outcome.lost, outcome.wrong, outcome.extra,
                                       len(outcome.swallowed), busy, len(outcome.late),
                                       reader.summary())
                print("%s, %s, %s: %s; %d pastes found the clipboard busy; reader: %s"
                      % (kind, "loaded" if loaded else "idle", name, outcome.summary(), busy,
                         reader.summary()), file=sys.stderr, flush=True)
                for line in outcome.lines():
                    print("    " + line, file=sys.stderr, flush=True)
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
                    outcome = race.run(order, delay)
                    print("%s, %s: %s" % ("loaded" if loaded else "idle", name, outcome.summary()))
                    for line in outcome.lines():
                        print("    " + line)
                    self.assertEqual(outcome.wrong_faults, [],
                                     "no paste of another box, none twice, but where the "
                                     "receiver took the Ctrl+V too late")
                    if delay >= 12:
                        # Every press is pasted, in order, but where the
                        # receiver took its Ctrl+V after Vantrel had stopped
                        # waiting for it.
                        self.assertEqual((outcome.faults, outcome.swallowed), ([], []),
                                         "every press pasted; presses that came with Ctrl "
                                         "held: %s\n%s" % (outcome.swallowed,
                                                           "\n".join(outcome.lines())))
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
            outcome = race.run(order, 40)
        busy = outcome.busy()
        print("beside a manager, 40 ms: %s; %d pastes found the clipboard busy; the manager: %s"
              % (outcome.summary(), busy, reader.summary()))
        for line in outcome.lines():
            print("    " + line)
        self.assertGreater(reader.tokens(), 0, "the manager read the pasted texts")
        self.assertEqual(outcome.wrong_faults, [],
                         "no paste of another box, none twice, but where the receiver took "
                         "the Ctrl+V too late")
        # A manager slowed down while it holds the clipboard keeps it past
        # Vantrel's wait for it, and the receiver's one try meets it.
        held = outcome.held_past_patience("VantrelTestClipWatcher", reader.began,
                                          READER_PATIENCE_MS)
        for j in held:
            print("    press %d: the manager had begun its read %d ms or more before the Ctrl+V"
                  % (j + 1, READER_PATIENCE_MS))
        self.assertLessEqual(outcome.lost_on_time() - len(held), 1,
                             "at most one press lost whose Ctrl+V the receiver took in time, "
                             "but where the manager held the clipboard past Vantrel's wait "
                             "for it:\n%s" % "\n".join(outcome.lines()))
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
        previous = keys[0]  # whose text is on the clipboard
        for key in keys[1:]:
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
                said = dict(line.split(b" ", 1) for line in _read(ready).splitlines())
                got, held = said[b"got"].strip(), int(said[b"held"])
                print("%s: the reader held the clipboard %d ms" % (key, held))
                self.assertEqual(bytes.fromhex(got.decode()) if got != b"none" else None,
                                 TOKENS[previous], "the reader got the previous text")
                own = [("ok", TOKENS[key].decode().encode("utf-16-le"))]
                if held < OPEN_PATIENCE_MS:
                    self.assertEqual(pastes, own, "the press pasted its own text")
                else:
                    # Slowed down, the reader kept the clipboard longer than a
                    # press waits for it: the press may have given up (heard,
                    # with nothing pasted, the clipboard left as it was), but
                    # it pastes no other text.
                    self.assertIn(pastes, ([], own), "the press pasted its own text or none")
                if pastes:
                    previous = key
        self.assertIsNone(race.proc.poll(), "Vantrel keeps running")
        self.desk.inspect("close")
        self.assertEqual(self.desk.wait_exit(race.proc), 0)


# How long the reader holds the clipboard before it asks: the next key goes down
# meanwhile, and its press waits for the clipboard up to a tenth of a second
# (kOpenPatienceMs, desktop/clipboard.h).
READER_ASKS_AFTER_MS = 60
OPEN_PATIENCE_MS = 100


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
          "| pastes finding the clipboard busy | Ctrl+V taken too late | the reader |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind, name, load, (lost, wrong, extra, held, busy, late, seen) in sorted(
            rows, key=lambda row: list(READERS).index(row[0])):
        print("| %s | %s | %s | %d (%d) / %d | %d / %d | %d | %d | %d | %s |"
              % (READERS[kind], name, load, lost, held, presses, wrong, presses, extra, busy, late,
                 seen))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--table":
        readers = sys.argv[3:] or list(READERS)
        unknown = [kind for kind in readers if kind not in READERS]
        if unknown:
            sys.exit("no reader %s (%s)" % (", ".join(unknown), ", ".join(READERS)))
        table(int(sys.argv[2]) if len(sys.argv) > 2 else 1000, readers)
    else:
        harness.main()
