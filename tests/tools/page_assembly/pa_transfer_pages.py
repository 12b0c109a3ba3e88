"""Pages that hold one placed form each, all with one mark ID, in different spaces (pikepdf).

Usage: pa_transfer_pages.py out.pdf

Four 300 x 400 pt pages, white but for a green 60 x 40 pt form XObject /PA1 (/KRVSID 4242, a
page assembly form) drawn by a content stream of its own: page 1 as drawn, page 2 at /Rotate
90, page 3 at /Rotate 270, page 4 with its MediaBox moved to (50, 80)-(350, 480). Each form sits
at a place of its own, so a transfer shows where it moved.
"""
import sys

import pikepdf

pdf = pikepdf.new()
places = [(30, 30), (200, 300), (120, 50), (150, 250)]
for n, (x, y) in enumerate(places):
    media = [0, 0, 300, 400] if n != 3 else [50, 80, 350, 480]
    form = pdf.make_stream(b"0 0.6 0 rg 0 0 60 40 re f\n")
    form.Type = pikepdf.Name.XObject
    form.Subtype = pikepdf.Name.Form
    form.BBox = pikepdf.Array([0, 0, 60, 40])
    ox, oy = (x + 50, y + 80) if n == 3 else (x, y)
    form.Matrix = pikepdf.Array([1, 0, 0, 1, ox, oy])
    form.KRVSID = 4242
    form.KRVS_Tools = pikepdf.Dictionary(Montage=pikepdf.String("21.00.018"))
    page = pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=pikepdf.Array(media),
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(PA1=form)),
        Contents=pdf.make_stream(b"/PA1 Do\n")))
    pdf.pages.append(page)
pdf.pages[1].obj.Rotate = 90
pdf.pages[2].obj.Rotate = 270
pdf.save(sys.argv[1])
print("ok")
