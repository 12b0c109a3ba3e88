"""Files of eight independent producers, as real jobs bring them, in one archive.

Usage: producer_files.py OUT.tar

Ghostscript, cairo, ReportLab, pdfTeX, Pillow, img2pdf, qpdf and MuPDF write: forms drawn several
times, spots and DeviceN spaces beside process colorants, overprint, tiling and shading patterns,
transparency groups, blend modes and soft masks, a page placing another PDF's page (pdfTeX's
includegraphics), a 200-page file of mixed outlines, text in several render modes, images (a
1-bit fax-encoded scan among them), annotations, and each
encryption qpdf writes (RC4 40 and 128, AES-128, AES-256; user password "user"). The archive
holds the files by name, sorted, and nothing else.
Used by the batch commands' second-run tests and by the identity harness (tests/identity/).
"""
import math, os, subprocess, sys
import cairo
from PIL import Image, ImageDraw
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep, Color
archive = sys.argv[1]
if not archive.endswith('.tar'):
    sys.exit('usage: producer_files.py OUT.tar')
d = archive[:-len('.tar')]
os.makedirs(d)
def run(*a):
    subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def gs(name, ps):
    open(d + '/' + name + '.ps', 'w').write('%!PS\n' + ps + '\nshowpage\n')
    run('gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
        '-sOutputFile=' + d + '/' + name + '.pdf', d + '/' + name + '.ps')
    os.remove(d + '/' + name + '.ps')
gold = '[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]'
gs('gs_spot', '''<< /PageSize [200 200] >> setpagedevice
[/Separation (PANTONE 151 C) /DeviceCMYK { dup 0.6 mul exch 0 3 1 roll 0 }] setcolorspace
1 setcolor 20 20 160 80 rectfill 0 0 0 1 setcmykcolor 20 120 160 60 rectfill''')
gs('gs_form', '''<< /PageSize [300 300] >> setpagedevice
/F << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0] /PaintProc { pop %s setcolorspace
  0.8 setcolor 0 0 50 50 rectfill 0 0 0 1 setcmykcolor 2 setlinewidth 0 0 moveto 100 100 lineto
  stroke /Helvetica findfont 12 scalefont setfont 5 70 moveto (Form) show } >> def
2 { F execform 100 0 translate F execform 0 100 translate F execform
  0 0 0 1 setcmykcolor /Helvetica findfont 10 scalefont setfont 0 -50 moveto (Text) show
  1 0 0 setrgbcolor 0 -80 moveto 50 0 rlineto stroke showpage } repeat''' % gold)
gs('gs_devicen', '''<< /PageSize [300 300] >> setpagedevice
1 0 0 setrgbcolor 10 10 100 100 rectfill 0.5 setgray 3 setlinewidth 10 150 moveto 200 250 lineto
stroke [/DeviceN [/Cyan /Spot2] /DeviceCMYK {exch 0 0 0 5 -1 roll 0.5 mul 4 -1 roll add}]
setcolorspace 0.3 0.7 setcolor 150 10 100 100 rectfill''')
gs('gs_overprint', '''<< /PageSize [200 200] >> setpagedevice
1 0 0 0 setcmykcolor 10 10 100 100 rectfill true setoverprint 0 1 0 0 setcmykcolor
50 50 100 100 rectfill %s setcolorspace 0.5 setcolor 80 80 50 50 rectfill false setoverprint
0 0 0 1 setcmykcolor /Helvetica findfont 20 scalefont setfont 20 170 moveto (Over) show''' % gold)
gs('gs_patterns', '''<< /PageSize [200 200] >> setpagedevice
<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20
   /PaintProc { pop 1 0 0 0 setcmykcolor 0 0 10 10 rectfill 0 0 0 1 setcmykcolor
   10 10 10 10 rectfill } >> matrix makepattern setpattern 10 10 180 80 rectfill
<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace %s /Coords [100 150 0 100 150 40]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>
   matrix makepattern setpattern 10 100 180 90 rectfill''' % gold)
gs('gs_text_modes', '''<< /PageSize [300 200] >> setpagedevice /Helvetica findfont 30 scalefont
setfont 0 0 0 1 setcmykcolor 10 150 moveto (Fill) show 1 0 0 0 setcmykcolor 10 100 moveto
(Stroke) false charpath 1 setlinewidth stroke %s setcolorspace 1 setcolor 10 50 moveto (Spot)
show''' % gold)
gs('gs_trap_art', '''<< /PageSize [200 200] >> setpagedevice
0 1 1 0 setcmykcolor 20 20 160 160 rectfill 1 0 0 0 setcmykcolor 60 60 80 80 rectfill''')
gs('gs_image', '''<< /PageSize [200 200] >> setpagedevice gsave 20 20 translate 160 160 scale
8 8 8 [8 0 0 8 0 0] {<''' + ''.join('%02x%02x%02x' % (i * 30 % 256, i * 7 % 256, 255 - i * 3)
                                  for i in range(64)) + '''>} false 3 colorimage grestore''')

s = cairo.PDFSurface(d + '/cairo_group.pdf', 300, 300)
x = cairo.Context(s)
x.set_source_rgb(0, 0, 1); x.rectangle(10, 10, 200, 200); x.fill()
x.push_group(); x.set_source_rgb(1, 0, 0); x.rectangle(50, 50, 200, 200); x.fill()
x.set_source_rgb(0, 0, 0); x.set_line_width(3); x.move_to(0, 0); x.line_to(300, 300); x.stroke()
x.push_group(); x.set_source_rgb(0, 1, 0); x.arc(150, 150, 60, 0, 2 * math.pi); x.fill()
x.pop_group_to_source(); x.paint_with_alpha(0.5)
x.pop_group_to_source(); x.paint_with_alpha(0.5)
x.set_source_rgb(0, 0, 0); x.set_line_width(1); x.rectangle(5, 5, 290, 290); x.stroke()
s.finish()
s = cairo.PDFSurface(d + '/cairo_blend.pdf', 300, 300)
x = cairo.Context(s)
x.set_source_rgb(0, 0.6, 0.3); x.rectangle(10, 10, 200, 200); x.fill()
for op in (cairo.OPERATOR_MULTIPLY, cairo.OPERATOR_SCREEN, cairo.OPERATOR_DARKEN):
    x.set_operator(op); x.set_source_rgba(1, 0.2, 0, 0.7); x.rectangle(60, 60, 150, 150); x.fill()
    x.set_source_rgb(0.1, 0.1, 0.1); x.set_line_width(4); x.move_to(0, 290); x.line_to(290, 0)
    x.stroke(); x.translate(20, 20)
s.finish()
s = cairo.PDFSurface(d + '/cairo_smask.pdf', 300, 300)
x = cairo.Context(s)
x.set_source_rgb(1, 1, 0); x.rectangle(0, 0, 300, 300); x.fill()
g = cairo.LinearGradient(0, 0, 300, 0)
g.add_color_stop_rgba(0, 0, 0, 0, 1); g.add_color_stop_rgba(1, 0, 0, 0, 0)
x.set_source_rgb(0.7, 0, 0.5); x.mask(g)
x.set_source_rgb(0, 0, 0); x.set_line_width(2); x.move_to(10, 10); x.line_to(290, 150); x.stroke()
img = cairo.ImageSurface(cairo.FORMAT_ARGB32, 32, 32)
ix = cairo.Context(img)
r = cairo.RadialGradient(16, 16, 0, 16, 16, 16)
r.add_color_stop_rgba(0, 1, 0, 0, 1); r.add_color_stop_rgba(1, 0, 0, 1, 0); ix.set_source(r)
ix.paint()
x.set_source_surface(img, 200, 200); x.paint()
x.set_source_rgba(0, 0, 0.5, 0.5); x.move_to(30, 250); x.set_font_size(30); x.show_text('Mask')
s.finish()
s = cairo.PDFSurface(d + '/cairo_200.pdf', 200, 200)
x = cairo.Context(s)
for p in range(200):
    x.set_source_rgb((p % 7) / 7.0, (p % 5) / 5.0, (p % 3) / 3.0)
    x.arc(100, 100, 30 + p % 40, 0, 2 * math.pi); x.fill_preserve()
    x.set_source_rgb(0, 0, 0); x.set_line_width(1 + p % 3); x.stroke()
    if p % 4 == 0:
        x.push_group(); x.set_source_rgb(0, 0.5, 1); x.rectangle(10, 10, 80, 80); x.fill()
        x.pop_group_to_source(); x.paint_with_alpha(0.6)
    x.move_to(10, 190); x.set_font_size(12); x.set_source_rgb(0.2, 0.2, 0.2)
    x.show_text('page %d' % p)
    x.show_page()
s.finish()

c = canvas.Canvas(d + '/reportlab.pdf', pagesize=(300, 300), invariant=1)
c.beginForm('logo')
c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
c.circle(30, 30, 20, fill=1, stroke=0)
c.endForm()
for p in range(2):
    c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
    c.rect(20, 20, 100, 100, fill=1, stroke=0)
    c.setFillOverprint(True)
    c.setFillColor(CMYKColorSep(0, 0, 0, 0.3, spotName='Silver', density=0.8))
    c.rect(150, 20, 100, 100, fill=1, stroke=0)
    c.setFillOverprint(False)
    c.setFillColor(CMYKColor(0.5, 0, 0, 0)); c.setFont('Helvetica', 20)
    c.drawString(20, 200, 'Page %d' % p)
    c.setStrokeColor(CMYKColor(0, 0, 0, 1)); c.setLineWidth(2); c.line(10, 280, 290, 250)
    c.setFillColor(Color(0.2, 0.5, 0.1, alpha=0.5)); c.circle(200, 200, 30, fill=1, stroke=0)
    c.doForm('logo'); c.translate(100, 100); c.doForm('logo')
    c.showPage()
c.save()

open(d + '/pdftex.tex', 'w').write(r'''\documentclass{article}\usepackage{xcolor}\pagestyle{empty}
\pdfpageresources{/ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2
/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >>}
\begin{document}\pdfpagewidth=300bp \pdfpageheight=300bp
\pdfliteral{q /Gold cs 0.7 scn 10 10 100 100 re f Q}
\setbox0\hbox{\textcolor[rgb]{1,0,0}{\rule{30bp}{30bp}}~\textcolor[cmyk]{0,0,0,1}{Form}}
\pdfxform0 \edef\f{\the\pdflastxform}\pdfrefxform\f\ \pdfrefxform\f
\textcolor[cmyk]{0,0,0,1}{Black text} \textcolor[gray]{0.5}{Gray}
\pdfliteral{q 0 0 0 1 K 2 w 0 0 m 100 100 l S Q}
\newpage Second page \textcolor[cmyk]{1,0,0,0}{cyan}
\end{document}''')
run('pdflatex', '-interaction=batchmode', '-output-directory', d, d + '/pdftex.tex')
for e in ('aux', 'log', 'tex'):
    os.remove(d + '/pdftex.' + e)
# A page that places another PDF's page (\includegraphics) over a fill of its own, so that the
# imported page's cyan and black meet the page's magenta: the imported page is a form with
# resources of its own, one font name the same as the page's for another font.
open(d + '/pdftex_inner.tex', 'w').write(r'''\documentclass{article}\usepackage{xcolor}
\pagestyle{empty}\hoffset=-1in \voffset=-1in \oddsidemargin=0pt \topmargin=0pt \headheight=0pt
\headsep=0pt \parindent=0pt \textwidth=200bp \textheight=150bp
\begin{document}\pdfpagewidth=200bp \pdfpageheight=150bp
\textcolor[cmyk]{1,0,0,0}{\rule{60bp}{40bp}} \textcolor[cmyk]{0,0,0,1}{Imported \textit{page}}
\end{document}''')
run('pdflatex', '-interaction=batchmode', '-output-directory', d, d + '/pdftex_inner.tex')
open(d + '/pdftex_imported.tex', 'w').write(r'''\documentclass{article}\usepackage{graphicx}
\usepackage{xcolor}\pagestyle{empty}\hoffset=-1in \voffset=-1in \oddsidemargin=20bp
\topmargin=20bp \headheight=0pt \headsep=0pt \parindent=0pt \textwidth=360bp \textheight=260bp
\begin{document}\pdfpagewidth=400bp \pdfpageheight=300bp
\textcolor[cmyk]{0,1,0,0}{\rule{150bp}{100bp}}\hspace{-120bp}%
\raisebox{-60bp}{\includegraphics{pdftex_inner.pdf}} \textcolor[cmyk]{0,0,0,1}{Outer text}
\end{document}''')
# Run in the folder: the form keeps the imported file's name as it was given.
subprocess.run(['pdflatex', '-interaction=batchmode', 'pdftex_imported.tex'], cwd=d, check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for stem in ('pdftex_inner', 'pdftex_imported'):
    for e in ('aux', 'log', 'tex'):
        os.remove(d + '/' + stem + '.' + e)
os.remove(d + '/pdftex_inner.pdf')

for mode in ('RGB', 'L', 'CMYK'):
    im = Image.new(mode, (64, 48))
    dr = ImageDraw.Draw(im)
    for i in range(8):
        fill = {'RGB': (i * 30, 255 - i * 30, i * 10), 'L': i * 30,
                'CMYK': (i * 30, 0, 255 - i * 30, i * 5)}[mode]
        dr.rectangle([i * 8, 0, i * 8 + 7, 47], fill=fill)
    im.save(d + '/pillow_%s.pdf' % mode.lower())
    if mode != 'L':
        im.save(d + '/img_%s.jpg' % mode.lower(), quality=90)
    if mode != 'CMYK':
        im.save(d + '/img_%s.png' % mode.lower())
# A 1-bit scan, CCITT fax encoded (a G4 TIFF of one strip).
scan = Image.new('1', (96, 64), 1)
ImageDraw.Draw(scan).rectangle([20, 10, 70, 50], fill=0)
scan.save(d + '/scan.tif', compression='group4')
run('tiffcp', '-c', 'g4', '-r', '1000', d + '/scan.tif', d + '/img_fax.tif')
os.remove(d + '/scan.tif')
for f in ('img_rgb.jpg', 'img_cmyk.jpg', 'img_rgb.png', 'img_l.png', 'img_fax.tif'):
    run('img2pdf', d + '/' + f, '-o', d + '/img2pdf_' + f.replace('.', '_') + '.pdf')
    os.remove(d + '/' + f)

open(d + '/mu.txt', 'w').write('''%%MediaBox 0 0 200 200
%%Font Helv Helvetica
0 0 0 1 k 10 10 100 100 re f
1 0 0 rg 2 w 0 0 m 200 200 l S
BT /Helv 14 Tf 20 150 Td (MuPDF) Tj ET
''')
run('mutool', 'create', '-o', d + '/mupdf_create.pdf', d + '/mu.txt')
os.remove(d + '/mu.txt')
open(d + '/annots.js', 'w').write('''
var doc = new PDFDocument();
doc.insertPage(-1, doc.addPage([0, 0, 200, 200], 0, {}, "0 0 1 0 k 10 10 100 100 re f"));
var p = doc.loadPage(0);
var a = p.createAnnotation("Square"); a.setRect([20, 20, 120, 120]); a.setColor([1, 0, 0]);
a.setInteriorColor([0, 0, 1]); a.update();
var t = p.createAnnotation("FreeText"); t.setRect([50, 150, 190, 190]); t.setContents("Note");
t.update();
doc.save("''' + d + '''/mupdf_annots.pdf");
''')
run('mutool', 'run', d + '/annots.js')
os.remove(d + '/annots.js')
run('mutool', 'clean', '-gg', '-z', d + '/gs_devicen.pdf', d + '/mupdf_clean.pdf')

run('qpdf', '--object-streams=generate', d + '/gs_form.pdf', d + '/qpdf_objstm.pdf')
run('qpdf', '--linearize', d + '/reportlab.pdf', d + '/qpdf_linearized.pdf')
run('qpdf', '--empty', '--pages', d + '/gs_overprint.pdf', d + '/cairo_blend.pdf',
    d + '/pdftex.pdf', '--', d + '/qpdf_merged.pdf')
for name, bits in (('rc4_40', ['40']), ('rc4_128', ['128', '--use-aes=n']),
                   ('aes_128', ['128', '--use-aes=y']), ('aes_256', ['256'])):
    for source in ('gs_spot', 'cairo_group', 'reportlab'):
        run('qpdf', '--allow-weak-crypto', '--encrypt', 'user', 'owner', *bits, '--',
            d + '/' + source + '.pdf', d + '/qpdf_' + name + '_' + source + '.pdf')
import shutil, tarfile
with tarfile.open(archive, 'w') as t:
    for f in sorted(os.listdir(d)):
        t.add(d + '/' + f, f)
shutil.rmtree(d)
