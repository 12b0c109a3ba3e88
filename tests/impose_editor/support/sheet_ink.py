#!/usr/bin/python3
"""Where a sheet's marks put ink, against the trims of the pages placed on it.

Usage: sheet_ink.py SHEET.pdf PAGE
The content pages fill their trim with pure green (0, 1, 0) and show their number in black; the
trims are the green fills that mutool trace finds on the sheet page (1-based). The page is then
drawn by mutool draw at 18 dpi and every pixel of a colour a page does not hold (neither white,
nor green, nor black, nor a blend of green and black: the colour bar's patches) counted.
Prints "sheet W H", a line "trim X1 Y1 X2 Y2" for each trim and "mark X1 Y1 X2 Y2" for every
other painted path (strokes grown by half their width), as much of it as its clips leave (a
clip holding the whole sheet aside), in points with y from the top of the sheet as pdftotext
gives it, then "ink INSIDE OUTSIDE": the ink pixels whose centre lies inside
a trim, and those elsewhere on the sheet.
"""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy
from PIL import Image

sheet, page = sys.argv[1], int(sys.argv[2])
trace = subprocess.run(["mutool", "trace", sheet, str(page)], check=True,
                       capture_output=True).stdout
def box_of(element):
    """The box of a traced path's points, through its transform, in points from the top."""
    a, b, c, d, e, f = (float(v) for v in element.get("transform").split())
    pts = []
    for s in element:
        for k in ("", "1", "2", "3"):
            if s.get("x" + k) is not None:
                pts.append((float(s.get("x" + k)), float(s.get("y" + k))))
    if not pts:
        return None, (a, b, c, d)
    xs = [a * x + c * y + e for x, y in pts]
    ys = [b * x + d * y + f for x, y in pts]
    return [min(xs), min(ys), max(xs), max(ys)], (a, b, c, d)


trims = []
for p in ET.fromstring(trace).iter("page"):
    box = [float(v) for v in p.get("mediabox").split()]
    width, height = box[2] - box[0], box[3] - box[1]
    print("sheet", width, height)
    # What shows of a path is what its clips leave: a form's clip cuts away what its content
    # runs on past it. A clip that holds the whole sheet cuts nothing on it and is passed over,
    # so that what runs off the sheet still shows as off it.
    clips = []
    for path in p.iter():
        if path.tag.startswith("clip_"):
            r, _ = box_of(path) if path.get("transform") else (None, None)
            whole = r is not None and r[0] <= 0.5 and r[1] <= 0.5 and \
                r[2] >= width - 0.5 and r[3] >= height - 0.5
            clips.append(None if whole else r)
            continue
        if path.tag == "pop_clip":
            if clips:
                clips.pop()
            continue
        if path.tag not in ("fill_path", "stroke_path"):
            continue
        r, (a, b, c, d) = box_of(path)
        if r is None:
            continue
        grow = 0.0
        if path.tag == "stroke_path":
            grow = float(path.get("linewidth", "1")) * max(abs(a) + abs(c), abs(b) + abs(d)) / 2
        r = [r[0] - grow, r[1] - grow, r[2] + grow, r[3] + grow]
        for clip in clips:
            if clip is not None:
                r = [max(r[0], clip[0]), max(r[1], clip[1]), min(r[2], clip[2]),
                     min(r[3], clip[3])]
        if r[2] <= r[0] or r[3] <= r[1]:
            continue
        green = path.tag == "fill_path" and path.get("colorspace") == "DeviceRGB" and \
            path.get("color") == "0 1 0"
        if green:
            trims.append(r)
        print("trim" if green else "mark", *r)

dpi = 18
with tempfile.TemporaryDirectory() as tmp:
    png = tmp + "/sheet.png"
    subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-c", "rgb", "-o", png, sheet,
                    str(page)], check=True, capture_output=True)
    rgb = numpy.asarray(Image.open(png).convert("RGB")).astype(int)
r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
# White, green, black and their blends (what the pages hold) have red equal to blue and green
# no less than either.
page_colour = (abs(r - b) < 30) & (g >= numpy.maximum(r, b) - 20)
ink = ~page_colour
scale = dpi / 72.0
ys, xs = numpy.nonzero(ink)
cx, cy = (xs + 0.5) / scale, (ys + 0.5) / scale
inside = numpy.zeros(len(xs), dtype=bool)
for x1, y1, x2, y2 in trims:
    inside |= (cx > x1 + 1) & (cx < x2 - 1) & (cy > y1 + 1) & (cy < y2 - 1)
print("ink", int(inside.sum()), int((~inside).sum()))
