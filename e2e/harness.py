"""A private Wine desktop for the end-to-end tests: its own Xvfb display, its
own wineserver, the real vantrel.exe and our small helper programs, and ways to
look at the windows from outside (inspect.exe, xprop) and to be the user
(xdotool).

Every wait here polls for a condition with a deadline; nothing relies on a
fixed sleep being long enough.

Each test_NAME.py is one CTest test, wine.NAME, and says at its head what it
checks. The helpers in e2e/tools/: receiver.exe (the application a paste lands
in, logging each), inspect.exe (reads and pokes Vantrel's windows from
outside), keyholder.exe (holds function keys), clipholder.exe (keeps the
clipboard open), clipwatcher.exe (a clipboard manager reading every change) and
hostile.exe (floods Vantrel with messages). What the tests
hold the program to, with their figures: docs/reliability.md; this machine's
Wine and how to run under load: docs/README.md.
"""

import contextlib
import ctypes
import fcntl
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# How every Windows program here is started: with the address space laid out
# the same way each time. With it laid out at random, about one start in
# several thousand fails before the program's first line ("wine: failed to
# map the shared user data: c0000018", exit code 1): something else already
# sits where Wine puts the page every process shares with the system.
WINE_COMMAND = ["setarch", os.uname().machine, "--addr-no-randomize", WINE]


def linux_processes(name, mark=None):
    """The pids of the Linux processes whose command line names `name`
    (bytes, any case) and, when `mark` ("NAME=value") is given, whose
    environment holds it."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if name.lower() not in f.read().lower():
                    continue
            if mark is not None:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mark.encode() not in f.read().split(b"\0"):
                        continue
        except OSError:
            continue
        found.append(int(pid))
    return found


class WineProcess(subprocess.Popen):
    """A Windows program started through Wine. Its Linux process is the
    program itself for a 64-bit exe; for a 32-bit one it only waits for the
    program, which runs in another process (not its child), so the program's
    X windows carry that process's pid. Each start is marked in the
    environment the program inherits, which finds that process again."""

    TAG = "VANTREL_E2E_START"
    started = 0

    def __init__(self, argv, env, exe, **kw):
        WineProcess.started += 1
        self.tag = "%d.%d" % (os.getpid(), WineProcess.started)
        self.exe = os.path.basename(exe).lower().encode()
        super().__init__(argv, env=dict(env or os.environ, **{self.TAG: self.tag}), **kw)

    def pids(self):
        """The Linux processes of the program: the one started, and any that
        runs the exe and carries this start's mark."""
        mark = "%s=%s" % (self.TAG, self.tag)
        return {self.pid} | set(linux_processes(self.exe, mark))

    def kill(self):
        for pid in self.pids() - {self.pid}:
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        super().kill()

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The build whose exes run: the win64 one, or another named by VANTREL_EXE_DIR
# (`make test32` runs the win32 build's inside an emulated machine).
EXE_DIR = (os.environ.get("VANTREL_EXE_DIR") or os.environ.get("VANTREL_WIN64_DIR")
           or os.path.join(ROOT, "build", "win64"))
OUT_DIR = os.environ.get("VANTREL_E2E_OUT", os.path.join(ROOT, "build", "e2e"))
# One prefix for all tests; they run one at a time, each with its own server.
PREFIX = os.environ.get("VANTREL_E2E_PREFIX", os.path.join(OUT_DIR, "wineprefix"))

# Where a prefix keeps its display DPI (LogPixels, a DWORD; 96 when absent).
DISPLAY_KEY = "HKCU\\Control Panel\\Desktop"
# Where it says which font draws a face it has not got (its own Tahoma draws
# "MS Shell Dlg", the face of the system's GUI font, in a Western prefix).
FONT_SUBSTITUTES_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"

SKIPPED = 77  # what CTest is told to read as "skipped"

WS_VISIBLE = 0x10000000
IDOK = 1

# The first start of a fresh prefix takes ~10 s, more on a loaded machine.
START_TIMEOUT = 90
WAIT_TIMEOUT = 20
# How many times slower than this machine the one the tests run on is
# (VANTREL_E2E_SLOW; `make test32` runs them in an emulator, about ten times
# slower): every wait and every timeout here is that many times longer, and
# the tests that are about a pace keep to one the machine can follow.
SLOW = float(os.environ.get("VANTREL_E2E_SLOW") or 1)


class Timeout(AssertionError):
    pass


def wait_until(condition, what, timeout=WAIT_TIMEOUT, interval=0.05):
    """Polls condition() until it gives something truthy and returns that;
    fails naming what was awaited (and the last value seen) after timeout
    (times SLOW)."""
    timeout *= SLOW
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise Timeout("timed out after %gs waiting for %s (last: %r)" % (timeout, what, last))
        time.sleep(interval)


def winpath(path):
    """A Linux path as Wine programs spell it (Wine maps Z: to /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_captured(argv, env, timeout):
    """Runs a program to its end; its output (stdout and stderr, bytes) is
    captured through temporary files, never pipes.

    A Wine program may start a process of the Wine desktop that outlives it:
    explorer.exe when the desktop's last one has gone (it goes a few seconds
    after the last window), the wineserver, services.exe and winedevice.exe
    when none runs. That process inherits the program's output. Read through a
    pipe, the output ends only when every holder has closed it, so the capture
    waits for the desktop process to end (up to the timeout) though the program
    has long exited. A file has no end to wait for: this waits for the program
    alone."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout).returncode
        # Read from the start without moving the shared offset, which a desktop
        # process still holding the file may write at.
        captured = [os.pread(f.fileno(), os.fstat(f.fileno()).st_size, 0) for f in (out, err)]
    return subprocess.CompletedProcess(argv, code, *captured)


def _die_with_parent():
    # A child started here must not outlive the test runner, even when CTest
    # kills the runner on a timeout.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


MAIN_CLASS = "VantrelWindow"


def _decode_window(w):
    w["class"] = bytes.fromhex(w["class"]).decode("latin-1")
    w["title"] = bytes.fromhex(w["title"])
    w["title_w"] = bytes.fromhex(w["title_w"]).decode("utf-16-le")  # what the user reads
    for c in w["children"]:
        c["class"] = bytes.fromhex(c["class"]).decode("latin-1")
        c["text"] = bytes.fromhex(c["text"])
        c["text_w"] = bytes.fromhex(c["text_w"]).decode("utf-16-le")
        c["shown"] = bool(c["style"] & WS_VISIBLE)  # its own flag, whatever the parent's
    if w["class"] == MAIN_CLASS:
        # The main window's children in Z order are the form's twelve controls
        # and, right above each box, its key name: a hidden Static control
        # screen readers name the box by. "children" are the twelve.
        w["all_children"] = w["children"]
        w["key_names"] = [c for c in w["children"] if c["class"].lower() == "static"]
        w["children"] = [c for c in w["children"] if c["class"].lower() != "static"]
    return w


class Dump:
    """One look at the desktop: the Vantrel windows and their message boxes."""

    def __init__(self, data):
        self.screen = tuple(data["screen"])
        self.btnface = data["btnface"]  # COLORREF, 0x00BBGGRR
        self.foreground = data["foreground"]
        self.foreground_title = bytes.fromhex(data["foreground_title"])
        self.windows = [_decode_window(w) for w in data["windows"]]
        self.boxes = [_decode_window(b) for b in data["boxes"]]

    def window(self, pid=None):
        found = [w for w in self.windows if pid is None or w["pid"] == pid]
        return found[0] if len(found) == 1 else None

    def boxes_of(self, pid):
        return [b for b in self.boxes if b["pid"] == pid]


def refusal(key):
    """The message a user reads when a key cannot be registered, whatever the
    system's code page (Vantrel keeps it as code page 936 bytes)."""
    return "注册%s失败" % key


REFUSAL_CAPTION = "信息："

# The child identifiers of Vantrel's controls: the one place the Python tests
# take them from.
LABEL1_ID = 100  # 标签1, names F1-F5 and receives the hotkey notifications
LABEL2_ID = 160  # 标签2, names F6-F10
# Which text box each function key pastes (F6 is the top of the right column).
SLOT_BOXES = {"F1": 110, "F2": 120, "F3": 130, "F4": 140, "F5": 150,
              "F6": 170, "F7": 180, "F8": 190, "F9": 200, "F10": 210}
EDIT_IDS = sorted(SLOT_BOXES.values())


# Built here by localedef, so no root and no /etc/locale.gen are needed; the
# definitions come from Debian's `locales` package (`make deps`).
LOCALE_DIR = os.path.join(OUT_DIR, "locale")
GBK_LOCALE = "zh_CN.GBK"


# A prefix of its own for Wine under code page 936, so that the other tests'
# prefix keeps its Western locale.
GBK_PREFIX = os.path.join(OUT_DIR, "wineprefix-936")

# The font of a Chinese system's texts: a code page 936 prefix names SimSun for
# "MS Shell Dlg" (the face of the system's GUI font), which Wine has not got,
# and Wine then takes any font of the system it finds for Chinese, or draws
# every Chinese character, and the key names, as empty boxes when it finds none.
# This font (Debian's fonts-wqy-zenhei, `make deps`), which Chinese Linux
# desktops have, is named outright, so the pictures are the same on every
# machine. Its line is 16 pixels at 96 DPI, against the 12 of Wine's Tahoma.
CHINESE_FONTS = {"MS Shell Dlg": "WenQuanYi Zen Hei"}


def gbk_env():
    """The environment that makes Wine run with ANSI code page 936."""
    return {"LOCPATH": gbk_locale_dir(), "LANG": GBK_LOCALE, "LC_ALL": GBK_LOCALE}


class ChineseCodePage:
    """Mixed into a DesktopTest: its Wine runs with ANSI code page 936, in a
    prefix of its own, so that the other tests' prefix keeps its Western
    locale."""

    code_page = 936
    desktop_prefix = GBK_PREFIX
    desktop_fonts = CHINESE_FONTS

    @classmethod
    def setUpClass(cls):
        cls.desktop_env = gbk_env()
        super().setUpClass()


def gbk_locale_dir():
    """A directory for LOCPATH holding zh_CN.GBK, built on first use."""
    target = os.path.join(LOCALE_DIR, GBK_LOCALE)
    if not os.path.exists(os.path.join(target, "LC_CTYPE")):
        os.makedirs(LOCALE_DIR, exist_ok=True)
        # localedef exits 1 for mere warnings, and still writes the locale.
        result = subprocess.run(["localedef", "-i", "zh_CN", "-f", "GBK", target],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        if not os.path.exists(os.path.join(target, "LC_CTYPE")):
            raise AssertionError("cannot build the %s locale (run `make deps`): %s" % (
                GBK_LOCALE, result.stderr.decode(errors="replace").strip()))
    return LOCALE_DIR


def read_receiver_log(path, times=False):
    """The records of receiver.exe's log: ("paste", status, bytes), ("char",
    code), ("key", code, modifiers) and ("scan", code, up, scan code,
    extended) of the key messages of Ctrl and V, in order. With times, each as (ms,
    record), ms the receiver's GetTickCount64(); a paste then also says how
    long its V had waited in the input stream before the receiver took it
    ("paste", status, bytes, ms waited), and what the receiver noted about a
    paste that brought nothing comes before it: ("holder", pid, window class)
    of whoever had the clipboard open, ("owner", pid, window class, formats)
    of an empty one."""
    with open(path, "rb") as f:
        data = f.read()
    records, pos = [], 0
    while pos < len(data):
        end = data.find(b"\n", pos)
        if end < 0:
            break  # a record still being written
        fields = data[pos:end].split()
        record = None
        if fields[0] == b"paste":
            n = int(fields[3])
            if len(data) < end + 1 + n + 1:
                break
            record = ("paste", fields[2].decode(), data[end + 1:end + 1 + n])
            if times:
                # The V's message time is the low 32 bits of the same clock.
                waited = (int(fields[1]) - int(fields[4])) % (1 << 32) if len(fields) > 4 else 0
                record += (waited,)
            pos = end + 1 + n + 1
        else:
            if fields[0] == b"char":
                record = ("char", int(fields[2]))
            elif fields[0] == b"key":
                record = ("key", int(fields[2]), int(fields[3]))
            elif fields[0] == b"scan":
                record = ("scan",) + tuple(int(f) for f in fields[2:6])
            elif times and fields[0] == b"holder":
                record = ("holder", int(fields[2]), fields[3].decode(errors="replace"))
            elif times and fields[0] == b"owner":
                record = ("owner", int(fields[2]), fields[3].decode(errors="replace"),
                          int(fields[4]))
            pos = end + 1
        if record:
            records.append((int(fields[1]), record) if times else record)
    return records


class Receiver:
    """receiver.exe on the desktop: the focused application a paste lands in."""

    def __init__(self, desk, unicode=False, unread=False):
        """unicode: it asks for CF_UNICODETEXT, as most applications do, and
        its pastes are the UTF-16LE bytes; else CF_TEXT. unread: it takes the
        keys of a Ctrl+V and never reads the clipboard."""
        self.desk = desk
        self.log = desk.path("receiver.log")
        mode = ["unicode"] if unicode else ["unread"] if unread else []
        self.proc = desk.start("receiver.exe", winpath(self.log), *mode)
        desk.wait_file(self.log, b"ready")
        self.xid = desk.x_window("Receiver", self.proc)

    def focus(self):
        self.desk.focus(self.xid)

    def records(self):
        return read_receiver_log(self.log)

    def timeline(self):
        """The records with the receiver's clock (read_receiver_log's times)."""
        return read_receiver_log(self.log, times=True)

    def pastes(self):
        return [r for r in self.records() if r[0] == "paste"]

    def wait_paste(self, count, timeout=WAIT_TIMEOUT):
        """Waits for the count-th paste and returns it as (status, bytes)."""
        pastes = wait_until(lambda: len(self.pastes()) >= count and self.pastes(),
                            "paste number %d in the receiver" % count, timeout)
        return pastes[count - 1][1:]


def read_watcher_log(path, times=False):
    """The records of clipwatcher.exe's log, in order: ("read", status, text)
    with status "ok" (text the str it read), "none" or "busy" (text None), and
    ("skip", why) with why "exclude", "history" or "cloud"; with times, each as
    (ms, record), ms when it began with that content (GetTickCount64())."""
    with open(path, "rb") as f:
        data = f.read()
    records = []
    for line in data.split(b"\n")[:-1]:  # the last one may still be being written
        fields = line.split()
        if fields[0] == b"read":
            status = fields[4].decode()
            text = None
            if status == "ok":
                text = bytes.fromhex(fields[5].decode() if len(fields) > 5 else "").decode(
                    "utf-16-le", errors="surrogatepass")
            record = ("read", status, text)
        elif fields[0] == b"skip":
            record = ("skip", fields[3].decode())
        else:
            continue
        records.append((int(fields[1]), record) if times else record)
    return records


class ClipWatcher:
    """clipwatcher.exe on the desktop: a clipboard manager beside the others,
    reading the clipboard on every change ("all"), or unless the content asks
    such readers to leave it alone ("honour")."""

    def __init__(self, desk, mode):
        self.desk = desk
        self.log = desk.path("clipwatcher.log")
        self.proc = desk.start("clipwatcher.exe", winpath(self.log), mode)
        desk.wait_file(self.log, b"ready")

    def records(self, times=False):
        return read_watcher_log(self.log, times)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)


class XClipboardReader:
    """Something on the Linux side reading the X clipboard over and over (an X
    clipboard manager, say): `xclip -o` in a loop on a thread, from start()
    until stop(). Wine answers each request from the Windows clipboard, so it
    reaches whatever a Windows program put there, promises included."""

    def __init__(self, desk):
        self.desk = desk
        self.texts = []       # what each read brought (bytes), in order
        self.failed = 0       # reads told there was no text
        self.unanswered = 0   # reads given up after ANSWER_S
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._loop, daemon=True)

    # A request that meets a change of the clipboard can go unanswered, and
    # xclip then waits for ever; a manager gives up and asks again. Answers
    # take 10-30 ms.
    ANSWER_S = 1

    def start(self):
        self._thread.start()
        return self

    def _loop(self):
        while not self._stop.is_set():
            try:
                result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desk.env,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=self.ANSWER_S)
            except subprocess.TimeoutExpired:
                self.unanswered += 1
                continue
            if result.returncode == 0:
                self.texts.append(result.stdout)
            else:
                self.failed += 1

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=30)


@contextlib.contextmanager
def cpu_hog(on=True):
    """Both cores kept busy (stress-ng, one worker a core) for the block, and
    stopped afterwards however the block ends; a plain block when off."""
    if not on:
        yield
        return
    if not shutil.which("stress-ng"):
        raise AssertionError("missing stress-ng: run `make deps`")
    hog = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count() or 2), "--timeout", "1800s",
                            "--quiet"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
    try:
        yield
    finally:
        hog.terminate()  # stress-ng stops its workers on SIGTERM
        try:
            hog.wait(timeout=30)
        except subprocess.TimeoutExpired:
            hog.kill()
            hog.wait(timeout=10)


def box_text(box):
    """The message of a message box as the user reads it: the text of its
    visible static control that has one (the icon is a static control without
    text)."""
    texts = [c["text_w"] for c in box["children"]
             if c["class"].lower() == "static" and c["text_w"] and c["shown"]]
    return texts[0] if len(texts) == 1 else None


class WineDesktop:
    """Xvfb + wineserver for one test file. Use as a context manager; the
    display, the server and every program started through it are gone
    afterwards, also when the test failed."""

    def __init__(self, name, size=(1024, 768), env=None, prefix=None, say=None, fonts=None):
        self.name = name
        self.size = size
        self.extra_env = env or {}  # e.g. the locale Wine takes its code page from
        self.prefix = prefix or PREFIX
        self.fonts = fonts or {}  # face: the font the prefix draws it in
        self.say = say or (lambda text: None)  # told each step of the start
        self.procs = []
        self.xvfb = None
        self.display = None
        self.env = None
        self.work = None
        self.lock = None

    # -- set-up and tear-down ------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        os.makedirs(OUT_DIR, exist_ok=True)
        # Another run on the same prefix (a second ctest in this tree) would
        # share, and kill, our wineserver: take turns.
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        self.lock = open(self.prefix + ".lock", "w")
        wait_until(self._try_lock, "the Wine prefix to be free (another test run?)", timeout=900,
                   interval=0.5)
        self.work = tempfile.mkdtemp(prefix="vantrel-e2e-")
        self.say("Starting a virtual X display")
        self._start_xvfb()
        env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "WINESERVER", "WINELOADER"):
            env.pop(key, None)
        env.update(DISPLAY=":%d" % self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.update(self.extra_env)
        self.env = env
        self.restart_wine()
        if self.fonts:
            self.substitute_fonts(self.fonts)

    def restart_wine(self):
        """(Re)starts the Wine server and its desktop on this prefix, making
        the prefix first if there is none."""
        # A server left behind by a killed run would own this prefix.
        self._quiet([WINESERVER, "-k"])
        self._quiet([WINESERVER, "-w"], timeout=60)
        new = not os.path.exists(os.path.join(self.prefix, "system.reg"))
        if new:
            self.say("Making a new Wine prefix in %s; this takes about a minute" % self.prefix)
        else:
            self.say("Starting Wine (prefix %s)" % self.prefix)
        # Daemons inherit the output of whoever starts them: start them with
        # nothing attached. One that a later call starts again (explorer.exe
        # goes when the desktop has been empty a while) holds that call's
        # output, which run_captured reads from files for that reason.
        self._quiet([WINESERVER, "-p"])
        self._quiet(WINE_COMMAND + ["cmd", "/c", "exit", "0"], timeout=START_TIMEOUT + 60)
        if new:
            # The first program waits for the prefix to be made five minutes
            # at most, then runs while wineboot goes on; killing the server
            # then would leave a prefix whose 32-bit half is missing (seen on
            # an emulator, where making it takes seven).
            wait_until(lambda: not self._wineboot_running(), "Wine to finish making the prefix",
                       timeout=START_TIMEOUT * 4, interval=1)

    def _wineboot_running(self):
        """Whether a wineboot of this prefix still runs."""
        return bool(linux_processes(b"wineboot", "WINEPREFIX=%s" % self.prefix))

    def system_dpi(self):
        """The prefix's display DPI: its LogPixels, 96 when it has none."""
        out = self.x(*WINE_COMMAND, "reg", "query", DISPLAY_KEY, "/v", "LogPixels", check=False)
        for line in out.splitlines():
            fields = line.split()
            if fields[:2] == ["LogPixels", "REG_DWORD"]:
                return int(fields[2], 0)
        return 96

    def set_system_dpi(self, dpi):
        """Gives the prefix a display DPI (Wine's display scale: 120 is 125 %,
        144 is 150 %, 192 is 200 %), restarting Wine when it had another. The
        prefix keeps it for later runs."""
        if self.system_dpi() == dpi:
            return
        self.say("Setting the display to %d DPI" % dpi)
        self.x(*WINE_COMMAND, "reg", "add", DISPLAY_KEY, "/v", "LogPixels", "/t", "REG_DWORD",
               "/d", str(dpi), "/f")
        self.restart_wine()  # programs read the DPI when they start, Wine's desktop too

    def substitute_fonts(self, fonts):
        """Makes the prefix draw each face of fonts in the font given for it (a
        FontSubstitutes entry; the prefix keeps it), restarting Wine when an
        entry was new: a program reads them when it starts."""
        changed = False
        for face, font in fonts.items():
            # Wine finds the fonts of the system through fontconfig.
            if subprocess.run(["fc-list", "-q", font], stdin=subprocess.DEVNULL).returncode != 0:
                raise AssertionError("missing the font %r: run `make deps`" % font)
            out = self.x(*WINE_COMMAND, "reg", "query", FONT_SUBSTITUTES_KEY, "/v", face, check=False)
            if not any(line.split("REG_SZ")[-1].strip() == font for line in out.splitlines()
                       if "REG_SZ" in line):
                self.say("Drawing %s in %s" % (face, font))
                self.x(*WINE_COMMAND, "reg", "add", FONT_SUBSTITUTES_KEY, "/v", face, "/d", font, "/f")
                changed = True
        if changed:
            self.restart_wine()

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        # Without auto-repeat (-r): a key xdotool presses stays one press. On a
        # busy machine xdotool can be held up between a key's down and its up
        # for longer than the repeat delay (660 ms), and the X server then
        # repeats the key, each repeat a hotkey press of its own: 1-8 more
        # pastes in 150 presses beside `stress-ng --cpu 2` at load 11.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.size,
             "-nolisten", "tcp", "-noreset", "-r"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()  # Xvfb writes it once it listens
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = int(number)
        wait_until(lambda: os.path.exists("/tmp/.X11-unix/X%d" % self.display), "the X socket")

    def _try_lock(self):
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def _quiet(self, argv, timeout=60):
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout * SLOW).returncode

    def close(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
        for proc in self.procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self.env:
            self._quiet([WINESERVER, "-k"])
            self._quiet([WINESERVER, "-w"], timeout=60)
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        if self.lock:
            self.lock.close()  # releases the prefix
            self.lock = None

    # -- programs ------------------------------------------------------------

    def path(self, name):
        """A scratch file of this desktop, never handed out before."""
        self.files = getattr(self, "files", 0) + 1
        return os.path.join(self.work, "%d-%s" % (self.files, name))

    def start(self, exe, *args, log=None):
        """Starts a Windows program of the build (EXE_DIR); returns its
        WineProcess."""
        out = open(log or os.devnull, "ab")
        try:
            path = os.path.join(EXE_DIR, exe)
            proc = WineProcess(WINE_COMMAND + [path] + list(args), self.env, path,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                               preexec_fn=_die_with_parent)
        finally:
            out.close()
        self.procs.append(proc)
        return proc

    def start_vantrel(self, *args):
        return self.start("vantrel.exe", *args, log=os.path.join(OUT_DIR, self.name + ".log"))

    def inspect(self, *args, check=True, timeout=60):
        # With Wine's error messages on: they are shown only when it fails, and
        # then say why (a failure inside Wine exits with no word of its own).
        path = os.path.join(EXE_DIR, "inspect.exe")
        args = list(args)
        if SLOW != 1:
            # The time inspect.exe gives a window to answer (5 s unless told)
            # is that many times longer on a slower machine too.
            if "--timeout" in args:
                at = args.index("--timeout") + 1
                args[at] = str(int(int(args[at]) * SLOW))
            else:
                args[:0] = ["--timeout", str(int(5000 * SLOW))]
        result = run_captured(WINE_COMMAND + [path] + args,
                              dict(self.env, WINEDEBUG="err+all,fixme-all"), timeout * SLOW)
        if check and result.returncode != 0:
            raise AssertionError("inspect.exe %s: exit %d: %s" % (
                " ".join(args), result.returncode, result.stderr.decode(errors="replace").strip()))
        return result

    def dump(self, pid=None, max_text=65536):
        args = ["--max-text", str(max_text)]
        if pid is not None:
            args += ["--pid", str(pid)]
        return Dump(json.loads(self.inspect(*args, "dump").stdout))

    def set_text(self, cid, data, pid=None):
        """Sets a child's text with WM_SETTEXT from another process."""
        path = self.path("text-%d.bin" % cid)
        with open(path, "wb") as f:
            f.write(data)
        pid_args = ["--pid", str(pid)] if pid is not None else []
        # A megabyte takes the box tens of seconds to take on a busy machine
        # (inspect.exe waits six times --timeout for WM_SETTEXT).
        self.inspect("--timeout", "20000", *pid_args, "settext", str(cid), winpath(path),
                     timeout=180)

    def get_text(self, cid, unicode=False):
        """A child's text through WM_GETTEXT from another process: the bytes
        GetWindowTextA gives, or with unicode the text as the window keeps it."""
        path = self.path("text-%d.out" % cid)
        # A megabyte of text takes the box seconds to give on a busy machine.
        self.inspect("--timeout", "60000", "gettextw" if unicode else "gettext", str(cid),
                     winpath(path), timeout=120)
        with open(path, "rb") as f:
            data = f.read()
        return data.decode("utf-16-le") if unicode else data

    def set_clipboard_unicode(self, text):
        """Another program copies the text: CF_UNICODETEXT on the clipboard."""
        path = self.path("clip.bin")
        with open(path, "wb") as f:
            f.write(text.encode("utf-16-le"))
        self.inspect("setclipw", winpath(path))

    def wait_window(self, pid=None, shown=True, timeout=START_TIMEOUT):
        """Waits until exactly one Vantrel window (of that Windows pid) exists
        and, by default, is visible; returns a dump taken once the program has
        finished what it was doing when the window was first seen."""
        def seen():
            d = self.dump(pid)
            w = d.window(pid)
            return d if w and (w["visible"] or not shown) else None
        wait_until(seen, "the Vantrel window", timeout)
        # Seen from another process, showing a window, activating it and moving
        # the focus into a box happen one step at a time: a dump can fall
        # between them. A message sent to the window is answered only when the
        # program is back in a message loop, so the dump after it sees where
        # those steps ended.
        self.sync(pid)
        return wait_until(seen, "the Vantrel window", timeout)

    def sync(self, pid=None):
        """Returns once Vantrel's thread has answered a WM_NULL sent to its
        window: what it was doing when this was called is done."""
        pid_args = ["--pid", str(pid)] if pid is not None else []
        self.inspect(*pid_args, "send", "0", "0", "0", "0")

    def wait_exit(self, proc, timeout=WAIT_TIMEOUT):
        try:
            return proc.wait(timeout=timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise Timeout("the process did not end within %gs" % (timeout * SLOW)) from None

    def wait_file(self, path, marker, timeout=START_TIMEOUT):
        def has():
            try:
                with open(path, "rb") as f:
                    return marker in f.read()
            except FileNotFoundError:
                return False
        wait_until(has, "%r in %s" % (marker, path), timeout)

    # -- X side --------------------------------------------------------------

    def x(self, *argv, check=True, timeout=30):
        """Runs an X tool or a Wine command (wine reg ...) and gives its output."""
        result = run_captured(list(argv), self.env, timeout * SLOW)
        if check and result.returncode != 0:
            raise AssertionError("%s: exit %d: %s" % (
                " ".join(argv), result.returncode, result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode(errors="replace")

    def x_window(self, title, proc=None, timeout=WAIT_TIMEOUT):
        """The X window of a Wine top-level window with that exact title."""
        argv = ["xdotool", "search", "--all", "--name", "^%s$" % title]
        def find():
            ids = self.x(*argv, check=False).split()
            if proc is not None:
                pids = {str(p) for p in proc.pids()}
                ids = [i for i in ids
                       if self.x("xdotool", "getwindowpid", i, check=False).strip() in pids]
            return int(ids[0]) if len(ids) == 1 else None
        return wait_until(find, "the X window %r" % title, timeout)

    def focus(self, xid):
        self.x("xdotool", "windowfocus", "--sync", str(xid))

    def key(self, *keys):
        self.x("xdotool", "key", *keys)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "20", text)

    def icon_property(self, xid):
        """_NET_WM_ICON of an X window as a list of numbers (empty if none)."""
        out = self.x("xprop", "-id", str(xid), "-f", "_NET_WM_ICON", "32c", " = $0+\\n",
                     "_NET_WM_ICON", check=False)
        if "=" not in out:
            return []
        return [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]

    def clipboard(self):
        """The X clipboard as other X programs see it (Wine exports CF_TEXT
        as UTF-8 text with LF line ends)."""
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10 * SLOW).stdout

    def screenshot(self, name, rect=None):
        """Saves the screen, or only the rectangle (left, top, right, bottom)
        of it, as OUT_DIR/<name>.png, or to a path ending in .png."""
        path = name if name.endswith(".png") else os.path.join(OUT_DIR, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.x("import", "-window", "root", path)
        if rect:
            left, top, right, bottom = rect
            # Without the time stamps a picture of the same screen is the same file.
            self.x("convert", path, "-crop",
                   "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", "-strip",
                   path)
        return path


def icon_sizes(prop):
    """(width, height) of each image in a _NET_WM_ICON value."""
    sizes, i = [], 0
    while i + 2 <= len(prop):
        w, h = prop[i], prop[i + 1]
        sizes.append((w, h))
        i += 2 + w * h
    return sizes


class DesktopTest(unittest.TestCase):
    """A test file's desktop lives for the whole file; each test leaves no
    program of its own running."""

    desk = None
    desktop_env = None     # extra environment for Wine (a locale, say)
    desktop_prefix = None  # a Wine prefix of the class's own instead of the shared one
    desktop_fonts = None   # faces the prefix draws in other fonts (WineDesktop.substitute_fonts)
    desktop_size = (1024, 768)  # the virtual screen

    @classmethod
    def setUpClass(cls):
        for old in glob.glob(os.path.join(OUT_DIR, "failed-%s.*.png" % cls.__name__)):
            os.remove(old)
        cls.desk = WineDesktop(cls.__name__, size=cls.desktop_size, env=cls.desktop_env,
                               prefix=cls.desktop_prefix, fonts=cls.desktop_fonts)
        # Class cleanups run even when a subclass's setUpClass fails halfway.
        cls.addClassCleanup(cls.desk.close)
        cls.desk.__enter__()

    def setUp(self):
        self.addCleanup(self._end_programs)

    def _end_programs(self):
        if self._failed():
            try:
                self.desk.screenshot("failed-" + ".".join(self.id().split(".")[-2:]))
            except Exception:  # a failed screenshot must not hide the failure
                pass
        for proc in self.desk.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait(timeout=10)
        self.desk.procs.clear()

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)


def main():
    missing = [t for t in ("vantrel.exe", "inspect.exe") if not os.path.exists(os.path.join(EXE_DIR, t))]
    if missing:
        print("skipped: %s not in %s (build the win64 preset first)" % (", ".join(missing), EXE_DIR))
        sys.exit(SKIPPED)
    for tool in ("Xvfb", "xdotool", "xprop", "xclip", "import"):
        if not shutil.which(tool):
            print("missing %s: run `make deps`" % tool)
            sys.exit(1)
    unittest.main(verbosity=2)


class Image:
    """A screenshot's pixels, read through ImageMagick as binary PPM."""

    def __init__(self, png):
        data = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                              check=True, timeout=60).stdout
        # Header: "P6" width height maxval, each followed by one whitespace.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def colours(self, left, top, right, bottom):
        """The set of colours in a rectangle (right and bottom excluded)."""
        return {self.rgb(x, y) for y in range(top, bottom) for x in range(left, right)}


def colorref_rgb(value):
    return (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)
