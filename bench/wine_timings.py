"""Timings of the real exes under Wine on a virtual display: start-up (CPU
time, step by step), hotkey to paste, the paste of large texts, and the
processes' memory and idle CPU time. Each figure is taken for vantrel.exe, for
the job's floor (bench/tools/floor.cpp) and, where it can do the same, for the
bare minimal program (bench/tools/minimal.cpp) in the same run, alternating
between them, so that a busy machine weighs on all alike.

Uses the end-to-end harness (e2e/harness.py) for the display, the Wine prefix
and starting programs, and bench/marks.py for the timing build."""

import os
import re
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
import harness  # noqa: E402
from harness import wait_until, winpath  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import marks  # noqa: E402

BOX_F1 = 110  # child identifier of F1's box
# Top-level window class and F1's box of each program that has boxes.
BOXES = {"vantrel.exe": ("VantrelWindow", BOX_F1), "floor.exe": ("VantrelBenchFloor", 1)}


class XEvents:
    """Structure events of the top-level X windows (xev on the root window),
    each with the moment it was read: (monotonic seconds, kind, window id)."""

    HEAD = re.compile(r"^(\w+Notify) event")
    WINDOW = re.compile(r"\bwindow (0x[0-9a-f]+)")

    def __init__(self, desk):
        self.events = []
        self.proc = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=desk.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, preexec_fn=harness._die_with_parent)
        desk.procs.append(self.proc)
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        # xev says nothing when it is ready: make X windows (xclip makes one to
        # read a selection) until it reports one.
        wait_until(lambda: desk.clipboard() is not None and self.mark() > 0, "xev to watch")

    def _read(self):
        kind = None
        for line in self.proc.stdout:
            now = time.monotonic()
            head = self.HEAD.match(line)
            if head:
                kind = head.group(1)
                continue
            window = self.WINDOW.search(line)
            if kind and window:
                with self._lock:
                    self.events.append((now, kind, int(window.group(1), 16)))
                kind = None

    def mark(self):
        with self._lock:
            return len(self.events)

    def since(self, mark, kind):
        with self._lock:
            return [e for e in self.events[mark:] if e[1] == kind]


def x_pid(desk, window):
    out = desk.x("xprop", "-id", str(window), "_NET_WM_PID", check=False)
    match = re.search(r"= (\d+)", out)
    return int(match.group(1)) if match else None


def cpu_ticks(pid):
    """User + system CPU time of a process so far, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for process %d" % pid)


class Program:
    """One of the two programs measured: its exe, the key that pastes and the
    text it pastes."""

    def __init__(self, name, exe, key, text):
        self.name = name
        self.exe = exe
        self.key = key
        self.text = text

    def start(self, desk, xevents, with_text=False):
        """Starts it (Vantrel with its text in F1's box when with_text); returns
        (process, seconds from the start to its window being mapped, the X window)."""
        mark = xevents.mark()
        args = []
        if self.exe == "minimal.exe":
            args = ([] if self.key == "F1" else ["-" + self.key]) + [self.text.decode("ascii")]
        elif self.exe == "floor.exe" and self.key != "F1":
            args = ["-F13"]
        started = time.monotonic()
        proc = desk.start(self.exe, *args)

        def mapped():
            for when, _, window in xevents.since(mark, "MapNotify"):
                if x_pid(desk, window) == proc.pid:
                    return when, window
            if proc.poll() is not None:
                raise RuntimeError("%s ended with %s before showing its window"
                                   % (self.exe, proc.returncode))
            return None

        when, window = wait_until(mapped, "the window of " + self.exe, harness.START_TIMEOUT,
                                  interval=0.02)
        if with_text and self.exe in BOXES:
            fill(desk, [self.exe], self.text)
        return proc, when - started, window

    @staticmethod
    def stop(desk, xevents, proc, window):
        """Ends the process and waits until its window is gone from the display
        (then its hotkeys are free for the next one)."""
        mark = xevents.mark()
        proc.kill()
        proc.wait(timeout=30)
        desk.procs.remove(proc)
        wait_until(lambda: any(w == window for _, _, w in xevents.since(mark, "DestroyNotify"))
                   or not desk.x("xdotool", "search", "--pid", str(proc.pid), check=False).split(),
                   "the window of a stopped program to go", 30)


def fill(desk, exes, text):
    """Puts the text into F1's box of each program (one of each runs), all at
    once: a box takes long to lay out megabytes of text."""
    path = desk.path("fill.bin")
    with open(path, "wb") as f:
        f.write(text)
    boxes = []
    for exe in exes:
        window_class, box = BOXES[exe]
        boxes += [window_class, str(box)]
    result = harness.run_captured(
        harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "filltext.exe"), winpath(path)] + boxes,
        desk.env, timeout=900)
    if result.returncode != 0:
        raise RuntimeError("could not put %d bytes into the boxes of %s: %s" % (
            len(text), exes, result.stderr.decode(errors="replace").strip()))


STARTUP_PROGRAMS = ["vantrel.exe", "floor.exe", "floor-copy.exe", "minimal.exe"]


def start_up(desk, rounds):
    """CPU time from process creation to each step of start-up, up to the
    window shown, for the timing builds of Vantrel, the floor, a copy of the
    floor and the minimal program: `rounds` runs of each, in turns (A B C D,
    then D C B A), after one unmeasured run of each. Returns {exe: [{step:
    (own CPU ns, desktop CPU ns, wall ns)}]}."""
    marks.Copy("floor.exe", "floor-copy.exe")
    daemons = marks.desktop_pids(desk)
    times = {exe: [] for exe in STARTUP_PROGRAMS}
    for round_ in range(rounds + 1):
        order = STARTUP_PROGRAMS if round_ % 2 else STARTUP_PROGRAMS[::-1]
        for exe in order:
            marks.settle(daemons)
            steps = marks.run_marks(desk, exe, daemons)
            if round_ > 0:
                times[exe].append(steps)
    return times


def big_text(size):
    """Lines of 78 printable characters and CR LF, cut to size bytes."""
    line = bytes(0x21 + (i * 7) % 94 for i in range(78)) + b"\r\n"
    return (line * (size // len(line) + 1))[:size]


def paste_sizes(desk, sizes, presses):
    """Per size: the timing builds of Vantrel (F1) and the floor (F13) run side
    by side with that text in their F1 box; the paste timer presses their keys in
    turn and reads each paste as CF_UNICODETEXT, as most applications do.
    Returns {size: {exe: {"round_trip": [us], "failed": n, "own": [ns],
    "memcpy": [ns]}}}: the round trip as the application in front saw it, and
    each program's own share of every paste with a memcpy of as many bytes in
    the same process right after it. The text is ASCII, so its length in UTF-16
    units is its size in bytes."""
    out = {}
    for size in sizes:
        env = {"VANTREL_MEMCPY_BYTES": str(size)}
        procs = {"vantrel.exe": marks.start_timed(desk, "vantrel.exe", env),
                 "floor.exe": marks.start_timed(desk, "floor.exe", env, args=["-F13"])}
        try:
            fill(desk, list(procs), big_text(size))
            count = presses(size)
            by_key = run_paste_timer(desk, count * 2, size, ["F1", "F13"],
                                     timeout=count * 2 * 10 + 60, unicode=True)
            out[size] = {}
            for exe, key in (("vantrel.exe", "F1"), ("floor.exe", "F13")):
                reported = marks.pastes(procs[exe])
                times, failed = by_key[key]
                out[size][exe] = {"round_trip": times, "failed": failed,
                                  "own": [own for own, _ in reported],
                                  "memcpy": [copy for _, copy in reported]}
        finally:
            for proc in procs.values():
                marks._stop(desk, proc)
    return out


def paste_steps(desk, sizes, repeat):
    """pastesteps.exe, the program's own paste calls linked in: {size: {call:
    median ns}}, the press ("ReadContent", "OfferClipboardText", "memcpy"), per
    format read ("CF_UNICODETEXT:...", "CF_TEXT:...") the reader's calls with
    the render inside them, and "failed"."""
    result = harness.run_captured(
        harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "pastesteps.exe"), str(repeat)]
        + [str(n) for n in sizes], desk.env, timeout=1800)
    result.check_returncode()
    out = {}
    for line in result.stdout.decode().splitlines():
        fields = line.split()
        if fields and fields[0] == "size":
            out[int(fields[1])] = {fields[i]: int(fields[i + 1]) for i in range(2, len(fields), 2)}
    return out


def run_paste_timer(desk, count, length, keys, timeout, unicode=False):
    """Runs pastetimer.exe for `count` presses, taking `keys` in turn, each
    expecting `length` bytes (with unicode, read as CF_UNICODETEXT: `length`
    UTF-16 units). Returns {key: (microseconds of each press that pasted the
    right text, number of presses that did not)}."""
    log = desk.path("pastetimer.log")
    go = desk.path("pastetimer.go")
    proc = desk.start("pastetimer.exe", *(["--unicode"] if unicode else []), winpath(log),
                      winpath(go), str(count), str(length), *keys)
    desk.wait_file(log, b"ready")
    desk.focus(desk.x_window("PasteTimer", proc))  # hotkeys reach Wine only through its windows
    open(go, "wb").close()
    desk.wait_file(log, b"done", timeout=timeout)
    desk.wait_exit(proc)
    desk.procs.remove(proc)
    result = {key: ([], 0) for key in keys}
    with open(log, "rb") as f:
        for line in f:
            fields = line.split()
            if fields[0] != b"paste":
                continue
            key = fields[1].decode()
            times, failed = result[key]
            if fields[3] == b"ok":
                times.append(int(fields[2]))
            else:
                result[key] = (times, failed + 1)
    return result


def hotkey_to_paste(desk, xevents, programs, presses):
    """Microseconds from the key going down to the text read back in the paste
    timer: both programs run at once, each with its own key, and the presses
    alternate between them, `presses` for each."""
    running = [(program,) + program.start(desk, xevents, with_text=True) for program in programs]
    keys = [program.key for program in programs]
    text_length = len(programs[0].text)
    by_key = run_paste_timer(desk, presses * len(programs), text_length, keys,
                             timeout=presses * len(programs) * 6)
    for program, proc, _, window in running:
        Program.stop(desk, xevents, proc, window)
    return {program.name: by_key[program.key] for program in programs}


def settle(pid, quiet_for=1.0, limit=20.0):
    """Waits until the process has used no CPU time for `quiet_for` seconds
    (what it was doing is over); bounded by `limit`."""
    deadline = time.monotonic() + limit
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet_for:
            return
    raise RuntimeError("process %d kept using the CPU for %gs" % (pid, limit))


def idle_ticks(pid, seconds):
    settle(pid)
    before = cpu_ticks(pid)
    time.sleep(seconds)  # the measuring interval itself
    return cpu_ticks(pid) - before


def footprint(desk, xevents, programs, idle_seconds, pastes, big_text):
    """Per program: resident memory after start; CPU ticks while idle with its
    own window in front (just started), then in the background (another
    program has the focus). For Vantrel also resident memory after one paste
    of big_text (the clipboard's machinery is set up by the first one) and
    after `pastes` more."""
    out = {}
    for program in programs:
        proc, _, window = program.start(desk, xevents)
        settle(proc.pid)
        figures = {"rss_start": resident_kib(proc.pid)}
        figures["idle_ticks_front"] = idle_ticks(proc.pid, idle_seconds)
        receiver = harness.Receiver(desk)
        receiver.focus()
        figures["idle_ticks_background"] = idle_ticks(proc.pid, idle_seconds)
        receiver.proc.kill()
        receiver.proc.wait(timeout=30)
        desk.procs.remove(receiver.proc)
        if program.exe == "vantrel.exe":
            desk.set_text(BOX_F1, big_text)
            for name, count in (("first", 1), ("more", pastes)):
                result = run_paste_timer(desk, count, len(big_text), [program.key],
                                         timeout=count * 2 + 30)
                good, bad = result[program.key]
                figures["pasted_" + name] = len(good)
                figures["failed_" + name] = bad
                settle(proc.pid)
                figures["rss_after_" + name] = resident_kib(proc.pid)
        out[program.name] = figures
        Program.stop(desk, xevents, proc, window)
    return out


def measure(startup_rounds=10, presses=200, idle_seconds=10, pastes=1000,
            paste_sizes_=(64 << 10, 1 << 20, 16 << 20), size_presses=lambda n: 4,
            step_repeat=5, step_sizes=(100, 64 << 10, 1 << 20, 16 << 20)):
    # Printable ASCII without spaces, so that it passes through a command line as it is.
    text = bytes(0x21 + (i * 7) % 94 for i in range(100)).replace(b'"', b"x").replace(b"\\", b"y")
    programs = [Program("vantrel", "vantrel.exe", "F1", text),
                Program("floor", "floor.exe", "F1", text),
                Program("minimal", "minimal.exe", "F1", text)]
    # For the presses all run at once: the others take keys Vantrel leaves free.
    side_by_side = [programs[0], Program("floor", "floor.exe", "F13", text),
                    Program("minimal", "minimal.exe", "F11", text)]
    with harness.WineDesktop("bench") as desk:
        xevents = XEvents(desk)
        return {
            "startup": start_up(desk, startup_rounds),
            "hotkey": hotkey_to_paste(desk, xevents, side_by_side, presses),
            "paste": paste_sizes(desk, paste_sizes_, size_presses),
            "steps": paste_steps(desk, step_sizes, step_repeat),
            "footprint": footprint(desk, xevents, programs, idle_seconds, pastes,
                                   big_text(65536)),
        }


def measure_paste(sizes, presses, step_repeat, against=None):
    """The paste parts alone: {"paste": paste_sizes(...), "steps": paste_steps(...)}
    (no steps when step_repeat is 0). With `against`, the timing build directory
    of another version, that one is measured too, in turns with this one (A B,
    then B A, `presses` each time), under "paste_against"."""
    builds = [("paste", marks.TIMING_DIR)] + ([("paste_against", against)] if against else [])
    out = {name: {} for name, _ in builds}
    with harness.WineDesktop("bench") as desk:
        for size in sizes:
            for round_ in range(2 if against else 1):
                for name, directory in (builds if round_ == 0 else builds[::-1]):
                    marks.TIMING_DIR = directory
                    got = paste_sizes(desk, [size], lambda n: presses)[size]
                    for exe, figures in got.items():
                        into = out[name].setdefault(size, {}).setdefault(
                            exe, {"round_trip": [], "failed": 0, "own": [], "memcpy": []})
                        for key, value in figures.items():
                            into[key] += value
            marks.TIMING_DIR = builds[0][1]
        out["steps"] = paste_steps(desk, sizes, step_repeat) if step_repeat else {}
    return out


if __name__ == "__main__":
    import json
    # --paste PRESSES REPEAT [--against DIR] SIZE...: only the large pastes and
    # their calls; with --against, in turns with the timing exes in DIR (another
    # version's win64-timing build).
    if sys.argv[1:2] == ["--paste"]:
        rest = sys.argv[4:]
        against = rest[1] if rest[:1] == ["--against"] else None
        sizes = [int(n) for n in (rest[2:] if against else rest)]
        print(json.dumps(measure_paste(sizes, int(sys.argv[2]), int(sys.argv[3]), against),
                         indent=1))
        sys.exit(0)
    print(json.dumps(measure(startup_rounds=2, presses=20, idle_seconds=2, pastes=50,
                             paste_sizes_=(64 << 10, 1 << 20), size_presses=lambda n: 2,
                             step_repeat=2, step_sizes=(100, 64 << 10, 1 << 20)), indent=1))
