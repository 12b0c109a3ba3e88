"""CIEDE2000 of several page pairs in one run, seen through one press profile.

Usage: delta_e_pages.py PROFILE MASK REFERENCE OURS [MASK REFERENCE OURS ...]
Each triple is as in delta_e.py (a CMYK TIFF or tiffsep prefix for REFERENCE and OURS; an RGB
rendering of the source page as MASK, whose colour edges are left out). Prints one line
"mean p99 count" per triple.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from delta_e import cmyk, de2000, lab  # noqa: E402
from PIL import Image  # noqa: E402


def edges(mask_path):
    m = np.asarray(Image.open(mask_path).convert("RGB"), dtype=np.int32)
    edge = np.zeros(m.shape[:2], dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            shifted = np.roll(np.roll(m, dy, axis=0), dx, axis=1)
            edge |= np.abs(shifted - m).max(axis=2) > 6
    edge[0, :] = edge[-1, :] = True
    edge[:, 0] = edge[:, -1] = True
    return edge


def main():
    profile = sys.argv[1]
    rest = sys.argv[2:]
    if len(rest) % 3:
        print("triples expected")
        return 1
    for i in range(0, len(rest), 3):
        mask_path, ref_path, ours_path = rest[i:i + 3]
        ref, ours = cmyk(ref_path), cmyk(ours_path)
        if ref.size != ours.size:
            print("size %s %s" % (ref.size, ours.size))
            return 1
        d = de2000(*lab(ref, profile), *lab(ours, profile))[~edges(mask_path)]
        print("%.3f %.3f %d" % (d.mean(), np.percentile(d, 99), d.size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
