#!/usr/bin/python3
"""The marks layer as pikepdf builds it, and the pages of two PDFs compared as pdftoppm draws them.

  layer_oracle.py build OUT.pdf PLACEMENTS.json
writes one page per entry of PLACEMENTS' "pages" ({"box": [x1, y1, x2, y2], "marks": [{"doc": i,
"page": p, "clip": [x1, y1, x2, y2], "ctm": [a, b, c, d, e, f]}]}), each mark the page p of
PLACEMENTS' "docs"[i] as a form, clipped and placed by its matrix.
  layer_oracle.py compare A.pdf B.pdf
prints per page the share of grey pixels (36 dpi) that differ by more than 32 levels, and the
share of A's pixels that are not white.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy
import pikepdf
from PIL import Image


def build(out, placements_file):
    with open(placements_file) as f:
        placements = json.load(f)
    pdf = pikepdf.new()
    sources = [pikepdf.open(d) for d in placements["docs"]]
    forms = {}
    for entry in placements["pages"]:
        x1, y1, x2, y2 = entry["box"]
        page = pdf.add_blank_page(page_size=(x2 - x1, y2 - y1))
        page.obj.MediaBox = pikepdf.Array(entry["box"])
        text = b""
        for mark in entry["marks"]:
            key = (mark["doc"], mark["page"])
            if key not in forms:
                src = sources[mark["doc"]].pages[mark["page"]]
                forms[key] = pdf.copy_foreign(src.as_form_xobject())
            name = page.add_resource(forms[key], pikepdf.Name.XObject)
            c = mark["clip"]
            m = mark["ctm"]
            text += b"q %f %f %f %f re W n %f %f %f %f %f %f cm %s Do Q\n" % (
                c[0], c[1], c[2] - c[0], c[3] - c[1], m[0], m[1], m[2], m[3], m[4], m[5],
                str(name).encode())
        page.obj.Contents = pdf.make_stream(text)
    pdf.save(out)


def pages(pdf, folder, tag):
    subprocess.run(["pdftoppm", "-r", "36", "-gray", pdf, os.path.join(folder, tag)],
                   check=True)
    return sorted(glob.glob(os.path.join(folder, tag + "*.pgm")))


def compare(a, b):
    with tempfile.TemporaryDirectory() as folder:
        for fa, fb in zip(pages(a, folder, "a"), pages(b, folder, "b")):
            ia = numpy.asarray(Image.open(fa), dtype=int)
            ib = numpy.asarray(Image.open(fb), dtype=int)
            if ia.shape != ib.shape:
                print("size")
                continue
            print("%.5f %.5f" % ((numpy.abs(ia - ib) > 32).mean(), (ia < 250).mean()))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3])
    else:
        compare(sys.argv[2], sys.argv[3])
