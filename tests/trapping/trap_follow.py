"""Whether a trap band beside a vertical edge carries the ink of the object it spreads from,
pixel row by pixel row, rather than one flat value.

Separates page 1 of the untrapped and the trapped file with Ghostscript's tiffsep (no
anti-aliasing, pixel centres) at the resolution given. For the plate of the ink, in the rows
between y0 and y1 (points, PDF space; two pixels kept clear of each end), the band is the run of
pixels right (side +1) or left (side -1) of the edge x that gained ink. Prints one line:
  width follow spread others
width: the median band width in pixels; follow: the largest difference (ink levels, 0..255)
between a band pixel and the source pixel two pixels on the other side of the edge in the same
row; spread: the range of the band's ink over the rows (0 for a flat band); others: pixels of
the other plates that changed.
Usage: trap_follow.py untrapped.pdf trapped.pdf workdir resolution ink x y0 y1 side
"""
import os
import sys

import numpy as np

from tiffsep_plates import separate


def main():
    before, after, work = sys.argv[1], sys.argv[2], sys.argv[3]
    res = int(sys.argv[4])
    ink = sys.argv[5]
    x, y0, y1 = float(sys.argv[6]), float(sys.argv[7]), float(sys.argv[8])
    side = int(sys.argv[9])
    a = separate(before, os.path.join(work, "a"), res)
    b = separate(after, os.path.join(work, "b"), res)
    pa, pb = a[ink], b[ink]
    h = pa.shape[0]
    px = res / 72.0
    col = int(round(x * px))
    top = h - int(y1 * px) + 2
    bottom = h - int(y0 * px) - 2
    widths, diffs, values = [], [], []
    for r in range(top, bottom):
        gained = pb[r] > pa[r] + 8
        c = col if side > 0 else col - 1
        run = []
        while 0 <= c < pb.shape[1] and gained[c]:
            run.append(c)
            c += side
        widths.append(len(run))
        if not run:
            continue
        src = pb[r, col - 2] if side > 0 else pb[r, col + 1]
        diffs.extend(abs(int(pb[r, k]) - int(src)) for k in run)
        values.append(int(pb[r, run[0]]))
    others = 0
    for k in a:
        if k != ink and k in b:
            others += int((np.abs(a[k] - b[k]) > 8).sum())
    print(float(np.median(widths)) if widths else 0.0, max(diffs) if diffs else -1,
          (max(values) - min(values)) if values else -1, others)


main()
