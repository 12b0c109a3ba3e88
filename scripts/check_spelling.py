#!/usr/bin/python3
"""The product's own English texts use one spelling: British "colour", "grey", "centre".

Reads the English text tables' values (resources/Locale/*_ENU.properties), the user's guide
(docs/**/*.md) and README.md, and names every American "color", "gray" or "center" form in
them. Left alone: names (DeviceGray, /CalGray, IDS_..._GRAY keys, ColorTables, file names and
paths, $[Color]), code in the pages (`...` and fenced blocks), the technical terms spelt so in
both (colorimetric, colorant: only the forms above are read), and the texts of ALLOWED: texts
the system shows as they stand (messages and keys it takes from elsewhere).

Usage: check_spelling.py [TOP]   (TOP: the checkout, default: this script's parent folder).
Prints FILE:LINE: WORD in "TEXT" per finding; exit 1 when there is one, else 0.
"""

import glob
import os
import re
import sys

# American forms of the three words, with their usual endings.
AMERICAN = re.compile(r"(?<![A-Za-z])(gray|color|center)(s|ed|ing|ish|scale|ful|less|line)?(?![a-z])",
                      re.IGNORECASE)
# Characters that join a word into a name: a path, a file, a key, a variable.
NAME_CHARS = re.compile(r"[A-Za-z0-9_./$\[\]:\\-]")

# Texts shown as they stand: (file name, text); a finding inside the text on a line is left.
ALLOWED = [
    ("spot-colours.md", '"Colors"'),  # the member of the colour-table files' JSON form
]


def is_name(line, start, end):
    """Whether the match at [start, end) is part of a name rather than an English word."""
    left, right = start, end
    while left > 0 and NAME_CHARS.match(line[left - 1]):
        left -= 1
    while right < len(line) and NAME_CHARS.match(line[right]):
        right += 1
    token = line[left:right].rstrip(".:-")
    word = line[start:end]
    if token != word and re.search(r"[_0-9/.$\[\]\\]", token):
        return True
    # CamelCase: an upper-case letter inside the word or the token (DeviceGray, ColorTables).
    return bool(re.search(r"[a-z][A-Z]", token)) or any(c.isupper() for c in word[1:])


def findings_in_text(name, lines):
    """(line number, word, line) for each American form in `lines` (number, text) of `name`."""
    out = []
    base = os.path.basename(name)
    for number, text in lines:
        spans = [(m.start(), m.end()) for f, a in ALLOWED if f == base
                 for m in re.finditer(re.escape(a), text)]
        for m in AMERICAN.finditer(text):
            if is_name(text, m.start(), m.end()):
                continue
            if any(start <= m.start() < end for start, end in spans):
                continue
            out.append((number, m.group(0), text.strip()))
    return out


def table_lines(path):
    """The values of a key=value table, with their line numbers (comments skipped)."""
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or "=" not in line:
                continue
            yield number, line.rstrip("\n").split("=", 1)[1]


def page_lines(path):
    """A Markdown page's prose lines: fenced blocks skipped, inline code blanked."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced:
                continue
            yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line.rstrip("\n"))


def texts(top):
    """(path, lines) of every text the check reads."""
    for path in sorted(glob.glob(os.path.join(top, "resources", "Locale", "*_ENU.properties"))):
        yield path, table_lines(path)
    pages = glob.glob(os.path.join(top, "docs", "**", "*.md"), recursive=True)
    for path in sorted(pages) + [os.path.join(top, "README.md")]:
        if os.path.exists(path):
            yield path, page_lines(path)


def main(argv):
    top = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "..")
    found = 0
    for path, lines in texts(top):
        for number, word, text in findings_in_text(path, lines):
            print(f'{os.path.relpath(path, top)}:{number}: {word} in "{text}"')
            found += 1
    if found:
        print(f"{found} American spellings; the product writes colour, grey and centre")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
