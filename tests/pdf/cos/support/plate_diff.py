"""Ghostscript tiffsep plates of page 1 of two PDFs compared ink by ink.

Prints one line per ink: "<ink> <largest difference>" for inks on both, "only-first <ink>" or
"only-second <ink>" for the others (an ink whose plate carries no ink counts as absent).
Renames ("Spot1=Black,...") give the first file's plates the names they are compared under.
With --share the plates are drawn at 150 dpi and each line of an ink on both also gives the
share of pixels that differ by more than a quarter.
Usage: plate_diff.py [--share] first.pdf second.pdf workdir [renames]
"""
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image


def plates(pdf, out, resolution=72):
    os.makedirs(out, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-sCompression=none", "-r%d" % resolution, "-sOutputFile=" + os.path.join(out, "p.tif"),
                    pdf], check=True)
    result = {}
    for name in os.listdir(out):
        m = re.match(r"p\((.*)\)\.tif$", name)
        if not m:
            continue
        ink = 255 - np.asarray(Image.open(os.path.join(out, name)).convert("L"), dtype=np.int32)
        if ink.max() > 0:
            result[m.group(1)] = ink
    return result


def main():
    share = "--share" in sys.argv
    if share:
        sys.argv.remove("--share")
    resolution = 150 if share else 72
    first = plates(sys.argv[1], os.path.join(sys.argv[3], "a"), resolution)
    if len(sys.argv) > 4 and sys.argv[4]:
        renames = dict(pair.split("=", 1) for pair in sys.argv[4].split(","))
        first = {renames.get(ink, ink): plate for ink, plate in first.items()}
    second = plates(sys.argv[2], os.path.join(sys.argv[3], "b"), resolution)
    for ink in sorted(set(first) | set(second)):
        if ink not in second:
            print("only-first", ink)
        elif ink not in first:
            print("only-second", ink)
        else:
            d = np.abs(first[ink] - second[ink])
            if share:
                print(ink.replace(" ", "_"), int(d.max()), float((d > 64).mean()))
            else:
                print(ink, int(d.max()))


main()
