#!/usr/bin/python3
"""Compile work of a build folder, summed per source folder and per file, from .ninja_log.

Usage: scripts/compile_times.py BUILD_DIR [--files N] [--folders N] [--compare OTHER_BUILD_DIR]
                                 [--cpu-log LOG [--compare-cpu-log LOG]]

Each object's time is its last compile in the log (end - start). Objects map to their sources
through compile_commands.json; a unity or precompiled-header object counts under the folder of
the target that built it. Run it on a cold build (an empty build folder, CCACHE_DISABLE=1) to see
what a fresh clone costs; a warm build's log shows only what recompiled. On a busy machine the
wall times of .ninja_log grow with the load; --cpu-log reads the CPU seconds (user + system) per
object that scripts/cpu_time_launcher.sh recorded instead.
"""

import argparse
import json
import os
import re
import sys


def read_cpu_log(path, build):
    """{output: CPU seconds} from scripts/cpu_time_launcher.sh, last entry per output."""
    last = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 3 or not parts[2]:
                continue
            try:
                t = float(parts[0]) + float(parts[1])
            except ValueError:
                continue
            out = parts[2]
            if os.path.isabs(out):
                out = os.path.relpath(out, build)
            last[os.path.normpath(out)] = t
    return {o: t for o, t in last.items() if o.endswith((".o", ".gch", ".pch"))}


def read_log(build):
    """Last entry per output: {output: seconds}, for object files only."""
    path = os.path.join(build, ".ninja_log")
    last = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        header = f.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{path}: not a ninja log")
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 5:
                continue
            start, end, _mtime, output = int(parts[0]), int(parts[1]), parts[2], parts[3]
            # A later entry with an earlier start means the log restarted (a new build).
            last[output] = (end - start) / 1000.0
    return {o: t for o, t in last.items() if o.endswith((".o", ".gch", ".pch"))}


def read_sources(build):
    """{object path relative to the build folder: source path relative to the checkout}."""
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            commands = json.load(f)
    except OSError:
        return {}, None
    top = None
    sources = {}
    for c in commands:
        out = c.get("output")
        if out is None:
            m = re.search(r"-o\s+(\S+)", c.get("command", ""))
            out = m.group(1) if m else None
        if out is None:
            continue
        src = os.path.normpath(os.path.join(c["directory"], c["file"]))
        sources[os.path.normpath(out)] = src
    srcs = list(sources.values())
    if srcs:
        top = os.path.commonpath(srcs)
    return sources, top


def folder_of_target(obj):
    """For objects without a source entry: the folder of the CMake target that built them."""
    m = re.match(r"(.*?)/CMakeFiles/[^/]+\.dir/", obj)
    return m.group(1) if m else os.path.dirname(obj)


def collect(build, cpu_log=None):
    times = read_cpu_log(cpu_log, build) if cpu_log else read_log(build)
    sources, top = read_sources(build)
    per_file = {}
    for obj, t in times.items():
        key = os.path.normpath(obj)
        src = sources.get(key)
        if src and "/CMakeFiles/" in src and ("unity_" in src or "cmake_pch" in src):
            src = None  # generated unity and pch sources count under their target's folder
        if src and top:
            name = os.path.relpath(src, top)
        else:
            name = folder_of_target(key) + "/" + os.path.basename(key)
        per_file[name] = per_file.get(name, 0.0) + t
    return per_file


def folder_key(name):
    return os.path.dirname(name) or "."


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--files", type=int, default=25, help="slowest files to list")
    ap.add_argument("--folders", type=int, default=0, help="folders to list (0: all)")
    ap.add_argument("--compare", help="a second build folder: folders side by side")
    ap.add_argument("--cpu-log", help="CPU times of the build from cpu_time_launcher.sh")
    ap.add_argument("--compare-cpu-log", help="the same for the --compare build")
    a = ap.parse_args()

    files = collect(a.build, a.cpu_log)
    folders = {}
    for name, t in files.items():
        k = folder_key(name)
        folders[k] = folders.get(k, 0.0) + t
    total = sum(files.values())
    tests = sum(t for n, t in files.items() if n.startswith("tests/"))

    other = None
    if a.compare:
        of = collect(a.compare, a.compare_cpu_log)
        other = {}
        for name, t in of.items():
            k = folder_key(name)
            other[k] = other.get(k, 0.0) + t
        ototal = sum(of.values())

    print(f"{len(files)} objects, {total:.0f} s of compile work"
          f" ({100 * tests / total if total else 0:.0f} % in tests/)")
    if other is not None:
        print(f"{a.compare}: {len(of)} objects, {ototal:.0f} s")
    print()
    rows = sorted(set(folders) | set(other or {}), key=lambda k: -folders.get(k, 0.0))
    if a.folders:
        rows = rows[: a.folders]
    print("per folder (s):")
    for k in rows:
        line = f"  {folders.get(k, 0.0):9.1f}  {k}"
        if other is not None:
            line = f"  {folders.get(k, 0.0):9.1f}  {other.get(k, 0.0):9.1f}  {k}"
        print(line)
    print()
    print(f"slowest {a.files} files (s):")
    for name, t in sorted(files.items(), key=lambda x: -x[1])[: a.files]:
        print(f"  {t:7.1f}  {name}")


if __name__ == "__main__":
    main()
