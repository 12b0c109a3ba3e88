# Hand-made hostile pages, one file each, in the folder given (argv[1]): a form that paints itself
# (self.pdf), A paints B paints A (abba.pdf), a tiling pattern whose cell paints with itself
# (pattern.pdf), a Type 3 glyph that shows itself (type3.pdf), a soft mask that sets itself
# (smask.pdf), an annotation appearance that draws itself (annot.pdf), fifty and thirty-nine
# nested forms (deep50.pdf, deep39.pdf) and resources that name the form using them while it
# draws another (shared.pdf), 20,000 nested saves (saves.pdf) and content of 96 MB of blanks in
# 96 KB of Flate data (bomb.pdf). With "damaged" as argv[2],
# damaged pages instead: arrays nested 10,000 deep (arrays.pdf), a form whose colour space is
# missing (missingcs.pdf), garbled Flate data of a page (flate.pdf), a form's Flate data cut
# short (formflate.pdf), a wrong cross-reference offset (xref.pdf), and files of object streams
# cut at 90 %, one of 150 pages (page 136 loses its content, cut90.pdf), one of 2 whose content
# survives (cut90small.pdf). With "images" as argv[2], a Flate bomb image (imagebomb.pdf): 5,400 x
# 5,400 RGB pixels (87 MB of samples, 117 MB as CMYK) in 0.1 MB, rows of (200, 30, 30) above ten
# rows of a gradient (R = x mod 256, G = 255 - R, B = 128) above rows of (30, 120, 200), drawn
# beside a 256 x 3 image of its three rows (/Ref).
import subprocess, sys, zlib
d = sys.argv[1]
damaged = len(sys.argv) > 2 and sys.argv[2] == 'damaged'
images = len(sys.argv) > 2 and sys.argv[2] == 'images'
def pdf(name, objs, startxref=None):
    out = b'%PDF-1.6\n'
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        if isinstance(o, tuple):
            o = (b'<< ' + o[0] + b' /Length %d >>\nstream\n' % len(o[1]) + o[1] +
                 b'\nendstream')
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offsets:
        out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (
        len(objs) + 1, xref if startxref is None else startxref)
    open(d + '/' + name, 'wb').write(out)
cat = b'<< /Type /Catalog /Pages 2 0 R >>'
pages = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
def page(res, extra=b''):
    return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << ' + res +
            b' >> /Contents 4 0 R' + extra + b' >>')
art = b'0 0 1 0 k 10 10 80 80 re f '
form = b'/Type /XObject /Subtype /Form /BBox [0 0 200 200]'
font = b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'
def hostile():
    pdf('self.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                     (form + b' /Resources << /XObject << /Fx 5 0 R >> >>',
                      b'1 0 0 0 k 100 100 50 50 re f /Fx Do')])
    pdf('abba.pdf', [cat, pages, page(b'/XObject << /A 5 0 R >>'), (b'', art + b'/A Do'),
                     (form + b' /Resources << /XObject << /B 6 0 R >> >>',
                      b'1 0 0 0 k 100 100 50 50 re f /B Do'),
                     (form + b' /Resources << /XObject << /A 5 0 R >> >>',
                      b'0 1 0 0 k 120 120 10 10 re f /A Do')])
    pat = (b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20'
           b' /YStep 20')
    pdf('pattern.pdf', [cat, pages, page(b'/Pattern << /P1 5 0 R >>'),
                        (b'', art + b'/Pattern cs /P1 scn 100 100 80 80 re f'),
                        (pat + b' /Resources << /Pattern << /P1 5 0 R >> >>',
                         b'1 0 0 0 k 0 0 10 10 re f /Pattern cs /P1 scn 10 10 10 10 re f')])
    t3 = (b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0'
          b' 0] /CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >>'
          b' /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /Font << /T3 5 0 R >> >> >>')
    pdf('type3.pdf', [cat, pages, page(b'/Font << /T3 5 0 R >>'),
                      (b'', art + b'BT /T3 50 Tf 100 100 Td (a) Tj ET'), t3,
                      (b'', b'1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /T3 1 Tf (a) Tj ET')])
    pdf('smask.pdf', [cat, pages, page(b'/ExtGState << /G1 5 0 R >>'), (b'', b'/G1 gs ' + art),
                      b'<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>',
                      (form + b' /Group << /S /Transparency /CS /DeviceGray >>'
                       b' /Resources << /ExtGState << /G1 5 0 R >> >>', b'/G1 gs 1 g 0 0 200 200 re f')])
    pdf('annot.pdf', [cat, pages, page(b'', b' /Annots [6 0 R]'), (b'', art),
                      (form + b' /Resources << /XObject << /Ap 5 0 R >> >>',
                       b'1 0 0 0 k 100 100 50 50 re f /Ap Do'),
                      b'<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /F 4 /AP << /N 5 0 R >> >>'])
    def chain(name, n):
        objs = [cat, pages, page(b'/XObject << /F0 5 0 R >>'), (b'', art + b'/F0 Do')]
        for i in range(n):
            last = i + 1 == n
            res = b'' if last else b' /Resources << /XObject << /F%d %d 0 R >> >>' % (i + 1, 6 + i)
            body = b'0.9 0 0 0.9 5 5 cm 1 0 0 0 k 0 0 100 100 re f' + (b'' if last else
                                                                      b' /F%d Do' % (i + 1))
            objs.append((form + res, body))
        pdf(name, objs)
    chain('deep50.pdf', 50)
    chain('deep39.pdf', 39)
    pdf('shared.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R /Fy 6 0 R >>'),
                       (b'', art + b'/Fx Do'),
                       (form + b' /Resources << /XObject << /Fx 5 0 R /Fy 6 0 R >> >>',
                        b'1 0 0 0 k 100 100 50 50 re f /Fy Do'),
                       (form, b'0 1 0 0 k 120 120 10 10 re f')])
    pdf('saves.pdf', [cat, pages, page(b''), (b'', b'q ' * 20000 + art + b'Q ' * 20000)])
    bomb = zlib.compressobj(9)
    z = b''.join(bomb.compress(b' ' * (1 << 20)) for _ in range(96))
    pdf('bomb.pdf', [cat, pages, page(b''),
                     (b'/Filter /FlateDecode', z + bomb.compress(art) + bomb.flush())])

def damage():
    from reportlab.pdfgen import canvas
    n = 10000
    pdf('arrays.pdf', [cat, pages, page(b'/Font << /F1 5 0 R >>'),
                       (b'', art + b'BT /F1 12 Tf 20 150 Td ' + b'[' * n + b'(x)' + b']' * n +
                        b' TJ ET'), font])
    pdf('missingcs.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                          (form + b' /Resources << >>', b'/CS0 cs 1 scn 100 100 50 50 re f')])
    z = zlib.compress(art * 200)
    pdf('flate.pdf', [cat, pages, page(b''), (b'/Filter /FlateDecode',
                      z[:20] + bytes(x ^ 0x5a for x in z[20:40]) + z[40:])])
    zf = zlib.compress(b'1 0 0 0 k 100 100 50 50 re f ' * 300)
    pdf('formflate.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                          (form + b' /Filter /FlateDecode', zf[:len(zf) // 2])])
    pdf('xref.pdf', [cat, pages, page(b'/Font << /F1 5 0 R >>'),
                     (b'', art + b'BT /F1 24 Tf 20 150 Td (Hello) Tj ET'), font], startxref=17)
    def cut(name, pages):
        c = canvas.Canvas(d + '/made.pdf', pagesize=(200, 200))
        for i in range(pages):
            c.setFillColorCMYK(0.5, 0, 0, 0)
            c.rect(10, 10, 80, 80, fill=1, stroke=0)
            c.setFont('Helvetica', 20)
            c.drawString(20, 150, 'Page %d' % (i + 1))
            c.showPage()
        c.save()
        subprocess.run(['qpdf', '--object-streams=generate', d + '/made.pdf', d + '/objstm.pdf'],
                       check=True)
        data = open(d + '/objstm.pdf', 'rb').read()
        open(d + '/' + name, 'wb').write(data[:len(data) * 9 // 10])
    cut('cut90.pdf', 150)
    cut('cut90small.pdf', 2)

def image_bomb():
    side = 5400
    def rows(width):
        a = bytes([200, 30, 30]) * width
        g = b''.join(bytes([x % 256, 255 - x % 256, 128]) for x in range(width))
        b = bytes([30, 120, 200]) * width
        return a, g, b
    a, g, b = rows(side)
    bomb = zlib.compressobj(9)
    z = b''.join([bomb.compress(a) for _ in range(2700)] + [bomb.compress(g) for _ in range(10)] +
                 [bomb.compress(b) for _ in range(side - 2710)]) + bomb.flush()
    rgb = b'/Type /XObject /Subtype /Image /BitsPerComponent 8 /ColorSpace /DeviceRGB'
    pdf('imagebomb.pdf', [cat, pages, page(b'/XObject << /Im 5 0 R /Ref 6 0 R >>'),
                          (b'', b'q 180 0 0 90 10 100 cm /Im Do Q q 180 0 0 80 10 10 cm /Ref Do Q'),
                          (rgb + b' /Width %d /Height %d /Filter /FlateDecode' % (side, side), z),
                          (rgb + b' /Width 256 /Height 3', b''.join(rows(256)))])

damage() if damaged else image_bomb() if images else hostile()
