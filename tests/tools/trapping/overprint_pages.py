"""Black text on a green ground, then an RGB image and a CMYK shading beside it (ReportLab).

The text's trap is written in overprint; the image and the shading, which set no colour of
their own, paint after it without overprint. Usage: overprint_pages.py out.pdf
"""
import sys

from PIL import Image
from reportlab.lib.colors import CMYKColor, Color
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

c = canvas.Canvas(sys.argv[1], pagesize=(220, 120))
c.setFillColor(Color(0.6, 0.95, 0.4))
c.rect(0, 0, 220, 120, stroke=0, fill=1)
c.setFillColor(Color(0, 0, 0))
c.setFont("Helvetica-Bold", 20)
c.drawString(10, 90, "Tests")
image = Image.new("RGB", (4, 4), (200, 40, 40))
c.drawImage(ImageReader(image), 100, 10, 40, 40)
c.saveState()
p = c.beginPath()
p.rect(150, 10, 40, 40)
c.clipPath(p, stroke=0, fill=0)
c.linearGradient(150, 0, 190, 0, (CMYKColor(0, 0.2, 0, 0), CMYKColor(0, 1, 0, 0)), extend=False)
c.restoreState()
c.showPage()
c.save()
