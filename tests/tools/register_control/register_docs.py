# Double-sided test documents for the register control tool, made with ReportLab and pikepdf:
#   sides.pdf    five 200 x 300 pt pages, crop (5, 5, 195, 295); the front pages (1, 3, 5) have
#                the trim (20, 25, 170, 275), the back pages (2, 4) (30, 35, 180, 285); each page
#                has register crosses at its trim corners, a red (front) or blue (back) block
#                placed by its page number and a block of the spot ink "Gold".
#   rotated.pdf  the same with /Rotate 180 on page 2 and /Rotate 90 on page 3.
#   single.pdf   one page.
import sys
import pikepdf
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep

out = sys.argv[1]
gold = CMYKColorSep(0, 0.25, 1, 0.1, spotName='Gold', density=1)


def page(c, n):
    front = n % 2 == 0
    trim = (20, 25, 170, 275) if front else (30, 35, 180, 285)
    c.setCropBox((5, 5, 195, 295))
    c.setTrimBox(trim)
    c.setFillColorRGB(0.9, 0.9, 0.9)
    c.rect(trim[0], trim[1], trim[2] - trim[0], trim[3] - trim[1], stroke=0, fill=1)
    if front:
        c.setFillColorRGB(0.85, 0.1, 0.1)
        c.rect(trim[0] + 10, trim[1] + 20 + 30 * n, 60, 24, stroke=0, fill=1)
    else:
        c.setFillColorRGB(0.1, 0.2, 0.85)
        c.rect(trim[0] + 70, trim[1] + 160 - 20 * n, 60, 40, stroke=0, fill=1)
    c.setFillColor(gold)
    c.rect(trim[0] + 40, trim[3] - 40, 30, 20, stroke=0, fill=1)
    c.setStrokeColor(CMYKColor(1, 1, 1, 1))
    c.setLineWidth(1)
    for x, y in ((trim[0], trim[1]), (trim[2], trim[1]), (trim[0], trim[3]), (trim[2], trim[3])):
        c.line(x - 8, y, x + 8, y)
        c.line(x, y - 8, x, y + 8)
        c.circle(x, y, 4, stroke=1, fill=0)
    c.showPage()


def doc(path, pages):
    c = canvas.Canvas(path, pagesize=(200, 300))
    for n in range(pages):
        page(c, n)
    c.save()


doc(out + '/sides.pdf', 5)
doc(out + '/single.pdf', 1)
p = pikepdf.open(out + '/sides.pdf')
p.pages[1].obj.Rotate = 180
p.pages[2].obj.Rotate = 90
p.save(out + '/rotated.pdf')
print('ok')
