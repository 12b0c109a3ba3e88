#!/usr/bin/env python3
"""Writes a module's version script: the names of BASE_MAP, plus what the modules that bind to it
take from it, read from their libraries' archives: every symbol they use and do not define, and
every unique object they define (a static of an inline function, an inline variable) so that the
modules share one. The archives after --shared are the module's own: only their unique objects
are exported.

    plugin_exports.py BASE_MAP OUT_MAP ARCHIVE... [--shared ARCHIVE...]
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
    own = []
    if "--shared" in archives:
        at = archives.index("--shared")
        archives, own = archives[:at], archives[at + 1:]
    names = set()
    for archive in archives:
        taken, unique = symbols(archive)
        names |= taken | unique
    for archive in own:
        names |= symbols(archive)[1]
    text = open(base, encoding="utf-8").read()
    at = text.index("global:") + len("global:")
    listed = "".join(f"\n        {n};" for n in sorted(names))
    text = (text[:at] + "\n        /* What the other modules take from this one. */" + listed +
            text[at:])
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
