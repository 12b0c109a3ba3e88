"""Ghostscript's tiffsep plates of page 1 of a PDF, for the trapping tests' plate oracles."""
import glob
import os
import re
import subprocess

import numpy as np
from PIL import Image


def separate(pdf, folder, resolution, adjust=0, dtype=np.int32):
    """The plates by ink name as ink amounts 0..255 (255 less tiffsep's value), drawn without
    anti-aliasing and by pixel centres (no fill adjustment), so a band's width is its own. An
    adjust of 0.5 paints every pixel a shape touches instead, so that parts narrower than a
    pixel show too. A caller that only compares amounts may ask for np.int16: the plates of a
    page at 600 dpi then take half the memory."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r%d" % resolution,
                    "-sOutputFile=" + os.path.join(folder, "p.tif"),
                    "-c", "%g %g .setfilladjust2" % (adjust, adjust), "-f", pdf], check=True)
    plates = {}
    for f in glob.glob(os.path.join(folder, "p(*).tif")):
        ink = re.search(r"p\((.*)\)\.tif$", f).group(1)
        with Image.open(f) as image:
            plates[ink] = 255 - np.asarray(image.convert("L")).astype(dtype)
    return plates
