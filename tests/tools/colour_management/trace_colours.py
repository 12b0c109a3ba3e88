"""What mutool trace shows a page paints with, for the colour-usage scan's checks.

Usage: trace_colours.py PDF
       trace_colours.py --page-only PDF
       trace_colours.py --hits PDF X,Y ...
With --page-only: the pages' own content, their annotations (a run's note) left out.
With --hits: for each point (page points, y up), the object kinds that paint there from the top
down, by their bounding boxes: 0 filled path, 1 text, 2 stroked path, 4 shading, 5 image,
6 image mask; one line per point.
Prints one line per finding, sorted:
  family NAME      Separation, DeviceN, Lab, DeviceCMYK, DeviceRGB or DeviceGray (an Indexed
                   space counts as its base, a Separation or DeviceN of process colorants
                   only as DeviceCMYK)
  spot INK         a Separation or DeviceN colorant painted above 0 (not None or All)
  plate P          a process plate a CMYK, Separation or DeviceN colour inks above 0; gray
                   inks K below white (images: always); RGB and Lab count on all four plates
  maxsum S         the highest ink sum of a colour with values (CMYK: the sum, RGB: the sum
                   of 1 - component, gray: 1 - g, spots: the sum of the values), two decimals
"""
import re
import subprocess
import sys

PLATES = {"Cyan": "C", "Magenta": "M", "Yellow": "Y", "Black": "K"}


def findings(pdf):
    trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True).stdout
    out = set()
    best = 0.0
    for m in re.finditer(r'<(fill|stroke)_(path|text|image_mask|image|shade)\b([^>]*)>', trace):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(3)))
        cs = attrs.get("colorspace")
        if not cs:
            continue
        family = cs.split("(")[0]
        if family == "Indexed":
            family = cs[cs.index(",") + 1:-1].split("(")[0]
        values = [float(v) for v in attrs["color"].split()] if "color" in attrs else None
        if family in ("DeviceRGB", "Lab"):
            out.update("plate " + p for p in "CMYK")
        elif family == "DeviceGray" and (values is None or values[0] < 1):
            out.add("plate K")
        elif family == "DeviceCMYK" and values is None:
            out.update("plate " + p for p in "CMYK")
        names = []
        if family in ("Separation", "DeviceN"):
            names = [n for n in cs[cs.index("(") + 1:-1].split(",")[1 if family == "Separation"
                                                                   else 2:]]
            if all(n in PLATES or n == "None" for n in names):
                family = "DeviceCMYK"
        out.add("family " + family)
        if values is None:
            continue
        if family == "DeviceCMYK":
            s = sum(values)
            for p, v in zip("CMYK", values):
                if v > 0:
                    out.add("plate " + p)
        elif family == "DeviceRGB":
            s = sum(1 - v for v in values)
        elif family == "DeviceGray":
            s = 1 - values[0]
        elif names:
            s = 0.0
            for n, v in zip(names, values):
                if v <= 0 or n in ("None", "All"):
                    continue
                s += v
                if n in PLATES:
                    out.add("plate " + PLATES[n])
                else:
                    out.add("spot " + n)
        else:
            s = 0.0
        best = max(best, s)
    out.add("maxsum %.2f" % best)
    return sorted(out)


KINDS = {"fill_path": 0, "fill_text": 1, "stroke_path": 2, "fill_shade": 4, "fill_image": 5,
         "fill_image_mask": 6}


def boxes(pdf):
    """(kind, x0, y0, x1, y1) in device space (y down) of every painting element, in order."""
    trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True).stdout
    height = float(re.search(r'mediabox="[^ ]+ [^ ]+ [^ ]+ ([^ "]+)"', trace).group(1))
    out = []
    current = None
    for line in trace.splitlines():
        line = line.strip()
        start = re.match(r'<(\w+)\b(.*?)(/?)>$', line)
        if start and start.group(1) in KINDS:
            attrs = dict(re.findall(r'(\w+)="([^"]*)"', start.group(2)))
            current = [start.group(1), attrs, []]
            if start.group(3) or current[0] in ("fill_image", "fill_image_mask"):
                current[2] = [(0, 0), (1, 0), (0, 1), (1, 1)]
            out.append(current)
            if start.group(3):
                current = None
            continue
        point = re.match(r'<(?:moveto|lineto|curveto)\b.*?x="([^"]+)" y="([^"]+)"', line)
        if current is not None and point:
            current[2].append((float(point.group(1)), float(point.group(2))))
            continue
        if line.startswith("</"):
            current = None
    result = []
    for tag, attrs, points in out:
        if not points or "transform" not in attrs:
            continue
        a, b, c, d, e, f = [float(x) for x in attrs["transform"].split()]
        dev = [(a * x + c * y + e, b * x + d * y + f) for x, y in points]
        grow = float(attrs.get("linewidth", 0)) / 2 if tag == "stroke_path" else 0
        xs, ys = [p[0] for p in dev], [p[1] for p in dev]
        result.append((KINDS[tag], min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow))
    out = result
    return out, height


def hits(pdf, points):
    found, height = boxes(pdf)
    lines = []
    for p in points:
        x, y = (float(v) for v in p.split(","))
        y = height - y
        lines.append(" ".join(str(k) for k, x0, y0, x1, y1 in reversed(found)
                              if x0 <= x <= x1 and y0 <= y <= y1))
    return lines


def without_annotations(pdf, folder):
    import os
    import pikepdf
    doc = pikepdf.open(pdf)
    for page in doc.pages:
        if "/Annots" in page.obj:
            del page.obj["/Annots"]
    bare = os.path.join(folder, "bare.pdf")
    doc.save(bare)
    return bare


if __name__ == "__main__":
    if sys.argv[1] == "--page-only":
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            print("\n".join(findings(without_annotations(sys.argv[2], folder))))
    elif sys.argv[1] == "--hits":
        print("\n".join(hits(sys.argv[2], sys.argv[3:])))
    else:
        print("\n".join(findings(sys.argv[1])))
