#!/usr/bin/env python3
"""Each vantrel.exe (the win32 and win64 builds) is at most 64 KiB, and a
build over the limit is told which of its sections grew since the release.

    python3 tools/test_exe_size.py BUILD_ROOT    (build/win32, build/win64 under it)
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "exe_size.py")
BUILD_ROOT = os.path.join(os.path.dirname(HERE), "build")
ARCHES = ("win32", "win64")


def exe(arch):
    return os.path.join(BUILD_ROOT, arch, "vantrel.exe")


def check(*args):
    return subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True,
                          timeout=60)


class ExeSize(unittest.TestCase):
    def test_each_exe_is_at_most_64_kib(self):
        result = check(*("%s=%s" % (arch, exe(arch)) for arch in ARCHES))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_over_the_limit_the_sections_that_grew_are_named(self):
        # Figures of a release with 600 bytes less code than this build and
        # everything else the same: the report points at .text and nothing else.
        with tempfile.TemporaryDirectory() as work:
            release = os.path.join(work, "release.json")
            recorded = check("--record", "--release", release, "win64=" + exe("win64"))
            self.assertEqual(recorded.returncode, 0, recorded.stderr)
            with open(release) as f:
                figures = json.load(f)
            figures["win64"]["sections"][".text"][1] -= 600
            with open(release, "w") as f:
                json.dump(figures, f)
            result = check("--release", release, "--limit", "1000", "win64=" + exe("win64"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        grew = [line.split()[0] for line in result.stdout.splitlines() if "<- grew" in line]
        self.assertEqual(grew, [".text"], result.stdout)

    def test_the_release_figures_cover_both_builds(self):
        with open(os.path.join(HERE, "release_sizes.json")) as f:
            self.assertEqual(sorted(json.load(f)), list(ARCHES))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        BUILD_ROOT = sys.argv.pop(1)
    missing = [exe(arch) for arch in ARCHES if not os.path.exists(exe(arch))]
    if missing:
        print("skipped, not built: %s" % ", ".join(missing))
        sys.exit(77)
    unittest.main(verbosity=2)
