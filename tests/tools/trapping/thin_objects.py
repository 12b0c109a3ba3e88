"""Magenta text and strokes on lighter process colours, one object per cell (ReportLab).

"text" pages: column 1 text in an embedded TrueType font (DejaVu Sans) on cyan, column 2 the
same in the standard Helvetica on cyan. "lines" pages: magenta strokes of 0.1 to 2 pt on yellow,
one row per width: a lone diagonal stroke; the same crossed by a 2 pt stroke of its ink drawn
after it, and drawn before it; the same meeting a 2 pt stroke of its ink end to end (a V),
drawn after it, and before it. The 2 pt stroke lies within the thin one's box, so that the two
are near enough to be taken for one shape of their colour. Prints one line per cell, "kind size x0 y0 x1 y1" (size in
points; the cell in points from the lower left corner), in the order of the cells; a cell of a
crossed or touched stroke holds the thin stroke only, 3 pt and more from the other.
Usage: thin_objects.py text|lines out.pdf
"""
import sys

from reportlab.lib.colors import CMYKColor
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

SIZES = (4, 6, 8, 10, 14, 18, 24)
WIDTHS = (0.1, 0.25, 0.5, 1, 2)
ROW = 30
# Each lines column: the kind, whether the 2 pt stroke is drawn first, and where it lies
# (crossing the thin stroke half way, or meeting its end).
LINES = (("line", None, None), ("line-crossed", False, "cross"),
         ("line-crossing", True, "cross"), ("line-touched", False, "end"),
         ("line-touching", True, "end"))
COLUMN = 90


def text_page(c):
    cells = []
    for column, font in enumerate(("DejaVu", "Helvetica")):
        x = 5 + 110 * column
        c.setFillColor(CMYKColor(1, 0, 0, 0))
        c.rect(x, 5, 100, ROW * len(SIZES), stroke=0, fill=1)
        c.setFillColor(CMYKColor(0, 1, 0, 0))
        for i, size in enumerate(SIZES):
            y = 5 + ROW * i
            c.setFont(font, size)
            c.drawString(x + 5, y + 6, "Tag")
            cells.append(("text-" + font, size, x + 2, y + 2, x + 98, y + ROW - 2))
    return cells


def lines_page(c):
    c.setFillColor(CMYKColor(0, 0, 1, 0))
    c.rect(5, 5, COLUMN * len(LINES) + 10, ROW * len(WIDTHS), stroke=0, fill=1)
    c.setStrokeColor(CMYKColor(0, 1, 0, 0))
    cells = []
    for column, (kind, first, where) in enumerate(LINES):
        x = 10 + COLUMN * column
        for i, width in enumerate(WIDTHS):
            y = 5 + ROW * i
            # Off the whole points, so that no edge falls on a pixel's centre at 1200 dpi.
            x0, y0, x1, y1 = x + 5.3, y + 4.3, x + 75.3, y + 25.3

            def other():
                c.setLineWidth(2)
                if where == "cross":
                    c.line(x + 40.3, y + 8.3, x + 40.3, y + 22.3)
                else:
                    c.line(x1, y1, x1 - 12, y0 + 2)

            if first:
                other()
            c.setLineWidth(width)
            c.line(x0, y0, x1, y1)
            if first is False:
                other()
            right = x + 36.3 if where == "cross" else x + 59 if where else x + 78
            cells.append((kind, width, x + 3, y + 2, right, y + ROW - 2))
    return cells


def main():
    kind, out = sys.argv[1], sys.argv[2]
    pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    if kind == "text":
        c = canvas.Canvas(out, pagesize=(220, ROW * len(SIZES) + 10))
        cells = text_page(c)
    else:
        c = canvas.Canvas(out, pagesize=(COLUMN * len(LINES) + 20, ROW * len(WIDTHS) + 10))
        cells = lines_page(c)
    c.showPage()
    c.save()
    for cell in cells:
        print("%s %g %g %g %g %g" % cell)


main()
