#!/usr/bin/python3
"""The product's own English texts use one spelling: British "colour", "grey", "centre"; and
the code's comments speak as the code's own author.

Reads the English text tables' values (resources/Locale/*_ENU.properties), the user's guide
(docs/**/*.md) and README.md, and names every American "color", "gray" or "center" form in
them. Left alone: names (DeviceGray, /CalGray, IDS_..._GRAY keys, ColorTables, file names and
paths, $[Color]), code in the pages (`...` and fenced blocks), the technical terms spelt so in
both (colorimetric, colorant: only the forms above are read), and the texts of ALLOWED: texts
the system shows as they stand (messages and keys it takes from elsewhere).

The comments of the tree's code (C++ `//` and `/* */`, `#` in Python, shell, CMake and layout
descriptions, and Python's docstrings) name no outside document of requirements the code would
answer to: the short and long English words for such a document (PDF's "file specification" is
left alone), its sections written with a capital as sections (alone, possessive, or before a
section number), and numbers shaped as such sections where they stand as one (a possessive, a
list in parentheses). JDF's elements of the same name are names and are left alone, and so are
this check's own pattern and its test, which must hold what they look for.

Usage: check_spelling.py [TOP]   (TOP: the checkout, default: this script's parent folder).
Prints FILE:LINE: WORD in "TEXT" per finding; exit 1 when there is one, else 0.
(A commit message is not read: history is not rewritten.)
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


# What a comment names of an outside requirements document.
SECTION = r"[1-9][0-9]?\.[0-9]{3}"
OUTSIDE_REFERENCE = re.compile(
    r"(?<![A-Za-z-])(?<![Ff]ile )(?i:spec|specs|specification|specifications)(?![A-Za-z])"
    r"|(?i:\bparts?)\s+" + SECTION + r"(?![0-9])"
    r"|\b(?:[Tt]he|[Aa]s|[Tt]his|[Tt]hat) Parts?(?:'s?)?(?![A-Za-z])"
    r"(?!\s+(?:of|elements?|nodes?|children|keys?|attributes?)\b)(?!\s+[0-9])"
    r"|(?<![0-9.])" + SECTION + r"'s\b"
    r"|\((?:" + SECTION + r")(?:\s*(?:,|and)\s*" + SECTION + r")+\)")
CODE_DIRS = ("src", "host", "platform", "mdserver", "tests", "bench", "fuzz", "scripts",
             "cmake", "resources")
C_LIKE = (".cpp", ".h", ".c", ".hpp", ".cc")
HASH_LIKE = (".py", ".sh", ".cmake", ".layout", ".gsoap")


def c_comments(text):
    """(line number, comment text) of each // and /* */ comment of C or C++ source, strings and
    character literals skipped."""
    out = []
    line, i, n = 1, 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append((line, text[i + 2:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end
            for k, part in enumerate(text[i + 2:end].split("\n")):
                out.append((line + k, part))
            line += text.count("\n", i, end)
            i = end + 2
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            close = text.find(")" + text[i + 2:open_paren] + '"', open_paren)
            close = n if close < 0 or open_paren < 0 else close
            line += text.count("\n", i, close)
            i = close + 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return out


def hash_comments(path, text):
    """(line number, comment text) of each # comment (outside quotes) and, in Python, each
    docstring line."""
    out = []
    quote = None  # the triple quote a Python docstring is open with
    for number, line in enumerate(text.split("\n"), 1):
        if path.endswith(".py"):
            rest = line
            if quote:
                out.append((number, line))
                if quote in line:
                    quote = None
                continue
            stripped = line.strip()
            for q in ('"""', "'''"):
                if stripped.startswith(q) or stripped.startswith("r" + q):
                    out.append((number, line))
                    if line.count(q) == 1:
                        quote = q
                    break
            else:
                rest = line
            line = rest
        inside = None
        for k, c in enumerate(line):
            if inside:
                if c == inside:
                    inside = None
            elif c in "\"'":
                inside = c
            elif c == "#":
                out.append((number, line[k + 1:]))
                break
    return out


# Files that quote the forms the check looks for.
QUOTING = (os.path.join("scripts", "check_spelling.py"),
           os.path.join("tests", "scripts", "check_spelling_test.py"))


def code_files(top):
    """The tree's source files whose comments the check reads."""
    names = [os.path.join(top, "CMakeLists.txt")]
    for folder in CODE_DIRS:
        for root, dirs, files in os.walk(os.path.join(top, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for f in sorted(files):
                if f.endswith(C_LIKE + HASH_LIKE) or f == "CMakeLists.txt":
                    names.append(os.path.join(root, f))
    return [n for n in names if os.path.isfile(n) and os.path.relpath(n, top) not in QUOTING]


def outside_references(path):
    """(line number, words, comment) of each mention of an outside requirements document in
    the comments of `path`."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (UnicodeDecodeError, OSError):
        return []
    comments = c_comments(text) if path.endswith(C_LIKE) else hash_comments(path, text)
    return [(number, m.group(0), comment.strip()) for number, comment in comments
            for m in OUTSIDE_REFERENCE.finditer(comment)]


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
    mentions = 0
    for path in code_files(top):
        for number, words, comment in outside_references(path):
            print(f'{os.path.relpath(path, top)}:{number}: {words} in "{comment}"')
            mentions += 1
    if mentions:
        print(f"{mentions} comments name an outside requirements document; say what the code "
              "does and why, as its own author")
    return 1 if found or mentions else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
