"""Pixels that gain or lose ink, plate by plate, inside given rectangles.

Separates page 1 of both files with Ghostscript's tiffsep (no anti-aliasing, pixel centres) at
the resolution given. For every plate and every rectangle (x0 y0 x1 y1 in points from the lower
left corner) prints "ink index gained lost pixels": the pixels of the rectangle whose plate
carries more (gained) or less (lost) ink in the second drawing than in the first, by more than
8 levels, and the rectangle's pixel count; index "rest" counts the pixels outside every
rectangle.
Usage: plate_gain.py first.pdf second.pdf workdir resolution x0 y0 x1 y1 [...]
"""
import os
import sys

import numpy as np

from tiffsep_plates import separate


def main():
    resolution = int(sys.argv[4])
    v = [float(x) for x in sys.argv[5:]]
    rects = [v[i:i + 4] for i in range(0, len(v) - 3, 4)]
    a = separate(sys.argv[1], os.path.join(sys.argv[3], "a"), resolution)
    b = separate(sys.argv[2], os.path.join(sys.argv[3], "b"), resolution)
    for ink in sorted(set(a) | set(b)):
        pa = a.get(ink)
        pb = b.get(ink)
        if pa is None:
            pa = np.zeros_like(pb)
        if pb is None:
            pb = np.zeros_like(pa)
        height = pa.shape[0]
        gained = pb > pa + 8
        lost = pb < pa - 8
        outside = np.ones(pa.shape, dtype=bool)
        for i, (x0, y0, x1, y1) in enumerate(rects):
            c0, c1 = int(round(x0 * resolution / 72.0)), int(round(x1 * resolution / 72.0))
            r0 = height - int(round(y1 * resolution / 72.0))
            r1 = height - int(round(y0 * resolution / 72.0))
            window = (slice(r0, r1), slice(c0, c1))
            outside[window] = False
            print(ink, i, int(gained[window].sum()), int(lost[window].sum()),
                  (r1 - r0) * (c1 - c0))
        print(ink, "rest", int(gained[outside].sum()), int(lost[outside].sum()),
              int(outside.sum()))


main()
