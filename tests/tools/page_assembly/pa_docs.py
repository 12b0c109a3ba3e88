# Page assembly test documents, made with ReportLab and pikepdf:
#   dest.pdf        two 300 x 400 pt pages, CropBox (10, 10, 290, 390), TrimBox (30, 30, 270,
#                   370), a block of the spot ink "Gold" and a grey ground
#   source.pdf      three 200 x 100 pt pages, a red block (20, 20)-(80, 60) and a blue one
#                   (140, 50)-(190, 90)
#   source_rot.pdf  the same with /Rotate 90 on every page
import sys
import pikepdf
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColorSep

out = sys.argv[1]
c = canvas.Canvas(out + '/dest.pdf', pagesize=(300, 400))
for n in range(2):
    c.setCropBox((10, 10, 290, 390))
    c.setTrimBox((30, 30, 270, 370))
    c.setFillColorRGB(0.95, 0.95, 0.95)
    c.rect(30, 30, 240, 340, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0.25, 1, 0.1, spotName='Gold', density=1))
    c.rect(40, 330, 30, 30, stroke=0, fill=1)
    c.showPage()
c.save()
c = canvas.Canvas(out + '/source.pdf', pagesize=(200, 100))
for n in range(3):
    c.setFillColorRGB(0.9, 0.1, 0.1)
    c.rect(20, 20, 60, 40, stroke=0, fill=1)
    c.setFillColorRGB(0.1, 0.1, 0.9)
    c.rect(140, 50, 50, 40, stroke=0, fill=1)
    c.showPage()
c.save()
p = pikepdf.open(out + '/source.pdf')
for page in p.pages:
    page.obj.Rotate = 90
p.save(out + '/source_rot.pdf')
print('ok')
