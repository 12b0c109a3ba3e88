#!/usr/bin/python3
"""Seeds of path_combine_fuzz in the target's layout: the mode byte (kind, class and flags), the
scale byte, then per set a contour count and per contour a point count and 16-bit coordinates.
Usage: make_combine_corpus.py folder"""
import base64
import math
import os
import random
import struct
import sys


def encode(mode, scale, sets):
    out = bytes([mode, scale])
    for contours in sets:
        out += bytes([len(contours) - 1])
        for points in contours:
            out += bytes([len(points) - 3])
            for x, y in points:
                out += struct.pack("<hh", x, y)
    return out


def square(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def star(rng, cx, cy, r0, r1, n):
    pts = []
    for i in range(n):
        r = rng.uniform(r0, r1)
        a = 2 * math.pi * i / n
        pts.append((int(cx + r * math.cos(a)), int(cy + r * math.sin(a))))
    return pts


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(5)
    seeds = {
        "squares_union": encode(0, 1, [[square(0, 0, 1000, 1000)], [square(500, 500, 1500, 1500)]]),
        "squares_shared_edge_intersection":
            encode(1, 0, [[square(0, 0, 1000, 1000)], [square(1000, 0, 2000, 1000)]]),
        "square_hole_difference":
            encode(2, 2, [[square(0, 0, 3000, 3000), square(1000, 2000, 2000, 1000)],
                          [square(1500, -500, 2500, 3500)]]),
        "arc_stars_intersection":
            encode(4, 1, [[star(rng, 0, 0, 200, 2000, 40)], [star(rng, 30, 20, 200, 2000, 40)]]),
        "dense_stars_difference":
            encode(2, 0, [[star(rng, 0, 0, 100, 2000, 64)], [star(rng, 6, 4, 100, 2000, 64)]]),
        "identical_union_owners": encode(0x80, 3, [[square(0, 0, 100, 100)],
                                                   [square(0, 0, 100, 100)]]),
        # Once failed: a needle beside a triangle that the retries wore down to an open contour
        # in the union of the line-and-arc class.
        "needle_worn_open": base64.b64decode("DwAAAADoANAAAAEAYNAABLu/AQADxwM="),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
