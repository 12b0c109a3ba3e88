# Hand-made hostile pages, one file each, in the folder given (argv[1]): a form that paints itself
# (self.pdf), A paints B paints A (abba.pdf), a tiling pattern whose cell paints with itself
# (pattern.pdf), a Type 3 glyph that shows itself (type3.pdf), a soft mask that sets itself
# (smask.pdf), an annotation appearance that draws itself (annot.pdf), fifty and thirty-nine
# nested forms (deep50.pdf, deep39.pdf), Type 3 text in the modes readers draw apart (and in
# one they draw alike, type3_stroked_one_colour.pdf) and resources that name the form using them while it
# draws another (shared.pdf), 20,000 nested saves (saves.pdf) and content of 96 MB of blanks in
# 96 KB of Flate data (bomb.pdf). With "damaged" as argv[2],
# damaged pages instead: arrays nested 10,000 deep (arrays.pdf), a form whose colour space is
# missing (missingcs.pdf), garbled Flate data of a page (flate.pdf), a form's Flate data cut
# short (formflate.pdf), a wrong cross-reference offset (xref.pdf), and files of object streams
# cut at 90 %, one of 150 pages (page 136 loses its content, cut90.pdf), one of 2 whose content
# survives (cut90small.pdf). With "images" as argv[2], a Flate bomb image (imagebomb.pdf): 5,400 x
# 5,400 RGB pixels (87 MB of samples, 117 MB as CMYK) in 0.1 MB, rows of (200, 30, 30) above ten
# rows of a gradient (R = x mod 256, G = 255 - R, B = 128) above rows of (30, 120, 200), drawn
# beside a 256 x 3 image of its three rows (/Ref). With "resources" as argv[2], pages whose
# resources are hostile (resources()): image data that end before their image's size in every
# form and filter, each with a twin whose data hold the zeros after them (NAME_padded.pdf), sizes,
# matrices and page boxes of 2^31 and beyond, decoder rows and samples no data hold (also as JPX
# and JBIG2 data declare them), ICC profiles of another component count than N, Indexed tables
# short of their entries, damaged stream-length objects and object streams cut at 90 %, and an
# encrypted page of text (secret.pdf).
import base64, io, re, struct, subprocess, sys, zlib
d = sys.argv[1]
damaged = len(sys.argv) > 2 and sys.argv[2] == 'damaged'
images = len(sys.argv) > 2 and sys.argv[2] == 'images'
resources_asked = len(sys.argv) > 2 and sys.argv[2] == 'resources'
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
    # What a soft mask, a Type 3 glyph or a tiling pattern's cell draws in the state of where it
    # is drawn, which readers take apart (every run refuses it) or alike (every run does it).
    image = b'BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00804080> EI'
    clip_text = b'BT /F1 40 Tf 20 100 Td (Clip) Tj ' + image + b' ET'
    next_line = b'BT /F1 14 Tf 20 150 Td q T* Q (After it) \' ET'
    def drawn(name, content, mask=None, glyph=None, cell=None):
        res = (b'/Font << /F1 5 0 R /T3 6 0 R >> /ExtGState << /G1 7 0 R >> /Pattern << /P 9 0 R >>'
               b' /XObject << /Fm 10 0 R >>')
        inner = b' /Resources << /Font << /F1 5 0 R >> >>'
        pdf(name, [cat, pages, page(res), (b'', content), font,
                   b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0'
                   b' 0.001 0 0] /CharProcs << /a 8 0 R >> /Encoding << /Type /Encoding /Differences'
                   b' [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000]' + inner + b' >>',
                   b'<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 11 0 R >> >>',
                   (b'', glyph or b'1000 0 d0 0 0 1000 1000 re f'),
                   (b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 200]'
                    b' /XStep 200 /YStep 200' + inner, cell or b'0 g 0 0 200 200 re f'),
                   (form + inner, form_content or b'0 0 1 0 k 10 10 50 50 re f'),
                   (form + b' /Group << /S /Transparency /CS /DeviceGray >>' + inner,
                    mask or b'1 g 0 0 200 200 re f')])
    cell_text = b'0 g BT /F1 60 Tf 20 80 Td (XW) Tj ET'
    glyph_text = b'1000 0 0 0 1000 1000 d1 BT /F1 800 Tf 0 100 Td (W) Tj ET'
    filled = b'/Pattern cs /P scn 0 0 200 200 re f'
    form_content = None
    drawn('mask_under_clip.pdf', b'7 Tr /G1 gs ' + art, mask=b'1 g ' + clip_text)
    drawn('mask_leading.pdf', b'40 TL /G1 gs ' + art, mask=b'1 g ' + next_line)
    drawn('glyph_leading.pdf', b'BT /T3 40 Tf 40 TL 20 20 Td (a) Tj ET',
          glyph=b'1000 0 d0 BT /F1 400 Tf 0 900 Td q T* Q (c) \' ET')
    drawn('glyph_text_stroked.pdf', b'BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET', glyph=glyph_text)
    drawn("glyph_text_own_mode.pdf", b"BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET",
          glyph=b'1000 0 0 0 1000 1000 d1 BT 0 Tr /F1 800 Tf 0 100 Td (W) Tj ET')
    drawn('cell_text_invisible.pdf', b'3 Tr ' + filled, cell=cell_text)
    drawn('cell_text_own_mode.pdf', b'3 Tr ' + filled, cell=b'0 g 0 Tr BT /F1 60 Tf 20 80 Td (XW) Tj ET')
    form_content = b'3 Tr 0 0 200 200 re f'
    drawn('form_under_pattern.pdf', b'/Pattern cs /P scn /Fm Do', cell=cell_text)
    form_content = b'7 Tr 0 0 1 0 k 0 0 200 200 re f'
    drawn('form_under_mask.pdf', b'/G1 gs /Fm Do', mask=b'1 g ' + clip_text)
    form_content = b'0 Tr 0 0 1 0 k 0 0 200 200 re f'
    drawn('form_under_mask_filling.pdf', b'/G1 gs /Fm Do', mask=b'1 g ' + clip_text)
    # A soft mask whose group fills with the colour it is drawn with: MuPDF takes the colour of
    # where it masks, poppler and Ghostscript that of its gs.
    drawn('mask_colour_apart.pdf', b'/G1 gs ' + art, mask=b'0 0 200 200 re f')
    drawn('mask_colour_kept.pdf', b'0 0 1 0 k /G1 gs 10 10 80 80 re f', mask=b'0 0 200 200 re f')
    # Type 3 text in a mode other than 0: its d1 glyph stroked with the fill and stroke colours
    # apart (MuPDF paints it in the stroke colour, poppler and Ghostscript in the fill colour)
    # and in one colour, its d0 glyph of no colour under 3 Tr (MuPDF paints it) and clipping.
    form_content = None
    d1_glyph = b'1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f'
    drawn('type3_stroked_apart.pdf', b'1 0 0 0 k 0 0 1 0 K BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET',
          glyph=d1_glyph)
    drawn('type3_stroked_one_colour.pdf',
          b'1 0 0 0 k 1 0 0 0 K BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET', glyph=d1_glyph)
    drawn('type3_invisible_d0.pdf', b'BT /T3 100 Tf 3 Tr 20 50 Td (a) Tj ET')
    drawn('type3_clipping.pdf', b'BT /T3 100 Tf 7 Tr 20 50 Td (a) Tj ET 0 1 0 0 k 0 0 200 200 re f')
    # A d0 glyph painting an image mask before it sets a colour: MuPDF paints it black, poppler
    # and Ghostscript in the fill colour (cyan, and black).
    mask_glyph = b'1000 0 d0 1000 0 0 1000 0 0 cm BI /W 1 /H 1 /IM true /F /AHx ID 00> EI'
    drawn('type3_mask_glyph.pdf', b'1 0 0 0 k BT /T3 100 Tf 20 50 Td (a) Tj ET', glyph=mask_glyph)
    drawn('type3_mask_glyph_black.pdf', b'0 g BT /T3 100 Tf 20 50 Td (a) Tj ET', glyph=mask_glyph)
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

def lzw(data):
    """LZW with EarlyChange 1, codes of 9 to 12 bits."""
    table = {bytes([i]): i for i in range(256)}
    code, width, out, bits, count = 258, 9, bytearray(), 0, 0
    def emit(c):
        nonlocal bits, count
        bits, count = bits << width | c, count + width
        while count >= 8:
            count -= 8
            out.append(bits >> count & 0xff)
    emit(256)
    w = b''
    for c in data:
        if w + bytes([c]) in table:
            w += bytes([c])
            continue
        emit(table[w])
        table[w + bytes([c])] = code
        code += 1
        if code >= 1 << width and width < 12:
            width += 1
        if code >= 4094:
            emit(256)
            table = {bytes([i]): i for i in range(256)}
            code, width = 258, 9
        w = bytes([c])
    if w:
        emit(table[w])
    emit(257)
    if count:
        out.append(bits << (8 - count) & 0xff)
    return bytes(out)


def resources():
    srgb = open('/usr/share/color/icc/ghostscript/srgb.icc', 'rb').read()
    sgray = open('/usr/share/color/icc/ghostscript/sgray.icc', 'rb').read()
    def write(name, content, res=b'', extra=(), media=b'[0 0 200 200]', length=None):
        """One page drawing content over res; the extra objects are numbered from 5."""
        box = b'<< /Type /Page /Parent 2 0 R /MediaBox ' + media + b' /Resources << ' + res + \
            b' >> /Contents 4 0 R >>'
        body = ((b'', content) if length is None else
                b'<< /Length ' + length + b' >>\nstream\n' + content + b'\nendstream')
        pdf(name, [cat, pages, box, body] + list(extra))
    image = lambda keys, data: (b'/Type /XObject /Subtype /Image ' + keys, data)
    form = lambda keys, data: (b'/Type /XObject /Subtype /Form ' + keys, data)
    paint = b'0.2 0.4 0.6 0.1 k 20 20 80 80 re f 0 0 1 0 k 60 60 80 80 re f\n'
    draw = paint + b'q 100 0 0 100 50 50 cm /Im1 Do Q\n'
    xobject = b'/XObject << /Im1 5 0 R >>'
    gray = b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8'
    mask = b'/Width 100 /Height 100 /ImageMask true'
    full = bytes(range(100)) * 100
    def twins(name, content, res, make, data, size):
        """The file with data short of the image's size, and its twin holding the zeros."""
        write(name + '.pdf', content, res, make(data))
        write(name + '_padded.pdf', content, res, make(data + bytes(size - len(data))))
    twins('short_raw', draw, xobject, lambda s: [image(gray, s)], full[:4], 10000)
    twins('short_flate', draw, xobject,
          lambda s: [image(gray + b' /Filter /FlateDecode', zlib.compress(s))], full[:4000],
          10000)
    write('cut_flate.pdf', draw, xobject,
          [image(gray + b' /Filter /FlateDecode', zlib.compress(full)[:300])])
    twins('short_rl', draw, xobject,
          lambda s: [image(gray + b' /Filter /RunLengthDecode',
                           b''.join(bytes([len(s[i:i + 128]) - 1]) + s[i:i + 128]
                                    for i in range(0, len(s), 128)) + b'\x80')],
          full[:1024], 10000)
    twins('short_ahx', draw, xobject,
          lambda s: [image(gray + b' /Filter /ASCIIHexDecode', s.hex().encode() + b'>')],
          full[:500], 10000)
    # Masks hold whole rows (13 bytes each): mutool draws a mask cut inside a row as painted.
    twins('short_mask', paint + b'q 100 0 0 100 50 50 cm 0 0 0 1 k /Im1 Do Q\n', xobject,
          lambda s: [image(mask, s)], b'\xaa' * 260, 1300)
    twins('short_smask', draw, xobject,
          lambda s: [image(gray + b' /SMask 6 0 R', full), image(gray, s)], full[:30], 10000)
    twins('short_stencil_mask', draw, xobject,
          lambda s: [image(gray + b' /Mask 6 0 R', full), image(mask, s)], b'\x0f' * 390, 1300)
    # Masks and a chain of filters whose decoded data run short.
    twins('short_flate_smask', draw, xobject,
          lambda s: [image(gray + b' /SMask 6 0 R', full),
                     image(gray + b' /Filter /FlateDecode', zlib.compress(s))], full[:2500],
          10000)
    twins('short_lzw_mask', draw, xobject,
          lambda s: [image(gray + b' /Mask 6 0 R', full),
                     image(mask + b' /Filter /LZWDecode', lzw(s))], b'\x0f' * 650, 1300)
    twins('short_chain', draw, xobject,
          lambda s: [image(gray + b' /Filter [/ASCII85Decode /FlateDecode]',
                           base64.a85encode(zlib.compress(s)) + b'~>')], full[:5000], 10000)
    for suffix, samples in (('', full[:120]), ('_padded', full[:120] + bytes(10000 - 120))):
        write('short_inline_flate' + suffix + '.pdf', paint + b'q 100 0 0 100 50 50 cm BI '
              b'/W 100 /H 100 /CS /G /BPC 8 /F /Fl ID ' + zlib.compress(samples) + b' EI Q\n')
    from PIL import Image
    jpeg = io.BytesIO()
    Image.linear_gradient('L').resize((100, 100)).convert('RGB').save(jpeg, 'JPEG', quality=90)
    write('short_dct.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceRGB /BitsPerComponent 8 '
                 b'/Filter /DCTDecode', jpeg.getvalue()[:700])])
    twins('short_lzw', draw, xobject, lambda s: [image(gray + b' /Filter /LZWDecode', lzw(s))],
          full[:3000], 10000)
    twins('short_a85', draw, xobject,
          lambda s: [image(gray + b' /Filter /ASCII85Decode', base64.a85encode(s) + b'~>')],
          full[:700], 10000)
    # A G4 image whose data end a third of the way in.
    bilevel = io.BytesIO()
    Image.linear_gradient('L').resize((100, 100)).point(lambda v: 255 * (v > 128)).convert(
        '1').save(bilevel, 'TIFF', compression='group4')
    tiff = Image.open(io.BytesIO(bilevel.getvalue()))
    g4 = bilevel.getvalue()[tiff.tag_v2[273][0]:][:tiff.tag_v2[279][0]]
    write('short_ccitt.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 '
                 b'/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 100 /Rows 100 '
                 b'/BlackIs1 true >>', g4[:len(g4) // 3])])
    # JPX and JBIG2 decoders set up the grid their own data declare, whatever the dictionary
    # says: a JPX codestream cut in half, one whose SIZ marker claims 60,000 pixels a side, and
    # JBIG2 data of a page information segment claiming 65,536 a side.
    Image.linear_gradient('L').resize((100, 100)).save(d + '/gradient.pgm')
    subprocess.run(['opj_compress', '-i', d + '/gradient.pgm', '-o', d + '/gradient.j2k'],
                   check=True, capture_output=True)
    j2k = open(d + '/gradient.j2k', 'rb').read()
    siz = j2k.index(b'\xff\x51') + 6
    huge = j2k[:siz] + struct.pack('>IIIIII', 60000, 60000, 0, 0, 60000, 60000) + j2k[siz + 24:]
    jpx = b'/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode'
    write('cut_jpx.pdf', draw, xobject, [image(b'/Width 100 /Height 100 ' + jpx,
                                               j2k[:len(j2k) // 2])])
    write('jpx_lying.pdf', draw, xobject, [image(b'/Width 100 /Height 100 ' + jpx, huge)])
    write('jpx_huge.pdf', draw, xobject, [image(b'/Width 60000 /Height 60000 ' + jpx, huge)])
    segment = lambda number, kind, data: struct.pack('>IBBBI', number, kind, 0, 1,
                                                     len(data)) + data
    page_info = segment(0, 48, struct.pack('>IIIIBH', 65536, 65536, 0, 0, 0, 0)) + \
        segment(1, 49, b'')
    write('jbig2_lying.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 '
                 b'/Filter /JBIG2Decode', page_info)])
    # JPX and JBIG2 behind another filter, and JBIG2 symbol tables set up from a JBIG2Globals
    # stream: judged as the decoders meet their data. JBIG2 data made here hold a page
    # information segment and an immediate generic region of MMR (G4) data; one is cut short.
    write('jbig2_flate_lying.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 '
                 b'/Filter [/FlateDecode /JBIG2Decode]', zlib.compress(page_info))])
    write('jpx_a85_lying.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 '
                 b'/Filter [/ASCII85Decode /JPXDecode]', base64.a85encode(huge) + b'~>')])
    square = Image.new('1', (100, 100), 1)
    square.paste(0, (20, 20, 80, 80))
    bilevel = io.BytesIO()
    square.save(bilevel, 'TIFF', compression='group4')
    tiff = Image.open(io.BytesIO(bilevel.getvalue()))
    mmr = bilevel.getvalue()[tiff.tag_v2[273][0]:][:tiff.tag_v2[279][0]]
    jbig2 = segment(0, 48, struct.pack('>IIIIBH', 100, 100, 0, 0, 0, 0)) + \
        segment(1, 38, struct.pack('>IIIIBB', 100, 100, 0, 0, 0, 1) + mmr)
    jbig2_image = b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 ' \
        b'/Filter /JBIG2Decode'
    write('jbig2_sound.pdf', draw, xobject, [image(jbig2_image, jbig2)])
    write('jbig2_short.pdf', draw, xobject, [image(jbig2_image, jbig2[:len(jbig2) // 2])])
    # A symbol dictionary (of page 0) claiming 50,000,000 new and exported symbols in 30 bytes
    # and 16 of coded data.
    symbols = struct.pack('>IBBBI', 0, 0, 0, 0, 34) + bytes(2) + bytes(8) + \
        struct.pack('>II', 50000000, 50000000) + bytes(16)
    write('jbig2_globals_lying.pdf', draw, xobject,
          [image(jbig2_image + b' /DecodeParms << /JBIG2Globals 6 0 R >>', jbig2),
           (b'/Filter /FlateDecode', zlib.compress(symbols))])
    # The same lying grids in inline images, whose data the same decoders take, a sound inline
    # JBIG2 image, and a sound inline JPX image (which inline data may not hold: MuPDF draws
    # its codestream as samples).
    def inline(name, keys, data):
        assert re.search(rb'\sEI(\s|$)', data) is None, name
        write(name, paint + b'q 100 0 0 100 50 50 cm BI ' + keys + b' ID ' + data + b' EI Q\n')
    inline('inline_jbig2_lying.pdf', b'/W 100 /H 100 /CS /G /BPC 1 /F /JBIG2Decode', page_info)
    inline('inline_jbig2_flate_lying.pdf', b'/W 100 /H 100 /CS /G /BPC 1 '
           b'/F [/Fl /JBIG2Decode]', zlib.compress(page_info))
    inline('inline_jpx_lying.pdf', b'/W 100 /H 100 /CS /G /BPC 8 /F /JPXDecode', huge)
    inline('inline_jpx_sound.pdf', b'/W 100 /H 100 /CS /G /BPC 8 /F /JPXDecode', j2k)
    inline('inline_jbig2_sound.pdf', b'/W 100 /H 100 /CS /G /BPC 1 /F /JBIG2Decode', jbig2)
    # Grids declared past the first 64 KB of coded data: JBIG2 data whose page information,
    # claiming 65,536 pixels a side, follows an extension segment of 70,000 bytes (that
    # decoders step over); a JP2 file whose codestream, claiming 60,000 a side, comes after an
    # XML box of 70,000 bytes.
    far = segment(0, 62, struct.pack('>I', 0x10000000) + bytes(70000)) + \
        segment(1, 48, struct.pack('>IIIIBH', 65536, 65536, 0, 0, 0, 0)) + segment(2, 49, b'')
    write('jbig2_far_lying.pdf', draw, xobject, [image(jbig2_image, far)])
    subprocess.run(['opj_compress', '-i', d + '/gradient.pgm', '-o', d + '/gradient.jp2'],
                   check=True, capture_output=True)
    jp2 = open(d + '/gradient.jp2', 'rb').read()
    at = jp2.index(b'jp2c') - 4
    siz = jp2.index(b'\xff\x51', at) + 6
    jp2 = jp2[:siz] + struct.pack('>IIIIII', 60000, 60000, 0, 0, 60000, 60000) + jp2[siz + 24:]
    ihdr = jp2.index(b'ihdr') + 4
    jp2 = jp2[:ihdr] + struct.pack('>II', 60000, 60000) + jp2[ihdr + 8:]
    xml = b'<x>' + b' ' * (70000 - 7) + b'</x>'
    jp2 = jp2[:at] + struct.pack('>I', len(xml) + 8) + b'xml ' + xml + jp2[at:]
    write('jpx_far_lying.pdf', draw, xobject, [image(b'/Width 100 /Height 100 ' + jpx, jp2)])
    # Sampled functions short of the samples their Size takes (readers disagree on them:
    # MuPDF fails the page, Ghostscript leaves out what they paint): a DeviceN tint transform,
    # an axial shading's function, a shading pattern's; and a tint transform whose Length runs
    # past an "endstream" inside its data, with none after it (the host reads to the inner one,
    # as qpdf and Ghostscript do; MuPDF reads the Length).
    sampled = lambda size, data: (b'/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] '
                                  b'/Size ' + size + b' /BitsPerSample 8', data)
    devicen = b'/ColorSpace << /CS0 [/DeviceN [/Orange /Green] /DeviceCMYK 5 0 R] >>'
    tint = b'/CS0 cs 0.5 0.5 scn 20 20 80 80 re f\n'
    write('tint_short.pdf', paint + tint, devicen, [sampled(b'[2 2]', bytes(range(10)))])
    write('tint_length_past_inner_endstream.pdf', paint + tint, devicen,
          [b'<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [2 2] '
           b'/BitsPerSample 8 /Length 40 >>\nstream\n' + bytes(range(8)) + b'\nendstream\n' +
           bytes(range(21)) + b'\nendobj'])
    axial = lambda: (b'<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] '
                     b'/Function 5 0 R >>')
    ramp = (b'/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [4] '
            b'/BitsPerSample 8', bytes(range(10)))
    write('shading_short.pdf', paint + b'q 20 20 80 80 re W n /Sh0 sh Q\n',
          b'/Shading << /Sh0 6 0 R >>', [ramp, axial()])
    write('shading_pattern_short.pdf', paint + b'/Pattern cs /P0 scn 20 20 80 80 re f\n',
          b'/Pattern << /P0 << /PatternType 2 /Shading 6 0 R >> >>', [ramp, axial()])
    write('long_length.pdf', draw, xobject,
          [b'<< /Type /XObject /Subtype /Image ' + gray + b' /Length 999999 >>\nstream\n' +
           full[:5000] + b'\nendstream'])
    # Unfiltered inline data short of the size: where the image ends is each reader's guess.
    write('short_inline.pdf', paint + b'q 100 0 0 100 50 50 cm BI /W 100 /H 100 /CS /G /BPC 8 '
          b'ID ' + full[:4] + b' EI Q\n')
    write('inline_missing_space.pdf', paint + b'q 100 0 0 100 50 50 cm BI /W 1000 /H 1000 '
          b'/CS /Missing /BPC 8 ID \x10\x20\x30\x40 EI Q\n')
    write('inline_calcmyk.pdf', paint + b'q 100 0 0 100 50 50 cm BI /W 1000 /H 1000 '
          b'/CS [/CalCMYK << >>] /BPC 8 ID \x10\x20\x30\x40 EI Q\n')
    # ICC profiles of another component count than N: read as N says, in N's device space.
    icc = b'/Width 100 /Height 100 /ColorSpace [/ICCBased 6 0 R] /BitsPerComponent 8'
    write('icc_n1_rgb_image.pdf', draw, xobject, [image(icc, full), (b'/N 1', srgb)])
    write('icc_n4_rgb_image.pdf', draw, xobject, [image(icc, full * 4), (b'/N 4', srgb)])
    write('icc_n4_gray_fill.pdf', paint + b'/C1 cs 0.5 0.2 0.1 0.3 sc 30 30 100 100 re f\n',
          b'/ColorSpace << /C1 [/ICCBased 5 0 R] >>', [(b'/N 4', sgray)])
    write('icc_n4_rgb_inline.pdf', paint + b'q 100 0 0 100 50 50 cm BI /W 10 /H 10 /CS /C1 '
          b'/BPC 8 ID ' + full[:400] + b' EI Q\n', b'/ColorSpace << /C1 [/ICCBased 5 0 R] >>',
          [(b'/N 4', srgb)])
    # Indexed tables short of their entries.
    write('indexed_short_image.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace [/Indexed /DeviceRGB 255 <FF000000FF00>] '
                 b'/BitsPerComponent 8', full)])
    write('indexed_short_fill.pdf', paint + b'/C1 cs 200 sc 30 30 100 100 re f\n',
          b'/ColorSpace << /C1 [/Indexed /DeviceCMYK 255 <FF00000000FF0000>] >>')
    write('indexed_short_inline.pdf', paint + b'q 100 0 0 100 50 50 cm BI /W 10 /H 10 '
          b'/CS [/I /RGB 255 <FF0000>] /BPC 8 ID ' + full[:100] + b' EI Q\n')
    # Page boxes beyond any measure.
    write('media_huge.pdf', paint, media=b'[0 0 1' + b'0' * 30 + b' 1' + b'0' * 30 + b']')
    write('media_2_31.pdf', paint, media=b'[0 0 2147483648 2147483648]')
    write('media_wide.pdf', paint, media=b'[0 0 99999.5 99999.5]')
    write('media_negative.pdf', paint,
          media=b'[-100000000000000000000 -100000000000000000000 200 200]')
    # Widths, decoder rows and samples no data hold, matrices of 2^31.
    write('width_2_31.pdf', draw, xobject,
          [image(b'/Width 2147483648 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8',
                 full)])
    write('width_2_31_1.pdf', draw, xobject,
          [image(b'/Width 2147483647 /Height 2147483647 /ColorSpace /DeviceGray '
                 b'/BitsPerComponent 8', full)])
    write('wide_gray.pdf', draw, xobject,
          [image(b'/Width 2147483647 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1',
                 b'\x00' * 829)])
    write('ccitt_columns.pdf', draw, xobject,
          [image(b'/Width 2147483647 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 '
                 b'/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2147483647 /Rows 1 >>',
                 b'\x00' * 829)])
    write('ccitt_columns_narrow.pdf', draw, xobject,
          [image(b'/Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 1 '
                 b'/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2147483647 '
                 b'/Rows 100 >>', b'\x00' * 829)])
    write('samples_bomb.pdf', draw, xobject,
          [image(b'/Width 16000 /Height 16000 /ColorSpace /DeviceGray /BitsPerComponent 8',
                 full[:4])])
    write('matrix_2_31.pdf', paint + b'q 2147483648 0 0 2147483648 0 0 cm 0 0 1 1 re f Q\n')
    write('matrix_2_31_image.pdf', paint + b'q 2147483648 0 0 2147483648 0 0 cm /Im1 Do Q\n',
          xobject, [image(gray, full)])
    write('form_matrix_2_31.pdf', paint + b'/Fm1 Do\n', b'/XObject << /Fm1 5 0 R >>',
          [form(b'/BBox [0 0 100 100] /Matrix [2147483648 0 0 2147483648 0 0]',
                b'0 0 1 0 k 0 0 1 1 re f')])
    write('text_matrix_2_31.pdf', paint + b'BT /F1 12 Tf 2147483648 0 0 2147483648 0 0 Tm '
          b'(Hi) Tj ET\n', b'/Font << /F1 5 0 R >>', [font])
    write('line_width_2_31.pdf', paint + b'2147483648 w 0 0 1 0 K 20 20 m 100 100 l S\n')
    # Damaged stream-length objects.
    write('length_object_damaged.pdf', paint * 20, length=b'5 0 R', extra=[b'12abc'])
    write('length_object_negative.pdf', paint * 20, length=b'5 0 R', extra=[b'-40'])
    write('length_object_missing.pdf', paint * 20, length=b'9 0 R')
    # An object stream holding the catalog, the page tree, the page and two spot colours whose
    # calculator functions lie outside it; cut at 90 % it loses the last colour space.
    calc = b'{ dup 0.2 mul exch dup 0.4 mul exch dup 0.1 mul exch 0.05 mul }'
    content = (b'0.2 0.4 0.6 0.1 k 20 20 80 80 re f /CS1 cs 1 sc 30 30 140 140 re f '
               b'/CS2 cs 0.5 sc 40 40 20 20 re f\n')
    inner = [(1, cat), (2, pages),
             (3, b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources '
                 b'<< /ColorSpace << /CS1 6 0 R /CS2 7 0 R >> >> /Contents 8 0 R >>'),
             (6, b'[/Separation /Gold /DeviceCMYK 4 0 R]'),
             (7, b'[/Separation /Silver /DeviceCMYK 5 0 R]')]
    def objstm_file(name, cut, compress):
        head = body = b''
        for num, o in inner:
            head += b'%d %d ' % (num, len(body))
            body += o + b'\n'
        data = zlib.compress(head + body) if compress else head + body
        if cut:
            n = len(data) * 9 // 10
            data = data[:n] + (b'' if compress else b' ' * (len(data) - n))
        function = (b'<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Length %d >>'
                    b'\nstream\n' % len(calc) + calc + b'\nendstream')
        objs = {4: function, 5: function,
                8: b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream',
                9: b'<< /Type /ObjStm /N %d /First %d %s/Length %d >>\nstream\n' %
                (len(inner), len(head), b'/Filter /FlateDecode ' if compress else b'',
                 len(data)) + data + b'\nendstream'}
        out = b'%PDF-1.7\n'
        offsets = {}
        for num in sorted(objs):
            offsets[num] = len(out)
            out += b'%d 0 obj\n' % num + objs[num] + b'\nendobj\n'
        xref = len(out)
        rows = []
        for num in range(11):
            if num in offsets or num == 10:
                rows.append(b'\x01' + offsets.get(num, xref).to_bytes(4, 'big') + b'\x00')
            elif num == 0:
                rows.append(b'\x00\x00\x00\x00\x00\xff')
            else:
                at = [n for n, _ in inner].index(num)
                rows.append(b'\x02' + (9).to_bytes(4, 'big') + bytes([at]))
        table = b''.join(rows)
        out += (b'10 0 obj\n<< /Type /XRef /Size 11 /W [1 4 1] /Root 1 0 R /Length %d >>\n'
                b'stream\n' % len(table) + table + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n'
                % xref)
        open(d + '/' + name, 'wb').write(out)
    objstm_file('objstm_whole.pdf', False, False)
    objstm_file('objstm_cut.pdf', True, False)
    objstm_file('objstm_flate_cut.pdf', True, True)
    # A page of text encrypted (AES-256, owner password "owner"), for a run to decrypt before
    # the others.
    write('plain.pdf', b'BT /F1 24 Tf 20 100 Td (Payroll 4711 confidential) Tj ET\n',
          b'/Font << /F1 5 0 R >>', [font], media=b'[0 0 400 200]')
    subprocess.run(['qpdf', '--encrypt', 'user', 'owner', '256', '--', d + '/plain.pdf',
                    d + '/secret.pdf'], check=True)


damage() if damaged else image_bomb() if images else resources() if resources_asked else hostile()
