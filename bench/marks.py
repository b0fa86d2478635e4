"""Start-up measured in CPU time, step by step, with the timing build's marks
(desktop/timing.h; the win64-timing preset).

A program of the timing build started with VANTREL_MARKS set writes "mark STEP"
at each step of its start-up and waits for a byte on its standard input. While
it waits it uses no CPU, so what it has used up to the step can be read from
outside: the time its threads have spent on a CPU (/proc/PID/task/*/schedstat,
in nanoseconds), and the same for the rest of the Wine desktop that works for
it (the wineserver, explorer.exe and the other processes of the prefix, and the
X server). Unlike wall time, CPU time does not count the moments the machine's
other work has the CPU, so the figure holds still on a busy machine.
"""

import os
import select
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
import harness  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMING_DIR = os.environ.get("VANTREL_TIMING_DIR", os.path.join(ROOT, "build", "win64-timing"))
MARK_TIMEOUT = 60


def cpu_ns(pid):
    """Nanoseconds the live threads of a process have spent on a CPU so far."""
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    total += int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total


def desktop_pids(desk, exclude=()):
    """The processes of this Wine prefix (wineserver, explorer.exe, services and
    the like) and the X server: whatever else works while a program starts."""
    needle = ("WINEPREFIX=" + harness.PREFIX).encode()
    pids = [desk.xvfb.pid]
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in exclude or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def stack_ns(pids):
    return sum(cpu_ns(p) for p in pids)


def settle(pids, quiet_ns=2_000_000, quiet_for=0.1, limit=10.0):
    """Waits until the desktop's processes use (next to) no CPU for a while, so
    that what the previous program left behind is not counted to the next."""
    deadline = time.monotonic() + limit
    last = stack_ns(pids)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.02)
        now = stack_ns(pids)
        if now - last > quiet_ns:
            since = time.monotonic()
        last = now
        if time.monotonic() - since >= quiet_for:
            return


class Copy:
    """A copy of an exe under another name in the timing build's directory."""

    def __init__(self, exe, name):
        self.path = os.path.join(TIMING_DIR, name)
        shutil.copyfile(os.path.join(TIMING_DIR, exe), self.path)


def _start(desk, exe, extra_env, args):
    env = dict(desk.env, VANTREL_MARKS="1", **(extra_env or {}))
    proc = subprocess.Popen(harness.WINE_COMMAND + [os.path.join(TIMING_DIR, exe)] + list(args), env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, preexec_fn=harness._die_with_parent)
    desk.procs.append(proc)
    return proc


def _stop(desk, proc):
    proc.kill()
    proc.wait(timeout=30)
    desk.procs.remove(proc)


def start_timed(desk, exe, extra_env=None, args=()):
    """Starts exe of the timing build and lets it run past every mark; returns
    its Popen (read what it reports with pastes())."""
    proc = _start(desk, exe, extra_env, args)
    try:
        _follow(proc, exe, lambda step: None, stop_at=None)
    except BaseException:
        _stop(desk, proc)
        raise
    return proc


def pastes(proc):
    """[(ns of the paste in the process, ns of a memcpy of as many bytes)] for
    each paste it reported since the last call (after the marks, which are read
    line by line, the rest is taken as it has come)."""
    os.set_blocking(proc.stdout.fileno(), False)
    data = proc.stdout.read() or b""
    out = []
    for line in data.splitlines():
        fields = line.split()
        if fields and fields[0] == b"paste":
            out.append((int(fields[1]), int(fields[3])))
    return out


def _next_mark(proc, exe, steps):
    """Waits for exe's next "mark STEP" line and gives STEP; fails naming the
    steps seen so far when none comes in time or the program ends."""
    while True:
        ready, _, _ = select.select([proc.stdout], [], [], MARK_TIMEOUT)
        if not ready:
            raise RuntimeError("%s gave no mark for %ds after %s" % (exe, MARK_TIMEOUT, steps))
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("%s ended (%s) after %s" % (exe, proc.wait(), steps))
        fields = line.split()
        if fields and fields[0] == b"mark":
            return fields[1].decode()


def _follow(proc, exe, seen_step, stop_at):
    """Reads the marks, answering each, up to stop_at (unanswered) or, without
    one, up to "shown" (answered)."""
    steps = []
    while True:
        step = _next_mark(proc, exe, steps)
        steps.append(step)
        seen_step(step)
        if step == stop_at:
            return
        proc.stdin.write(b"g")
        proc.stdin.flush()
        if stop_at is None and step == "shown":
            return


def run_marks(desk, exe, daemons, extra_env=None, args=()):
    """Starts exe of the timing build and follows its marks up to "shown".
    Returns {step: (own CPU ns, desktop CPU ns, wall ns)} counted from the start,
    the wall time without the pauses at the marks."""
    base = stack_ns(daemons)
    steps = {}
    paused = 0
    started = time.monotonic_ns()
    proc = _start(desk, exe, extra_env, args)
    try:
        while True:
            step = _next_mark(proc, exe, list(steps))
            seen = time.monotonic_ns()
            steps[step] = (cpu_ns(proc.pid), stack_ns(daemons) - base, seen - started - paused)
            if step == "shown":
                break
            proc.stdin.write(b"g")
            proc.stdin.flush()
            paused += time.monotonic_ns() - seen
    finally:
        _stop(desk, proc)
    return steps
