"""Documents written the way other producers write them, for the conversion tests.

Usage: producers.py KIND OUT
KIND: cairo (python3-cairo: RGB art, a soft mask, a transparency group), pil (Pillow: an RGB
JPEG page), inherited (Resources on the Pages node only), split and splittoken (a page whose
Contents array ends its streams between tokens, or inside them), type3 (a Type 3 font whose
glyphs set their own colour).
Pages are 144 x 144 points; the RGB art of each lies in the lower half where the tests read it.
"""
import io
import sys
import zlib


def write_pdf(path, objects):
    """objects: bodies of objects 1..n (bytes, "stream" bodies included); 1 is the catalogue."""
    out = io.BytesIO()
    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % i + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for o in offsets:
        out.write(b"%010d 00000 n \n" % o)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
              % (len(objects) + 1, xref))
    with open(path, "wb") as f:
        f.write(out.getvalue())


def stream(data, extra=b"", compress=True):
    if compress:
        data = zlib.compress(data)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def cairo_doc(path):
    import cairo
    surface = cairo.PDFSurface(path, 144, 144)
    cr = cairo.Context(surface)
    # Opaque RGB art in the lower half (cairo's y runs down).
    for i, rgb in enumerate([(1, 0, 0), (0.2, 0.6, 0.9), (0.9, 0.8, 0.1)]):
        cr.set_source_rgb(*rgb)
        cr.rectangle(48 * i, 96, 48, 48)
        cr.fill()
    # A linear gradient across the middle band.
    g = cairo.LinearGradient(0, 0, 144, 0)
    g.add_color_stop_rgb(0, 1, 0.9, 0.1)
    g.add_color_stop_rgb(1, 0.1, 0.3, 0.8)
    cr.set_source(g)
    cr.rectangle(0, 48, 144, 48)
    cr.fill()
    # A transparency group painted at half opacity, and a fill under a gradient soft mask.
    cr.push_group()
    cr.set_source_rgb(0, 0.7, 0.3)
    cr.rectangle(0, 0, 72, 48)
    cr.fill()
    cr.pop_group_to_source()
    cr.paint_with_alpha(0.5)
    mask = cairo.LinearGradient(72, 0, 144, 0)
    mask.add_color_stop_rgba(0, 0, 0, 0, 1)
    mask.add_color_stop_rgba(1, 0, 0, 0, 0.2)
    cr.set_source_rgb(0.8, 0.1, 0.6)
    cr.rectangle(72, 0, 72, 48)
    cr.clip()
    cr.mask(mask)
    surface.finish()


def pil_doc(path):
    from PIL import Image
    im = Image.new("RGB", (144, 144), (255, 255, 255))
    for i, rgb in enumerate([(255, 0, 0), (51, 153, 230), (230, 204, 26)]):
        im.paste(rgb, (48 * i, 96, 48 * i + 48, 144))
    for x in range(144):
        for y in range(48, 96):
            t = x / 143
            im.putpixel((x, y), (int(255 * (1 - t) + 26 * t), int(230 * (1 - t) + 77 * t),
                                 int(26 * (1 - t) + 204 * t)))
    im.save(path, "PDF", resolution=72.0, quality=95)


# The lower half: three RGB fills; the upper half a gold spot, as the other producers draw.
ART = (b"1 0 0 rg 0 0 48 48 re f 0.2 0.6 0.9 rg 48 0 48 48 re f "
       b"0.9 0.8 0.1 rg 96 0 48 48 re f\n")
GOLD = (b"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        b"/C1 [0 0.6 1 0] /N 1 >>]")


def inherited_doc(path):
    # Two pages; their resources, media box and rotation live on the Pages node.
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 144 144] "
        b"/Resources << /ColorSpace << /CS0 5 0 R >> >> >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        GOLD,
        stream(ART + b"/CS0 cs 0.8 scn 72 96 72 48 re f\n"),
        stream(ART + b"/CS0 cs 0.4 scn 0 96 72 48 re f\n"),
    ])


def split_doc(path, parts):
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] /Resources << >> "
        b"/Contents [4 0 R 5 0 R 6 0 R 7 0 R] >>",
    ] + [stream(p, compress=False) for p in parts])


def type3_doc(path):
    # Glyphs declared with d0 paint in colours of their own (a red square, a blue bar, a gold
    # bar in a Separation of the font's resources); the text's own fill colour does not reach
    # them.
    square = stream(b"1000 0 d0 1 0 0 rg 0 0 1000 1000 re f\n")
    bar = stream(b"1000 0 d0 0.2 0.6 0.9 rg 0 0 1000 1000 re f\n")
    gold = stream(b"1000 0 d0 /CS0 cs 0.8 scn 0 0 1000 500 re f\n")
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] "
        b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        stream(b"0 1 0 rg BT /F1 48 Tf 0 0 Td (ab) Tj 0 96 Td (c) Tj ET "
               b"0.9 0.8 0.1 rg 96 0 48 48 re f\n"),
        b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
        b"/FontMatrix [0.001 0 0 0.001 0 0] "
        b"/CharProcs << /square 6 0 R /bar 7 0 R /gold 8 0 R >> "
        b"/Encoding << /Type /Encoding /Differences [97 /square /bar /gold] >> /FirstChar 97 "
        b"/LastChar 99 /Widths [1000 1000 1000] /Resources << /ColorSpace << /CS0 9 0 R >> >> >>",
        square,
        bar,
        gold,
        GOLD,
    ])


KINDS = {
    "cairo": cairo_doc,
    "pil": pil_doc,
    "inherited": inherited_doc,
    # Streams end between an operator's operands and the operator, and between operands.
    "split": lambda path: split_doc(path, [b"1 0 0", b" rg 0 0 48 48 re f 0.2 0.6",
                                           b"0.9 rg 48 0 48 48 re f 0.9 0.8 0.1 rg 96 0",
                                           b" 48 48 re f\n"]),
    # Streams end inside the operator "rg" and inside the number 0.9. PDF allows streams to
    # end between tokens only; readers disagree on such pages (each reads its own tokens).
    "splittoken": lambda path: split_doc(path, [b"1 0 0 r", b"g 0 0 48 48 re f 0.2 0.6 0.",
                                                b"9 rg 48 0 48 48 re f 0.9 0.8 0.1 rg 96 0",
                                                b" 48 48 re f\n"]),
    "type3": type3_doc,
}

if __name__ == "__main__":
    KINDS[sys.argv[1]](sys.argv[2])
