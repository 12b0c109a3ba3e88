"""Documents for the colour-usage scan and the object page, written object by object.

Usage: colour_docs.py KIND OUT
KIND:
  process   CMYK, gray and RGB paint of process plates only (Cyan and Black inked), white gray,
            an overprinting CMYK white and an overprinting gray, text, a form.
  spots     Separation "Gold", a DeviceN of Cyan and Yellow with Yellow at 0, a DeviceN of
            "None" and "Silver", and a spot in a coloured tiling pattern.
  families  Lab, CalRGB, CalGray, ICC-based RGB (with alternate), CMYK and gray (without),
            an Indexed image over the ICC RGB space, an axial CMYK shading, an RGB shading
            pattern, an uncoloured tiling pattern, an image XObject, an inline image, a
            stencil mask and a form.
  separated a pre-separated plate page (SeparationInfo DeviceColorant "Magenta").
  intent    an RGB fill and a PDF/X output intent with a CMYK profile.
  cairo     RGB art, a gradient and a group at half opacity, written by cairo.
  reportlab CMYK and RGB fills, a spot "Orange" (CMYKColorSep) and overprinting black text,
            written by ReportLab.
  stack     four overlapping objects at known places for the picking walk: a gray page-size
            background, a CMYK rectangle, an RGB image and a Separation stroke.
Pages are 200 x 200 points.
"""
import sys
import zlib

SRGB = "/usr/share/color/icc/sRGB.icc"
CMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
GRAY = "/usr/share/color/icc/Gray.icc"


class Writer:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        self.objects.append(None)
        return len(self.objects)

    def set(self, num, body):
        self.objects[num - 1] = body

    def stream(self, data, extra=b"", compress=True):
        if compress:
            data = zlib.compress(data)
            extra += b" /Filter /FlateDecode"
        return self.add(b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data +
                        b"\nendstream")

    def write(self, path, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for o in offsets:
            out += b"%010d 00000 n \n" % o
        out += (b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
                (len(self.objects) + 1, root, xref))
        with open(path, "wb") as f:
            f.write(out)


def icc(w, path, n, alternate=None):
    data = open(path, "rb").read()
    extra = b" /N %d" % n
    if alternate:
        extra += b" /Alternate /" + alternate.encode()
    return w.stream(data, extra)


def single_page(w, content, resources, page_extra=b"", catalog_extra=b""):
    pages = w.reserve()
    c = w.stream(content)
    page = w.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 200 200] /Contents %d 0 R "
                 b"/Resources %s %s >>" % (pages, c, resources, page_extra))
    w.set(pages, b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return w.add(b"<< /Type /Catalog /Pages %d 0 R %s >>" % (pages, catalog_extra))


def helvetica(w):
    return w.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")


def process_doc(path):
    w = Writer()
    font = helvetica(w)
    op = w.add(b"<< /Type /ExtGState /OP true /op true /OPM 1 >>")
    form = w.stream(b"0 0 0 1 k 0 0 20 20 re f",
                    b" /Type /XObject /Subtype /Form /BBox [0 0 20 20]")
    content = (b"0.5 0 0 0 k 10 10 50 50 re f\n"
               b"1 g 70 10 50 50 re f\n"
               b"0 0 0 0.8 K 2 w 10 70 m 190 70 l S\n"
               b"BT /F1 12 Tf 10 100 Td 0 0 0 1 k (Black text) Tj ET\n"
               b"q /GS1 gs 0 0 0 0 k 130 10 20 20 re f 0.4 g 160 10 20 20 re f Q\n"
               b"q 1 0 0 1 10 140 cm /Fm1 Do Q\n"
               b"BT 3 Tr /F1 12 Tf 10 180 Td 0 1 0 rg (clip) Tj ET\n")
    res = (b"<< /Font << /F1 %d 0 R >> /ExtGState << /GS1 %d 0 R >> /XObject << /Fm1 %d 0 R >> >>"
           % (font, op, form))
    w.write(path, single_page(w, content, res))


def spots_doc(path):
    w = Writer()
    gold_fn = w.add(b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.3 0.9 0.1] /N 1 >>")
    gold = w.add(b"[/Separation /Gold /DeviceCMYK %d 0 R]" % gold_fn)
    cy_fn = w.stream(b"{ 0 0 }", b" /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]")
    cy = w.add(b"[/DeviceN [/Cyan /Yellow] /DeviceCMYK %d 0 R]" % cy_fn)
    silver_fn = w.stream(b"{ exch pop 0.3 mul dup dup 0 4 1 roll pop }",
                         b" /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]")
    silver = w.add(b"[/DeviceN [/None /Silver] /DeviceCMYK %d 0 R]" % silver_fn)
    tile_fn = w.add(b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.6 0 0.2 0] /N 1 >>")
    tile_ink = w.add(b"[/Separation /Teal /DeviceCMYK %d 0 R]" % tile_fn)
    cell = w.stream(b"/CS0 cs 1 scn 0 0 5 5 re f",
                    b" /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10"
                    b" /YStep 10 /Resources << /ColorSpace << /CS0 %d 0 R >> >>" % tile_ink)
    content = (b"/CS0 cs 0.7 scn 10 10 50 50 re f\n"
               b"/CS1 cs 0.6 0 scn 70 10 50 50 re f\n"
               b"/CS2 cs 1 0.5 scn 130 10 50 50 re f\n"
               b"/Pattern cs /P0 scn 10 70 50 50 re f\n")
    res = (b"<< /ColorSpace << /CS0 %d 0 R /CS1 %d 0 R /CS2 %d 0 R >> /Pattern << /P0 %d 0 R >> >>"
           % (gold, cy, silver, cell))
    w.write(path, single_page(w, content, res))


def families_doc(path):
    w = Writer()
    rgb_icc = icc(w, SRGB, 3, "DeviceRGB")
    rgb = w.add(b"[/ICCBased %d 0 R]" % rgb_icc)
    cmyk = w.add(b"[/ICCBased %d 0 R]" % icc(w, CMYK, 4))
    gray = w.add(b"[/ICCBased %d 0 R]" % icc(w, GRAY, 1))
    lab = w.add(b"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]")
    calrgb = w.add(b"[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]")
    calgray = w.add(b"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]")
    indexed = w.add(b"[/Indexed %d 0 R 1 <FF0000 0000FF>]" % rgb)
    image = w.stream(bytes([0, 1, 1, 0]),
                     b" /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8"
                     b" /ColorSpace %d 0 R" % indexed)
    gimage = w.stream(bytes([0, 128, 255, 64]),
                      b" /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8"
                      b" /ColorSpace /DeviceGray")
    axial = w.add(b"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 50 0]"
                  b" /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 1 0] /N 1 >> >>")
    rgbshade = w.add(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0]"
                     b" /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>")
    shpat = w.add(b"<< /PatternType 2 /Shading %d 0 R >>" % rgbshade)
    ucell = w.stream(b"0 0 5 5 re f",
                     b" /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10"
                     b" /YStep 10 /Resources << >>")
    upat = w.add(b"[/Pattern /DeviceCMYK]")
    form = w.stream(b"/CS0 cs 50 10 10 sc 0 0 20 20 re f",
                    b" /Type /XObject /Subtype /Form /BBox [0 0 20 20]"
                    b" /Resources << /ColorSpace << /CS0 %d 0 R >> >>" % lab)
    mask = w.stream(bytes([0x80, 0x40]),
                    b" /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 1"
                    b" /ImageMask true")
    content = (b"/CS0 cs 0.2 0.4 0.6 sc 10 10 20 20 re f\n"
               b"/CS1 cs 0.1 0.2 0.3 0.4 sc 40 10 20 20 re f\n"
               b"/CS2 cs 0.5 sc 70 10 20 20 re f\n"
               b"/CS3 cs 0.5 0.5 0.5 sc 100 10 20 20 re f\n"
               b"/CS4 cs 0.3 sc 130 10 20 20 re f\n"
               b"0.5 0.5 0.5 rg 160 10 20 20 re f\n"
               b"q 20 0 0 20 10 40 cm /Im0 Do Q\n"
               b"q 20 0 0 20 40 40 cm /Im1 Do Q\n"
               b"q 70 40 20 20 re W n 1 0 0 1 70 40 cm /Sh0 sh Q\n"
               b"/Pattern cs /P0 scn 100 40 20 20 re f\n"
               b"/CS5 cs 0 1 0 0 /P1 scn 130 40 20 20 re f\n"
               b"q 1 0 0 1 160 40 cm /Fm0 Do Q\n"
               b"q 20 0 0 20 10 70 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID \xff\x00\x00\x00\xff\x00 EI Q\n"
               b"q 0 0 0 1 k 20 0 0 20 40 70 cm /Mk0 Do Q\n")
    res = (b"<< /ColorSpace << /CS0 %d 0 R /CS1 %d 0 R /CS2 %d 0 R /CS3 %d 0 R /CS4 %d 0 R"
           b" /CS5 %d 0 R >> /XObject << /Im0 %d 0 R /Im1 %d 0 R /Fm0 %d 0 R /Mk0 %d 0 R >>"
           b" /Shading << /Sh0 %d 0 R >> /Pattern << /P0 %d 0 R /P1 %d 0 R >> >>"
           % (rgb, cmyk, gray, calrgb, calgray, upat, image, gimage, form, mask, axial, shpat,
              ucell))
    # Lab paints inside the form; the form is entered at its use.
    w.write(path, single_page(w, content, res))


def separated_doc(path):
    w = Writer()
    content = b"0.5 g 10 10 50 50 re f\n"
    root = single_page(w, content, b"<< >>",
                       b"/SeparationInfo << /Pages [] /DeviceColorant /Magenta >>")
    w.write(path, root)


def stack_doc(path):
    w = Writer()
    sep_fn = w.add(b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.1 0.2 0.3 0.4] /N 1 >>")
    sep = w.add(b"[/Separation /Gold /DeviceCMYK %d 0 R]" % sep_fn)
    image = w.stream(bytes([255, 0, 0] * 4),
                     b" /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8"
                     b" /ColorSpace /DeviceRGB")
    content = (b"0.9 g 0 0 200 200 re f\n"
               b"0.2 0.3 0.4 0.1 k 20 20 100 100 re f\n"
               b"q 60 0 0 60 60 60 cm /Im0 Do Q\n"
               b"/CS0 CS 1 SC 8 w 40 90 m 180 90 l S\n")
    res = b"<< /ColorSpace << /CS0 %d 0 R >> /XObject << /Im0 %d 0 R >> >>" % (sep, image)
    w.write(path, single_page(w, content, res))


def intent_doc(path):
    w = Writer()
    profile = icc(w, CMYK, 4)
    content = b"0.2 0.4 0.6 rg 10 10 50 50 re f\n"
    root = single_page(w, content, b"<< >>", b"",
                       b"/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX"
                       b" /OutputConditionIdentifier (Test) /DestOutputProfile %d 0 R >>]"
                       % profile)
    w.write(path, root)


def cairo_doc(path):
    import cairo
    surface = cairo.PDFSurface(path, 200, 200)
    cr = cairo.Context(surface)
    for i, rgb in enumerate([(1, 0, 0), (0.2, 0.6, 0.9), (0.5, 0.5, 0.5)]):
        cr.set_source_rgb(*rgb)
        cr.rectangle(60 * i + 10, 10, 50, 50)
        cr.fill()
    g = cairo.LinearGradient(0, 0, 200, 0)
    g.add_color_stop_rgb(0, 1, 0.9, 0.1)
    g.add_color_stop_rgb(1, 0.1, 0.3, 0.8)
    cr.set_source(g)
    cr.rectangle(0, 80, 200, 40)
    cr.fill()
    cr.push_group()
    cr.set_source_rgb(0, 0.7, 0.3)
    cr.rectangle(10, 140, 80, 40)
    cr.fill()
    cr.pop_group_to_source()
    cr.paint_with_alpha(0.5)
    surface.finish()


def reportlab_doc(path):
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(200, 200))
    c.setFillColor(CMYKColor(0.6, 0, 0.2, 0))
    c.rect(10, 10, 50, 50, stroke=0, fill=1)
    c.setFillColorRGB(0.9, 0.2, 0.1)
    c.rect(70, 10, 50, 50, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0.5, 1, 0, spotName="Orange", density=0.8))
    c.rect(130, 10, 50, 50, stroke=0, fill=1)
    c.setFillOverprint(True)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont("Helvetica", 14)
    c.drawString(10, 100, "Black over")
    c.save()


KINDS = {"cairo": cairo_doc, "reportlab": reportlab_doc, "intent": intent_doc, "process": process_doc, "spots": spots_doc, "families": families_doc,
         "separated": separated_doc, "stack": stack_doc}

if __name__ == "__main__":
    KINDS[sys.argv[1]](sys.argv[2])
