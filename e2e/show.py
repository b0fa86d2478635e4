#!/usr/bin/env python3
"""`make run`: starts build/win64/vantrel.exe under Wine.

With a DISPLAY it runs there until the user closes it. Without one it runs on a
virtual display of its own, inside a Wine virtual desktop (which draws the
window's frame and title bar, as there is no window manager), puts a few texts
in its boxes, saves a picture of the whole window to build/vantrel.png, closes
the window and reports the exit code.

--scale PERCENT (or VANTREL_SCALE; `make run SCALE=150`) runs it at that
display scale, 100 (the default), 125, 150 or 200: Wine's display DPI is set to
PERCENT * 96 / 100, and the picture is build/vantrel-PERCENT.png.

--code-page 936 (or VANTREL_CODE_PAGE; `make run CODEPAGE=936`) runs it as on a
Chinese system: Wine with ANSI code page 936, in a prefix of its own
(build/wineprefix-936), its texts drawn in a Chinese font, Chinese texts in the
boxes; the picture is build/vantrel-936.png (build/vantrel-936-PERCENT.png at
another scale)."""

import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("VANTREL_E2E_PREFIX", os.path.join(ROOT, "build", "wineprefix"))

import harness  # noqa: E402  (reads the prefix above)

SCALES = {100: 96, 125: 120, 150: 144, 200: 192}  # display scale in percent: DPI
EXPLORER_KEY = "HKCU\\Software\\Wine\\Explorer"
# Texts the picture shows, by child identifier of their box (F1, F2, F3, F6),
# as the program reads them in the code page.
SAMPLE_TEXTS = {
    1252: {
        110: "Thank you for your message.",
        120: "Kind regards,\r\nAnna Berg",
        130: "anna.berg@example.com",
        170: "The meeting moves to 3 pm.",
    },
    936: {
        110: "感谢您的来信。",
        120: "此致\r\n敬礼！\r\n王芳",
        130: "wang.fang@example.com",
        170: "会议改到下午三点。",
    },
}
CODE_PAGES = {1252: "cp1252", 936: "gbk"}
# Desktop shown around the window in the picture, in pixels.
MARGIN = 12


def say(text):
    print(text + " ...", flush=True)


def reg(*args):
    return harness.WINE_COMMAND + ["reg"] + list(args)


def set_dpi(dpi, run):
    """Gives the prefix the display DPI; Wine reads it when it starts."""
    run(reg("add", harness.DISPLAY_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"))


def system_of(code_page):
    """The prefix, environment and fonts of Wine for the code page."""
    if code_page == 936:
        return os.path.join(ROOT, "build", "wineprefix-936"), harness.gbk_env(), harness.CHINESE_FONTS
    return harness.PREFIX, {}, {}


def on_users_display(dpi, code_page):
    prefix, extra_env, fonts = system_of(code_page)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", **extra_env)
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        say("Making a new Wine prefix in %s; this takes about a minute" % prefix)
    else:
        say("Starting Wine (prefix %s)" % prefix)
    def start_wine():
        subprocess.run([harness.WINESERVER, "-p"], **quiet)
        subprocess.run(harness.WINE_COMMAND + ["cmd", "/c", "exit", "0"], **quiet)

    start_wine()
    # The window manager of this display draws the frames: no virtual desktop.
    subprocess.run(reg("delete", EXPLORER_KEY, "/v", "Desktop", "/f"), **quiet)
    set_dpi(dpi, lambda argv: subprocess.run(argv, **quiet))
    for face, font in fonts.items():
        subprocess.run(reg("add", harness.FONT_SUBSTITUTES_KEY, "/v", face, "/d", font, "/f"),
                       **quiet)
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


def on_virtual_display(dpi, code_page, screenshot):
    config = caption_font_config()
    if config:
        os.environ["FONTCONFIG_FILE"] = config
    # A screen as large as the scale is used on, so that the window fits.
    size = (1024 * dpi // 96, 768 * dpi // 96)
    prefix, extra_env, fonts = system_of(code_page)
    with harness.WineDesktop("run", size=size, env=extra_env, prefix=prefix, say=say,
                             fonts=fonts) as desk:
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
            for cid, text in SAMPLE_TEXTS[code_page].items():
                desk.set_text(cid, text.encode(CODE_PAGES[code_page]))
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
    parser.add_argument("--code-page", type=int, choices=sorted(CODE_PAGES),
                        default=int(os.environ.get("VANTREL_CODE_PAGE") or 1252),
                        help="Wine's ANSI code page (default 1252, or VANTREL_CODE_PAGE)")
    args = parser.parse_args()
    scale, code_page = args.scale, args.code_page
    if scale not in SCALES:
        parser.error("VANTREL_SCALE must be one of %s" % ", ".join(map(str, sorted(SCALES))))
    if code_page not in CODE_PAGES:
        parser.error("VANTREL_CODE_PAGE must be one of %s" % ", ".join(map(str, sorted(CODE_PAGES))))
    if not os.path.exists(os.path.join(harness.EXE_DIR, "vantrel.exe")):
        sys.exit("no vantrel.exe in %s: build the win64 preset first" % harness.EXE_DIR)
    dpi = SCALES[scale]
    name = "vantrel" + ("-936" if code_page == 936 else "") + ("-%d" % scale if scale != 100 else "")
    screenshot = os.path.join(ROOT, "build", name + ".png")
    if os.environ.get("DISPLAY"):
        code = on_users_display(dpi, code_page)
    else:
        code = on_virtual_display(dpi, code_page, screenshot)
    print("Vantrel exited with code %d" % code)
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
