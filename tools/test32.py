#!/usr/bin/env python3
"""Runs the Wine tests against the 32-bit exe (build/win32) inside an
emulated 64-bit Debian machine: `make test32`.

This machine cannot run 32-bit x86 code itself, but a full-system emulator
(qemu-system-x86_64, software only) can: its guest kernel runs 32-bit code,
and Wine there (wine64 with wine32) hands the 32-bit exe to its 32-bit loader.

The stages, each printed as it starts:

1. The guest's files (made once): debootstrap of Debian bookworm amd64 into
   a folder, in a chroot on this machine (same architecture, no emulation),
   with a kernel, Wine (64 and 32 bits), Xvfb, xdotool, xclip, ImageMagick and
   Python. The Debian mirror is the one this machine's apt sources name, read
   now; none of its name is left in the guest afterwards.
2. The guest's disk (made once): an ext4 image of that folder (mke2fs -d, no
   loop mount), booted once to make the Wine prefixes the tests use, which the
   image then keeps.
3. The run: the guest boots with -kernel/-initrd and a small init script of
   ours as PID 1, from a throw-away overlay (the cached disk is never
   changed). A 9p share carries the exes and the e2e tests in and the results
   out; the init copies them onto the guest's own disk (Wine maps PE files),
   runs the tests, says which Wine loader ran the exe, and powers off.

Stages 1 and 2 are made again only when their recipe (the text of
GUEST_RECIPE and the scripts below) changes; `--rebuild` forces it.

    python3 tools/test32.py [--cache DIR] [--tests a,b,...] [--rebuild]

The cache is build/guest32 (or VANTREL_GUEST_CACHE, or --cache), about 9 GB;
the results of the last run are in build/test32/.
"""

import argparse
import contextlib
import ctypes
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUITE = "bookworm"

# What the guest holds beyond a minimal Debian. wine32:i386 is the 32-bit
# loader and libraries; `locales` has the definitions the code page 936 test
# builds its locale from, and fonts-wqy-zenhei the font its texts are drawn in.
GUEST_PACKAGES = [
    "linux-image-amd64", "kmod", "procps", "psmisc", "util-linux",
    "wine", "wine64", "wine32:i386", "libwine:i386",
    "xvfb", "xdotool", "xclip", "x11-utils", "imagemagick", "python3", "locales",
    "fontconfig", "fonts-wqy-zenhei",
]

# Free space the first making needs (the folder, the image, apt's downloads).
NEED_GB_FIRST = 14
NEED_GB_RUN = 3

# The guest's PID 1. It mounts what a system needs, loads the modules of the
# 9p share, and runs the job the share brings (guest-job.sh), then powers off.
GUEST_INIT = r"""#!/bin/sh
# PID 1 of the test guest: no init system, only what the job needs.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mount -o remount,rw /
hostname guest
ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null
echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
modprobe 9pnet_virtio 2>/dev/null; modprobe 9p 2>/dev/null
mkdir -p /share
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share /share; then
  if [ -x /share/guest-job.sh ]; then
    /share/guest-job.sh
    echo "guest: job exit $?"
  else
    echo "guest: no job in the share"
  fi
  sync
  umount /share
else
  echo "guest: cannot mount the share"
fi
sync
mount -o remount,ro / 2>/dev/null
sync
echo "guest: powering off"
echo o > /proc/sysrq-trigger
sleep 30
"""

# What the guest's folder is made from; a change makes it again.
GUEST_RECIPE = {
    "suite": SUITE,
    "packages": GUEST_PACKAGES,
    "version": 1,
}


class Failure(Exception):
    pass


def say(text):
    print("test32: " + text, flush=True)


def run(argv, **kw):
    kw.setdefault("check", True)
    return subprocess.run(argv, **kw)


def digest(obj):
    return hashlib.sha256(json.dumps(obj, sort_keys=True).encode()).hexdigest()


# -- the mirror ----------------------------------------------------------------

def apt_sources():
    """(uri, suites) of each `deb` source this machine's apt reads, one-line
    and deb822 alike, in the order apt reads them."""
    found = []
    files = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
    for path in files:
        try:
            lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
        except OSError:
            continue
        for line in lines:
            line = line.split("#", 1)[0].strip()
            fields = re.sub(r"\[[^]]*\]", " ", line).split()
            if len(fields) >= 3 and fields[0] == "deb":
                found.append((fields[1], [fields[2]]))
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line or line[:1].isspace():
                    continue
                key, value = line.split(":", 1)
                fields[key.strip().lower()] = value.split()
            if "deb" not in fields.get("types", []) or fields.get("enabled", ["yes"]) == ["no"]:
                continue
            for uri in fields.get("uris", []):
                found.append((uri, fields.get("suites", [])))
    return found


def debian_mirror():
    """The URI of the first source that serves the suite itself (not its
    -security or -updates parts)."""
    for uri, suites in apt_sources():
        if SUITE in suites and urllib.parse.urlparse(uri).scheme in ("http", "https", "file"):
            return uri.rstrip("/")
    for uri, suites in apt_sources():
        if any(not s.endswith(("-security", "-updates", "-backports")) for s in suites) \
                and "security" not in uri:
            return uri.rstrip("/")
    raise Failure("no Debian mirror found in this machine's apt sources "
                  "(/etc/apt/sources.list, /etc/apt/sources.list.d/*.sources): "
                  "add one for '%s' and run again" % SUITE)


# -- checks --------------------------------------------------------------------

def free_gb(path):
    while not os.path.exists(path):
        path = os.path.dirname(path)
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize / 1e9


def need_space(path, gb, what):
    free = free_gb(path)
    if free < gb:
        raise Failure("not enough disk space for %s: %.1f GB free under %s, %d GB needed"
                      % (what, free, path, gb))


def du_gb(path):
    """(space taken on disk, apparent size) of a folder or file, in GB."""
    out = run(["du", "-s", "--block-size=1", path], capture_output=True, text=True).stdout
    real = int(out.split()[0]) / 1e9
    out = run(["du", "-sb", path], capture_output=True, text=True).stdout
    return real, int(out.split()[0]) / 1e9


# -- stage 1: the guest's files -------------------------------------------------

class Chroot:
    """proc, sys and dev mounted in the folder while packages install."""

    def __init__(self, root):
        self.root = root
        self.mounted = []

    def __enter__(self):
        for kind, target, opts in (("proc", "proc", []), ("sysfs", "sys", []),
                                   (None, "dev", ["--bind", "/dev"]),
                                   ("devpts", "dev/pts", [])):
            path = os.path.join(self.root, target)
            os.makedirs(path, exist_ok=True)
            argv = ["mount"] + (["-t", kind, kind] if kind else opts) + [path]
            run(argv)
            self.mounted.append(path)
        return self

    def __exit__(self, *exc):
        for path in reversed(self.mounted):
            subprocess.run(["umount", "-l", path])
        self.mounted = []
        return False

    def run(self, script, log):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8",
               "DEBIAN_FRONTEND": "noninteractive"}
        result = subprocess.run(["chroot", self.root, "/bin/sh", "-ec", script], env=env,
                                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if result.returncode:
            raise Failure("a step in the guest's folder failed (exit %d); see %s"
                          % (result.returncode, log.name))


def unmount_under(root):
    """Mounts left in the folder by an interrupted run, deepest first."""
    root = os.path.realpath(root)
    with open("/proc/mounts") as f:
        points = [line.split()[1] for line in f]
    for point in sorted(points, key=len, reverse=True):
        if point == root or point.startswith(root + "/"):
            subprocess.run(["umount", "-l", point])


def make_root(cache, log_path):
    root = os.path.join(cache, "root")
    mirror = debian_mirror()
    host = urllib.parse.urlparse(mirror).hostname or ""
    say("making the guest's files in %s (debootstrap and packages, about 5-10 minutes)" % root)
    if os.path.exists(root):
        unmount_under(root)
        shutil.rmtree(root)
    started = time.monotonic()
    with open(log_path, "w") as log:
        say("  debootstrap %s amd64 from this machine's mirror" % SUITE)
        result = subprocess.run(["debootstrap", "--arch=amd64", "--variant=minbase", SUITE, root, mirror],
                                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if result.returncode:
            raise Failure("debootstrap failed (exit %d): is the mirror reachable? See %s"
                          % (result.returncode, log_path))
        with open(os.path.join(root, "usr/sbin/policy-rc.d"), "w") as f:
            f.write("#!/bin/sh\nexit 101\n")  # no daemons start in the chroot
        os.chmod(os.path.join(root, "usr/sbin/policy-rc.d"), 0o755)
        with open(os.path.join(root, "etc/apt/sources.list"), "w") as f:
            f.write("deb %s %s main\n" % (mirror, SUITE))
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc/resolv.conf"))
        with Chroot(root) as chroot:
            say("  installing %d packages with what they need (Wine 64 and 32 bits, a kernel, X)"
                % len(GUEST_PACKAGES))
            chroot.run("dpkg --add-architecture i386\n"
                       "apt-get update -q\n"
                       "apt-get install -y -q %s\n" % " ".join(GUEST_PACKAGES), log)
            say("  cleaning up: apt's lists and downloads, the mirror's name")
            chroot.run("apt-get clean\n", log)
        # Nothing of this machine or its mirror stays in the guest.
        for path in ("etc/apt/sources.list", "etc/resolv.conf", "usr/sbin/policy-rc.d"):
            with contextlib.suppress(OSError):
                os.remove(os.path.join(root, path))
        with open(os.path.join(root, "etc/apt/sources.list"), "w") as f:
            f.write("# The test guest installs nothing after it is made.\n")
        for pattern in ("var/lib/apt/lists/*", "var/cache/apt/*.bin", "var/cache/apt/archives/*.deb",
                        "var/log/apt/*", "var/log/*.log", "var/cache/debconf/*-old",
                        "var/lib/dpkg/*-old", "debootstrap"):
            for path in glob.glob(os.path.join(root, pattern)):
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, ignore_errors=True)
                elif os.path.isfile(path) or os.path.islink(path):
                    os.remove(path)
        with open(os.path.join(root, "etc/hostname"), "w") as f:
            f.write("guest\n")
        with open(os.path.join(root, "etc/hosts"), "w") as f:
            f.write("127.0.0.1 localhost\n127.0.1.1 guest\n")
        if host:
            found = subprocess.run(["grep", "-rlIF", host, os.path.join(root, "etc"),
                                    os.path.join(root, "var")], capture_output=True, text=True).stdout
            if found.strip():
                raise Failure("the mirror's name is still in the guest's files:\n" + found)
    # The mirror's name in our own log would be left in the cache too.
    if host:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        with open(log_path, "w") as f:
            f.write(text.replace(host, "MIRROR"))
    kernels = sorted(glob.glob(os.path.join(root, "boot/vmlinuz-*")))
    initrds = sorted(glob.glob(os.path.join(root, "boot/initrd.img-*")))
    if not kernels or not initrds:
        raise Failure("the guest has no kernel or initrd in /boot; see %s" % log_path)
    return time.monotonic() - started



def stamp_ok(path, value):
    try:
        return open(path).read().strip() == value
    except OSError:
        return False


def write_stamp(path, value):
    with open(path, "w") as f:
        f.write(value + "\n")


def ensure_root(cache, rebuild):
    """The guest's folder, made again when its recipe changed."""
    stamp = os.path.join(cache, "root.recipe")
    want = digest(GUEST_RECIPE)
    if not rebuild and stamp_ok(stamp, want):
        say("the guest's files are made (%s)" % os.path.join(cache, "root"))
        return None
    need_space(cache, NEED_GB_FIRST, "making the guest")
    with contextlib.suppress(OSError):
        os.remove(stamp)
    took = make_root(cache, os.path.join(cache, "root.log"))
    write_stamp(stamp, want)
    say("the guest's files made in %.0f s" % took)
    return took



# -- stage 2: the guest's disk --------------------------------------------------

GUEST32 = os.path.join(ROOT, "tools", "guest32")
INIT_PATH = "usr/local/sbin/vantrel-guest-init"
# Room on the guest's disk beyond its files: the Wine prefixes, the tests'
# scratch files.
DISK_ROOM_GB = 4


def disk_recipe():
    with open(os.path.join(GUEST32, "prepare.py"), "rb") as f:
        prepare = f.read().decode()
    return {"root": digest(GUEST_RECIPE), "init": GUEST_INIT, "prepare": prepare,

            "room": DISK_ROOM_GB, "version": 1}


def make_disk(cache, share, args):
    root = os.path.join(cache, "root")
    part = os.path.join(cache, "disk.img.part")
    init = os.path.join(root, INIT_PATH)
    with open(init, "w") as f:
        f.write(GUEST_INIT)
    os.chmod(init, 0o755)
    for name, pattern in (("vmlinuz", "boot/vmlinuz-*"), ("initrd.img", "boot/initrd.img-*")):
        shutil.copy(sorted(glob.glob(os.path.join(root, pattern)))[-1], os.path.join(cache, name))
    used, _ = du_gb(root)
    size_gb = int(used + DISK_ROOM_GB + 1)
    say("making the guest's disk: an ext4 image of %d GB from its files (mke2fs -d, about a minute)"
        % size_gb)
    started = time.monotonic()
    with contextlib.suppress(OSError):
        os.remove(part)
    result = subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", "-L", "guest", "-d", root, part,
                             "%dG" % size_gb], capture_output=True, text=True)
    if result.returncode:
        raise Failure("mke2fs failed: %s" % result.stderr.strip())
    image_s = time.monotonic() - started
    say("  image made in %.0f s" % image_s)
    say("first boot of the guest: making the Wine prefixes it keeps")
    took = boot(cache, part, share, os.path.join(cache, "prepare.log"), mode="prepare", tests=[],
                snapshot=False, args=args)
    if read_status(share) != 0:
        raise Failure("making the Wine prefixes in the guest failed; see %s"
                      % os.path.join(cache, "prepare.log"))
    os.rename(part, os.path.join(cache, "disk.img"))
    return image_s, took


def ensure_disk(cache, share, args):
    stamp = os.path.join(cache, "disk.recipe")
    want = digest(disk_recipe())
    disk = os.path.join(cache, "disk.img")
    if not args.rebuild and stamp_ok(stamp, want) and os.path.exists(disk):
        say("the guest's disk is made (%s)" % disk)
        return None
    need_space(cache, 10, "the guest's disk")
    with contextlib.suppress(OSError):
        os.remove(stamp)
    with contextlib.suppress(OSError):
        os.remove(disk)
    took = make_disk(cache, share, args)
    write_stamp(stamp, want)
    return took


# -- booting --------------------------------------------------------------------

QEMU = "qemu-system-x86_64"
# The guest's kernel prints "guest: up" from our init; until then it is booting.
BOOT_TIMEOUT = 600
KERNEL_ARGS = ("root=/dev/vda rw rootfstype=ext4 console=ttyS0 quiet loglevel=3 panic=-1 "
               "init=/" + INIT_PATH)


def fill_share(share, mode, tests, slow, script=None):
    """The share the guest reads its job from and writes its results to."""
    if os.path.exists(share):
        shutil.rmtree(share)
    payload = os.path.join(share, "payload")
    os.makedirs(os.path.join(payload, "e2e"))
    os.makedirs(os.path.join(payload, "exe"))
    os.makedirs(os.path.join(share, "out"))
    for path in glob.glob(os.path.join(ROOT, "e2e", "*.py")):
        shutil.copy(path, os.path.join(payload, "e2e"))
    shutil.copytree(GUEST32, os.path.join(payload, "guest32"))
    if mode != "prepare":
        for path in glob.glob(os.path.join(ROOT, "build", "win32", "*.exe")):
            shutil.copy(path, os.path.join(payload, "exe"))
    if mode == "script":
        shutil.copy(script, os.path.join(share, "script.sh"))
    shutil.copy(os.path.join(GUEST32, "job.sh"), os.path.join(share, "guest-job.sh"))
    os.chmod(os.path.join(share, "guest-job.sh"), 0o755)
    with open(os.path.join(share, "job.env"), "w") as f:
        f.write("MODE=%s\nTESTS='%s'\nSLOW=%g\n" % (mode, " ".join(tests), slow))


def read_status(share):
    try:
        return int(open(os.path.join(share, "out", "status")).read().strip())
    except (OSError, ValueError):
        return None


def _die_with_parent():
    # A guest left running by a killed run would hold two cores for hours.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def boot(cache, disk, share, log_path, mode, tests, snapshot, args):
    """Boots the guest on the disk with the job of that mode in the share;
    returns once it powered off (the seconds it took to come up and in all).
    The guest's console goes to log_path; its own lines ("guest: ...") are
    printed as they come."""
    fill_share(share, mode, tests, args.slow, getattr(args, "script", None))
    drive = "file=%s,format=raw,if=virtio,cache=unsafe" % disk
    if snapshot:
        drive += ",snapshot=on"  # the cached disk stays as it was made
    argv = [QEMU, "-accel", "tcg", "-cpu", "max,-smap", "-smp", str(args.smp), "-m", args.memory,
            "-display", "none", "-monitor", "none", "-serial", "stdio", "-nic", "none",
            "-no-reboot", "-kernel", os.path.join(cache, "vmlinuz"),
            "-initrd", os.path.join(cache, "initrd.img"), "-append", KERNEL_ARGS,
            "-drive", drive,
            "-virtfs", "local,path=%s,mount_tag=share,security_model=none,id=share" % share]
    started = time.monotonic()
    say("booting the guest (qemu, software emulation: %d-%d s to come up)" % (20, 60))
    up = None
    deadline = started + args.guest_timeout
    with open(log_path, "wb") as log:
        qemu = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        os.set_blocking(qemu.stdout.fileno(), False)
        pending = b""
        last_note = started
        try:
            while True:
                chunk = qemu.stdout.read()
                if chunk:
                    log.write(chunk)
                    log.flush()
                    pending += chunk
                    *lines, pending = pending.split(b"\n")
                    for raw in lines:
                        line = raw.decode("utf-8", errors="replace").strip("\r")
                        if line.startswith("guest: "):
                            elapsed = time.monotonic() - started
                            if up is None and line.startswith("guest: up"):
                                up = elapsed
                                say("  guest up after %.0f s" % up)
                            else:
                                say("  [%4.0f s] %s" % (elapsed, line[len("guest: "):]))
                        elif "Kernel panic" in line or "BUG:" in line or "Oops" in line:
                            say("  guest kernel: %s" % line)
                elif qemu.poll() is not None:
                    break
                else:
                    time.sleep(0.2)
                now = time.monotonic()
                if up is None and now - started > BOOT_TIMEOUT:
                    raise Failure("the guest did not boot within %d s; its console is in %s"
                                  % (BOOT_TIMEOUT, log_path))
                if now > deadline:
                    raise Failure("the guest did not finish within %d s; its console is in %s"
                                  % (args.guest_timeout, log_path))
                if up is None and now - last_note >= 30:
                    say("  still booting (%.0f s)" % (now - started))
                    last_note = now
        finally:
            if qemu.poll() is None:
                qemu.kill()
            qemu.wait()
    if qemu.returncode:
        raise Failure("qemu exited with %d; see %s" % (qemu.returncode, log_path))
    if up is None:
        raise Failure("the guest never came up; its console is in %s" % log_path)
    total = time.monotonic() - started
    say("guest powered off after %.0f s" % total)
    return up, total


# -- stage 3: the run -------------------------------------------------------------

# The tests run in the guest: the form, pastes (each box, Unicode), typed
# characters, the keys, closing, the refusals and own texts under code pages
# 1252 and 936, hostile messages, and presses in order at the emulator's pace.
# Left to the real machine: test_soak (a thousand presses as fast as they
# come), test_scale (four prefixes of their own), test_access.
# `text` goes last: its megabyte texts take a third of the run there.
GUEST_TESTS = ["window", "paste", "typing", "keyboard", "close", "own_texts", "hotkeys", "hostile",
               "race", "text"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cache", default=os.environ.get("VANTREL_GUEST_CACHE")
                        or os.path.join(ROOT, "build", "guest32"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "test32"))
    parser.add_argument("--tests", default=",".join(GUEST_TESTS),
                        help="e2e tests to run, comma-separated (default: %(default)s)")
    parser.add_argument("--rebuild", action="store_true", help="make the guest again")
    parser.add_argument("--slow", type=float, default=10,
                        help="how many times slower the guest is (VANTREL_E2E_SLOW there)")
    parser.add_argument("--script", help="run this shell script in the guest (its output comes "
                        "back as script.txt) instead of the tests; the exes are in /root/vantrel/exe")
    parser.add_argument("--smp", type=int, default=2)
    parser.add_argument("--memory", default="3G")
    parser.add_argument("--guest-timeout", type=int, default=4 * 3600,
                        help="seconds a boot may take in all")
    args = parser.parse_args()
    tests = [t for t in args.tests.split(",") if t]
    for name in tests:
        if not os.path.exists(os.path.join(ROOT, "e2e", "test_%s.py" % name)):
            raise Failure("no test e2e/test_%s.py" % name)
    exe = os.path.join(ROOT, "build", "win32", "vantrel.exe")
    if not os.path.exists(exe):
        raise Failure("%s is missing: build the win32 preset first" % exe)
    for tool in (QEMU, "debootstrap", "mke2fs", "chroot"):
        if not shutil.which(tool):
            raise Failure("%s is missing: run `make test32`, which installs it" % tool)
    if os.geteuid() != 0:
        raise Failure("making the guest needs root (debootstrap, chroot): run as root")
    os.makedirs(args.cache, exist_ok=True)
    # Results of an earlier run would read as this one's.
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    share = os.path.join(args.out, "share")
    say("the guest is cached in %s (about 9 GB once made)" % args.cache)
    need_space(args.cache, NEED_GB_RUN, "a run")
    times = {}
    times["files"] = ensure_root(args.cache, args.rebuild)
    made = ensure_disk(args.cache, share, args)
    if made:
        times["image"], (up, times["prefixes"]) = made[0], made[1]
    if args.script:
        say("running %s in the guest" % args.script)
    else:
        say("running %d tests against %s in the guest: %s" % (len(tests), exe, ", ".join(tests)))
    up, total = boot(args.cache, os.path.join(args.cache, "disk.img"), share,
                     os.path.join(args.out, "guest.log"), mode="script" if args.script else "test",
                     tests=tests, snapshot=True, args=args)
    times["boot"], times["run"] = up, total
    out = os.path.join(share, "out")
    for path in glob.glob(os.path.join(out, "*")):
        shutil.copy(path, args.out)
    status = read_status(share)
    say("results in %s (the guest's console: guest.log; each test: test_NAME.txt)" % args.out)
    try:
        for line in open(os.path.join(out, "loader.txt")):
            say("loader: " + line.strip())
    except OSError:
        pass
    picture = os.path.join(args.out, "vantrel-win32.png")
    if os.path.exists(picture):
        say("picture of the window: %s" % os.path.relpath(picture, os.getcwd()))
    try:
        for line in open(os.path.join(out, "summary.txt")):
            name, rc, secs, summary = (line.strip().split(" ", 3) + [""])[:4]
            say("  %-10s %s  %5s s  %s" % (name, "passed" if rc == "0" else "FAILED", secs, summary))
    except OSError:
        say("no test summary came back")
    real, apparent = du_gb(args.cache)
    say("the guest's cache %s takes %.1f GB on disk" % (args.cache, real))
    say("times: " + ", ".join("%s %.0f s" % (k, v) for k, v in times.items() if v is not None))
    if status is None:
        raise Failure("the guest did not report a status; see %s" % os.path.join(args.out, "guest.log"))
    say("PASSED" if status == 0 else "FAILED (exit %d)" % status)
    return status


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        say("FAILED: %s" % e)
        sys.exit(1)
