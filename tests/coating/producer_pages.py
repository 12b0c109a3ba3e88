"""Pages of three producers for the coating engine, and two independent readings of a coating.

Usage:
  producer_pages.py make folder
      gs.pdf      Ghostscript: a process fill, a Gold spot disc, a 6 pt stroke, text, a CMYK
                  image, an image mask, an axial shading in a clip and a form used twice
      rl.pdf      ReportLab: the same kinds (its gradient, drawImage and doForm)
      cairo.pdf   cairo: RGB fills, a stroke, text in an embedded TrueType font, an image, a
                  linear gradient and a group
      Every page is 300 x 300 with TrimBox [10 10 290 290]; no two objects touch, even grown
      by 8 points; the objects stand 0.12 points (half a pixel at 300 dpi) off the points'
      grid, so that no edge lies on a pixel's edge at 300 dpi.
  producer_pages.py trace coated source width join filter background
      mutool trace of page 1 of both files. The source's objects (text as outlines through
      Ghostscript) are painted in order as the coating should be: an object in the filter's
      colorant (or any, for "All") is coated, grown by the width (shapely buffer, round or
      mitre joins; image masks as they are); once something is coated, or over the
      background (1) covering the MediaBox, every other object knocks out, shrunk by the
      width; a filter "ink:upper" counts the ink's objects only up to that tint, the others of
      the ink knock out. Prints the symmetric difference against what the coated file's
      Varnish paths paint (tint 0 clearing) over the expected area, then the share of the
      knock-outs' area the coating paints.
  producer_pages.py plates coated source width join filter background folder
      Ghostscript tiffsep of page 1 at 300 dpi of both files. The expected Varnish plate is
      the area of "trace" (image masks left out) as Ghostscript paints it, with the source's
      inked pixels of the image masks added (coated) or cleared (knocked out). Prints: the
      share of pixels apart, the share of Varnish-inked pixels inside the knock-outs (two
      pixels in from their edges), and the other plates that differ from the source's ("-"
      when none).
  producer_pages.py boxes pdf out
      A copy whose page 1 has CropBox [20 20 200 200], TrimBox [-20 -20 150 150] (beyond the
      MediaBox) and no BleedBox
  producer_pages.py damaged pdf folder
      Two copies of the file whose page 1 content is damaged: damaged_flate.pdf (a FlateDecode
      stream of bytes that do not inflate) and damaged_ops.pdf (a graphics state and a form
      the resources lack, an unclosed string)
  producer_pages.py fullpage coated x0,y0,x1,y1
      The symmetric difference between what the coated file's Varnish paths paint and the
      rectangle, over the rectangle's area
  producer_pages.py outline coated x,y x,y ...
      The same against the polygon of the points
"""
import glob
import hashlib
import math
import os
import subprocess
import sys

GOLD = "[/Separation (Gold) /DeviceCMYK { dup 0.2 mul exch dup 0.4 mul exch 0.9 mul 0 }]"

# Object places (points, PDF coordinates), shared by the three producers:
#   fill 30..110 x 30..90, Gold disc centre 220,60 radius 30, stroke 30..130 at y 130 (6 pt),
#   text from 30,150 (30 pt), image 170..230 x 120..170, mask 30..78 x 195..243,
#   shading 200..270 x 195..245, form 110..150 x 250..270 and 180..220 x 255..275.
GS_PAGE = r"""%!PS
<< /PageSize [300 300] >> setpagedevice
[ /TrimBox [10 10 290 290] /PAGE pdfmark
0.12 0.12 translate
/Badge << /FormType 1 /BBox [0 0 40 20] /Matrix [1 0 0 1 0 0]
          /PaintProc { pop 0.5 0 0.2 0 setcmykcolor 0 0 40 20 rectfill } >> def
0.8 0 0 0 setcmykcolor 30 30 80 60 rectfill
GOLD setcolorspace 1 setcolor newpath 220 60 30 0 360 arc closepath fill
0 0 0 1 setcmykcolor 6 setlinewidth 0 setlinecap 0 setlinejoin
newpath 30 130 moveto 130 130 lineto stroke
/Helvetica-Bold findfont 30 scalefont setfont 30 150 moveto (Coat) show
gsave
  170 120 translate 60 50 scale /DeviceCMYK setcolorspace
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
     /ImageMatrix [4 0 0 4 0 0]
     /DataSource <ff000000 00ff0000 0000ff00 000000ff 00ff0000 0000ff00 000000ff ff000000
                  0000ff00 000000ff ff000000 00ff0000 000000ff ff000000 00ff0000 0000ff00> >>
  image
grestore
gsave
  0 1 0 0 setcmykcolor 30 195 translate 48 48 scale
  8 8 true [8 0 0 8 0 0] {<ff81bda5a5bd81ff>} imagemask
grestore
gsave
  newpath 200 195 70 50 rectclip
  << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [200 0 270 0] /Extend [true true]
     /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] /C1 [0 1 1 0] /N 1 >> >> shfill
grestore
gsave 110 250 translate Badge execform grestore
gsave 180 255 translate Badge execform grestore
showpage
""".replace("GOLD", GOLD)


def ghostscript(ps, pdf):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompressPages=false", "-o", pdf, "-"], input=ps.encode(), check=True)


def reportlab_page(path):
    from PIL import Image
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(300, 300))
    c.setTrimBox((10, 10, 290, 290))
    c.saveState()
    c.translate(0.12, 0.12)
    c.setFillColorCMYK(0, 0.7, 0.3, 0)
    c.rect(30, 30, 80, 60, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0.2, 0.4, 0.9, 0, spotName="Gold", density=1))
    c.circle(220, 60, 30, stroke=0, fill=1)
    c.setStrokeColorCMYK(0, 0, 0, 1)
    c.setLineWidth(6)
    c.setLineCap(0)
    c.line(30, 130, 130, 130)
    c.setFillColorCMYK(0, 0, 0, 1)
    c.setFont("Helvetica-Bold", 30)
    c.drawString(30, 150, "Coat")
    img = Image.new("RGB", (4, 4))
    img.putdata([(255 * (i % 2), 80 * (i % 3), 255 - 16 * i) for i in range(16)])
    c.drawImage(ImageReader(img), 170, 120, 60, 50)
    c.saveState()
    path_ = c.beginPath()
    path_.rect(200, 195, 70, 50)
    c.clipPath(path_, stroke=0, fill=0)
    c.linearGradient(200, 0, 270, 0, (CMYKColor(0, 0, 1, 0), CMYKColor(0, 1, 1, 0)),
                     extend=True)
    c.restoreState()
    c.beginForm("badge", lowerx=0, lowery=0, upperx=40, uppery=20)
    c.setFillColorCMYK(0.5, 0, 0.2, 0)
    c.rect(0, 0, 40, 20, stroke=0, fill=1)
    c.endForm()
    for x, y in ((110, 250), (180, 255)):
        c.saveState()
        c.translate(x, y)
        c.doForm("badge")
        c.restoreState()
    c.restoreState()
    c.showPage()
    c.save()
    # ReportLab has no image masks of its own: add one as the Ghostscript page paints it.
    import pikepdf
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        page = pdf.pages[0]
        mask = pikepdf.Stream(pdf, bytes.fromhex("ff81bda5a5bd81ff"))
        mask.Type = pikepdf.Name.XObject
        mask.Subtype = pikepdf.Name.Image
        mask.Width, mask.Height, mask.BitsPerComponent = 8, 8, 1
        mask.ImageMask = True
        mask.Decode = [1, 0]
        res = page.obj.Resources
        if "/XObject" not in res:
            res.XObject = pikepdf.Dictionary()
        res.XObject.Mk1 = pdf.make_indirect(mask)
        page.contents_add(pdf.make_stream(b"q 0 1 0 0 k 48 0 0 48 30.12 195.12 cm /Mk1 Do Q\n"))
        pdf.save(path)


def cairo_page(path):
    import cairo
    import pikepdf
    surface = cairo.PDFSurface(path, 300, 300)
    cr = cairo.Context(surface)
    cr.translate(0.12, -0.12)

    def up(y):
        return 300 - y
    cr.set_source_rgb(0, 0.6, 0.9)
    cr.rectangle(30, up(90), 80, 60)
    cr.fill()
    cr.set_source_rgb(0.9, 0.2, 0.1)
    cr.arc(220, up(60), 30, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0, 0, 0)
    cr.set_line_width(6)
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    cr.move_to(30, up(130))
    cr.line_to(130, up(130))
    cr.stroke()
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(30)
    cr.move_to(30, up(150))
    cr.show_text("Coat")
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, 4, 4)
    ictx = cairo.Context(img)
    for i in range(16):
        ictx.set_source_rgb((i % 2), (i % 3) / 2.0, 1 - i / 16.0)
        ictx.rectangle(i % 4, i // 4, 1, 1)
        ictx.fill()
    cr.save()
    cr.translate(170, up(170))
    cr.scale(15, 12.5)
    cr.set_source_surface(img, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    cr.rectangle(0, 0, 4, 4)
    cr.fill()
    cr.restore()
    gradient = cairo.LinearGradient(200, 0, 270, 0)
    gradient.add_color_stop_rgb(0, 1, 1, 0)
    gradient.add_color_stop_rgb(1, 1, 0, 0)
    cr.rectangle(200, up(245), 70, 50)
    cr.set_source(gradient)
    cr.fill()
    for x, y in ((110, 250), (180, 255)):
        cr.push_group()
        cr.set_source_rgb(0.5, 0.9, 0.7)
        cr.rectangle(x, up(y + 20), 40, 20)
        cr.fill()
        cr.pop_group_to_source()
        cr.paint()
    surface.finish()
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        pdf.pages[0].obj.TrimBox = [10, 10, 290, 290]
        pdf.save(path)


def make(folder):
    ghostscript(GS_PAGE, os.path.join(folder, "gs.pdf"))
    reportlab_page(os.path.join(folder, "rl.pdf"))
    cairo_page(os.path.join(folder, "cairo.pdf"))


# -- mutool trace as areas ---------------------------------------------------------------------

def digest(pdf):
    """The file's bytes as a short hash: what a reading made once of those bytes is kept under."""
    with open(pdf, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:20]


def kept(folder, name, make):
    """folder/name, made by make(path) unless a run before made it (from the same bytes: the name
    holds their digest); written beside and renamed, so a half-written file is never read."""
    out = os.path.join(folder, name)
    if not os.path.exists(out):
        part = out + ".part%d" % os.getpid()
        make(part)
        os.replace(part, out)
    return out


def outlined(pdf, folder):
    """A copy whose text is painted as glyph outlines (Ghostscript without fonts). The cases
    over one source page share it: it is kept under the source's digest."""
    def make(out):
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-dNoOutputFonts", "-o", out, pdf], check=True)
    return kept(folder, "outlined_%s.pdf" % digest(pdf), make)


def painted(pdf):
    """Page 1's painting operations from mutool trace, in order: (kind, colorspace, colour,
    overprint, area) with the area in page points, clipped by the clips in force."""
    import xml.etree.ElementTree as ET
    from shapely.geometry import LineString, Polygon, box
    out = subprocess.run(["mutool", "trace", pdf, "1"], capture_output=True, text=True,
                         check=True).stdout
    root = ET.fromstring(out)
    page = root.find("page")
    x0, y0, x1, y1 = (float(v) for v in page.get("mediabox").split())
    height = y1 - y0

    def matrix(el):
        return [float(v) for v in el.get("transform").split()]

    def to_page(m, x, y):
        return m[0] * x + m[2] * y + m[4], height - (m[1] * x + m[3] * y + m[5])

    def rings(el):
        m = matrix(el)
        found, ring, cur, shut = [], [], (0.0, 0.0), []
        for op in el:
            if op.tag == "moveto":
                if len(ring) > 1:
                    found.append(ring)
                    shut.append(False)
                cur = (float(op.get("x")), float(op.get("y")))
                ring = [to_page(m, *cur)]
            elif op.tag == "lineto":
                cur = (float(op.get("x")), float(op.get("y")))
                ring.append(to_page(m, *cur))
            elif op.tag == "curveto":
                p1 = (float(op.get("x1")), float(op.get("y1")))
                p2 = (float(op.get("x2")), float(op.get("y2")))
                p3 = (float(op.get("x3")), float(op.get("y3")))
                for i in range(1, 33):
                    t = i / 32.0
                    u = 1 - t
                    ring.append(to_page(m, *(u ** 3 * cur[k] + 3 * u * u * t * p1[k] +
                                             3 * u * t * t * p2[k] + t ** 3 * p3[k]
                                             for k in range(2))))
                cur = p3
            elif op.tag == "closepath" and len(ring) > 1:
                found.append(ring)
                shut.append(True)
                ring = [ring[0]]
        if len(ring) > 1:
            found.append(ring)
            shut.append(False)
        return found, shut, m

    def fill_area(el):
        found, _, _ = rings(el)
        shape = Polygon()
        even_odd = el.get("winding") == "eofill"
        parts = [Polygon(r).buffer(0) for r in found if len(r) > 2]
        if even_odd:
            for p in parts:
                shape = shape.symmetric_difference(p)
        else:
            # Outer outlines and their holes: a ring inside an odd number of others is a hole,
            # taken out after the ring around it is in.
            depths = [sum(1 for j, q in enumerate(parts) if j != i and q.contains(p))
                      for i, p in enumerate(parts)]
            for depth, p in sorted(zip(depths, parts), key=lambda dp: dp[0]):
                shape = shape.difference(p) if depth % 2 else shape.union(p)
        return shape

    def stroke_area(el):
        found, shut, m = rings(el)
        half = float(el.get("linewidth", "1")) * abs(m[0] * m[3] - m[1] * m[2]) ** 0.5 / 2
        cap = {"0": 2, "1": 1, "2": 3}[el.get("linecap", "0").split(",")[0]]
        join = {"0": 2, "1": 1, "2": 3}.get(el.get("linejoin", "0"), 2)
        shape = Polygon()
        for r, s in zip(found, shut):
            line = LineString(r + [r[0]] if s else r)
            shape = shape.union(line.buffer(half, 64, cap_style=cap, join_style=join,
                                            mitre_limit=float(el.get("miterlimit", "10"))))
        return shape

    def unit_square(el):
        m = matrix(el)
        return Polygon([to_page(m, 0, 0), to_page(m, 1, 0), to_page(m, 1, 1), to_page(m, 0, 1)])

    ops = []
    clips = [box(x0, y0, x1, y1)]

    def walk(node):
        for el in node:
            tag = el.tag
            if tag in ("clip_path", "clip_stroke_path"):
                area = fill_area(el) if tag == "clip_path" else stroke_area(el)
                clips.append(clips[-1].intersection(area))
            elif tag in ("clip_image_mask",):
                clips.append(clips[-1].intersection(unit_square(el)))
            elif tag in ("clip_text", "clip_stroke_text"):
                clips.append(clips[-1])
            elif tag == "pop_clip":
                if len(clips) > 1:
                    clips.pop()
            elif tag in ("fill_path", "stroke_path", "fill_image", "fill_image_mask",
                         "fill_shade", "fill_text", "stroke_text"):
                if tag == "fill_path":
                    area = fill_area(el)
                elif tag == "stroke_path":
                    area = stroke_area(el)
                elif tag in ("fill_image", "fill_image_mask"):
                    area = unit_square(el)
                elif tag == "fill_shade":
                    area = clips[-1]
                else:
                    area = None  # read through an outlined copy where it counts
                ops.append((tag, el.get("colorspace", ""), el.get("color", ""),
                            el.get("op", "0") == "1",
                            area.intersection(clips[-1]) if area is not None else None))
            else:
                walk(el)
    walk(page)
    return ops, box(x0, y0, x1, y1)


def uses(colorspace, ink):
    if ink in ("", "All"):
        return True
    return colorspace.endswith("," + ink + ")")


def choice(colorspace, colour, ink):
    """How an object of the colour answers the filter "ink" or "ink:upper" (the upper tint
    limit of a spot filter): "coat", "knock" (in the ink but beyond the limit) or None."""
    name, _, upper = ink.partition(":")
    if not uses(colorspace, name):
        return None
    if upper and colour and float(colour.split()[0]) > float(upper):
        return "knock"
    return "coat"


def expected_area(source, width, join, ink, background, folder, masks=True):
    from shapely.geometry import Polygon
    ops, media = painted(outlined(source, folder))
    if not masks:
        ops = [op for op in ops if op[0] != "fill_image_mask"]
    style = {"round": 1, "mitre": 2}[join]

    def grown(kind, area, w):
        if kind == "fill_image_mask" or abs(w) < 0.0142:
            return area
        return area.buffer(w, 64, join_style=style, mitre_limit=10)
    area = media if background else Polygon()
    knocked = Polygon()
    started = background
    for kind, space, colour, overprint, shape in ops:
        answer = choice(space, colour, ink)
        if answer == "coat":
            area = area.union(grown(kind, shape, width))
            started = True
        elif started and (answer == "knock" or not overprint):
            out = grown(kind, shape, -width)
            area = area.difference(out)
            knocked = knocked.union(out)
    return area, knocked


def coated_area(coated, folder):
    from shapely.geometry import Polygon
    ops, _ = painted(coated)
    if any(shape is None and space.endswith(",Varnish)") for _, space, _, _, shape in ops):
        # Text coated without a spread is text in the coating ink: read its outlines.
        ops, _ = painted(outlined(coated, folder))
    area = Polygon()
    for _, space, colour, _, shape in ops:
        if not space.endswith(",Varnish)"):
            continue
        tint = float(colour.split()[0]) if colour else 1
        area = area.union(shape) if tint > 0 else area.difference(shape)
    return area


def trace(coated, source, width, join, ink, background, folder):
    expected, knocked = expected_area(source, width, join, ink, background, folder)
    got = coated_area(coated, folder)
    apart = got.symmetric_difference(expected).area / max(expected.area, 1e-9)
    over = got.intersection(knocked).area / max(knocked.area, 1e-9) if knocked.area else 0
    print("%.6f %.6f" % (apart, over))


# -- tiffsep plates ----------------------------------------------------------------------------

def separations(pdf, folder, tag):
    import numpy as np
    from PIL import Image
    pattern = os.path.join(folder, tag + "%d.tif")
    for old in glob.glob(os.path.join(folder, tag + "*.tif")):
        os.remove(old)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-r300", "-dFirstPage=1", "-dLastPage=1", "-o", pattern, pdf], check=True)
    out = {}
    for path in glob.glob(os.path.join(folder, tag + "1(*).tif")):
        name = os.path.basename(path)
        out[name[name.index("(") + 1:name.rindex(")")]] = \
            np.asarray(Image.open(path).convert("L"))
    for path in glob.glob(os.path.join(folder, tag + "*.tif")):
        os.remove(path)
    return out


def disc(radius):
    import numpy as np
    r = int(math.ceil(radius))
    ys, xs = np.mgrid[-r:r + 1, -r:r + 1]
    return (xs * xs + ys * ys) <= radius * radius


def erode(mask, radius):
    from scipy import ndimage
    if radius < 0.5:
        return mask
    return ndimage.binary_erosion(mask, structure=disc(radius))


def raster(geometry, shape, folder):
    """The geometry (page points) as Ghostscript paints it at 300 dpi: inked pixels."""
    import numpy as np
    from PIL import Image
    ps = ["%!PS", "<< /PageSize [%g %g] >> setpagedevice" % (shape[1] * 72 / 300.0,
                                                             shape[0] * 72 / 300.0)]
    for poly in getattr(geometry, "geoms", [geometry]):
        if poly.is_empty or poly.geom_type != "Polygon":
            continue
        ps.append("newpath")
        for ring in [poly.exterior] + list(poly.interiors):
            pts = list(ring.coords)
            ps.append("%.4f %.4f moveto" % pts[0])
            ps.extend("%.4f %.4f lineto" % p for p in pts[1:])
            ps.append("closepath")
        ps.append("eofill")
    ps.append("showpage")
    out = os.path.join(folder, "expected.pbm")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw", "-r300",
                    "-o", out, "-"], input="\n".join(ps).encode(), check=True)
    img = np.asarray(Image.open(out).convert("L")) < 128
    os.remove(out)
    return img


def source_separations(source, folder):
    """separations() of the source page, rendered once for all the cases that coat it (kept as
    numpy arrays under the source's digest)."""
    import numpy as np

    def make(out):
        with open(out, "wb") as f:
            np.savez(f, **separations(source, folder, "src"))
    with np.load(kept(folder, "plates_%s.npz" % digest(source), make)) as stored:
        return {name: stored[name] for name in stored.files}


def plates(coated, source, width, join, ink, background, folder):
    import numpy as np
    before = source_separations(source, folder)
    after = separations(coated, folder, "out")
    shape = next(iter(before.values())).shape
    # The objects but image masks grown or shrunk as shapely computes them, painted by
    # Ghostscript; the knock-outs' inside (two pixels in from their edge).
    area, knocked = expected_area(source, width, join, ink, background, folder, masks=False)
    expected = raster(area, shape, folder)
    inside = erode(raster(knocked, shape, folder), 2)
    # Image masks keep their own pixels: coated, or clearing a background below.
    painted_ = np.zeros(shape, bool)
    for plate in before.values():
        painted_ |= plate < 255
    k = 300 / 72.0
    h = shape[0]
    for kind, space, _, overprint, square in painted(source)[0]:
        if kind != "fill_image_mask":
            continue
        x0, y0, x1, y1 = square.bounds
        rows = slice(max(0, int(h - y1 * k)), int(math.ceil(h - y0 * k)))
        cols = slice(max(0, int(x0 * k)), int(math.ceil(x1 * k)))
        if uses(space, ink):
            expected[rows, cols] |= painted_[rows, cols]
        elif not overprint:
            expected[rows, cols] &= ~painted_[rows, cols]
    got = after.get("Varnish", np.full(shape, 255)) < 255
    apart = np.count_nonzero(got != expected) / max(np.count_nonzero(expected), 1)
    over = np.count_nonzero(got & inside) / max(np.count_nonzero(inside), 1)
    changed = [name for name in before if name != "Varnish" and
               (name not in after or not np.array_equal(before[name], after[name]))]
    print("%.6f %.6f %s" % (apart, over, ",".join(changed) or "-"))


def boxes(pdf, out):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        page = doc.pages[0].obj
        page.CropBox = [20, 20, 200, 200]
        page.TrimBox = [-20, -20, 150, 150]
        if "/BleedBox" in page:
            del page["/BleedBox"]
        doc.save(out)


def damaged(pdf, folder):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        page = doc.pages[0].obj
        bad = pikepdf.Stream(doc, b"x\x9c\x01\x02garbage-not-flate" * 3)
        bad.Filter = pikepdf.Name.FlateDecode
        page.Contents = bad
        doc.save(os.path.join(folder, "damaged_flate.pdf"))
    with pikepdf.open(pdf) as doc:
        doc.pages[0].obj.Contents = doc.make_stream(
            b"0 0 1 0 k 20 20 50 50 re f /NoSuch gs /Missing Do BT (unclosed Tj 30 30 m S")
        doc.save(os.path.join(folder, "damaged_ops.pdf"))


def outline(coated, points):
    import pikepdf
    from shapely.geometry import Polygon
    want = Polygon(points)
    # mutool shows the CropBox: read a copy without one, which shows the whole MediaBox.
    folder = os.path.dirname(os.path.abspath(coated))
    whole = os.path.join(folder, "uncropped_" + os.path.basename(coated))
    with pikepdf.open(coated) as doc:
        for page in doc.pages:
            if "/CropBox" in page.obj:
                del page.obj["/CropBox"]
        doc.save(whole)
    got = coated_area(whole, folder)
    print("%.6f" % (got.symmetric_difference(want).area / want.area))


def fullpage(coated, rect):
    x0, y0, x1, y1 = (float(v) for v in rect.split(","))
    outline(coated, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "trace":
        trace(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5], sys.argv[6],
              sys.argv[7] == "1", os.path.dirname(os.path.abspath(sys.argv[2])))
    elif cmd == "plates":
        plates(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5], sys.argv[6],
               sys.argv[7] == "1", sys.argv[8])
    elif cmd == "boxes":
        boxes(sys.argv[2], sys.argv[3])
    elif cmd == "damaged":
        damaged(sys.argv[2], sys.argv[3])
    elif cmd == "fullpage":
        fullpage(sys.argv[2], sys.argv[3])
    elif cmd == "outline":
        outline(sys.argv[2], [tuple(float(v) for v in p.split(",")) for p in sys.argv[3:]])


if __name__ == "__main__":
    main()
