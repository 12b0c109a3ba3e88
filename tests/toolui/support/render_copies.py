"""Copies of a test page changed with pikepdf the way a cached render changes it for a moment,
so that mutool can draw what the render must show.

Usage:
  render_copies.py paper IN OUT PAGE R G B           a first content stream fills the CropBox
  render_copies.py hide IN OUT PAGE INK              the CropBox painted over in the ink at tint
                                                     0, overprinting (the ink's plate empties)
  render_copies.py overlay IN OUT PAGE OTHER OPAGE DX DY
                                                     the other page drawn over, moved by -DX, -DY
  render_copies.py pdfx IN OUT                       an output intent, metadata and a PDF/X
                                                     version added, as a PDF/X file has them
PAGE counts from 0.
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Rectangle


def crop(page):
    box = page.obj.get("/CropBox", page.obj.get("/MediaBox"))
    return [float(v) for v in box]


def bracket(pdf, page, after):
    page.contents_add(pdf.make_stream(b"q\n"), prepend=True)
    page.contents_add(pdf.make_stream(b"Q\n" + after), prepend=False)


def main():
    mode, src, out = sys.argv[1:4]
    pdf = pikepdf.open(src)
    if mode == "paper":
        page = pdf.pages[int(sys.argv[4])]
        r, g, b = (float(v) for v in sys.argv[5:8])
        x0, y0, x1, y1 = crop(page)
        text = "%.2f %.2f %.2f rg\n%.2f %.2f %.2f %.2f re f\n" % (r, g, b, x0, y0, x1 - x0,
                                                                   y1 - y0)
        page.contents_add(pdf.make_stream(text.encode()), prepend=True)
    elif mode == "hide":
        page = pdf.pages[int(sys.argv[4])]
        ink = sys.argv[5]
        x0, y0, x1, y1 = crop(page)
        fn = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 1, 1, 0], N=1)
        space = pdf.make_indirect(Array([Name.Separation, Name("/" + ink), Name.DeviceCMYK, fn]))
        res = page.obj.Resources
        for key in ("/ColorSpace", "/ExtGState"):
            if key not in res:
                res[key] = Dictionary()
        res.ColorSpace[Name("/HideCS")] = space
        res.ExtGState[Name("/HideGS")] = Dictionary(Type=Name.ExtGState, OP=True, op=True, OPM=1,
                                                   SA=True)
        text = "q\n/HideGS gs /HideCS cs 0 scn\n%.4f %.4f %.4f %.4f re f\nQ\n" % (
            x0, y0, x1 - x0, y1 - y0)
        bracket(pdf, page, text.encode())
    elif mode == "overlay":
        page = pdf.pages[int(sys.argv[4])]
        other = pikepdf.open(sys.argv[5])
        opage = other.pages[int(sys.argv[6])]
        dx, dy = float(sys.argv[7]), float(sys.argv[8])
        x0, y0, x1, y1 = crop(opage)
        form = pdf.copy_foreign(opage.as_form_xobject())
        page.add_overlay(form, Rectangle(x0 - dx, y0 - dy, x1 - dx, y1 - dy))
    elif mode == "pdfx":
        intent = Dictionary(Type=Name.OutputIntent, S=Name.GTS_PDFX,
                            OutputConditionIdentifier=pikepdf.String("FOGRA39"))
        pdf.Root.OutputIntents = Array([intent])
        pdf.Root.Metadata = pdf.make_stream((b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                             b"xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>"
                                             b"</x:xmpmeta>"),
                                            Type=Name.Metadata, Subtype=Name.XML)
        pdf.docinfo[Name.GTS_PDFXVersion] = pikepdf.String("PDF/X-3:2002")
    # The metadata stays as written: no XMP rewriting on save.
    pdf.save(out)


if __name__ == "__main__":
    main()
