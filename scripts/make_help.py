#!/usr/bin/python3
"""Writes the help pages installed beside the plug-in from the user's guide.

    scripts/make_help.py DOCS OUT

Every DOCS/*.md becomes OUT/en/NAME.html (README.md the index, index.html), with links between
the pages pointing at the HTML pages and the pictures of DOCS/images copied to OUT/en/images.
The help opens these pages from the installation; a page the help names that is missing is
an error of this script, so a build never ships help with a hole. Run it with /usr/bin/python3
(python3-markdown).
"""
import html
import pathlib
import re
import shutil
import sys

import markdown

# The pages the plug-in's help topics open (main_menu.cpp's topic table), all of which must be
# made.
TOPIC_PAGES = [
    "barcodes-and-marks", "coating", "colour-management", "compare", "document-assembly",
    "imposition-editor", "object-editor", "optimise", "page-assembly", "page-geometry",
    "preflight-report", "register-control", "screening", "separations", "spot-colours",
    "trapping", "varnish-3d", "versioning",
]

STYLE = """body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em;
  line-height: 1.45; color: #222; }
code, pre { font-family: monospace; background: #f3f3f3; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
img { max-width: 100%; }
nav { font-size: 0.9em; margin-bottom: 1em; }
"""


def page_name(md: pathlib.Path) -> str:
    return "index" if md.name == "README.md" else md.stem


def relink(text: str) -> str:
    # Links to the guide's pages go to their HTML pages (an anchor kept).
    def fix(m):
        target = m.group(2)
        if "://" in target:
            return m.group(0)
        target = re.sub(r"(^|/)README\.md", r"\1index.html", target)
        target = re.sub(r"\.md(#|$)", r".html\1", target)
        return m.group(1) + target + ")"
    return re.sub(r"(\]\()([^)\s]+)\)", fix, text)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    docs, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]) / "en"
    out.mkdir(parents=True, exist_ok=True)
    made = set()
    for md in sorted(docs.glob("*.md")):
        source = md.read_text(encoding="utf-8")
        heading = re.search(r"^# (.+)$", source, re.M)
        title = heading.group(1).strip() if heading else md.stem
        body = markdown.markdown(relink(source), extensions=["tables", "fenced_code"])
        nav = "" if md.name == "README.md" else '<nav><a href="index.html">User\'s guide</a></nav>\n'
        page = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                f"<title>{html.escape(title)} - Folioprep</title>\n<style>\n{STYLE}</style>\n"
                f"</head>\n<body>\n{nav}{body}\n</body>\n</html>\n")
        name = page_name(md)
        (out / f"{name}.html").write_text(page, encoding="utf-8")
        made.add(name)
    images = docs / "images"
    if images.is_dir():
        shutil.copytree(images, out / "images", dirs_exist_ok=True)
    missing = [p for p in TOPIC_PAGES + ["index"] if p not in made]
    if missing:
        print("help pages missing from the guide: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
