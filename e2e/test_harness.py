#!/usr/bin/env python3
"""The harness's capture of a program's output ends when the program ends,
even when the program leaves a process behind that holds its output (as a
Wine program that starts explorer.exe or the wineserver does). And the race
test tells a press Vantrel lost from one whose Ctrl+V the application took
only after Vantrel had stopped waiting for it."""

import os
import signal
import sys
import unittest

import harness
import test_race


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


class Processes(unittest.TestCase):

    def test_a_start_is_found_by_its_mark_and_no_other(self):
        # Two starts of one program, as a 32-bit exe's Wine process would be:
        # each is found by the mark its start put in the environment.
        # Each says it is up once running: a process that has only just been
        # started may not show its command line yet.
        argv = [sys.executable, "-c", "import time; print(flush=True); time.sleep(60)",
                "vantrel-probe.exe"]
        marked = [harness.subprocess.Popen(argv, env=dict(os.environ, PROBE_MARK=str(n)),
                                           stdout=harness.subprocess.PIPE)
                  for n in (1, 2)]
        try:
            for proc in marked:
                proc.stdout.readline()
            for n, proc in enumerate(marked, 1):
                self.assertEqual(harness.linux_processes(b"VANTREL-probe.exe", "PROBE_MARK=%d" % n),
                                 [proc.pid])
            self.assertEqual(harness.linux_processes(b"vantrel-probe.exe", "PROBE_MARK=3"), [])
        finally:
            for proc in marked:
                proc.kill()
                proc.wait()
                proc.stdout.close()


class RaceOutcome(unittest.TestCase):
    # Presses F1 F2 F3 F4 F5; each case gives what the receiver took for each
    # Ctrl+V (a key's text, "busy" or "none") and how long the V had waited.
    ORDER = ["F1", "F2", "F3", "F4", "F5"]
    CASES = [
        # (what happened, pastes as (found, waited ms), late, shifted, faults)
        ("every press on time", [("F1", 0), ("F2", 1), ("F3", 0), ("F4", 2), ("F5", 0)],
         [], [], []),
        ("a late Ctrl+V finds the next text", [("F1", 0), ("F3", 700), ("F3", 20), ("F4", 0),
                                               ("F5", 0)], [1], [], []),
        ("a late Ctrl+V finds the clipboard being written",
         [("F1", 0), ("busy", 900), ("F3", 2), ("F4", 0), ("F5", 0)], [1], [], []),
        ("the next ones find later texts until the receiver catches up",
         [("F1", 0), ("F3", 800), ("F4", 60), ("F5", 40), ("F5", 1)], [1], [2, 3], []),
        ("late, but its own text", [("F1", 900), ("F2", 0), ("F3", 0), ("F4", 0), ("F5", 0)],
         [], [], []),
        ("on time with the next text: Vantrel's", [("F1", 0), ("F3", 10), ("F3", 0), ("F4", 0),
                                                   ("F5", 0)], [], [], [1]),
        ("on time and busy: Vantrel's", [("F1", 0), ("busy", 3), ("F3", 0), ("F4", 0),
                                         ("F5", 0)], [], [], [1]),
        ("late with an earlier text: Vantrel's", [("F1", 0), ("F2", 0), ("F1", 900), ("F4", 0),
                                                  ("F5", 0)], [], [], [2]),
        ("one on time after the catch-up with a later text: Vantrel's",
         [("F1", 0), ("F3", 800), ("F3", 0), ("F5", 0), ("F5", 0)], [1], [], [3]),
        ("two seconds late: Vantrel had gone on three presses",
         [("F5", 2100), ("F2", 0), ("F3", 0), ("F4", 0), ("F5", 0)], [0], [], []),
        ("half a second late: not three presses on",
         [("F1", 0), ("F5", 600), ("F3", 0), ("F4", 0), ("F5", 0)], [], [], [1]),
    ]

    def outcome(self, pastes):
        timeline = []
        for n, (found, waited) in enumerate(pastes):
            status, text = (found, b"") if found in ("busy", "none") else (
                "ok", test_race.TOKENS[found])
            timeline.append((1000 + n, ("paste", status, text, waited)))
        return test_race.Outcome(self.ORDER, timeline, unicode=False)

    def test_what_is_late_and_what_is_lost(self):
        for what, pastes, late, shifted, faults in self.CASES:
            with self.subTest(what):
                outcome = self.outcome(pastes)
                self.assertEqual((outcome.late, outcome.shifted), (late, shifted))
                self.assertEqual(len(outcome.faults), len(faults), outcome.faults)
                for line, j in zip(outcome.faults, faults):
                    self.assertTrue(line.startswith("press %d " % (j + 1)), line)
                self.assertEqual(outcome.lost_on_time(), len(faults))

    def test_a_press_without_its_ctrl_v_is_lost_whatever_came_late(self):
        outcome = self.outcome([("F1", 0), ("F3", 900), ("F4", 0), ("F5", 0)])
        self.assertEqual(outcome.faults, ["4 pastes for 5 presses",
                                          "press 2 (F2): no paste lines up with it"])
        self.assertEqual(outcome.lost_on_time(), outcome.lost)

    def test_a_wrong_text_that_came_in_time_is_wrong_at_any_pace(self):
        # Presses lost before it (at machine pace) do not excuse it.
        outcome = self.outcome([("F1", 0), ("F3", 0), ("F2", 5), ("F5", 0)])
        self.assertEqual(len(outcome.wrong_faults), 1, outcome.wrong_faults)
        late = self.outcome([("F1", 0), ("F3", 0), ("F5", 900), ("F5", 0)])
        self.assertEqual(late.wrong_faults, [])

    def test_a_manager_that_held_the_clipboard_past_vantrels_wait(self):
        tokens = test_race.TOKENS
        timeline = [(1000, ("paste", "ok", tokens["F1"], 0)),
                    (1100, ("holder", 7, "VantrelTestClipWatcher")),
                    (1100, ("paste", "busy", b"", 0))] + [
                        (1200 + n, ("paste", "ok", tokens[key], 0))
                        for n, key in enumerate(self.ORDER[2:])]
        outcome = test_race.Outcome(self.ORDER, timeline, unicode=False)
        self.assertEqual(outcome.lost_on_time(), 1)
        for reader, began, held in [("VantrelTestClipWatcher", [900], [1]),  # 200 ms before
                                    ("VantrelTestClipWatcher", [900, 1000], []),  # 100 ms
                                    ("VantrelTestClipWatcher", [1150], []),  # after it
                                    ("SomeOtherReader", [900], [])]:
            with self.subTest(reader=reader, began=began):
                self.assertEqual(outcome.held_past_patience(reader, began, 150), held)


if __name__ == "__main__":
    unittest.main(verbosity=2)
