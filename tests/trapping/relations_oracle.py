"""The relation table of a page of opaque rectangles, by brute force.

Reads a JSON file: {"wx": .., "wy": .., "rects": [[x0, y0, x1, y1], ...]} in micrometres, in
paint order. Relates every pair whose boxes, one of them grown by (wx, wy), touch; then prunes
as the trap run does, leaf by leaf in paint order: a leaf whose box (grown by 0.001) lies inside
a later rectangle loses every relation; otherwise the highest earlier rectangle numbered above 0
that holds the leaf's box grown by 20 cuts the leaf off from every rectangle below it. Shapes
and boxes are shapely geometries. Prints one line per rectangle: its above list.
"""
import json
import sys

from shapely.geometry import box


def main():
    data = json.load(open(sys.argv[1]))
    wx, wy = data["wx"], data["wy"]
    rects = data["rects"]
    n = len(rects)
    shapes = [box(*r) for r in rects]
    above = [set() for _ in range(n)]
    below = [set() for _ in range(n)]
    for i in range(n):
        a = rects[i]
        for j in range(i + 1, n):
            b = rects[j]
            if b[2] + wx >= a[0] and a[2] >= b[0] - wx and b[3] + wy >= a[1] and a[3] >= b[1] - wy:
                above[i].add(j)
                below[j].add(i)

    def grown(r, d):
        return box(r[0] - d, r[1] - d, r[2] + d, r[3] + d)

    for i in range(1, n):
        hidden = any(shapes[k].contains(grown(rects[i], 0.001)) for k in sorted(above[i]))
        if hidden:
            for k in above[i]:
                below[k].discard(i)
            for k in below[i]:
                above[k].discard(i)
            above[i].clear()
            below[i].clear()
            continue
        cover = None
        for k in sorted(below[i], reverse=True):
            if k > 0 and shapes[k].contains(grown(rects[i], 20)):
                cover = k
                break
        if cover is not None:
            for k in [k for k in below[i] if k < cover]:
                below[i].discard(k)
                above[k].discard(i)
    for i in range(n):
        print(" ".join(str(k) for k in sorted(above[i])) or "-")


main()
