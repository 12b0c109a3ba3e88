"""Ghostscript tiffsep plates of page 1 of two PDFs, compared ink by ink.

Prints one line per ink: "<ink> <largest difference> <share of pixels differing by more than a
quarter>" for inks on both, "only-first <ink>" or "only-second <ink>" for the others (a plate
without ink counts as absent). Usage: plate_compare.py first.pdf second.pdf workdir
"""
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image


def plates(pdf, out):
    os.makedirs(out, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-sCompression=none", "-r100", "-sOutputFile=" + os.path.join(out, "p.tif"),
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
    first = plates(sys.argv[1], os.path.join(sys.argv[3], "a"))
    second = plates(sys.argv[2], os.path.join(sys.argv[3], "b"))
    for ink in sorted(set(first) | set(second)):
        if ink not in second:
            print("only-first", ink)
        elif ink not in first:
            print("only-second", ink)
        else:
            d = np.abs(first[ink] - second[ink])
            print(ink.replace(" ", "_"), int(d.max()), float((d > 64).mean()))


main()
