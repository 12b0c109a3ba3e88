"""How much of thin objects (text, hairlines) a trap covers, measured on the plates.

Separates page 1 of both files with Ghostscript's tiffsep (no anti-aliasing, pixel centres) at
the resolution given. For every cell (x0 y0 x1 y1 in points from the lower left corner) the
object is where the untrapped page's plate of the object's ink carries more than half its ink;
trap ink is where some plate of the trapped page differs from the untrapped page's by more than
8 levels. Prints per cell "index inside outside pixels": the share of the object's pixels that
are trap ink, the trap pixels outside the object as a share of the object's pixels, and the
object's pixel count.
Usage: object_cover.py untrapped.pdf trapped.pdf workdir resolution ink x0 y0 x1 y1 [...]
"""
import os
import sys

import numpy as np

from tiffsep_plates import separate


def main():
    before, after, work = sys.argv[1], sys.argv[2], sys.argv[3]
    resolution, ink = int(sys.argv[4]), sys.argv[5]
    v = [float(x) for x in sys.argv[6:]]
    cells = [v[i:i + 4] for i in range(0, len(v) - 3, 4)]
    a = separate(before, os.path.join(work, "before"), resolution)
    b = separate(after, os.path.join(work, "after"), resolution)
    shape = a[ink].shape
    changed = np.zeros(shape, dtype=bool)
    for name in set(a) | set(b):
        pa = a.get(name, np.zeros(shape, dtype=np.int16))
        pb = b.get(name, np.zeros(shape, dtype=np.int16))
        changed |= np.abs(pb - pa) > 8
    obj = a[ink] > 127
    height = shape[0]
    for i, (x0, y0, x1, y1) in enumerate(cells):
        c0, c1 = int(round(x0 * resolution / 72.0)), int(round(x1 * resolution / 72.0))
        r0 = height - int(round(y1 * resolution / 72.0))
        r1 = height - int(round(y0 * resolution / 72.0))
        o = obj[r0:r1, c0:c1]
        t = changed[r0:r1, c0:c1]
        n = int(o.sum())
        inside = float((o & t).sum()) / n if n else 0.0
        outside = float((t & ~o).sum()) / n if n else 0.0
        print(i, "%.3f %.3f" % (inside, outside), n)


main()
