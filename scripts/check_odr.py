#!/usr/bin/python3
"""Finds classes and structs that the plug-in defines twice under one name.

Usage: scripts/check_odr.py TOP [FOLDER...]     (folders default to src, platform, host/sdk)

Two definitions of one class name in one namespace, linked into one program, break the
one-definition rule: the linker keeps one of their inline functions and each translation unit
lays the object out its own way, so nothing warns and data is read at the wrong offsets. The
check reads every header and source file, follows namespace blocks and reports each qualified
name with a body in more than one file. Types in anonymous namespaces and types nested in
classes or functions are file-local or owned by their enclosing type and are not reported.
"""

import os
import re
import sys

SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
TOKEN_RE = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|::|[{};()<>:=,]")


def strip(text):
    """Comments, string and character literals and preprocessor lines blanked out."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
            continue
        if c == 'R' and i + 1 < n and text[i + 1] == '"':
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
                continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
            continue
        if not c.isspace():
            line_start = False
        elif c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def definitions(text):
    """Qualified names of the classes and structs defined at namespace scope."""
    tokens = TOKEN_RE.findall(strip(text))
    found = []
    # Scope stack: ("ns", name) for a namespace block, ("other", None) for any other brace.
    stack = []
    pending_ns = None
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == "namespace":
            # namespace a::b { / namespace { / namespace x = y;
            j = i + 1
            parts = []
            while j < len(tokens) and tokens[j] not in ("{", ";", "="):
                if tokens[j] != "::":
                    parts.append(tokens[j])
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                pending_ns = parts or [""]
                i = j
                continue
            i = j
            continue
        if t in ("class", "struct", "union") and all(k == "ns" for k, _ in stack):
            prev = tokens[i - 1] if i else ""
            if prev in ("enum", "<", ",", "friend", "("):
                i += 1
                continue
            j = i + 1
            name = None
            while j < len(tokens) and tokens[j] not in ("{", ";", "(", ")", "=", ">"):
                if tokens[j] == "::":
                    name = "::"  # a nested class defined out of its enclosing one
                elif re.match(r"[A-Za-z_]", tokens[j]) and tokens[j] not in ("final", "alignas"):
                    if name is None:
                        name = tokens[j]
                if tokens[j] == ":":
                    # base clause: skip to the body or the end
                    while j < len(tokens) and tokens[j] not in ("{", ";"):
                        j += 1
                    break
                j += 1
            if name and name != "::" and j < len(tokens) and tokens[j] == "{":
                path = [p for k, p in stack]
                if "" not in sum((p if isinstance(p, list) else [p] for p in path), []):
                    flat = sum((p if isinstance(p, list) else [p] for p in path), [])
                    found.append("::".join(flat + [name]))
            i += 1
            continue
        if t == "{":
            if pending_ns is not None:
                stack.append(("ns", pending_ns))
                pending_ns = None
            else:
                stack.append(("other", None))
        elif t == "}":
            if stack:
                stack.pop()
        i += 1
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    top = sys.argv[1]
    folders = sys.argv[2:] or ["src", "platform", "host/sdk"]
    where = {}
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(top, folder)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for q in set(definitions(text)):
                    where.setdefault(q, []).append(os.path.relpath(path, top))
    findings = {q: files for q, files in where.items() if len(files) > 1}
    for q in sorted(findings):
        print(f"odr: {q} defined in {', '.join(sorted(findings[q]))}")
    print(f"{len(findings)} finding(s) over {len(where)} class names")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
