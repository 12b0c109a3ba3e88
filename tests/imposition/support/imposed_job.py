"""Real jobs for the imposition run's tests.

make OUT N           ReportLab pages of 615 x 862 points, each showing its number large, a
                     frame on its TrimBox (10 points in) and its boxes set.
boxes PDF            one line per page: media, trim and bleed box.
compose JDF PDF OUT  the sheets of the Layout written into JDF: each surface a page whose
                     media box is its sheet's SurfaceContentsBox, each ContentObject the page of its Ord drawn
                     through its CTM and clipped to its ClipBox (pikepdf).
words PDF            one line per page: the numbers pdftotext -bbox finds, with their centres
                     (x from the left, y from the bottom).
strokes PDF          one line per page: the boxes of the hairlines (filled paths thinner than
                     a point) mutool trace finds, in the page's own coordinates, each once,
                     sorted.
patches PDF X1 Y1 X2 Y2
                     one line per page: for each ink tiffsep separates, the coverages (0 full,
                     255 none) found inside the rectangle of the page, then "apart" when no
                     two inks print fully in one column there (else "mixed").
cells PDF COLS ROWS  one line per page: the number in each cell of a COLS x ROWS grid of the
                     page, top row first, left to right; "-" for a cell without one.
"""
import subprocess
import sys

from lxml import etree

NS = {"j": "http://www.CIP4.org/JDFSchema_1_1"}


def make(out, n):
    from reportlab.lib.colors import black
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(out, pagesize=(615, 862))
    for i in range(n):
        c.setStrokeColor(black)
        c.rect(10, 10, 595, 842)
        c.setFont("Helvetica-Bold", 160)
        c.drawCentredString(307.5, 380, str(i + 1))
        c.setPageSize((615, 862))
        c.showPage()
    c.save()
    import pikepdf

    with pikepdf.open(out, allow_overwriting_input=True) as pdf:
        for page in pdf.pages:
            page.obj["/TrimBox"] = pikepdf.Array([10, 10, 605, 852])
            page.obj["/BleedBox"] = pikepdf.Array([0, 0, 615, 862])
        pdf.save(out)


def boxes(path):
    import pikepdf

    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            vals = []
            for key in ("/MediaBox", "/TrimBox", "/BleedBox"):
                box = page.obj.get(key, page.obj["/MediaBox"])
                vals += [float(v) for v in box]
            print(" ".join("%g" % v for v in vals))


def compose(jdf, src, out):
    import pikepdf

    tree = etree.parse(jdf)
    source = pikepdf.open(src)
    result = pikepdf.new()
    forms = {}
    for sheet in tree.xpath("//j:Layout[@SheetName]", namespaces=NS):
        box = [float(v) for v in sheet.get("SurfaceContentsBox").split()]
        for surface in sheet.xpath("j:Layout[@Side]", namespaces=NS):
            page = result.add_blank_page(page_size=(box[2] - box[0], box[3] - box[1]))
            # The surface keeps the layout's coordinates: its box may start anywhere.
            page.obj["/MediaBox"] = pikepdf.Array(box)
            content = []
            resources = pikepdf.Dictionary()
            for o in surface.xpath("j:ContentObject", namespaces=NS):
                ord_ = int(o.get("Ord"))
                if ord_ < 0:
                    continue
                if ord_ not in forms:
                    forms[ord_] = result.copy_foreign(
                        pikepdf.Page(source.pages[ord_]).as_form_xobject())
                name = "/P%d" % ord_
                resources[name] = forms[ord_]
                ctm = " ".join(o.get("CTM").split())
                clip = [float(v) for v in o.get("ClipBox").split()]
                content.append("q %g %g %g %g re W n %s cm %s Do Q" % (
                    clip[0], clip[1], clip[2] - clip[0], clip[3] - clip[1], ctm, name))
            page.obj["/Resources"] = pikepdf.Dictionary({"/XObject": resources})
            page.obj["/Contents"] = result.make_stream("\n".join(content).encode())
    result.save(out)


def words(path):
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True,
                          capture_output=True, text=True).stdout
    tree = etree.fromstring(html.encode(), etree.HTMLParser())
    for page in tree.iter("page"):
        height = float(page.get("height"))
        found = []
        for w in page.iter("word"):
            x = (float(w.get("xmin")) + float(w.get("xmax"))) / 2
            y = height - (float(w.get("ymin")) + float(w.get("ymax"))) / 2
            found.append("%s@%d,%d" % (w.text, round(x), round(y)))
        print(" ".join(found))


def strokes(path):
    import pikepdf

    with pikepdf.open(path) as pdf:
        media = [[float(v) for v in page.mediabox] for page in pdf.pages]
    xml = subprocess.run(["mutool", "trace", path], check=True, capture_output=True,
                         text=True).stdout
    tree = etree.fromstring(xml.encode())
    for page, box in zip(tree.iter("page"), media):
        found = set()
        for fill in page.iter("fill_path"):
            a, b, c, d, e, f = (float(v) for v in fill.get("transform").split())
            xs, ys = [], []
            for p in fill:
                if p.get("x") is None:
                    continue
                x, y = float(p.get("x")), float(p.get("y"))
                # Device space runs down from the media box's top left corner.
                xs.append(a * x + c * y + e + box[0])
                ys.append(box[3] - (b * x + d * y + f))
            if xs and min(max(xs) - min(xs), max(ys) - min(ys)) < 1:
                found.add("%.2f,%.2f,%.2f,%.2f" % (min(xs), min(ys), max(xs), max(ys)))
        print(" ".join(sorted(found)))


def patches(path, x1, y1, x2, y2):
    import glob
    import os
    import tempfile

    import numpy as np
    import pikepdf
    from PIL import Image

    with pikepdf.open(path) as pdf:
        media = [[float(v) for v in page.mediabox] for page in pdf.pages]
    dpi = 36
    scale = dpi / 72.0
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=tiffsep", "-r%d" % dpi,
                        "-o", os.path.join(tmp, "p%d.tif"), path], check=True)
        for n, box in enumerate(media, start=1):
            # Pixel rows run down from the top of the media box; keep clear of the edges.
            c0, c1 = int((x1 - box[0]) * scale) + 1, int((x2 - box[0]) * scale) - 1
            r0, r1 = int((box[3] - y2) * scale) + 1, int((box[3] - y1) * scale) - 1
            words, solid = [], []
            for f in sorted(glob.glob(os.path.join(tmp, "p%d(*).tif" % n))):
                ink = f[f.index("(") + 1:f.rindex(")")]
                a = np.asarray(Image.open(f))[r0:r1 + 1, c0:c1 + 1]
                levels = sorted(int(v) for v in np.unique(a) if v != 255)
                words.append(" ".join([ink] + [str(v) for v in levels]))
                solid.append(set(np.where((a == 0).any(axis=0))[0]))
            mixed = any(solid[i] & solid[j] for i in range(len(solid))
                        for j in range(i + 1, len(solid)))
            print(" ".join(words + ["mixed" if mixed else "apart"]))


def cells(path, cols, rows):
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True,
                          capture_output=True, text=True).stdout
    tree = etree.fromstring(html.encode(), etree.HTMLParser())
    for page in tree.iter("page"):
        width, height = float(page.get("width")), float(page.get("height"))
        grid = [["-"] * cols for _ in range(rows)]
        for w in page.iter("word"):
            x = (float(w.get("xmin")) + float(w.get("xmax"))) / 2
            y = (float(w.get("ymin")) + float(w.get("ymax"))) / 2
            c = min(cols - 1, int(x / (width / cols)))
            r = min(rows - 1, int(y / (height / rows)))
            grid[r][c] = w.text if grid[r][c] == "-" else grid[r][c] + "+" + w.text
        print(" ".join(t for row in grid for t in row))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2], int(sys.argv[3]))
    elif cmd == "boxes":
        boxes(sys.argv[2])
    elif cmd == "compose":
        compose(sys.argv[2], sys.argv[3], sys.argv[4])
    elif cmd == "words":
        words(sys.argv[2])
    elif cmd == "strokes":
        strokes(sys.argv[2])
    elif cmd == "patches":
        patches(sys.argv[2], *(float(v) for v in sys.argv[3:7]))
    elif cmd == "cells":
        cells(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
