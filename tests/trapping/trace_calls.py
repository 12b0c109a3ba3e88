"""The painting calls of page 1 as mutool trace reports them, one line each, in order:

  <kind> <space family> <n> <values...> <x0> <y0> <x1> <y1>

kind: fill, stroke, shade, image, mask or text; space family: DeviceCMYK, DeviceRGB,
DeviceGray, Separation, DeviceN, Lab, ICCBased, Indexed or - (no colour: shadings, images);
values: the colour's n components (0 for none); the box in PDF points (y up), "- - - -" for
text, whose glyph boxes the trace does not give. Paths are boxed by their exact Bezier extremes,
strokes grown by half the line width. What draws a soft mask is not a painting call.
Usage: trace_calls.py file.pdf
"""
import subprocess
import sys
import xml.etree.ElementTree as ET


def matrix(text):
    return [float(v) for v in text.split()]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def bezier_extremes(p0, p1, p2, p3):
    """Values of one coordinate at the ends and where the derivative is 0."""
    out = [p0, p3]
    a = -p0 + 3 * p1 - 3 * p2 + p3
    b = 2 * (p0 - 2 * p1 + p2)
    c = p1 - p0
    roots = []
    if abs(a) < 1e-12:
        if abs(b) > 1e-12:
            roots.append(-c / b)
    else:
        d = b * b - 4 * a * c
        if d >= 0:
            roots += [(-b + d ** 0.5) / (2 * a), (-b - d ** 0.5) / (2 * a)]
    for t in roots:
        if 0 < t < 1:
            mt = 1 - t
            out.append(mt ** 3 * p0 + 3 * mt * mt * t * p1 + 3 * mt * t * t * p2 + t ** 3 * p3)
    return out


def path_box(node, m):
    xs, ys = [], []
    cx = cy = 0
    for e in node:
        if e.tag in ("moveto", "lineto"):
            cx, cy = apply(m, float(e.get("x")), float(e.get("y")))
            xs.append(cx)
            ys.append(cy)
        elif e.tag == "curveto":
            p1 = apply(m, float(e.get("x1")), float(e.get("y1")))
            p2 = apply(m, float(e.get("x2")), float(e.get("y2")))
            p3 = apply(m, float(e.get("x3")), float(e.get("y3")))
            xs += bezier_extremes(cx, p1[0], p2[0], p3[0])
            ys += bezier_extremes(cy, p1[1], p2[1], p3[1])
            cx, cy = p3
    return xs, ys


def family(space):
    if not space:
        return "-"
    for name in ("Separation", "DeviceN", "ICCBased", "Indexed", "Lab"):
        if space.startswith(name):
            return name
    return space


def painted(node):
    """The elements in document order, leaving out soft masks' contents: a mask is not painted."""
    for e in node:
        yield e
        if e.tag != "clip_mask":
            yield from painted(e)


def main():
    out = subprocess.run(["mutool", "trace", sys.argv[1], "1"], check=True,
                         capture_output=True).stdout
    root = ET.fromstring(out)
    page = root.find("page")
    height = float(page.get("mediabox").split()[3])
    for e in painted(page):
        kind = {"fill_path": "fill", "stroke_path": "stroke", "fill_shade": "shade",
                "fill_image": "image", "fill_image_mask": "mask", "fill_text": "text"}.get(e.tag)
        if not kind:
            continue
        space = family(e.get("colorspace")) if kind in ("fill", "stroke", "mask", "text") else "-"
        values = e.get("color", "").split() if space != "-" else []
        m = matrix(e.get("transform", "1 0 0 1 0 0"))
        if kind in ("fill", "stroke"):
            xs, ys = path_box(e, m)
            if kind == "stroke":
                scale = (abs(m[0] * m[3] - m[1] * m[2])) ** 0.5
                half = float(e.get("linewidth")) * scale / 2
                xs = [min(xs) - half, max(xs) + half]
                ys = [min(ys) - half, max(ys) + half]
        elif kind in ("image", "mask"):
            corners = [apply(m, x, y) for x, y in ((0, 0), (1, 0), (0, 1), (1, 1))]
            xs, ys = [c[0] for c in corners], [c[1] for c in corners]
        else:
            xs = ys = []
        if xs:
            box = "%.3f %.3f %.3f %.3f" % (min(xs), height - max(ys), max(xs), height - min(ys))
        else:
            box = "- - - -"
        print(kind, space, len(values), " ".join(values), box)


if __name__ == "__main__":
    main()
