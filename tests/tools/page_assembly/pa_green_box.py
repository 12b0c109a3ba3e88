"""Where the green of a page lies on the page as mutool draws it (numpy).

Usage: pa_green_box.py file.pdf

Every page drawn upright at 72 dpi in RGB; per page one line: the drawing's width and height
and the box of its green pixels (green above 100, red and blue below 60) as x0 y0 x1 y1 in
points from the drawing's lower-left corner, y up; "none" for a page without green.
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from mark_landing import draw  # noqa: E402  (mutool's 72 dpi RGB drawing as a numpy array)

pages = int(subprocess.run(["qpdf", "--show-npages", sys.argv[1]], capture_output=True,
                           check=True, text=True).stdout)
for n in range(1, pages + 1):
    rgb = draw(sys.argv[1], str(n))
    h, w = rgb.shape[0], rgb.shape[1]
    green = (rgb[:, :, 1] > 100) & (rgb[:, :, 0] < 60) & (rgb[:, :, 2] < 60)
    ys, xs = np.nonzero(green)
    if len(xs) == 0:
        print("%d %d none" % (w, h))
        continue
    print("%d %d %d %d %d %d" % (w, h, xs.min(), h - ys.max() - 1, xs.max() + 1, h - ys.min()))
