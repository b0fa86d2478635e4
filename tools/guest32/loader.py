"""Which Wine loader runs vantrel.exe in the test guest: starts it, and reads
the Linux process's executable (its ELF class) and the Wine DLLs it mapped."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
import harness  # noqa: E402

ELF_CLASS = {1: "ELF 32-bit", 2: "ELF 64-bit"}


def elf_class(path):
    with open(path, "rb") as f:
        head = f.read(5)
    return ELF_CLASS.get(head[4], "not ELF") if head[:4] == b"\x7fELF" else "not ELF"


with harness.WineDesktop("loader") as desk:
    proc = desk.start_vantrel()
    desk.wait_window()
    exe = os.readlink("/proc/%d/exe" % proc.pid)
    with open("/proc/%d/maps" % proc.pid) as f:
        ntdll = sorted({line.split()[-1] for line in f if line.rstrip().endswith("/ntdll.dll")})
    print("vantrel.exe (%s) runs in %s (%s), Wine's ntdll from %s"
          % (os.path.join(harness.EXE_DIR, "vantrel.exe"), exe, elf_class(exe), ", ".join(ntdll)))
    desk.inspect("close")
    desk.wait_exit(proc)
    if elf_class(exe) != "ELF 32-bit":
        sys.exit("the exe did not run in Wine's 32-bit loader")
