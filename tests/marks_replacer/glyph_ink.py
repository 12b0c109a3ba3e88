"""Whether every glyph of page 1 is inked, by two renderers.

The glyph boxes come from MuPDF's structured text; the page is drawn by mutool draw and by
Ghostscript at 144 dpi, and a glyph counts as inked by a renderer when some pixel inside its box
(shrunk by a fifth of its size on each side) is darker than mid grey.
Prints "<glyphs> <inked by mutool> <inked by gs>". Usage: glyph_ink.py file.pdf workdir
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

RES = 144


def boxes(pdf):
    out = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, "1"],
                         check=True, capture_output=True).stdout
    found = []
    for char in ET.fromstring(out).iter("char"):
        if char.get("c", " ").isspace():
            continue
        q = [float(v) for v in char.get("quad").split()]
        xs, ys = q[0::2], q[1::2]
        found.append((min(xs), min(ys), max(xs), max(ys)))
    return found


def inked(image, glyphs):
    a = np.asarray(image.convert("L"), dtype=np.int32)
    count = 0
    for x0, y0, x1, y1 in glyphs:
        s = RES / 72.0
        dx, dy = (x1 - x0) / 5, (y1 - y0) / 5
        c0, c1 = int((x0 + dx) * s), int((x1 - dx) * s) + 1
        r0, r1 = int((y0 + dy) * s), int((y1 - dy) * s) + 1
        part = a[max(r0, 0):max(r1, 0), max(c0, 0):max(c1, 0)]
        if part.size and part.min() < 128:
            count += 1
    return count


def main():
    pdf, work = sys.argv[1], sys.argv[2]
    glyphs = boxes(pdf)
    mu = os.path.join(work, "mu.png")
    subprocess.run(["mutool", "draw", "-q", "-r", str(RES), "-o", mu, pdf, "1"], check=True,
                   capture_output=True)
    gs = os.path.join(work, "gs.png")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m",
                    "-r%d" % RES, "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + gs, pdf],
                   check=True, capture_output=True)
    print(len(glyphs), inked(Image.open(mu), glyphs), inked(Image.open(gs), glyphs))


main()
