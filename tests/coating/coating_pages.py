"""Test pages for the coating engine and the independent readings of what it wrote.

Usage:
  coating_pages.py make folder
      shapes.pdf   Ghostscript, 300 x 300 with TrimBox [10 10 290 290]: a cyan square, a
                   magenta disc, a Gold spot rectangle, a black 6 pt stroke, black text
      five.pdf     five such pages
      spots.pdf    one page whose ColorSpace resources CS0 and CS1 both name the ink Varnish,
                   another with hv1 and hv2 taken (qpdf edits of a Ghostscript page)
  coating_pages.py patterns folder
      patterns.pdf (pikepdf), 300 x 300: 40 pt squares filled in the Gold spot at a low tint
      (0.1 to 0.3) and at a high one (0.6 to 0.9) by a shading pattern, a shading painted with
      sh, an uncoloured tiling pattern, a coloured tiling pattern's cell, plain fills; and a
      coloured tiling pattern whose cell draws a Gold image at 0.8 (see PATTERN_SQUARES)
  coating_pages.py squares pdf folder dpi ink
      Ghostscript tiffsep of page 1: per square of patterns.pdf, "name share" with the share of
      its pixels the ink's plate inks
  coating_pages.py plates pdf folder dpi
      Ghostscript tiffsep of every page: one line per page and plate, "page ink inked digest"
  coating_pages.py expect shape width join dpi folder
      The Varnish plate (inked pixels at dpi) of the shapes page's objects ("shapes") or of a
      rectangle ("x0,y0,x1,y1") grown by the width in points with round or mitre joins, as
      Ghostscript paints the outlines' offsets (fill plus a stroke of twice the width)
  coating_pages.py trimbox pdf out x0,y0,x1,y1
      A copy whose pages carry that TrimBox
  coating_pages.py inherit pdf out
      A copy whose pages paint their content as forms ("/Page1 Do" ...) that the page tree's
      Resources name, the pages holding no Resources of their own (as Scribus writes them)
  coating_pages.py share pdf out layout
      A copy of five.pdf whose pages share their resources as producers share them: "one"
      (every page names the first page's Resources), "categories" (each page its own Resources
      whose ColorSpace, Font and ExtGState are the first page's dictionaries), "form" (the second
      page also draws a form whose Resources is the page's own dictionary)
  coating_pages.py holders pdf
      Per page, read from pikepdf: how many pages name its Resources, and its ColorSpace
      dictionary, and whether the Resources is an indirect object (a page's own as the file
      had it) or direct (a copy made for the page), as "page holders holders indirect" lines
  coating_pages.py treeresources pdf
      JSON: the keys of each category of the page tree's Resources, and per page whether it
      holds Resources of its own
  coating_pages.py inkbox pdf folder dpi ink
      Per page the box in points of the ink's plate as tiffsep separates it, or "none"
  coating_pages.py structure pdf
      JSON per page: the Contents as labels (null for unlabelled streams), the ColorSpace keys
      with their colorant, KRVS_Tools as plain data
  coating_pages.py qstructure pdf
      The same read from qpdf --json (a second reader of the storage)
  coating_pages.py trace pdf width join
      mutool trace of page 1 of a shapes page coated by object kind (fills and strokes): the
      area the coating ink paints (its fills in order, tint 0 clearing) against the shapes
      page's fills and stroke grown by the width with round or mitre joins (shapely), as the
      symmetric difference over the expected area
"""
import glob
import hashlib
import json
import os
import subprocess
import sys

SHAPES = r"""
0.8 0 0 0 setcmykcolor 40 40 100 100 rectfill
0 0.9 0 0 setcmykcolor newpath 200 200 40 0 360 arc closepath fill
[/Separation (Gold) /DeviceCMYK { dup 0.2 mul exch dup 0.4 mul exch 0.9 mul 0 }] setcolorspace
1 setcolor 180 40 80 60 rectfill
0 0 0 1 setcmykcolor 6 setlinewidth 0 setlinecap 0 setlinejoin
newpath 40 250 moveto 140 250 lineto stroke
/Helvetica-Bold findfont 30 scalefont setfont 40 170 moveto (Coat) show
"""


def shapes_ps(pages):
    out = "%!PS\n<< /PageSize [300 300] >> setpagedevice\n"
    for _ in range(pages):
        out += "[ /TrimBox [10 10 290 290] /PAGE pdfmark\n" + SHAPES + "showpage\n"
    return out


def ghostscript(ps, pdf):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompressPages=false", "-o", pdf, "-"], input=ps.encode(), check=True)


def make(folder):
    import pikepdf
    ghostscript(shapes_ps(1), os.path.join(folder, "shapes.pdf"))
    ghostscript(shapes_ps(5), os.path.join(folder, "five.pdf"))
    # Spot pages: a fill in a Varnish Separation under two keys, and one with hv1/hv2 taken.
    pdf = pikepdf.new()
    for variant in range(2):
        page = pdf.add_blank_page(page_size=(200, 200))
        tint = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                  C1=[0.1, 0, 0.5, 0], N=1)
        sep = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name("/Varnish"),
                             pikepdf.Name.DeviceCMYK, pdf.make_indirect(tint)])
        other = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name("/Other"),
                               pikepdf.Name.DeviceCMYK, pdf.make_indirect(tint)])
        if variant == 0:
            spaces = pikepdf.Dictionary(CS0=sep, CS1=pikepdf.Array(list(sep)))
            text = b"/CS1 cs 1 scn 20 20 60 60 re f 0 0 1 0 k 100 100 50 50 re f\n"
        else:
            spaces = pikepdf.Dictionary(hv1=other, hv2=pikepdf.Array(list(other)))
            text = b"/hv1 cs 1 scn 20 20 60 60 re f 0 0 1 0 k 100 100 50 50 re f\n"
        page.obj.Resources = pikepdf.Dictionary(ColorSpace=spaces)
        page.obj.Contents = pdf.make_stream(text)
        page.obj.TrimBox = [0, 0, 200, 200]
    pdf.save(os.path.join(folder, "spots.pdf"))


# name: lower left corner of its 40 pt square on patterns.pdf.
PATTERN_SQUARES = {
    "shading_pattern_low": (20, 220), "shading_pattern_high": (80, 220),
    "sh_low": (140, 220), "sh_high": (200, 220),
    "uncoloured_low": (20, 140), "uncoloured_high": (80, 140),
    "cell_low": (140, 140), "cell_high": (200, 140),
    "fill_low": (20, 60), "fill_high": (80, 60),
    "cell_image": (140, 60),
}


def patterns(folder):
    import pikepdf
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(300, 300))
    gold_tint = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1],
                                                     C0=[0, 0, 0, 0], C1=[0, 0.2, 0.9, 0], N=1))
    gold = pdf.make_indirect(pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name("/Gold"),
                                            pikepdf.Name.DeviceCMYK, gold_tint]))

    def axial(x, y, t0, t1):
        return pdf.make_indirect(pikepdf.Dictionary(
            ShadingType=2, ColorSpace=gold, Coords=[x, y, x + 40, y], Extend=[True, True],
            Function=pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[t0], C1=[t1], N=1)))

    def tiling(paint, content, resources):
        return pdf.make_stream(content, Type=pikepdf.Name.Pattern, PatternType=1,
                               PaintType=paint, TilingType=1, BBox=[0, 0, 10, 10], XStep=10,
                               YStep=10, Resources=resources)

    image = pdf.make_stream(bytes([204] * 4), Type=pikepdf.Name.XObject,
                            Subtype=pikepdf.Name.Image, Width=2, Height=2, ColorSpace=gold,
                            BitsPerComponent=8)
    sq = PATTERN_SQUARES
    shadings = pikepdf.Dictionary(ShL=axial(*sq["sh_low"], 0.1, 0.3),
                                  ShH=axial(*sq["sh_high"], 0.6, 0.9))
    own = pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(Au=gold))
    pats = pikepdf.Dictionary(
        SPL=pdf.make_indirect(pikepdf.Dictionary(
            PatternType=2, Shading=axial(*sq["shading_pattern_low"], 0.1, 0.3))),
        SPH=pdf.make_indirect(pikepdf.Dictionary(
            PatternType=2, Shading=axial(*sq["shading_pattern_high"], 0.6, 0.9))),
        UP=tiling(2, b"0 0 10 10 re f\n", pikepdf.Dictionary()),
        CL=tiling(1, b"/Au cs 0.2 scn 0 0 10 10 re f\n", own),
        CH=tiling(1, b"/Au cs 0.8 scn 0 0 10 10 re f\n", own),
        CI=tiling(1, b"q 10 0 0 10 0 0 cm /Im Do Q\n",
                  pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=image))))
    page.obj.Resources = pikepdf.Dictionary(
        ColorSpace=pikepdf.Dictionary(Au=gold, PU=pikepdf.Array([pikepdf.Name.Pattern, gold])),
        Pattern=pats, Shading=shadings)

    def box(name):
        x, y = sq[name]
        return "%d %d 40 40 re" % (x, y)
    ops = [
        "/Pattern cs /SPL scn %s f" % box("shading_pattern_low"),
        "/Pattern cs /SPH scn %s f" % box("shading_pattern_high"),
        "q %s W n /ShL sh Q" % box("sh_low"),
        "q %s W n /ShH sh Q" % box("sh_high"),
        "/PU cs 0.2 /UP scn %s f" % box("uncoloured_low"),
        "/PU cs 0.8 /UP scn %s f" % box("uncoloured_high"),
        "/Pattern cs /CL scn %s f" % box("cell_low"),
        "/Pattern cs /CH scn %s f" % box("cell_high"),
        "/Au cs 0.2 scn %s f" % box("fill_low"),
        "/Au cs 0.8 scn %s f" % box("fill_high"),
        "/Pattern cs /CI scn %s f" % box("cell_image"),
    ]
    page.obj.Contents = pdf.make_stream(("\n".join(ops) + "\n").encode())
    pdf.save(os.path.join(folder, "patterns.pdf"))


def squares(pdf, folder, dpi, ink):
    from PIL import Image
    import numpy
    for old in glob.glob(os.path.join(folder, "sq*.tif")):
        os.remove(old)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-r%d" % dpi, "-o", os.path.join(folder, "sq%d.tif"), "-dFirstPage=1",
                    "-dLastPage=1", pdf], check=True)
    path = os.path.join(folder, "sq1(%s).tif" % ink)
    plate = None
    if os.path.exists(path):
        plate = numpy.asarray(Image.open(path).convert("L"))
    for old in glob.glob(os.path.join(folder, "sq*.tif")):
        os.remove(old)
    k = dpi / 72.0
    for name, (x, y) in sorted(PATTERN_SQUARES.items()):
        share = 0.0
        if plate is not None:
            h = plate.shape[0]
            # 2 pt inside the square: its edges antialias.
            cut = plate[int(h - (y + 38) * k):int(h - (y + 2) * k),
                        int((x + 2) * k):int((x + 38) * k)]
            share = float((cut < 128).mean())
        print(name, "%.3f" % share)


_LIGHT = bytes(range(128))


def inked_pixels(gray):
    """The samples of an 8-bit plate darker than half (inked), counted in C, not per byte."""
    return len(gray) - len(gray.translate(None, _LIGHT))


def plates(pdf, folder, dpi):
    from PIL import Image
    for old in glob.glob(os.path.join(folder, "plate*.tif")):
        os.remove(old)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-r%d" % dpi, "-o", os.path.join(folder, "plate%d.tif"), pdf], check=True)
    for path in sorted(glob.glob(os.path.join(folder, "plate*(*).tif"))):
        base = os.path.basename(path)
        page = int(base[5:base.index("(")])
        ink = base[base.index("(") + 1:base.rindex(")")]
        img = Image.open(path).convert("L")
        data = img.tobytes()
        inked = inked_pixels(data)
        print(page, ink.replace(" ", "_"), inked, hashlib.md5(data).hexdigest())
    for path in glob.glob(os.path.join(folder, "plate*.tif")):
        os.remove(path)


REFERENCE = r"""%!PS
<< /PageSize [300 300] >> setpagedevice
[/Separation (Varnish) /DeviceCMYK { dup 0.1 mul exch 0 exch 0.5 mul 0 }] setcolorspace 1 setcolor
/W WIDTH def JOIN setlinejoin 5 setmiterlimit 0 setlinecap
/Grown { gsave fill grestore W 0 gt { W 2 mul setlinewidth stroke } { newpath } ifelse } def
SHAPES
showpage
"""

# The objects of the shapes page as paths (the stroke and the text as their outlines).
REFERENCE_SHAPES = r"""
newpath 40 40 moveto 140 40 lineto 140 140 lineto 40 140 lineto closepath Grown
newpath 200 200 40 0 360 arc closepath Grown
newpath 180 40 moveto 260 40 lineto 260 100 lineto 180 100 lineto closepath Grown
gsave 6 setlinewidth 0 setlinejoin newpath 40 250 moveto 140 250 lineto strokepath Grown grestore
/Helvetica-Bold findfont 30 scalefont setfont newpath 40 170 moveto (Coat) true charpath Grown
"""


def count_plate(pdf, folder, dpi, ink):
    from PIL import Image
    for old in glob.glob(os.path.join(folder, "ref*.tif")):
        os.remove(old)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-r%d" % dpi, "-o", os.path.join(folder, "ref%d.tif"), pdf], check=True)
    total = 0
    for path in glob.glob(os.path.join(folder, "ref1(%s).tif" % ink)):
        total += inked_pixels(Image.open(path).convert("L").tobytes())
    for path in glob.glob(os.path.join(folder, "ref*.tif")):
        os.remove(path)
    return total


def expect(shape, width, join, dpi, folder):
    """The Varnish plate (inked pixels) of the objects grown by the width, painted by
    Ghostscript: fills with a stroke of twice the width in the join (an outline's offset)."""
    if shape == "shapes":
        body = REFERENCE_SHAPES
    else:
        x0, y0, x1, y1 = (float(v) for v in shape.split(","))
        body = ("newpath %g %g moveto %g %g lineto %g %g lineto %g %g lineto closepath Grown\n"
                % (x0, y0, x1, y0, x1, y1, x0, y1))
    ps = (REFERENCE.replace("SHAPES", body).replace("WIDTH", str(width))
          .replace("JOIN", "1" if join == "round" else "0"))
    pdf = os.path.join(folder, "reference.pdf")
    ghostscript(ps, pdf)
    print(count_plate(pdf, folder, dpi, "Varnish"))


def trimbox(pdf, out, box):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        for page in doc.pages:
            page.obj.TrimBox = [float(v) for v in box.split(",")]
        doc.save(out)


def inherit(pdf, out):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        forms = pikepdf.Dictionary()
        for number, page in enumerate(doc.pages, 1):
            contents = page.obj.Contents
            streams = list(contents) if isinstance(contents, pikepdf.Array) else [contents]
            data = b"\n".join(s.read_bytes() for s in streams)
            forms["/Page%d" % number] = doc.make_stream(
                data, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                BBox=page.obj.MediaBox, Resources=page.obj.Resources)
            page.obj.Contents = doc.make_stream(b"q /Page%d Do Q\n" % number)
            del page.obj["/Resources"]
        doc.Root.Pages.Resources = doc.make_indirect(pikepdf.Dictionary(
            ProcSet=[pikepdf.Name.PDF, pikepdf.Name.Text], XObject=forms))
        doc.save(out)


def share(pdf, out, layout):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        first = doc.pages[0].obj
        first.Resources = doc.make_indirect(first.Resources)
        for page in list(doc.pages)[1:]:
            res = page.obj.Resources
            if layout == "one":
                page.obj.Resources = first.Resources
            elif layout == "categories":
                own = pikepdf.Dictionary({k: v for k, v in res.items()})
                for key in ("/ColorSpace", "/Font", "/ExtGState"):
                    if key in first.Resources:
                        if not first.Resources[key].is_indirect:
                            first.Resources[key] = doc.make_indirect(first.Resources[key])
                        own[key] = first.Resources[key]
                page.obj.Resources = doc.make_indirect(own)
            else:
                page.obj.Resources = doc.make_indirect(res)
        if layout == "form":
            page = doc.pages[1].obj
            form = doc.make_stream(b"0 0 1 0 k 250 250 20 20 re f\n", Type=pikepdf.Name.XObject,
                                   Subtype=pikepdf.Name.Form, BBox=[0, 0, 300, 300],
                                   Resources=page.Resources)
            xobjects = page.Resources.get("/XObject", pikepdf.Dictionary())
            xobjects["/Fm9"] = form
            page.Resources.XObject = xobjects
            page.Contents = doc.make_stream(page.Contents.read_bytes() + b"\nq /Fm9 Do Q\n")
        doc.save(out)


def holders(pdf):
    import pikepdf
    with pikepdf.open(pdf) as doc:
        def key(obj):
            return obj.objgen if obj.is_indirect else ("direct", id(obj))
        pages = [p.obj for p in doc.pages]
        named = {}
        for page in pages:
            res = page.Resources
            for obj in [res] + [res[k] for k in ("/ColorSpace",) if k in res]:
                if obj.is_indirect:
                    named[obj.objgen] = named.get(obj.objgen, 0) + 1
        for number, page in enumerate(pages, 1):
            res = page.Resources
            spaces = res.get("/ColorSpace")
            count = lambda o: named.get(o.objgen, 0) if o is not None and o.is_indirect else 1
            print(number, count(res), count(spaces), "indirect" if res.is_indirect else "direct")


def tree_resources(pdf):
    # Read from qpdf --json: pikepdf pushes inherited entries down into the pages on opening.
    objects = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", pdf],
                                        capture_output=True, text=True,
                                        check=True).stdout)["qpdf"][1]

    def value(v):
        if isinstance(v, str) and v.endswith(" R"):
            entry = objects.get("obj:" + v, {})
            return entry.get("value", entry.get("stream", {}).get("dict"))
        return v

    root = value(objects["trailer"]["value"]["/Root"])
    tree_node = value(root["/Pages"])
    res = value(tree_node.get("/Resources")) or {}
    tree = {k: sorted(value(v)) if isinstance(value(v), dict) else None for k, v in res.items()}
    own = []
    stack = [tree_node]
    while stack:
        node = stack.pop()
        if node.get("/Type") == "/Pages":
            stack.extend(value(k) for k in reversed(value(node["/Kids"])))
        else:
            own.append("/Resources" in node)
    print(json.dumps({"tree": tree, "own": own}, sort_keys=True))


def inkbox(pdf, folder, dpi, ink):
    """Per page the box (points, x0 y0 x1 y1) of the ink's inked pixels, or "none"."""
    import numpy as np
    from PIL import Image
    for old in glob.glob(os.path.join(folder, "box*.tif")):
        os.remove(old)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-r%d" % dpi, "-o", os.path.join(folder, "box%d.tif"), pdf], check=True)
    pages = sorted({int(os.path.basename(p)[3:os.path.basename(p).index("(")])
                    for p in glob.glob(os.path.join(folder, "box*(*).tif"))})
    for page in pages:
        path = os.path.join(folder, "box%d(%s).tif" % (page, ink))
        if not os.path.exists(path):
            print(page, "none")
            continue
        a = np.asarray(Image.open(path).convert("L")) < 128
        if not a.any():
            print(page, "none")
            continue
        ys, xs = np.nonzero(a)
        h = a.shape[0]
        k = 72.0 / dpi
        print(page, "%.1f %.1f %.1f %.1f" % (xs.min() * k, (h - 1 - ys.max()) * k,
                                             (xs.max() + 1) * k, (h - ys.min()) * k))
    for path in glob.glob(os.path.join(folder, "box*.tif")):
        os.remove(path)


def structure(pdf):
    import pikepdf

    def plain(o, depth=0):
        if depth > 6:
            return "..."
        if isinstance(o, pikepdf.Dictionary):
            return {str(k): plain(v, depth + 1) for k, v in o.items()}
        if isinstance(o, pikepdf.Array):
            return [plain(v, depth + 1) for v in o]
        if isinstance(o, pikepdf.Name):
            return str(o)
        if isinstance(o, pikepdf.String):
            return str(o)
        if isinstance(o, bool):
            return o
        try:
            return float(o)
        except Exception:
            return repr(o)

    out = []
    with pikepdf.open(pdf) as doc:
        for page in doc.pages:
            contents = page.obj.get("/Contents")
            items = []
            if isinstance(contents, pikepdf.Array):
                streams = list(contents)
            elif contents is None:
                streams = []
            else:
                streams = [contents]
            for s in streams:
                label = s.get("/KRVS_Varnish")
                try:
                    data = s.read_bytes().decode("latin-1")
                except pikepdf.PdfError:
                    # Data that does not decode: its raw bytes stand for it.
                    data = "raw " + s.read_raw_bytes().hex()
                items.append({"label": plain(label) if label is not None else None,
                              "text": data.strip()[:2000]})
            spaces = {}
            res = page.obj.get("/Resources")
            cs = res.get("/ColorSpace") if res is not None else None
            if cs is not None:
                for k, v in cs.items():
                    spaces[str(k)] = str(v[1]) if isinstance(v, pikepdf.Array) and len(v) > 1 \
                        else plain(v)
            tools = page.obj.get("/KRVS_Tools")
            out.append({"contents": items, "spaces": spaces,
                        "tools": plain(tools) if tools is not None else None})
    print(json.dumps(out))


def qstructure(pdf):
    import base64
    out = json.loads(subprocess.run(["qpdf", "--json", "--json-stream-data=inline",
                                     "--decode-level=generalized", pdf],
                                    capture_output=True, text=True, check=True).stdout)
    objects = out["qpdf"][1]

    def deref(v):
        if isinstance(v, str) and v.endswith(" R") and ("obj:" + v) in objects:
            entry = objects["obj:" + v]
            return entry["value"] if "value" in entry else entry["stream"]
        return v

    def plain(v, depth=0):
        v = deref(v)
        if depth > 6:
            return "..."
        if isinstance(v, dict):
            if "dict" in v and set(v) <= {"dict", "data"}:
                v = v["dict"]
            return {k: plain(x, depth + 1) for k, x in v.items()}
        if isinstance(v, list):
            return [plain(x, depth + 1) for x in v]
        if isinstance(v, bool) or v is None:
            return v
        if isinstance(v, (int, float)):
            return float(v)
        if v.startswith("u:"):
            return v[2:]
        return v

    pages = []
    for entry in out["pages"]:
        page = deref(entry["object"])
        items = []
        for ref in entry["contents"]:
            stream = deref(ref)
            label = stream["dict"].get("/KRVS_Varnish")
            data = base64.b64decode(stream.get("data", "")).decode("latin-1")
            items.append({"label": plain(label) if label is not None else None,
                          "text": data.strip()[:2000]})
        spaces = {}
        res = plain(page.get("/Resources", {}))
        for k, v in (res.get("/ColorSpace") or {}).items():
            spaces[k] = v[1] if isinstance(v, list) and len(v) > 1 else v
        tools = page.get("/KRVS_Tools")
        pages.append({"contents": items, "spaces": spaces,
                      "tools": plain(tools) if tools is not None else None})
    print(json.dumps(pages))


def trace(pdf, width, join):
    from shapely.geometry import Point, box
    from shapely.ops import unary_union
    objects = unary_union([box(40, 40, 140, 140), Point(200, 200).buffer(40, 256),
                           box(180, 40, 260, 100), box(40, 247, 140, 253)])
    style = {"round": 1, "mitre": 2}[join]
    expected = objects.buffer(width, 256, join_style=style, mitre_limit=10) if width > 0 \
        else objects
    # The coating ink's paths as producer_pages.py reads them from mutool trace.
    from producer_pages import coated_area
    got = coated_area(pdf, os.path.dirname(os.path.abspath(pdf)))
    print("%.6f" % (got.symmetric_difference(expected).area / expected.area))


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "patterns":
        patterns(sys.argv[2])
    elif cmd == "squares":
        squares(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    elif cmd == "plates":
        plates(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif cmd == "expect":
        expect(sys.argv[2], float(sys.argv[3]), sys.argv[4], int(sys.argv[5]), sys.argv[6])
    elif cmd == "trimbox":
        trimbox(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == "inherit":
        inherit(sys.argv[2], sys.argv[3])
    elif cmd == "share":
        share(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == "holders":
        holders(sys.argv[2])
    elif cmd == "treeresources":
        tree_resources(sys.argv[2])
    elif cmd == "inkbox":
        inkbox(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    elif cmd == "structure":
        structure(sys.argv[2])
    elif cmd == "qstructure":
        qstructure(sys.argv[2])
    elif cmd == "trace":
        trace(sys.argv[2], float(sys.argv[3]), sys.argv[4])


if __name__ == "__main__":
    main()
