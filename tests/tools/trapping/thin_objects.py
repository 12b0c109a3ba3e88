"""Magenta text and hairlines on lighter process colours, one object per cell (ReportLab).

Column 1: text in an embedded TrueType font (DejaVu Sans) on cyan; column 2: the same in the
standard Helvetica on cyan; column 3: lines on yellow. Prints one line per cell,
"kind size x0 y0 x1 y1" (size in points; the cell in points from the lower left corner), in
the order of the cells.
Usage: thin_objects.py out.pdf
"""
import sys

from reportlab.lib.colors import CMYKColor
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

SIZES = (4, 6, 8, 10, 14, 18, 24)
WIDTHS = (0.1, 0.25, 0.5, 1, 2)
ROW = 30

pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
c = canvas.Canvas(sys.argv[1], pagesize=(330, ROW * len(SIZES) + 10))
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
x = 225
c.setFillColor(CMYKColor(0, 0, 1, 0))
c.rect(x, 5, 100, ROW * len(WIDTHS), stroke=0, fill=1)
c.setStrokeColor(CMYKColor(0, 1, 0, 0))
for i, width in enumerate(WIDTHS):
    y = 5 + ROW * i
    c.setLineWidth(width)
    c.line(x + 10, y + ROW / 2, x + 90, y + ROW / 2)
    cells.append(("line", width, x + 2, y + 2, x + 98, y + ROW - 2))
c.showPage()
c.save()
for cell in cells:
    print("%s %g %g %g %g %g" % cell)
