#!/usr/bin/python3
"""Independent reader of the CIP3 text of a sheet page: strips the "% " comments, tokenises
the PPF, checks that every CIP3Begin*/CIP3End* pair nests and prints what the test compares.

    cip3_check.py FILE        (the decoded KRVS_CIP3Data text)

Prints one line each: "nesting ok", "begins NAME ..." (the Begin markers in order), "admin NAME VALUE" per admin value (decoded by the
tokeniser), "separations NAME ..." and "blocks COLOR ..." (the PlateColor comments of the
placeholder separation blocks), "images N" (lines of image data left).
"""
import re
import sys


def literal(text, i):
    """A PostScript string literal starting at text[i] == '('; returns (value, next index)."""
    depth, out, i = 1, bytearray(), i + 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            n = text[i + 1]
            if n in "()\\":
                out += n.encode("latin-1")
                i += 2
            elif n.isdigit():
                m = re.match(r"[0-7]{1,3}", text[i + 1:])
                out.append(int(m.group(0), 8))
                i += 1 + len(m.group(0))
            else:
                out += {"n": b"\n", "r": b"\r", "t": b"\t"}.get(n, n.encode("latin-1"))
                i += 2
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return out.decode("utf-8", "replace"), i + 1
        out += c.encode("latin-1")
        i += 1
    raise ValueError("unterminated string")


def main():
    raw = open(sys.argv[1], encoding="latin-1").read()
    lines = []
    comments = []
    for line in raw.splitlines():
        if not line.startswith("%"):
            raise SystemExit("line not commented: %r" % line)
        body = line[2:] if line.startswith("% ") else line[1:]
        if body.startswith("%"):
            comments.append(body)
        else:
            lines.append(body)
    text = "\n".join(lines)
    stack = []
    begins = []
    i = 0
    tokens = []
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "(":
            v, i = literal(text, i)
            tokens.append(("str", v))
        elif c in "[]":
            tokens.append(("op", c))
            i += 1
        else:
            m = re.match(r"[^\s()\[\]]+", text[i:])
            tokens.append(("word", m.group(0)))
            i += len(m.group(0))
    for kind, v in tokens:
        if kind == "word" and v.startswith("CIP3Begin"):
            stack.append(v[len("CIP3Begin"):])
            begins.append(v[len("CIP3Begin"):])
        elif kind == "word" and v.startswith("CIP3End"):
            if not stack or stack.pop() != v[len("CIP3End"):]:
                raise SystemExit("bad nesting at " + v)
    if stack:
        raise SystemExit("unclosed " + " ".join(stack))
    print("nesting ok")
    print("begins", " ".join(begins))
    for j, (kind, v) in enumerate(tokens):
        if kind == "word" and v.startswith("/CIP3Adm") and j + 2 < len(tokens):
            if tokens[j + 1][0] == "str" and tokens[j + 2] == ("word", "def"):
                print("admin", v[1:], tokens[j + 1][1])
            if v == "/CIP3AdmSeparationNames" and tokens[j + 1] == ("op", "["):
                names = []
                k = j + 2
                while tokens[k] != ("op", "]"):
                    names.append(tokens[k][1])
                    k += 1
                print("separations", " ".join(names))
    comments = [c.lstrip("%") for c in comments]
    print("blocks", " ".join(c.split(":", 1)[1].strip() for c in comments
                            if c.startswith("PlateColor:")))
    print("images", sum(1 for c in comments if c.startswith("LMCIPImage")))


if __name__ == "__main__":
    main()
