"""Magenta hairlines on paper and over a cyan area they trap with (ReportLab).

The cyan area covers x 20-120 of a 300 x 160 page; right of x 125 the hairlines lie on paper
only (with the magenta fills of some kinds). Kinds:
  apart     four curves of widths 0, 0.02, 0.1 and 0.2 pt across the page
  crossing  three curves of 0.05 pt that cross each other on the cyan and on paper
  on-fill   a magenta fill across the cyan's edge with closed 0.05 pt curves of its colour
            crossing it, one painted before it and one after
  nested    a magenta box on the cyan, then six nested magenta fills on paper, each followed by
            a closed 0.05 pt curve of its colour a little larger than it
  nested-thick  the same with curves of 0.5 pt
  outline-text  magenta text drawn as its outline (render mode 1, 0.1 and 0 pt) from paper onto
            the cyan
Usage: hairline_pages.py kind out.pdf
"""
import sys

from reportlab.lib.colors import CMYKColor
from reportlab.pdfgen import canvas

kind, out = sys.argv[1], sys.argv[2]
c = canvas.Canvas(out, pagesize=(300, 160))
c.setFillColor(CMYKColor(1, 0, 0, 0))
c.rect(20, 10, 100, 140, stroke=0, fill=1)
magenta = CMYKColor(0, 1, 0, 0)
c.setFillColor(magenta)
c.setStrokeColor(magenta)


def curve(width, y, rise):
    c.setLineWidth(width)
    p = c.beginPath()
    p.moveTo(10, y)
    p.curveTo(100, y + rise, 200, y - rise, 290, y)
    c.drawPath(p, stroke=1, fill=0)


def blob(x0, y0, x1, y1, stroke):
    # A closed shape with one curved side, so that it is neither a box nor made of lines only.
    p = c.beginPath()
    p.moveTo(x0, y0)
    p.lineTo(x1, y0)
    p.curveTo(x1 + 10, (y0 + y1) / 2, x1 + 10, y1, x1, y1)
    p.lineTo(x0, y1)
    p.close()
    c.drawPath(p, stroke=1 if stroke else 0, fill=0 if stroke else 1)


if kind == "apart":
    for width, y in ((0, 30), (0.02, 60), (0.1, 90), (0.2, 120)):
        curve(width, y, 25)
elif kind == "crossing":
    for rise in (-30, 0, 30):
        curve(0.05, 80, rise)
elif kind == "on-fill":
    c.setLineWidth(0.05)
    blob(100, 40, 200, 100, True)
    blob(90, 60, 160, 80, False)
    blob(110, 50, 230, 120, True)
elif kind in ("nested", "nested-thick"):
    c.rect(60, 60, 20, 40, stroke=0, fill=1)
    c.setLineWidth(0.05 if kind == "nested" else 0.5)
    for i in range(6):
        d = 3 * i
        blob(150 + d, 40 + d, 200 - d, 120 - d, False)
        blob(148 + d, 38 + d, 204 - d, 122 - d, True)
elif kind == "outline-text":
    for width, y in ((0.1, 100), (0, 40)):
        c.setLineWidth(width)
        t = c.beginText(2, y)
        t.setTextRenderMode(1)
        t.setFont("Helvetica", 40)
        t.textOut("Hairline")
        c.drawText(t)
else:
    sys.exit("unknown kind " + kind)
c.showPage()
c.save()
