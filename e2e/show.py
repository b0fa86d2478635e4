#!/usr/bin/env python3
"""`make run`: starts build/win64/vantrel.exe under Wine.

With a DISPLAY it runs there until the user closes it. Without one it runs on a
virtual display of its own, inside a Wine virtual desktop (which draws the
window's frame and title bar, as there is no window manager), puts a few texts
in its boxes, saves a picture of the whole window to build/vantrel.png, closes
the window and reports the exit code.

--scale PERCENT (or VANTREL_SCALE; `make run SCALE=150`) runs it at that
display scale, 100 (the default), 125, 150 or 200: Wine's display DPI is set to
PERCENT * 96 / 100, and the picture is build/vantrel-PERCENT.png."""

import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("VANTREL_E2E_PREFIX", os.path.join(ROOT, "build", "wineprefix"))

import harness  # noqa: E402  (reads the prefix above)

SCALES = {100: 96, 125: 120, 150: 144, 200: 192}  # display scale in percent: DPI
EXPLORER_KEY = "HKCU\\Software\\Wine\\Explorer"
# Texts the picture shows, by child identifier of their box (F1, F2, F3, F6).
SAMPLE_TEXTS = {
    110: b"Thank you for your message.",
    120: b"Kind regards,\r\nAnna Berg",
    130: b"anna.berg@example.com",
    170: b"The meeting moves to 3 pm.",
}
# Desktop shown around the window in the picture, in pixels.
MARGIN = 12


def say(text):
    print(text + " ...", flush=True)


def reg(*args):
    return harness.WINE_COMMAND + ["reg"] + list(args)


def set_dpi(dpi, run):
    """Gives the prefix the display DPI; Wine reads it when it starts."""
    run(reg("add", harness.DISPLAY_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"))


def on_users_display(dpi):
    env = dict(os.environ, WINEPREFIX=harness.PREFIX, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(harness.PREFIX, "system.reg")):
        say("Making a new Wine prefix in %s; this takes about a minute" % harness.PREFIX)
    else:
        say("Starting Wine (prefix %s)" % harness.PREFIX)
    def start_wine():
        subprocess.run([harness.WINESERVER, "-p"], **quiet)
        subprocess.run(harness.WINE_COMMAND + ["cmd", "/c", "exit", "0"], **quiet)

    start_wine()
    # The window manager of this display draws the frames: no virtual desktop.
    subprocess.run(reg("delete", EXPLORER_KEY, "/v", "Desktop", "/f"), **quiet)
    set_dpi(dpi, lambda argv: subprocess.run(argv, **quiet))
    # Wine's desktop keeps the DPI it started with: start Wine again.
    subprocess.run([harness.WINESERVER, "-k"], **quiet)
    subprocess.run([harness.WINESERVER, "-w"], **quiet)
    start_wine()
    print("Starting Vantrel on %s at %d DPI; close its window to finish." % (env["DISPLAY"], dpi),
          flush=True)
    try:
        return subprocess.run(harness.WINE_COMMAND + [os.path.join(harness.EXE_DIR, "vantrel.exe")],
                              env=env).returncode
    finally:
        subprocess.run([harness.WINESERVER, "-k"], **quiet)
        subprocess.run([harness.WINESERVER, "-w"], **quiet)


def caption_font_config():
    """A fontconfig file that adds Wine's Marlett, whose glyphs are the caption
    buttons a virtual desktop draws; None when Wine's fonts are not installed."""
    marlett = "/usr/share/wine/fonts/marlett.ttf"
    if not os.path.exists(marlett):
        return None
    folder = os.path.join(ROOT, "build", "wine-fonts")
    os.makedirs(folder, exist_ok=True)
    link = os.path.join(folder, "marlett.ttf")
    if not os.path.lexists(link):
        os.symlink(marlett, link)
    config = os.path.join(folder, "fonts.conf")
    with open(config, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                '  <dir>%s</dir>\n</fontconfig>\n' % folder)
    return config


def on_virtual_display(dpi, screenshot):
    config = caption_font_config()
    if config:
        os.environ["FONTCONFIG_FILE"] = config
    # A screen as large as the scale is used on, so that the window fits.
    size = (1024 * dpi // 96, 768 * dpi // 96)
    with harness.WineDesktop("run", size=size, say=say) as desk:
        print("No DISPLAY: Vantrel runs on the virtual display :%d" % desk.display, flush=True)
        # Wine draws frames and title bars itself only inside a virtual desktop;
        # the setting is read when Wine's desktop starts, so Wine starts again.
        say("Turning on a Wine virtual desktop of %dx%d" % desk.size)
        desk.x(*reg("add", EXPLORER_KEY, "/v", "Desktop", "/d", "Default", "/f"))
        desk.x(*reg("add", EXPLORER_KEY + "\\Desktops", "/v", "Default", "/d",
                    "%dx%d" % desk.size, "/f"))
        say("Setting the display to %d DPI" % dpi)
        set_dpi(dpi, lambda argv: desk.x(*argv))
        try:
            desk.restart_wine()
            say("Starting Vantrel")
            proc = desk.start_vantrel()
            window = desk.wait_window().window()
            say("Putting texts in its boxes")
            for cid, text in SAMPLE_TEXTS.items():
                desk.set_text(cid, text)
            left, top, right, bottom = window["rect"]
            width, height = desk.size
            rect = (max(0, left - MARGIN), max(0, top - MARGIN),
                    min(width, right + MARGIN), min(height, bottom + MARGIN))
            desk.screenshot(screenshot, rect)
            print("Picture of the window: %s" % os.path.relpath(screenshot, os.getcwd()))
            desk.inspect("close")
            return desk.wait_exit(proc)
        finally:
            desk.x(*reg("delete", EXPLORER_KEY, "/v", "Desktop", "/f"), check=False)


def main():
    parser = argparse.ArgumentParser(description="Starts Vantrel under Wine.")
    parser.add_argument("--scale", type=int, choices=sorted(SCALES),
                        default=int(os.environ.get("VANTREL_SCALE") or 100),
                        help="display scale in percent (default 100, or VANTREL_SCALE)")
    scale = parser.parse_args().scale
    if scale not in SCALES:
        parser.error("VANTREL_SCALE must be one of %s" % ", ".join(map(str, sorted(SCALES))))
    if not os.path.exists(os.path.join(harness.EXE_DIR, "vantrel.exe")):
        sys.exit("no vantrel.exe in %s: build the win64 preset first" % harness.EXE_DIR)
    dpi = SCALES[scale]
    name = "vantrel.png" if scale == 100 else "vantrel-%d.png" % scale
    screenshot = os.path.join(ROOT, "build", name)
    code = on_users_display(dpi) if os.environ.get("DISPLAY") else on_virtual_display(dpi, screenshot)
    print("Vantrel exited with code %d" % code)
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
