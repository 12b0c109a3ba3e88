#!/usr/bin/python3
"""PDF files for the page-box tests and independent readings of them.

  pdf_boxes.py make DIR            writes the test PDFs into DIR (ReportLab, cairo, Ghostscript,
                                   and copies changed with pikepdf: inherited boxes, a rotated
                                   page, piece information)
  pdf_boxes.py boxes FILE          "bleed: x1 y1 x2 y2" and "trim: ..." of the first page as
                                   qpdf --json gives its objects (a missing box falls back to
                                   the CropBox, then the MediaBox, both inherited through the
                                   page tree), and "content: ..." from gs -sDEVICE=bbox
  pdf_boxes.py width FONT SIZE TEXT  the width of TEXT in a standard font from the AFM files
                                   of fonts-urw-base35: SIZE / 1000 times the sum of widths
"""
import json
import os
import re
import subprocess
import sys

import cairo
import pikepdf
from reportlab.pdfgen import canvas

URW = "/usr/share/fonts/type1/urw-base35"
FONTS = {"Helvetica": "NimbusSans-Regular", "Helvetica-Bold": "NimbusSans-Bold",
         "Times-Roman": "NimbusRoman-Regular", "Courier": "NimbusMonoPS-Regular"}
# Glyph names of the few bytes above ASCII the tests use (Windows-1252).
HIGH = {0xE9: "eacute", 0xFC: "udieresis", 0x80: "Euro"}


def make(d):
    c = canvas.Canvas(os.path.join(d, "reportlab.pdf"), pagesize=(300, 400))
    c.setBleedBox((5, 5, 295, 395))
    c.setTrimBox((10, 12, 290, 388))
    c.rect(50, 60, 100, 80, fill=1)
    c.showPage()
    c.save()
    c = canvas.Canvas(os.path.join(d, "reportlab_plain.pdf"), pagesize=(200, 250))
    c.setCropBox((2, 3, 198, 247))
    c.circle(100, 120, 40, stroke=0, fill=1)
    c.showPage()
    c.save()
    c = canvas.Canvas(os.path.join(d, "reportlab_stroked.pdf"), pagesize=(200, 250))
    c.setLineWidth(1)
    c.circle(100, 120, 40, stroke=1, fill=0)
    c.showPage()
    c.save()
    s = cairo.PDFSurface(os.path.join(d, "cairo.pdf"), 320, 240)
    ctx = cairo.Context(s)
    ctx.rectangle(20, 30, 150, 60)
    ctx.fill()
    s.finish()
    ps = os.path.join(d, "gs.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n<< /PageSize [420 300] >> setpagedevice\n"
                "[ /TrimBox [20 20 400 280] /PAGE pdfmark\n"
                "newpath 100 50 moveto 300 50 lineto 300 200 lineto closepath fill showpage\n")
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-o", os.path.join(d, "gs.pdf"), ps], check=True)
    with pikepdf.open(os.path.join(d, "reportlab_plain.pdf")) as pdf:
        page = pdf.pages[0].obj
        pdf.Root.Pages.MediaBox = page.MediaBox
        pdf.Root.Pages.CropBox = page.CropBox
        del page["/MediaBox"]
        del page["/CropBox"]
        pdf.save(os.path.join(d, "inherited.pdf"))
    with pikepdf.open(os.path.join(d, "reportlab.pdf")) as pdf:
        pdf.pages[0].obj.Rotate = 90
        pdf.save(os.path.join(d, "rotated.pdf"))
    pieces = {
        "piece5.pdf": [[10, 0, 50, 0, pikepdf.Array([1, 2, 3, 4])]],
        "piece4.pdf": [[10, 0, 50, 0, 7], [1, 2]],
        "piece9.pdf": [[1, 2, 3, 4, pikepdf.Array([0])], [5, 6.5, pikepdf.Name("/x"), 8, 9]],
    }
    for name, entries in pieces.items():
        with pikepdf.open(os.path.join(d, "cairo.pdf")) as pdf:
            pdf.pages[0].obj.PieceInfo = pikepdf.Dictionary(
                KVX_HeaderInfo=pikepdf.Dictionary(
                    Private=pikepdf.Dictionary(KVX_FmsInfo=pikepdf.Array(
                        [pikepdf.Array(e) for e in entries]))))
            pdf.save(os.path.join(d, name))


def qpdf_objects(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path],
                         check=True, capture_output=True, text=True).stdout
    j = json.loads(out)
    objects = {k[4:]: v.get("value") for k, v in j["qpdf"][1].items() if k.startswith("obj:")}
    return j["pages"][0]["object"], objects


def inherited(objects, ref, key):
    seen = set()
    while ref and ref not in seen:
        seen.add(ref)
        node = objects[ref]
        if key in node:
            v = node[key]
            return objects[v] if isinstance(v, str) else v
        ref = node.get("/Parent")
    return None


def box(objects, ref, name):
    own = objects[ref].get(name)
    if own is not None:
        return objects[own] if isinstance(own, str) else own
    return inherited(objects, ref, "/CropBox") or inherited(objects, ref, "/MediaBox")


def fmt(v):
    return " ".join("%g" % float(x) for x in v)


def boxes(path):
    ref, objects = qpdf_objects(path)
    print("bleed: " + fmt(box(objects, ref, "/BleedBox")))
    print("trim: " + fmt(box(objects, ref, "/TrimBox")))
    err = subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", path],
                         capture_output=True, text=True).stderr
    m = re.search(r"%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", err)
    print("content: " + (fmt(m.groups()) if m else ""))


def width(font, size, text):
    widths = {}
    with open(os.path.join(URW, FONTS[font] + ".afm"), encoding="latin-1") as f:
        for line in f:
            m = re.match(r"C (-?\d+) ; WX (\d+) ; N (\S+) ;", line)
            if m:
                widths[m.group(3)] = int(m.group(2))
                if int(m.group(1)) >= 0:
                    widths[int(m.group(1))] = int(m.group(2))
    total = 0
    for b in text.encode("cp1252"):
        total += widths[HIGH[b]] if b in HIGH else widths[b]
    print("%.6f" % (float(size) / 1000 * total))


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "boxes":
        boxes(sys.argv[2])
    elif cmd == "width":
        width(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
