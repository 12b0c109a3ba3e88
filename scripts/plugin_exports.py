#!/usr/bin/env python3
"""Writes the plug-in module's version script: the entry points of plugin_exports.map, plus what
the windows module (folioprep21_windows.so) takes from the plug-in, read from the windows
libraries' archives: every symbol they use and do not define, and every unique object they
define (a static of an inline function, an inline variable) so that both modules share one.

    plugin_exports.py BASE_MAP OUT_MAP ARCHIVE...
"""
import subprocess
import sys


def symbols(archive):
    out = subprocess.run(["nm", "-P", "-g", archive], capture_output=True, text=True,
                         check=True).stdout
    taken, unique = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            taken.add(name)
        elif kind == "u":
            unique.add(name)
    return taken, unique


def main():
    base, out, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    names = set()
    for archive in archives:
        taken, unique = symbols(archive)
        names |= taken | unique
    text = open(base, encoding="utf-8").read()
    at = text.index("global:") + len("global:")
    listed = "".join(f"\n        {n};" for n in sorted(names))
    text = (text[:at] + "\n        /* What the windows module takes from the plug-in. */" + listed +
            text[at:])
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
