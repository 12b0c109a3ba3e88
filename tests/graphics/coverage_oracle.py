"""The share of rectangles that outlines cover, by shapely.

Reads a JSON file: a list of cases {"items": [...], "rects": [[x0, y0, x1, y1], ...]} in
micrometres. An item is {"box": [x0, y0, x1, y1]} or {"path": [[control, x, y], ...]}: a closed
walk whose points with control 1 come in pairs, the control points of a cubic from the point
before them to the point after. Curves are sampled every 2 um of their control polygon
length (at least 4,096 pieces); each item is a region, the items combine even-odd. Prints, per case,
one line of the covered areas (square micrometres) of its rectangles.
"""
import json
import math
import sys

from shapely.geometry import Polygon, box


def ring(points):
    out = [(points[0][1], points[0][2])]
    i = 1
    while i < len(points):
        if points[i][0] == 1 and i + 2 < len(points):
            p0 = out[-1]
            p1 = points[i][1:]
            p2 = points[i + 1][1:]
            p3 = points[i + 2][1:]
            length = math.dist(p0, p1) + math.dist(p1, p2) + math.dist(p2, p3)
            n = max(4096, int(math.ceil(length / 2)))
            for s in range(1, n + 1):
                t = s / n
                u = 1 - t
                out.append(
                    (
                        u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                        u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1],
                    )
                )
            i += 3
        else:
            out.append((points[i][1], points[i][2]))
            i += 1
    return out


def region(item):
    if "box" in item:
        return box(*item["box"])
    p = Polygon(ring(item["path"]))
    return p if p.is_valid else p.buffer(0)


def main():
    cases = json.load(open(sys.argv[1]))
    for case in cases:
        shape = None
        for item in case["items"]:
            r = region(item)
            shape = r if shape is None else shape.symmetric_difference(r)
        areas = []
        for rect in case["rects"]:
            areas.append(repr(shape.intersection(box(*rect)).area if shape is not None else 0.0))
        print(" ".join(areas))


main()
