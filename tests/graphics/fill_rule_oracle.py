"""Raster oracle of the booleans' fill rules: cairo fills the operands' rings by the rule each
case names (nonzero or even-odd), numpy combines the two masks by the operation, and the result's
rings, filled even-odd as the graphic's items combine, are set beside that mask.

Input file: blocks of
    case NAME RULE OP        (RULE nonzero | evenodd, OP 0 union, 1 intersection, 2 difference)
    A | B | R                (the rings that follow belong to operand A, B or the result)
    x y x y ...              (one ring, micrometres)
Output, one line per case: NAME missing extra far, where missing counts the oracle's pixels the
result lacks and extra the result's pixels beyond the oracle's, both away from the oracle's edge
pixels (those whose 3x3 neighbourhood is not uniform), and far the greatest distance in
micrometres of an extra pixel from the oracle's region (0 when there is none).
"""
import sys

import cairo
import numpy as np
from scipy import ndimage

SIZE = 1024


def read(path):
    cases, cur, part = [], None, None
    for line in open(path):
        words = line.split()
        if not words:
            continue
        if words[0] == "case":
            cur = {"name": words[1], "rule": words[2], "op": int(words[3]),
                   "A": [], "B": [], "R": []}
            cases.append(cur)
        elif words[0] in ("A", "B", "R"):
            part = words[0]
        else:
            v = list(map(float, words))
            cur[part].append(list(zip(v[0::2], v[1::2])))
    return cases


def fill(rings, rule, x0, y0, scale):
    surface = cairo.ImageSurface(cairo.FORMAT_A8, SIZE, SIZE)
    c = cairo.Context(surface)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.set_fill_rule(cairo.FILL_RULE_WINDING if rule == "nonzero" else cairo.FILL_RULE_EVEN_ODD)
    for ring in rings:
        for k, (x, y) in enumerate(ring):
            px, py = (x - x0) * scale, (y - y0) * scale
            if k == 0:
                c.move_to(px, py)
            else:
                c.line_to(px, py)
        c.close_path()
    c.fill()
    surface.flush()
    data = np.ndarray((SIZE, surface.get_stride()), np.uint8, surface.get_data())
    return data[:, :SIZE] > 127


def main():
    for case in read(sys.argv[1]):
        pts = [p for part in ("A", "B") for ring in case[part] for p in ring]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        x0, y0 = min(xs), min(ys)
        extent = max(max(xs) - x0, max(ys) - y0)
        scale = (SIZE - 16) / extent
        x0 -= 8 / scale
        y0 -= 8 / scale
        a = fill(case["A"], case["rule"], x0, y0, scale)
        b = fill(case["B"], case["rule"], x0, y0, scale)
        want = [a | b, a & b, a & ~b][case["op"]]
        got = fill(case["R"], "evenodd", x0, y0, scale)
        inner = ndimage.binary_erosion(want, np.ones((3, 3)), border_value=0)
        outer = ndimage.binary_dilation(want, np.ones((3, 3)))
        missing = int((inner & ~got).sum())
        extra_px = got & ~outer
        extra = int(extra_px.sum())
        far = 0.0
        if extra:
            far = float(ndimage.distance_transform_edt(~want)[extra_px].max()) / scale
        print(case["name"], missing, extra, "%.1f" % far)


main()
