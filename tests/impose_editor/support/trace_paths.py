"""Painted paths of a PDF's pages from mutool trace: one line per path, in PDF user space.

Usage: trace_paths.py FILE.pdf
Prints "page colorspace x1 y1 x2 y2" for every filled or stroked path that has points; strokes
are grown by half their line width.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

out = subprocess.run(["mutool", "trace", sys.argv[1]], check=True, capture_output=True).stdout
root = ET.fromstring(out)
for page in root.iter("page"):
    number = int(page.get("number"))
    box = [float(v) for v in page.get("mediabox").split()]
    for path in page.iter():
        if path.tag not in ("fill_path", "stroke_path"):
            continue
        a, b, c, d, e, f = (float(v) for v in path.get("transform").split())
        points = []
        for step in path:
            coords = [(step.get("x"), step.get("y"))]
            if step.tag == "curveto":
                coords = [(step.get("x1"), step.get("y1")), (step.get("x2"), step.get("y2")),
                          (step.get("x3"), step.get("y3"))]
            for x, y in coords:
                if x is None or y is None:
                    continue
                x, y = float(x), float(y)
                points.append((a * x + c * y + e, b * x + d * y + f))
        if not points:
            continue
        grow = 0.0
        if path.tag == "stroke_path":
            grow = float(path.get("linewidth", "1")) * max(abs(a) + abs(c), abs(b) + abs(d)) / 2
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        # Device space runs downwards from the top of the media box.
        top = box[3]
        print(number, path.get("colorspace").replace(" ", "_"), min(xs) - grow,
              top - max(ys) - grow, max(xs) + grow, top - min(ys) + grow)
