"""Where a trapped page's plates carry ink the untrapped page's do not.

Separates page 1 of both files with Ghostscript's tiffsep (no anti-aliasing, pixel centres) at the resolution
given and prints one line per plate of the untrapped page:
  ink added removed x0 y0 x1 y1 rowwidth colwidth
added and removed count pixels inked only in the trapped or only in the untrapped drawing;
x0 y0 x1 y1 is the box of the added pixels in points (PDF space, y up; -1 when none); rowwidth
and colwidth are the median run of added pixels along the rows crossing the added area and
along its columns. A pixel gains (loses) ink when its plate's ink amount (255 less tiffsep's
value) grows (shrinks) by more than 8 levels.
Usage: trap_bands.py untrapped.pdf trapped.pdf workdir resolution
"""
import os
import sys

import numpy as np

from tiffsep_plates import separate


def median_run(mask, axis):
    runs = []
    lines = mask if axis == 0 else mask.T
    for line in lines:
        if not line.any():
            continue
        padded = np.concatenate(([False], line, [False]))
        d = np.diff(padded.astype(np.int8))
        starts = np.where(d == 1)[0]
        ends = np.where(d == -1)[0]
        runs.extend((ends - starts).tolist())
    return float(np.median(runs)) if runs else 0.0


def main():
    resolution = int(sys.argv[4])
    a = separate(sys.argv[1], os.path.join(sys.argv[3], "a"), resolution)
    b = separate(sys.argv[2], os.path.join(sys.argv[3], "b"), resolution)
    scale = 72.0 / resolution
    for ink in sorted(a):
        pa = a[ink]
        pb = b.get(ink, np.zeros_like(pa))
        added = pb > pa + 8
        removed = pa > pb + 8
        if added.any():
            ys, xs = np.nonzero(added)
            h = added.shape[0]
            box = (xs.min() * scale, (h - ys.max() - 1) * scale, (xs.max() + 1) * scale,
                   (h - ys.min()) * scale)
        else:
            box = (-1, -1, -1, -1)
        print(ink.replace(" ", "_"), int(added.sum()), int(removed.sum()),
              "%.3f %.3f %.3f %.3f" % box, median_run(added, 0), median_run(added, 1))


main()
