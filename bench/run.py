#!/usr/bin/env python3
"""`make bench`: Vantrel measured against the least that could do its job.

The yardsticks: memcpy of the same bytes; the job's floor (bench/tools/floor.cpp:
the same window, boxes, labels, icon, manifest, keys and paste in the least
code); and the bare minimal program (bench/tools/minimal.cpp: one window, one
key, the paste of a fixed text).

1. Paste cost on the host: build/bench/vantrel_bench (Google Benchmark, the
   real program on the simulated desktop) against memcpy of the same bytes.
   A figure about the program and the simulation together.
2. Start-up under Wine: CPU time from process creation to the window shown,
   step by step, of the timing builds (build/win64-timing) of Vantrel, the
   floor, a copy of the floor and the minimal program.
3. Hotkey to paste under Wine (a short text), and the paste of 64 KiB, 1 MiB
   and 16 MiB: the round trip as the application in front sees it, and each
   program's own share timed inside it, beside a memcpy in the same process;
   what each call of the program's paste costs (pastesteps.exe, with the
   program's own paste code linked in), for an application asking for
   CF_UNICODETEXT and for one asking for CF_TEXT.
4. Footprint: the exes' sizes and imports; memory after start and after many
   pastes, and CPU time while idle.

Prints the tables and writes them to build/bench.md. Every ratio compares
figures taken side by side in this run. Expects the bench, win32, win64 and
win64-timing builds (the Makefile's `bench` target makes them first). What
each figure means, the current ones and why the missed targets are missed:
docs/performance.md.
"""

import json
import os
import platform
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build")
sys.path.insert(0, HERE)
import pe_imports  # noqa: E402
import wine_timings  # noqa: E402

SIZES = [1, 1 << 10, 64 << 10, 1 << 20, 16 << 20]
PASTE_TARGET = 3.0     # times a memcpy, from 64 KiB up
PASTE_TARGET_FROM = 64 << 10
PASTE_TARGET_WINE_FROM = 1 << 20  # own share on Wine: ≤ 3× memcpy from 1 MiB up
FLOOR_TARGET = 1.1     # the round trips of large pastes, times the floor
# Hotkey to paste, times the floor: the paste by promise costs the reader one
# message to the program (WM_RENDERFORMAT) that the floor's text does not.
HOTKEY_TARGET = 1.25
STARTUP_MARGIN = 0.05  # start-up: within floor-vs-its-copy + this
STARTUP_ROUNDS = 40
PRESSES = 200
WINE_SIZES = [64 << 10, 1 << 20, 16 << 20]
STEP_REPEAT = 5
# The paste by promise is taken apart for the short text of the hotkey figure too.
STEP_SIZES = [100] + WINE_SIZES


def size_presses(n):
    """Presses of each program per size: enough for a median, few for 16 MiB
    (a quarter of a second each)."""
    return 40 if n <= 64 << 10 else 20 if n <= 1 << 20 else 6
REPETITIONS = 7
PASTES = 1000
IDLE_SECONDS = 10
# Resident memory moves by a few pages whatever the program does; a leak of the
# text would show as tens of megabytes after a thousand pastes of 64 KiB.
RSS_NOISE_KIB = 256


def size_name(n):
    for unit, name in ((1 << 20, "MiB"), (1 << 10, "KiB")):
        if n >= unit:
            return "%d %s" % (n // unit, name)
    return "%d B" % n


def duration(ns):
    # A difference of two figures (the message's cost) may come out below zero.
    for unit, name in ((1e6, "ms"), (1e3, "µs")):
        if abs(ns) >= unit:
            return "%.3g %s" % (ns / unit, name)
    return "%.3g ns" % ns


def rate(bytes_per_second):
    for unit, name in ((1e9, "GB/s"), (1e6, "MB/s"), (1e3, "kB/s")):
        if bytes_per_second >= unit:
            return "%.3g %s" % (bytes_per_second / unit, name)
    return "%.3g B/s" % bytes_per_second


def verdict(ok):
    return "met" if ok else "**not met**"


# -- 1. paste cost on the host ----------------------------------------------

def host_paste():
    out = os.path.join(BUILD, "bench", "paste.json")
    subprocess.run([os.path.join(BUILD, "bench", "vantrel_bench"),
                    "--benchmark_repetitions=%d" % REPETITIONS,
                    "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2", "--benchmark_report_aggregates_only=true",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            raise RuntimeError("%s: %s" % (b["run_name"], b.get("error_message")))
        kind, size = b["run_name"].split("/")
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        medians[(kind, int(size))] = {"cpu_ns": b["cpu_time"] * scale,
                                      "faults": b.get("faults", 0.0)}
    return medians


def paste_rows(medians):
    rows, ok = [], True
    for n in SIZES:
        paste, copy = medians[("Paste", n)], medians[("Memcpy", n)]
        ratio = paste["cpu_ns"] / copy["cpu_ns"]
        target = "≤ %g×" % PASTE_TARGET if n >= PASTE_TARGET_FROM else "—"
        met = ""
        if n >= PASTE_TARGET_FROM:
            met = verdict(ratio <= PASTE_TARGET)
            ok = ok and ratio <= PASTE_TARGET
        rows.append(["1 paste (host)", "paste of %s" % size_name(n),
                     "%s, %s" % (duration(paste["cpu_ns"]), rate(n / paste["cpu_ns"] * 1e9)),
                     "memcpy %s, %s" % (duration(copy["cpu_ns"]), rate(n / copy["cpu_ns"] * 1e9)),
                     "%.2f×" % ratio, target, met])
    small, big = PASTE_TARGET_FROM, SIZES[-1]
    paste_growth = medians[("Paste", big)]["cpu_ns"] / medians[("Paste", small)]["cpu_ns"]
    copy_growth = medians[("Memcpy", big)]["cpu_ns"] / medians[("Memcpy", small)]["cpu_ns"]
    linear = paste_growth <= copy_growth * 1.5
    rows.append(["1 paste (host)", "growth %s → %s (%d× the bytes)"
                 % (size_name(small), size_name(big), big // small),
                 "×%.0f" % paste_growth, "memcpy ×%.0f" % copy_growth,
                 "%.2f×" % (paste_growth / copy_growth), "linear, as memcpy", verdict(linear)])
    faults = max(medians[("Paste", n)]["faults"] for n in SIZES)
    rows.append(["1 paste (host)", "page faults per paste (largest)", "%.2g" % faults,
                 "memcpy %.2g" % max(medians[("Memcpy", n)]["faults"] for n in SIZES), "", "", ""])
    return rows, ok and linear


# -- 2.-4. under Wine, and the exes ------------------------------------------

STEPS_VANTREL = ["entry", "window", "icon", "controls", "pumped", "created", "shown"]
STEPS_FLOOR = ["entry", "window", "controls", "hotkeys", "shown"]
STEP_NAMES = {
    "entry": "Wine starts the process, up to the program's first line",
    "window": "window classes and the main window",
    "icon": "the two icon sizes set on the window, its font",
    "controls": "the twelve controls (ten boxes, two labels) and the ten key names, stacked",
    "pumped": "children shown, waiting messages dispatched",
    "created": "the created event: topmost, F1-F10 registered",
    "hotkeys": "F1-F10 registered",
    "shown": "the window shown",
}


def ms(ns):
    return "%.1f ms" % (ns / 1e6)


def least(runs, step, field=0):
    return min(r[step][field] for r in runs)


def step_costs(runs, steps):
    """The least CPU time of each step (own process) over the runs."""
    out, previous = {}, None
    for step in steps:
        out[step] = min(r[step][0] - (r[previous][0] if previous else 0) for r in runs)
        previous = step
    return out


def startup_rows(startup):
    v, f, c, m = (startup[e] for e in ("vantrel.exe", "floor.exe", "floor-copy.exe",
                                       "minimal.exe"))
    lv, lf, lc, lm = (least(r, "shown") for r in (v, f, c, m))
    itself = lc / lf
    itself_ok = abs(itself - 1) <= STARTUP_MARGIN
    ratio = lv / lf
    ok = ratio <= max(itself, 1.0) + STARTUP_MARGIN
    n = len(v)
    rows = [
        ["2 start-up (Wine)", "CPU time of the process, creation → window shown, least of %d "
         "runs in turns" % n, ms(lv), ms(lf), ms(lm), "%.3f" % ratio,
         "≤ floor vs copy + %g" % STARTUP_MARGIN, verdict(ok)],
        ["2 start-up (Wine)", "the floor against a copy of itself, same measure", "",
         "copy %s, floor %s" % (ms(lc), ms(lf)), "", "%.3f" % itself, "1 ± %g" % STARTUP_MARGIN,
         verdict(itself_ok)],
        ["2 start-up (Wine)", "the same, the rest of the Wine desktop (wineserver, explorer, X) "
         "included, least", ms(least(v, "shown", 1) + lv), ms(least(f, "shown", 1) + lf),
         ms(least(m, "shown", 1) + lm),
         "%.3f" % ((least(v, "shown", 1) + lv) / (least(f, "shown", 1) + lf)), "", ""],
    ]
    wv, wf, wm = (statistics.median(r["shown"][2] for r in x) for x in (v, f, m))
    rows.append(["2 start-up (Wine)", "wall time, creation → window shown, median (the "
                 "machine's load shows here)", ms(wv), ms(wf), ms(wm), "%.3f" % (wv / wf), "", ""])
    sv, sf = step_costs(v, STEPS_VANTREL), step_costs(f, STEPS_FLOOR)
    sm = step_costs(m, ["entry", "shown"])
    for step in STEPS_VANTREL + ["hotkeys"]:
        rows.append(["2 start-up step (Wine)", STEP_NAMES[step] + ", least CPU time",
                     ms(sv[step]) if step in sv else "—", ms(sf[step]) if step in sf else "—",
                     (ms(sm[step]) + (" (all after its first line)" if step == "shown" else ""))
                     if step in sm else "—", "", "", ""])
    return rows, ok and itself_ok


def hotkey_rows(hotkey):
    (vt, vbad), (ft, fbad), (mt, mbad) = (hotkey[p] for p in ("vantrel", "floor", "minimal"))
    v, f, m = statistics.median(vt), statistics.median(ft), statistics.median(mt)
    ok = v / f <= HOTKEY_TARGET and not vbad
    return [["3 hotkey to paste (Wine)", "key down → 100 bytes read back, median of %d, presses "
             "in turns" % len(vt), "%.2f ms (%d failed)" % (v / 1e3, vbad),
             "%.2f ms (%d failed)" % (f / 1e3, fbad), "%.2f ms (%d failed)" % (m / 1e3, mbad),
             "%.2f" % (v / f), "≤ %g" % HOTKEY_TARGET, verdict(ok)]], ok


def paste_wine_rows(paste, steps):
    rows, share_ok, trip_ok = [], True, True
    for n in WINE_SIZES:
        v, f = paste[str(n)]["vantrel.exe"], paste[str(n)]["floor.exe"]
        own, fown = statistics.median(v["own"]), statistics.median(f["own"])
        copy = statistics.median(v["memcpy"] + f["memcpy"])
        ratio = own / copy
        met = ""
        if n >= PASTE_TARGET_WINE_FROM:
            met = verdict(ratio <= PASTE_TARGET)
            share_ok = share_ok and ratio <= PASTE_TARGET
        rows.append(["3 paste (Wine)", "%s: own share, hotkey arrival → clipboard closed and "
                     "Ctrl+V sent, median of %d" % (size_name(n), len(v["own"])), duration(own),
                     duration(fown), "memcpy %s" % duration(copy), "%.1f× memcpy" % ratio,
                     "≤ %g× from 1 MiB" % PASTE_TARGET, met])
        rt, frt = statistics.median(v["round_trip"]) * 1e3, statistics.median(f["round_trip"]) * 1e3
        ok = rt / frt <= FLOOR_TARGET and not v["failed"]
        trip_ok = trip_ok and ok
        rows.append(["3 paste (Wine)", "%s: round trip, key down → text read back as "
                     "CF_UNICODETEXT, median of %d"
                     % (size_name(n), len(v["round_trip"])),
                     "%s (%d failed)" % (duration(rt), v["failed"]),
                     "%s (%d failed)" % (duration(frt), f["failed"]), "", "%.2f" % (rt / frt),
                     "≤ %g" % FLOOR_TARGET, verdict(ok)])
    small, big = str(WINE_SIZES[0]), str(WINE_SIZES[-1])
    grow = statistics.median(paste[big]["vantrel.exe"]["own"]) / statistics.median(
        paste[small]["vantrel.exe"]["own"])
    bytes_grow = WINE_SIZES[-1] / WINE_SIZES[0]
    linear = grow <= bytes_grow * 1.5
    rows.append(["3 paste (Wine)", "own share, growth %s → %s (%d× the bytes)"
                 % (size_name(WINE_SIZES[0]), size_name(WINE_SIZES[-1]), bytes_grow),
                 "×%.0f" % grow, "", "", "%.2f× the bytes" % (grow / bytes_grow),
                 "linear", verdict(linear)])
    rows += call_rows(steps)
    return rows, share_ok and linear, trip_ok


def call_rows(steps):
    """The paste's own calls one by one (pastesteps.exe, with the program's
    ReadContent, OfferClipboardText and RenderOfferedText linked in): the press
    beside a memcpy of the same bytes; then, per format asked for, the reader's
    GetClipboardData by a thread of the same process and by another process,
    with the owner's RenderOfferedText inside it and the message's own cost
    (what is left beyond the read of a text already there); beside it the reads
    of the same text already on the clipboard."""
    rows = []
    for n in STEP_SIZES:
        calls = steps[str(n)]
        press = calls["ReadContent"] + calls["OfferClipboardText"]
        rows.append(["3 paste calls (Wine)", "%s: the press, median of %d presses, %d presses "
                     "or reads failed" % (size_name(n), 4 * STEP_REPEAT, calls["failed"]),
                     "ReadContent %s, OfferClipboardText %s" % (
                         duration(calls["ReadContent"]), duration(calls["OfferClipboardText"])),
                     "", "memcpy %s" % duration(calls["memcpy"]),
                     "%.1f× memcpy" % (press / calls["memcpy"]), "", ""])
        prefix = "OfferClipboardText:"
        parts = ["%s%s %s" % (name[len(prefix):], "" if calls.get(name + ":calls", 1) == 1
                               else " ×%d" % calls[name + ":calls"], duration(calls[name]))
                 for name in calls if name.startswith(prefix) and not name.endswith(":calls")
                 and calls.get(name + ":calls", 1) > 0]
        if parts:
            rows.append(["3 paste calls (Wine)", "%s: OfferClipboardText's own calls, each name's "
                         "time in a press, median of %d presses" % (size_name(n),
                                                                    4 * STEP_REPEAT),
                         ", ".join(parts), "", "", "", "", ""])
        for format_ in ("CF_UNICODETEXT", "CF_TEXT"):
            p = lambda call: duration(calls[format_ + ":" + call])  # noqa: E731
            reader = ("reader thread: OpenClipboard %s, GetClipboardData %s (in it "
                      "RenderOfferedText %s, the message %s), read %s, CloseClipboard %s; "
                      "reader process: OpenClipboard %s, GetClipboardData %s (in it "
                      "RenderOfferedText %s, the copy to the reader as for a text already "
                      "there, the message %s), read %s"
                      % (p("reader:OpenClipboard"), p("reader:GetClipboardData"),
                         p("owner:RenderOfferedText"), p("message"),
                         p("reader:GlobalLock+read"), p("reader:CloseClipboard"),
                         p("process:reader:OpenClipboard"), p("process:reader:GetClipboardData"),
                         p("process:owner:RenderOfferedText"), p("process:message"),
                         p("process:reader:GlobalLock+read")))
            ready = ("reader thread: OpenClipboard %s, GetClipboardData %s, read %s; reader "
                     "process: OpenClipboard %s, GetClipboardData %s, read %s" % tuple(
                         p("ready:" + call) for call in (
                             "reader:OpenClipboard", "reader:GetClipboardData",
                             "reader:GlobalLock+read", "process:reader:OpenClipboard",
                             "process:reader:GetClipboardData", "process:reader:GlobalLock+read")))
            rows.append(["3 paste calls (Wine)", "%s: an application asking for %s, median of %d"
                         % (size_name(n), format_, STEP_REPEAT), reader,
                         "text already there: " + ready, "", "", "", ""])
    return rows


def footprint_rows(wine):
    rows = []
    fv, ff, fm = (wine["footprint"][p] for p in ("vantrel", "floor", "minimal"))
    rows.append(["4 footprint (Wine)", "resident memory after start", "%d KiB" % fv["rss_start"],
                 "%d KiB" % ff["rss_start"], "%d KiB" % fm["rss_start"],
                 "%.2f" % (fv["rss_start"] / ff["rss_start"]), "", ""])
    growth = fv["rss_after_more"] - fv["rss_after_first"]
    pasted = fv["pasted_more"]
    rss_ok = growth <= RSS_NOISE_KIB and fv["failed_more"] == 0
    rows.append(["4 footprint (Wine)", "resident memory after 1 paste of 64 KiB, then after %d more"
                 % pasted, "%d KiB → %d KiB (%+d KiB)"
                 % (fv["rss_after_first"], fv["rss_after_more"], growth), "", "", "",
                 "± %d KiB" % RSS_NOISE_KIB, verdict(rss_ok)])
    idle_ok = fv["idle_ticks_background"] == 0
    tick = "ticks of 1/%d s" % os.sysconf("SC_CLK_TCK")
    rows.append(["4 footprint (Wine)", "CPU time idle for %d s in the background, another "
                 "program in front (%s)" % (IDLE_SECONDS, tick), "%d" % fv["idle_ticks_background"],
                 "%d" % ff["idle_ticks_background"], "%d" % fm["idle_ticks_background"], "", "0",
                 verdict(idle_ok)])
    rows.append(["4 footprint (Wine)", "CPU time idle for %d s in front, a box focused: its "
                 "caret blinks (%s)" % (IDLE_SECONDS, tick), "%d" % fv["idle_ticks_front"],
                 "%d" % ff["idle_ticks_front"], "%d (no text box)" % fm["idle_ticks_front"], "",
                 "", ""])
    return rows, {"memory": rss_ok, "idle": idle_ok}


def exe_rows():
    rows = []
    for arch in ("win32", "win64"):
        exes = [os.path.join(BUILD, arch, e) for e in ("vantrel.exe", "floor.exe", "minimal.exe")]
        sizes = [os.path.getsize(e) for e in exes]
        rows.append(["4 footprint", "size of the %s exe" % arch]
                    + ["%.1f KiB" % (n / 1024) for n in sizes]
                    + ["%.2f" % (sizes[0] / sizes[1]), "", ""])

        def listing(path):
            imports = pe_imports.imports(path)
            return ", ".join("%s %d" % (dll, len(fns)) for dll, fns in sorted(imports.items()))
        rows.append(["4 footprint", "imports of the %s exe (functions per DLL)" % arch]
                    + [listing(e) for e in exes] + ["", "", ""])
    return rows


def table(rows, head=None):
    head = head or ["part", "figure", "Vantrel", "yardstick", "ratio", "target", "target met"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines)


def load():
    """One line on how busy the machine was: load average and the processes
    compiling or running Wine beside the benchmark."""
    others = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip() in ("cc1plus", "cc1", "ld", "wineserver", "Xvfb"):
                        others += 1
            except OSError:
                pass
    return "load average %.1f on %d cores, %d compiler/Wine processes" % (
        os.getloadavg()[0], os.cpu_count(), others)


def main():
    started = time.monotonic()
    loads = [load()]
    print("1/3 paste cost on the host (Google Benchmark) ...", flush=True)
    paste, paste_ok = paste_rows(host_paste())
    print("2/3 under Wine: start-up, hotkey to paste, large pastes, memory, idle CPU "
          "(about 10 minutes) ...", flush=True)
    wine = wine_timings.measure(startup_rounds=STARTUP_ROUNDS, presses=PRESSES,
                                idle_seconds=IDLE_SECONDS, pastes=PASTES,
                                paste_sizes_=WINE_SIZES, size_presses=size_presses,
                                step_repeat=STEP_REPEAT, step_sizes=STEP_SIZES)
    loads.append(load())
    with open(os.path.join(BUILD, "bench", "wine.json"), "w") as f:
        json.dump(wine, f, indent=1)
    wine = json.loads(json.dumps(wine))  # sizes as the keys they are in the file
    print("3/3 the exes ...", flush=True)
    start_rows, start_ok = startup_rows(wine["startup"])
    key_rows, key_ok = hotkey_rows(wine["hotkey"])
    big_rows, share_ok, trip_ok = paste_wine_rows(wine["paste"], wine["steps"])
    foot_rows, foot_ok = footprint_rows(wine)
    host_head = ["part", "figure", "Vantrel", "yardstick", "ratio", "target", "target met"]
    wine_head = ["part", "figure", "Vantrel", "floor", "minimal", "ratio Vantrel / floor",
                 "target", "target met"]
    note = ("Measured %s on %s (%d cores), %.0f s; %s at the start, %s at the end. Host "
            "figures are CPU time, median of %d interleaved repetitions (a figure about the "
            "program on the simulated desktop). Under Wine: start-up is CPU time, the least of "
            "the runs; the rest is wall time, medians over presses in turns."
            % (time.strftime("%Y-%m-%d"), platform.platform(), os.cpu_count(),
               time.monotonic() - started, loads[0], loads[1], REPETITIONS))
    text = ("### On the simulated desktop (host)\n\n" + table(paste, host_head)
            + "\n\n### On the real platform (Wine)\n\n"
            + table(start_rows + key_rows + big_rows + exe_rows() + foot_rows, wine_head)
            + "\n\n" + note + "\n")
    with open(os.path.join(BUILD, "bench.md"), "w") as f:
        f.write(text)
    print()
    print(text)
    verdicts = dict(host_paste=paste_ok, startup=start_ok, hotkey=key_ok, wine_paste_share=share_ok,
                    wine_paste_round_trip=trip_ok, **foot_ok)
    missed = [name for name, ok in verdicts.items() if not ok]
    print("targets not met: " + ", ".join(missed) if missed else "all targets met")


def startup_only(rounds):
    """`python3 bench/run.py --startup [ROUNDS]`: the start-up rows alone
    (a few minutes for the 40 rounds of make bench), with the raw
    figures in build/bench/startup.json. Needs the win64 and win64-timing
    builds."""
    with wine_timings.harness.WineDesktop("bench") as desk:
        startup = wine_timings.start_up(desk, rounds)
    os.makedirs(os.path.join(BUILD, "bench"), exist_ok=True)
    with open(os.path.join(BUILD, "bench", "startup.json"), "w") as f:
        json.dump(startup, f, indent=1)
    rows, _ = startup_rows(startup)
    print(table(rows, ["part", "figure", "Vantrel", "floor", "minimal", "ratio Vantrel / floor",
                       "target", "target met"]))
    print("%s; %s" % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), load()))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--startup"]:
        startup_only(int(sys.argv[2]) if len(sys.argv) > 2 else STARTUP_ROUNDS)
    else:
        main()
