"""Ghostscript's tiffsep plates of page 1 of a PDF, for the trapping tests' plate oracles."""
import glob
import os
import re
import subprocess

import numpy as np
from PIL import Image


def separate(pdf, folder, resolution, adjust=0):
    """The plates by ink name as ink amounts 0..255 (255 less tiffsep's value), drawn without
    anti-aliasing and by pixel centres (no fill adjustment), so a band's width is its own. An
    adjust of 0.5 paints every pixel a shape touches instead, so that parts narrower than a
    pixel show too."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r%d" % resolution,
                    "-sOutputFile=" + os.path.join(folder, "p.tif"),
                    "-c", "%g %g .setfilladjust2" % (adjust, adjust), "-f", pdf], check=True)
    plates = {}
    for f in glob.glob(os.path.join(folder, "p(*).tif")):
        ink = re.search(r"p\((.*)\)\.tif$", f).group(1)
        plates[ink] = 255 - np.asarray(Image.open(f).convert("L")).astype(np.int32)
    return plates
