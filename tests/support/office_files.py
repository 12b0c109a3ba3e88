"""Files a shop gets in its first week, each as its producer writes it and again through qpdf.

Usage: office_files.py OUT.tar

LibreOffice Writer (a letter with a table of coloured cells and a photo, exported to PDF), Draw
(shapes, a gradient and a half-transparent circle) and a two-page Draw document (its pages and
its transparency group named by one Resources object, its text in a TrueType font over filled
frames), cairo, ReportLab (a spot colour as a
Separation beside a photo and text) and Ghostscript; each also with object streams (qpdf
--object-streams=generate) and linearized (qpdf --linearize). The archive holds the files by
name, sorted, and nothing else. Used by the batch commands' user road test.
"""
import math, os, shutil, subprocess, sys, tempfile
import cairo
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
archive = sys.argv[1]
if not archive.endswith('.tar'):
    sys.exit('usage: office_files.py OUT.tar')
d = archive[:-len('.tar')]
os.makedirs(d)
work = tempfile.mkdtemp(prefix='office-files-')
def run(*a):
    subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

photo = Image.new('RGB', (120, 80))
photo.putdata([(x * 2, y * 3, 200 - x) for y in range(80) for x in range(120)])
photo.save(work + '/photo.jpg', quality=85)
photo.save(work + '/photo.png')
open(work + '/writer.html', 'w').write('''<html><body>
<p>Dear printer, this letter comes from LibreOffice Writer.</p>
<table border="1"><tr><td style="background:#ff0000">Red cell</td>
<td style="background:#00a0e0">Cyan cell</td></tr></table>
<p><img src="photo.jpg" width="240" height="160"></p>
<p style="color:#336699">Coloured closing line</p></body></html>''')
open(work + '/draw.svg', 'w').write('''<svg xmlns="http://www.w3.org/2000/svg"
 width="300pt" height="200pt" viewBox="0 0 300 200">
<defs><linearGradient id="g"><stop offset="0" stop-color="#ff8000"/>
<stop offset="1" stop-color="#0040ff"/></linearGradient></defs>
<rect x="10" y="10" width="280" height="90" fill="url(#g)"/>
<circle cx="200" cy="120" r="50" fill="#2060c0" fill-opacity="0.6"/>
<text x="20" y="185" font-family="DejaVu Sans" font-size="18" fill="#000">Draw shapes</text>
</svg>''')
open(work + '/pages.fodg', 'w').write('''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.graphics">
<office:styles><draw:gradient draw:name="g" draw:style="linear" draw:start-color="#ff0000"
 draw:end-color="#0000ff" draw:angle="300"/></office:styles>
<office:automatic-styles>
<style:style style:name="a" style:family="graphic"><style:graphic-properties draw:fill="gradient"
 draw:fill-gradient-name="g" draw:stroke="none"/></style:style>
<style:style style:name="b" style:family="graphic"><style:graphic-properties draw:fill="solid"
 draw:fill-color="#00a0e0" draw:opacity="50%"/></style:style>
</office:automatic-styles>
<office:body><office:drawing>
<draw:page draw:name="p1">
<draw:rect draw:style-name="a" svg:x="1cm" svg:y="1cm" svg:width="12cm" svg:height="8cm"/>
<draw:ellipse draw:style-name="b" svg:x="8cm" svg:y="4cm" svg:width="10cm" svg:height="8cm"/>
<draw:frame svg:x="2cm" svg:y="12cm" svg:width="20cm" svg:height="3cm"><draw:text-box>
<text:p>First page of the Draw leaflet</text:p></draw:text-box></draw:frame>
</draw:page>
<draw:page draw:name="p2"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
<draw:text-box><text:p>Second page of the leaflet</text:p></draw:text-box></draw:frame></draw:page>
</office:drawing></office:body></office:document>''')
office = ['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless',
          '--convert-to']
run(*office, 'pdf:writer_pdf_Export', '--outdir', work, work + '/writer.html')
run(*office, 'pdf:draw_pdf_Export', '--outdir', work, work + '/draw.svg')
run(*office, 'pdf:draw_pdf_Export', '--outdir', work, work + '/pages.fodg')
shutil.move(work + '/writer.pdf', d + '/lo_writer.pdf')
shutil.move(work + '/draw.pdf', d + '/lo_draw.pdf')
shutil.move(work + '/pages.pdf', d + '/lo_draw_pages.pdf')

s = cairo.PDFSurface(d + '/cairo_text.pdf', 300, 200)
x = cairo.Context(s)
x.set_source_rgb(0.9, 0.2, 0.1); x.rectangle(10, 10, 120, 80); x.fill()
x.set_source_rgba(0, 0.3, 0.8, 0.5); x.arc(180, 100, 60, 0, 2 * math.pi); x.fill()
x.set_source_rgb(0, 0, 0); x.select_font_face('DejaVu Sans'); x.set_font_size(18)
x.move_to(20, 180); x.show_text('Cairo brochure')
s.finish()

c = canvas.Canvas(d + '/reportlab_spot_image.pdf', pagesize=(400, 300), invariant=1)
c.setFillColor(CMYKColorSep(0.1, 0.9, 0, 0, spotName='PANTONE Rubine Red C', density=1))
c.rect(20, 20, 150, 100, fill=1, stroke=0)
c.drawImage(work + '/photo.png', 200, 20, 160, 120)
c.setFillColor(CMYKColor(0, 0, 0, 1)); c.setFont('Helvetica', 18)
c.drawString(20, 250, 'Spot and photo')
c.showPage(); c.save()

open(work + '/gs.ps', 'w').write('''%!PS
<< /PageSize [300 200] >> setpagedevice
0 0.6 1 0 setcmykcolor 10 10 140 90 rectfill 0.2 0.5 0.9 setrgbcolor 160 10 130 90 rectfill
/Helvetica findfont 20 scalefont setfont 0 0 0 1 setcmykcolor 20 150 moveto (Ghostscript page) show
showpage''')
run('gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
    '-sOutputFile=' + d + '/gs_page.pdf', work + '/gs.ps')
shutil.rmtree(work)

for name in sorted(os.listdir(d)):
    base = d + '/' + name[:-len('.pdf')]
    run('qpdf', '--object-streams=generate', base + '.pdf', base + '_objstm.pdf')
    run('qpdf', '--linearize', base + '.pdf', base + '_linearized.pdf')
run('tar', '-cf', archive, '-C', d, *sorted(os.listdir(d)))
shutil.rmtree(d)
