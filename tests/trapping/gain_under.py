"""Pixels where one plate gains ink in the trapped drawing without another plate covering them.

Separates page 1 of both files with Ghostscript's tiffsep (no anti-aliasing) at the resolution
given and prints the number of pixels right of x (points) where the plate `gain` carries more
ink in the trapped drawing than in the untrapped one (by more than 8 levels) while the plate
`cover` carries less than half its ink there in the trapped drawing.
Usage: gain_under.py untrapped.pdf trapped.pdf workdir resolution gain cover x
"""
import os
import sys

import numpy as np

from tiffsep_plates import separate


def main():
    resolution = int(sys.argv[4])
    gain, cover, x = sys.argv[5], sys.argv[6], float(sys.argv[7])
    a = separate(sys.argv[1], os.path.join(sys.argv[3], "a"), resolution)
    b = separate(sys.argv[2], os.path.join(sys.argv[3], "b"), resolution)
    added = b[gain] > a[gain] + 8
    uncovered = added & (b[cover] < 128)
    first = int(x * resolution / 72.0)
    print(int(uncovered[:, first:].sum()), int(added[:, first:].sum()))


main()
