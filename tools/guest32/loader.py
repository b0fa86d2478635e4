"""Which Wine loader runs vantrel.exe in the test guest: starts it, and reads
the Linux processes' executables (their ELF class) and the Wine ntdll.dll
each mapped."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
import harness  # noqa: E402

ELF_CLASS = {1: "ELF 32-bit", 2: "ELF 64-bit"}


def elf_class(path):
    with open(path, "rb") as f:
        head = f.read(5)
    return ELF_CLASS.get(head[4], "not ELF") if head[:4] == b"\x7fELF" else "not ELF"


def mapped_ntdll(pid):
    """The executable of a Linux process, and the Wine ntdll.dll files it mapped."""
    exe = os.readlink("/proc/%d/exe" % pid)
    with open("/proc/%d/maps" % pid) as f:
        return exe, sorted({line.split()[-1] for line in f if line.rstrip().endswith("/ntdll.dll")})


# wine64 runs a 32-bit exe in a process of its own, started through Wine's
# 32-bit loader; the one started here only waits for it.
with harness.WineDesktop("loader") as desk:
    proc = desk.start_vantrel()
    desk.wait_window()
    started = os.readlink("/proc/%d/exe" % proc.pid)
    print("started: Linux process %d, %s (%s)" % (proc.pid, started, elf_class(started)))
    seen = []
    for pid in harness.linux_processes(b"vantrel.exe"):
        try:
            seen.append((pid,) + mapped_ntdll(pid))
        except OSError:
            continue
    for pid, exe, ntdll in seen:
        print("vantrel.exe: Linux process %d runs %s (%s)%s, Wine's ntdll from %s"
              % (pid, exe, elf_class(exe), "" if pid in proc.pids() else " (not of this start)",
                 ", ".join(ntdll) or "-"))
    desk.inspect("close")
    desk.wait_exit(proc)
    if not any(elf_class(exe) == "ELF 32-bit" and any("i386-windows" in n for n in ntdll)
               for _, exe, ntdll in seen):
        sys.exit("the exe did not run in Wine's 32-bit loader")
