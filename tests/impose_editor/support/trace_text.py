"""Text spans of a PDF's pages from mutool trace: one line per span, in PDF user space.

Usage: trace_text.py FILE.pdf
Prints "page x y text" for every span: the origin of its first glyph, measured from the lower
left corner of the page's media box, and its text with blanks taken out.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

out = subprocess.run(["mutool", "trace", sys.argv[1]], check=True, capture_output=True).stdout
root = ET.fromstring(out)
for page in root.iter("page"):
    number = int(page.get("number"))
    box = [float(v) for v in page.get("mediabox").split()]
    for text in page.iter():
        if not text.tag.endswith("_text"):
            continue
        a, b, c, d, e, f = (float(v) for v in text.get("transform").split())
        for span in text.iter("span"):
            glyphs = list(span.iter("g"))
            if not glyphs:
                continue
            x, y = float(glyphs[0].get("x")), float(glyphs[0].get("y"))
            dx, dy = a * x + c * y + e, b * x + d * y + f
            chars = "".join(g.get("unicode", "") for g in glyphs).replace(" ", "")
            # Device space runs downwards from the top of the media box.
            print(number, dx - box[0], box[3] - dy, chars)
