"""The painting calls of a trapped page against those of its untrapped page, and its trap paths.

Runs trace_calls.py (mutool trace) on both files and matches the untrapped page's calls, in
order, within the trapped page's calls (same kind, colour and box within 0.01 pt). Then reads
the trapped page's content with pikepdf: every "/KRVS_Trap" marked section's filled paths
(straight segments and rectangles; curve ends as points) become shapely polygons (cut to the
section's clipping paths, W n, where it sets one), each checked
to lie within `width` points of the outline of some painted area of the untrapped page (its
fills' boxes, mitred at their corners); the rings of one fill combine even-odd. Prints:
  missing <n>       untrapped calls not found in order
  extra <n>         trapped calls beyond them (the traps' own paintings)
  extrakinds <kinds...>   the kind and colour space of each extra call
  marks <n>         "/KRVS_Trap" sections
  outside <n>       trap paths farther than the width from every outline
Usage: trap_trace.py untrapped.pdf trapped.pdf width
"""
import os
import subprocess
import sys

import pikepdf
from shapely.geometry import Polygon, box
from shapely.ops import unary_union

HERE = os.path.dirname(os.path.abspath(__file__))


def calls(pdf):
    out = subprocess.run([sys.executable, os.path.join(HERE, "trace_calls.py"), pdf],
                         check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        f = line.split()
        n = int(f[2])
        rows.append((f[0], f[1], [float(v) for v in f[3:3 + n]],
                     [float(v) if v != "-" else 0.0 for v in f[3 + n:7 + n]]))
    return rows


def same(a, b):
    return (a[0] == b[0] and a[1] == b[1] and len(a[2]) == len(b[2]) and
            all(abs(x - y) < 0.002 for x, y in zip(a[2], b[2])) and
            all(abs(x - y) < 0.01 for x, y in zip(a[3], b[3])))


def rings_area(rings):
    # The rings of one path: a ring inside another is its hole.
    area = None
    for ring in rings:
        if len(ring) >= 3:
            p = Polygon(ring).buffer(0)
            area = p if area is None else area.symmetric_difference(p)
    return area


def trap_paths(pdf):
    doc = pikepdf.open(pdf)
    page = doc.pages[0]
    polys, marks, inside, current, ctm = [], 0, False, [], None
    # A trap that clips its painting (W n) paints only inside the clip.
    clip, clipping = None, False
    for operands, op in pikepdf.parse_content_stream(page):
        o = str(op)
        if o == "BDC" and str(operands[0]).startswith("/KRVS_Trap"):
            inside, marks, clip = True, marks + 1, None
        elif o == "EMC":
            inside, clip = False, None
        elif not inside:
            continue
        elif o in ("W", "W*"):
            clipping = True
        elif o == "re":
            x, y, w, h = (float(v) for v in operands)
            current.append([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])
        elif o == "m":
            current.append([(float(operands[0]), float(operands[1]))])
        elif o == "l" and current:
            current[-1].append((float(operands[0]), float(operands[1])))
        elif o in ("c", "v", "y") and current:
            current[-1].append((float(operands[-2]), float(operands[-1])))
        elif o in ("f", "f*", "F", "B", "B*", "b", "b*"):
            area = rings_area(current)
            if area is not None and clip is not None:
                area = area.intersection(clip)
            if area is not None:
                polys.append(area)
            current = []
        elif o == "n":
            if clipping:
                area = rings_area(current)
                if area is not None:
                    clip = area if clip is None else clip.intersection(area)
            current, clipping = [], False
    return marks, polys


def main():
    before, after = calls(sys.argv[1]), calls(sys.argv[2])
    width = float(sys.argv[3])
    i, missing, extras = 0, 0, []
    for b in after:
        if i < len(before) and same(before[i], b):
            i += 1
        else:
            extras.append(b)
    missing = len(before) - i
    print("missing", missing)
    print("extra", len(extras))
    print("extrakinds", " ".join("%s/%s" % (e[0], e[1]) for e in extras))
    marks, polys = trap_paths(sys.argv[2])
    print("marks", marks)
    # Trap corners are mitred: the reach is square around the outlines' corners too.
    reach = width + 0.01
    near = unary_union([box(*c[3]).buffer(reach, join_style=2).difference(
        box(*c[3]).buffer(-reach, join_style=2)) for c in before if c[0] == "fill"])
    print("outside", sum(1 for p in polys if not p.is_empty and not near.contains(p)))


main()
