"""Run once in the test guest when its disk is made: the Wine prefixes the
tests use (the shared one and the one under code page 936) and the zh_CN.GBK
locale, which the disk then keeps. Making a prefix takes minutes on the
emulator; each run would pay for it otherwise."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
import harness  # noqa: E402


def say(text):
    print("guest: " + text, flush=True)


say("building the %s locale" % harness.GBK_LOCALE)
harness.gbk_locale_dir()
with harness.WineDesktop("prepare", say=say):
    pass
with harness.WineDesktop("prepare-936", env=harness.gbk_env(), prefix=harness.GBK_PREFIX, say=say):
    pass

# The 32-bit half of each prefix is there: the DLLs a 32-bit program imports.
for prefix in (harness.PREFIX, harness.GBK_PREFIX):
    wow = os.path.join(prefix, "drive_c", "windows", "syswow64")
    missing = [n for n in ("msvcrt.dll", "user32.dll", "gdi32.dll", "rundll32.exe")
               if not os.path.exists(os.path.join(wow, n))]
    if missing:
        sys.exit("the prefix %s has no 32-bit %s" % (prefix, ", ".join(missing)))
    say("%s: %d files in syswow64" % (prefix, len(os.listdir(wow))))
