#!/usr/bin/python3
"""Ink values of a PDF page's separations at points, through Ghostscript's tiffsep device.

Usage: tiffsep_inks.py PDF OUTDIR X,Y [X,Y ...]   (points in PDF units of the first page)
Prints one line per separation Ghostscript wrote: its name, then the ink at each point as a
fraction (0 none, 1 full), the mean of the 3 x 3 pixels around it at 72 dpi.
"""
import glob
import os
import re
import subprocess
import sys

from PIL import Image


def main():
    pdf, out = sys.argv[1], sys.argv[2]
    points = [tuple(float(v) for v in p.split(',')) for p in sys.argv[3:]]
    base = os.path.join(out, 'page.tif')
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r72',
                    '-dFirstPage=1', '-dLastPage=1', '-o', base, pdf], check=True)
    for path in sorted(glob.glob(os.path.join(out, 'page(*).tif'))):
        name = re.search(r'page\((.*)\)\.tif$', path).group(1)
        image = Image.open(path).convert('L')
        width, height = image.size
        values = []
        for x, y in points:
            px, py = int(x), height - 1 - int(y)
            samples = [image.getpixel((min(max(px + dx, 0), width - 1),
                                       min(max(py + dy, 0), height - 1)))
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
            # Separations are written as the paper's lightness: 255 is no ink.
            values.append('%.4f' % (1 - sum(samples) / len(samples) / 255.0))
        print(name, ' '.join(values))


if __name__ == '__main__':
    main()
