#!/usr/bin/python3
"""Checks the layer order of the tree against its includes and its CMake link dependencies.

Usage: scripts/check_layers.py BUILD_DIR/layer_map.txt

The map (written at configure time by fp_write_layer_map in cmake/Folioprep.cmake) lists the
layer folders bottom-up and every CMake target of those folders with its direct link
dependencies. Two kinds of finding, one line each, and exit status 1 when there is any:

- "order": a file of a folder includes a header of a folder listed after it (tools are one
  layer: a tool including another tool's header is an order finding too);
- "link":  a folder includes a header of another folder without linking, directly or through
  its dependencies, any library target of that folder.

Includes are resolved against the include roots of the tree (src/, platform/, host/sdk/, host/,
the file's own folder); those that resolve to no file of the tree (system and generated
headers) are not the tree's business here.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
ROOTS = ("src", "platform", "host/sdk", "host")
LIBRARY_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY",
                 "MODULE_LIBRARY")


class LayerMap:
    def __init__(self, top, layers, targets):
        self.top = top
        self.layers = layers  # folders bottom-up, as the top CMakeLists.txt lists them
        self.targets = targets  # name -> (type, folder, [deps])
        self.index = {folder: i for i, folder in enumerate(layers)}

    @staticmethod
    def read(path):
        top, layers, targets = None, [], {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                parts = line.rstrip("\n").split("\t")
                if parts[0] == "top":
                    top = parts[1]
                elif parts[0] == "layer":
                    layers.append(parts[1])
                elif parts[0] == "target":
                    deps = [d for d in (clean_dep(x) for x in parts[4].split(";")) if d]
                    targets[parts[1]] = (parts[2], parts[3], deps)
        if top is None:
            sys.exit(f"{path}: no top folder")
        return LayerMap(top, layers, targets)

    def owner_layer(self, folder):
        """The layer folder that holds `folder` (the longest listed prefix)."""
        best = None
        for layer in self.layers:
            if folder == layer or folder.startswith(layer + "/"):
                if best is None or len(layer) > len(best):
                    best = layer
        return best

    def folder_of(self, path):
        """The map folder of a file: its tool folder under src/tools, else its layer folder."""
        layer = self.owner_layer(os.path.dirname(path))
        if layer is None:
            return None
        if layer == "src/tools":
            rest = path[len(layer) + 1:].split("/")
            if len(rest) > 1:
                return layer + "/" + rest[0]
        return layer

    def rank(self, folder):
        """Position in the layer order; every tool folder has the rank of src/tools."""
        return self.index[self.owner_layer(folder)]

    def folder_targets(self, folder):
        return [n for n, (t, f, _) in self.targets.items()
                if t in LIBRARY_TYPES and self.folder_of(f + "/x") == folder]

    def linked_closure(self, folder):
        seen = set()
        stack = [n for n, (_, f, _) in self.targets.items() if self.folder_of(f + "/x") == folder]
        while stack:
            n = stack.pop()
            if n in seen:
                continue
            seen.add(n)
            if n in self.targets:
                stack.extend(self.targets[n][2])
        return seen


def clean_dep(d):
    d = d.strip()
    m = re.fullmatch(r"\$<LINK_ONLY:([^>]+)>", d)
    if m:
        d = m.group(1)
    if d.startswith("$<") or d.startswith("-") or d == "::@":
        return None
    d = re.sub(r"::@\(.*\)$", "", d)  # targets named from another directory's scope
    return d or None


def resolve(top, includer, name):
    own = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if os.path.isfile(os.path.join(top, own)):
        return own
    found = [os.path.join(r, name) for r in ROOTS if os.path.isfile(os.path.join(top, r, name))]
    if not found:
        return None
    # The same relative name under two roots: the includer's own root wins.
    for f in found:
        if includer.startswith(f.split("/")[0] + "/"):
            return os.path.normpath(f)
    return os.path.normpath(found[0])


def source_files(top, layers):
    for layer in layers:
        base = os.path.join(top, layer)
        if not os.path.isdir(base):
            continue
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), top)


def check(lmap):
    findings = []
    closures = {}
    for path in source_files(lmap.top, lmap.layers):
        here = lmap.folder_of(path)
        if here is None:
            continue
        with open(os.path.join(lmap.top, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE_RE.finditer(text):
            target = resolve(lmap.top, path, m.group(1))
            if target is None:
                continue
            there = lmap.folder_of(target)
            if there is None or there == here:
                continue
            line = text.count("\n", 0, m.start()) + 1
            where = f"{path}:{line}: includes {m.group(1)}"
            if lmap.rank(there) >= lmap.rank(here):
                why = ("another tool" if lmap.rank(there) == lmap.rank(here)
                       else f"listed after {here}")
                findings.append(f"order: {where} of {there}, {why}")
                continue
            libs = lmap.folder_targets(there)
            if not libs:
                continue  # a folder of headers only
            if here not in closures:
                closures[here] = lmap.linked_closure(here)
            if not any(lib in closures[here] for lib in libs):
                findings.append(f"link: {where} of {there}, but {here} links none of "
                                f"{', '.join(sorted(libs))}")
    return findings


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lmap = LayerMap.read(sys.argv[1])
    findings = check(lmap)
    for f in findings:
        print(f)
    print(f"{len(findings)} finding(s) over {len(lmap.layers)} layers")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
