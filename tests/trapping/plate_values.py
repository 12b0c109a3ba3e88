"""Ink amounts of every plate at given places of a page.

Separates page 1 with Ghostscript's tiffsep (no anti-aliasing) at the resolution given and
prints, for each point (x y in points from the lower left corner), one line per plate:
"x y ink amount", the amount in 1/10000 of full ink (255 less tiffsep's value, scaled).
Usage: plate_values.py file.pdf workdir resolution x y [x y ...]
"""
import glob
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image


def main():
    pdf, folder, resolution = sys.argv[1], sys.argv[2], int(sys.argv[3])
    points = [float(v) for v in sys.argv[4:]]
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r%d" % resolution,
                    "-sOutputFile=" + os.path.join(folder, "p.tif"), pdf], check=True)
    for f in sorted(glob.glob(os.path.join(folder, "p(*).tif"))):
        ink = re.search(r"p\((.*)\)\.tif$", f).group(1)
        plate = 255 - np.asarray(Image.open(f).convert("L")).astype(np.int32)
        for i in range(0, len(points) - 1, 2):
            x, y = points[i], points[i + 1]
            col = int(x * resolution / 72.0)
            row = plate.shape[0] - 1 - int(y * resolution / 72.0)
            print("%g %g %s %d" % (x, y, ink, round(plate[row, col] * 10000 / 255.0)))


main()
