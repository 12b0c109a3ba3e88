#!/usr/bin/env python3
"""Writes a module's version script: the names of BASE_MAP, plus what the modules that bind to it
take from it, read from their libraries' archives: every symbol they use and do not define, and
every unique object they define (a static of an inline function, an inline variable) so that the
modules share one. The archives after --shared are the module's own: only their unique objects
are exported. With --own, the archives the module is linked from: a name of the others is listed
only where one of them defines it (what the other modules define themselves or take from outside
libraries is not this module's to export, and the linker would warn of every such name).

    plugin_exports.py BASE_MAP OUT_MAP ARCHIVE... [--shared ARCHIVE...] [--own ARCHIVE...]
"""
import subprocess
import sys


def symbols(archive):
    out = subprocess.run(["nm", "-P", "-g", archive], capture_output=True, text=True,
                         check=True).stdout
    taken, unique, defined = set(), set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            taken.add(name)
        elif kind == "u":
            unique.add(name)
        # Lower-case w and v are weak references, not definitions.
        if kind not in ("U", "w", "v"):
            defined.add(name)
    return taken, unique, defined


def split_off(args, flag):
    if flag not in args:
        return args, None
    at = args.index(flag)
    rest = args[at + 1:]
    end = next((k for k, a in enumerate(rest) if a.startswith("--")), len(rest))
    return args[:at] + rest[end:], rest[:end]


def main():
    base, out, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    archives, shared = split_off(archives, "--shared")
    archives, linked = split_off(archives, "--own")
    names = set()
    for archive in archives:
        used, unique, _ = symbols(archive)
        names |= used | unique
    if linked is not None:
        defined = set()
        for archive in linked:
            defined |= symbols(archive)[2]
        names &= defined
    for archive in shared or []:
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
