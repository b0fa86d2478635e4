#!/usr/bin/env python3
"""The harness's capture of a program's output ends when the program ends,
even when the program leaves a process behind that holds its output (as a
Wine program that starts explorer.exe or the wineserver does)."""

import os
import signal
import unittest

import harness


class Capture(unittest.TestCase):

    def test_a_process_left_holding_the_output_does_not_hold_the_capture(self):
        # The program writes to both outputs, leaves a child holding them for
        # a minute and exits; the capture waits for the program alone.
        argv = ["sh", "-c", "sleep 60 & echo $!; echo said >&2"]
        result = harness.run_captured(argv, dict(os.environ), timeout=30)
        left_behind = int(result.stdout.split()[0])
        try:
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stderr, b"said\n")
        finally:
            os.kill(left_behind, signal.SIGKILL)

    def test_the_program_is_stopped_at_the_timeout(self):
        with self.assertRaises(harness.subprocess.TimeoutExpired):
            harness.run_captured(["sleep", "60"], dict(os.environ), timeout=1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
