"""Where two drawings of one page differ, compared with an image mask.

Draws both files' page 1 with Ghostscript (gray, no anti-aliasing) at the resolution given,
where the mask's pixel spans `cell` device pixels, and prints three numbers: the pixels that
differ, and of those the ones farther than one mask pixel from every edge of the first
drawing's inked area, and the inked pixels of the first drawing.
Usage: mask_band.py first.pdf second.pdf workdir resolution cell
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image
from scipy import ndimage


def draw(pdf, out, resolution):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r%d" % resolution,
                    "-sOutputFile=" + out, pdf], check=True)
    return np.asarray(Image.open(out).convert("L")) < 128


def main():
    first = draw(sys.argv[1], os.path.join(sys.argv[3], "a.png"), int(sys.argv[4]))
    second = draw(sys.argv[2], os.path.join(sys.argv[3], "b.png"), int(sys.argv[4]))
    cell = int(sys.argv[5])
    differ = first != second
    band = ndimage.binary_dilation(first, iterations=cell) & ~ndimage.binary_erosion(
        first, iterations=cell)
    print(int(differ.sum()), int((differ & ~band).sum()), int(first.sum()))


main()
