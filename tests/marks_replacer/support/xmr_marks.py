#!/usr/bin/python3
"""Mark files for the sheet creation tests, written with pikepdf from a JSON description.

    xmr_marks.py OUT.pdf JSON

JSON: {"pages": [PAGE...], "barcode_font": "FONT.ttf"}
PAGE: {"size": [w, h], "origin": [x, y], "trim": [x0, y0, x1, y1], "cff2": "$BOF ... $EOF",
       "texts": [{"text": "...", "x": 10, "y": 20, "size": 12, "ink": "C",
                  "then": [{"text": "...", "dx": 60}]}],
       "forms": [{"text": "...", "x": 10, "y": 20, "ink": "S2", "intent": "Proof",
                  "subtype": "TextMark", "inspection": true}
                 or {"text": "...", "combi": "CMYK", "process": ["Cyan", ...],
                     "alternatives": [FORM...]}],
       "rects": [{"rect": [x0, y0, x1, y1], "ink": "Cyan"}]}
"then" continues the text object: each run starts dx after the start of the one before.
A text with "font": "barcode" is drawn in the embedded TrueType font of "barcode_font"
(WinAnsi codes, its PostScript name as the font's name).
An ink is a Separation of that name (CMYK alternate); without one the text is CMYK black.
"""
import json
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream


def separation(pdf, name):
    fn = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0.2, 0.4, 0.6, 0.1], N=1)
    return Array([Name.Separation, Name("/" + name), Name.DeviceCMYK, pdf.make_indirect(fn)])


def pdf_text(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


class Inks:
    def __init__(self, pdf):
        self.pdf = pdf
        self.spaces = Dictionary()
        self.names = {}

    def fill(self, ink):
        if not ink:
            return "0 0 0 1 k"
        if ink not in self.names:
            key = "CS%d" % (len(self.names) + 1)
            self.names[ink] = key
            self.spaces[Name("/" + key)] = separation(self.pdf, ink)
        return "/%s cs 1 scn" % self.names[ink]


def text_ops(item, fill):
    runs = "".join(" %g 0 Td (%s) Tj" % (r["dx"], pdf_text(r["text"])) for r in item.get("then", []))
    font = "F2" if item.get("font") == "barcode" else "F1"
    return "BT /%s %g Tf %s %g %g Td (%s) Tj%s ET\n" % (
        font, item.get("size", 12), fill, item.get("x", 0), item.get("y", 0),
        pdf_text(item["text"]), runs)


def embedded_truetype(pdf, path):
    from fontTools.ttLib import TTFont
    tt = TTFont(path)
    name = tt["name"].getDebugName(6)
    scale = 1000.0 / tt["head"].unitsPerEm
    cmap = tt.getBestCmap()
    widths = [round(tt["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 256)]
    with open(path, "rb") as f:
        data = f.read()
    program = pdf.make_stream(data)
    program.Length1 = len(data)
    descriptor = pdf.make_indirect(Dictionary(
        Type=Name.FontDescriptor, FontName=Name("/" + name), Flags=32,
        FontBBox=[0, 0, 1200, 700], ItalicAngle=0, Ascent=700, Descent=0, CapHeight=700,
        StemV=80, FontFile2=program))
    return pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + name),
        Encoding=Name.WinAnsiEncoding, FirstChar=32, LastChar=255, Widths=widths,
        FontDescriptor=descriptor))


def make_form(pdf, font, f):
    form_inks = Inks(pdf)
    body = text_ops(dict(f, x=0, y=0), form_inks.fill(f.get("ink")))
    form = Stream(pdf, body.encode("latin-1"))
    form.Type = Name.XObject
    form.Subtype = Name.Form
    form.BBox = [0, -5, 400, 40]
    form.Resources = Dictionary(Font=Dictionary(F1=font), ColorSpace=form_inks.spaces)
    if "combi" in f:
        # A combination mark: its colour-control name, process inks and alternatives.
        private = Dictionary(CIP3_ColorControlName=f["combi"],
                             MarkProcessColors=[Name("/" + n) for n in f.get("process", [])])
        if "alternatives" in f:
            private.CombiMarkArray = [make_form(pdf, font, a) for a in f["alternatives"]]
        form.PieceInfo = Dictionary(KRVS_CombiMarkInfo=Dictionary(
            LastModified="D:20260101000000", Private=private))
        return pdf.make_indirect(form)
    private = Dictionary(SubType=Name("/" + f.get("subtype", "TextMark")))
    if "intent" in f:
        private.Intent = Name("/" + f["intent"])
    if "inspection" in f:
        private.InspectionControl = bool(f["inspection"])
    form.PieceInfo = Dictionary(KRVS_VendraMarkInfo=Dictionary(
        LastModified="D:20260101000000", Private=private))
    return pdf.make_indirect(form)


def main():
    out, desc = sys.argv[1], json.loads(sys.argv[2])
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                        BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding))
    barcode = embedded_truetype(pdf, desc["barcode_font"]) if "barcode_font" in desc else None
    for page_desc in desc["pages"]:
        w, h = page_desc["size"]
        ox, oy = page_desc.get("origin", [0, 0])
        inks = Inks(pdf)
        content = ""
        for item in page_desc.get("texts", []):
            content += text_ops(item, inks.fill(item.get("ink")))
        for r in page_desc.get("rects", []):
            x0, y0, x1, y1 = r["rect"]
            content += "%s %g %g %g %g re f\n" % (
                inks.fill(r.get("ink")), x0, y0, x1 - x0,
                y1 - y0)
        xobjects = Dictionary()
        for i, f in enumerate(page_desc.get("forms", [])):
            key = "Mk%d" % (i + 1)
            xobjects[Name("/" + key)] = make_form(pdf, font, f)
            content += "q 1 0 0 1 %g %g cm /%s Do Q\n" % (f.get("x", 0), f.get("y", 0), key)
        resources = Dictionary(ColorSpace=inks.spaces, XObject=xobjects)
        if page_desc.get("texts"):
            resources.Font = Dictionary(F1=font)
            if barcode is not None:
                resources.Font.F2 = barcode
        page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[ox, oy, ox + w, oy + h],
                                       Resources=resources,
                                       Contents=pdf.make_stream(content.encode("latin-1"))))
        if "trim" in page_desc:
            page.obj.TrimBox = page_desc["trim"]
        if "cff2" in page_desc:
            # Die-line data stored with the page, as imposition software leaves it.
            data = pdf.make_stream(page_desc["cff2"].encode("latin-1"))
            page.obj.PieceInfo = Dictionary(KRVS_Vendra=Dictionary(
                LastModified="D:20260101000000", Private=Dictionary(CFF2=data)))
        pdf.pages.append(page)
    pdf.save(out)


if __name__ == "__main__":
    main()
