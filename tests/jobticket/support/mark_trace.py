#!/usr/bin/python3
"""The drawing of mark documents as mutool trace sees it, in PDF page coordinates.

  mark_trace.py [--color] FILE
prints one line a page:
  page N W H                       (the page's width and height)
and one line a painted path, in drawing order:
  fill|stroke WIDTH SPACE X1 Y1 X2 Y2 [ellipse]
where X1..Y2 is the bounding box of the path's points (the control points of curves left
out), WIDTH the stroke width (0 for a fill), SPACE the colour space name mutool reports with
the separation's name ("Separation:All"), and "ellipse" marks a path made of four curves.
With --color the colour's components follow the box, joined by commas (COLOR before
"ellipse").
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def matrix(text):
    return [float(v) for v in text.split()] if text else [1, 0, 0, 1, 0, 0]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def main():
    args = sys.argv[1:]
    with_color = args[0] == "--color"
    if with_color:
        args = args[1:]
    out = subprocess.run(["mutool", "trace", args[0]], check=True, capture_output=True,
                         text=True).stdout
    root = ET.fromstring("<doc>" + re.sub(r"<\?xml[^>]*\?>", "", out) + "</doc>")
    for page in root.iter("page"):
        box = [float(v) for v in page.get("mediabox").split()]
        w, h = box[2] - box[0], box[3] - box[1]
        print("page %s %.3f %.3f" % (page.get("number"), w, h))
        for path in page:
            if path.tag not in ("fill_path", "stroke_path"):
                continue
            m = matrix(path.get("transform"))
            xs, ys, curves = [], [], 0
            for seg in path:
                if seg.tag == "curveto":
                    curves += 1
                    pts = [(seg.get("x3"), seg.get("y3"))]
                else:
                    pts = [(seg.get("x"), seg.get("y"))]
                for px, py in pts:
                    if px is None:
                        continue
                    x, y = apply(m, float(px), float(py))
                    xs.append(x)
                    ys.append(h - y)  # trace coordinates run downwards
            space = path.get("colorspace") or ""
            width = float(path.get("linewidth") or 0) if path.tag == "stroke_path" else 0.0
            kind = "fill" if path.tag == "fill_path" else "stroke"
            extra = " ellipse" if curves == 4 else ""
            if with_color:
                extra = " " + ",".join((path.get("color") or "").split()) + extra
            print("%s %.3f %s %.3f %.3f %.3f %.3f%s" % (kind, width, space.replace(" ", "_"),
                                                        min(xs), min(ys), max(xs), max(ys),
                                                        extra))


if __name__ == "__main__":
    main()
