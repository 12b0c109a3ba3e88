"""A document whose pages a view must show upright without changing them (ReportLab, pikepdf).

Usage: turned_pages.py out.pdf

Four 300 x 400 pt pages, each with a red block (20, 20)-(80, 60) at its lower left and a blue
one (200, 320)-(280, 380) at its upper right, so a turn shows: page 1 at /Rotate 90, page 2 at
/Rotate 270, page 3 with its MediaBox moved to (50, 80)-(350, 480) (its drawing moved with it),
page 4 as drawn.
"""
import sys

import pikepdf
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(out, pagesize=(300, 400), invariant=1)
for n in range(4):
    c.setFillColorRGB(0.9, 0.1, 0.1)
    c.rect(20, 20, 60, 40, stroke=0, fill=1)
    c.setFillColorRGB(0.1, 0.1, 0.9)
    c.rect(200, 320, 80, 60, stroke=0, fill=1)
    c.showPage()
c.save()
pdf = pikepdf.open(out, allow_overwriting_input=True)
pdf.pages[0].obj.Rotate = 90
pdf.pages[1].obj.Rotate = 270
moved = pdf.pages[2]
moved.obj.MediaBox = pikepdf.Array([50, 80, 350, 480])
moved.contents_add(pdf.make_stream(b"q 1 0 0 1 50 80 cm\n"), prepend=True)
moved.contents_add(pdf.make_stream(b"Q\n"))
pdf.save(out)
print("ok")
