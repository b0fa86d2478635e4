#!/usr/bin/env python3
"""The size budget of vantrel.exe: each build at most 64 KiB (65,536 bytes).

    python3 tools/exe_size.py [--limit BYTES] [--release FILE] win32=EXE win64=EXE
        checks each exe; over the limit, says which sections grew against the
        figures of the last release (tools/release_sizes.json)
    python3 tools/exe_size.py --record win32=EXE win64=EXE
        writes the figures of these exes to tools/release_sizes.json; run on
        the release builds when a release is made, and commit the file with it

An exe is its headers and its sections, each stored in whole 512-byte blocks
of the file: a section that grows by one byte past a block adds 512 to the
file. The report gives both, the bytes a section takes in the file and the
bytes of its content, so that a growth shows where it came from (code in
.text, tables in .rdata, values in .data, the icon and manifest in .rsrc, the
imports in .idata).
"""

import argparse
import json
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELEASE_FIGURES = os.path.join(ROOT, "tools", "release_sizes.json")
LIMIT = 64 * 1024


def figures(data):
    """{"file": bytes, "headers": bytes, "sections": {name: [in file, content]}}
    of a PE image."""
    if data[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    sections, first = {}, len(data)
    for i in range(count):
        name, content, _, in_file, at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections[name.rstrip(b"\0").decode("latin-1")] = [in_file, content]
        if in_file:
            first = min(first, at)
    return {"file": len(data), "headers": first, "sections": sections}


def report(name, now, release, limit):
    """The lines that say how an exe stands against the limit and the release."""
    lines = ["%s: %d bytes, limit %d (%+d)" % (name, now["file"], limit, now["file"] - limit)]
    if release is None:
        lines.append("  no release figures for %s" % name)
        return lines
    lines.append("  %-9s %9s %9s %7s   %9s %9s %7s" % (
        "section", "in file", "release", "change", "content", "release", "change"))
    rows = [("headers", [now["headers"]], [release["headers"]])]
    names = list(now["sections"]) + [n for n in release["sections"] if n not in now["sections"]]
    rows += [(n, now["sections"].get(n, [0, 0]), release["sections"].get(n, [0, 0]))
             for n in names]
    rows.append(("file", [now["file"]], [release["file"]]))
    for section, (file_now, *content_now), (file_then, *content_then) in rows:
        line = "  %-9s %9d %9d %+7d" % (section, file_now, file_then, file_now - file_then)
        if section not in ("headers", "file"):
            content_now, content_then = content_now[0], content_then[0]
            line += "   %9d %9d %+7d" % (content_now, content_then, content_now - content_then)
            if file_now > file_then or content_now > content_then:
                line += "   <- grew"
        lines.append(line)
    return lines


def read(path):
    with open(path, "rb") as f:
        return figures(f.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--limit", type=int, default=LIMIT)
    parser.add_argument("--record", action="store_true",
                        help="write the exes' figures as the release's")
    parser.add_argument("--release", default=RELEASE_FIGURES,
                        help="the release's figures (default: %(default)s)")
    parser.add_argument("exes", nargs="+", metavar="NAME=EXE")
    args = parser.parse_args()
    exes = [tuple(item.split("=", 1)) for item in args.exes]
    missing = [path for _, path in exes if not os.path.exists(path)]
    if missing:
        print("not built: %s" % ", ".join(missing))
        return 77
    if args.record:
        # One line a section, so that a release's change to them reads as a diff.
        entries = []
        for name, path in exes:
            now = read(path)
            sections = ",\n".join('    "%s": [%d, %d]' % (section, in_file, content)
                                  for section, (in_file, content) in now["sections"].items())
            entries.append('  "%s": {\n   "file": %d,\n   "headers": %d,\n   "sections": {\n%s\n   }\n  }'
                           % (name, now["file"], now["headers"], sections))
        with open(args.release, "w", newline="\n") as f:
            f.write("{\n%s\n}\n" % ",\n".join(entries))
        return 0
    with open(args.release) as f:
        release = json.load(f)
    over = False
    for name, path in exes:
        now = read(path)
        lines = report(name, now, release.get(name), args.limit)
        if now["file"] > args.limit:
            over = True
            print("\n".join(lines))
        else:
            print(lines[0])
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
