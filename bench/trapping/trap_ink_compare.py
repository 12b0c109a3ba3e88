#!/usr/bin/python3
"""Whether two trapped outputs of one page print the same ink: for a change that only rewrites
the traps' contours (an earlier build's output beside a newer one's).

Both files are separated by Ghostscript's tiffsep (no anti-aliasing, pixel centres) at the given
resolution, 1200 dpi unless told. Each plate of one must be the other's within one pixel along
every edge: a pixel whose value differs must find its own value within one pixel of it on the
other plate, both ways round. The "/KRVS_Trap" marks are counted per pair (the upper and lower
layers' numbers the mark names, /T and /B) and the counts must be equal.

Prints one line per plate ("plate NAME: D pixels differ, F beyond one pixel"), then "pairs N M"
(pairs with traps in each) and one "count T B a b" line per pair whose counts differ, and "equal"
or "differ" last. Exit code 0 when equal, 1 when not, 2 on a failed step.
Usage: trap_ink_compare.py before.pdf after.pdf [dpi]
"""
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import pikepdf
from PIL import Image

Image.MAX_IMAGE_PIXELS = None


def separate(pdf, folder, dpi):
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r%d" % dpi,
                    "-sOutputFile=" + os.path.join(folder, "p.tif"),
                    "-c", "0 0 .setfilladjust2", "-f", pdf], check=True)
    return {re.search(r"p\((.*)\)\.tif$", f).group(1): f
            for f in glob.glob(os.path.join(folder, "p(*).tif"))}


def plate(path):
    return np.asarray(Image.open(path).convert("L"))


def beyond_one_pixel(a, b):
    """The pixels of a whose value no pixel of b within one pixel holds."""
    found = np.zeros(a.shape, dtype=bool)
    h, w = a.shape
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            # b shifted by (dy, dx), the rim left unmatched.
            ys, yd = slice(max(dy, 0), h + min(dy, 0)), slice(max(-dy, 0), h + min(-dy, 0))
            xs, xd = slice(max(dx, 0), w + min(dx, 0)), slice(max(-dx, 0), w + min(-dx, 0))
            found[yd, xd] |= a[yd, xd] == b[ys, xs]
    return ~found


def trap_counts(pdf):
    counts = collections.Counter()
    with pikepdf.open(pdf) as doc:
        for operands, op in pikepdf.parse_content_stream(doc.pages[0]):
            if str(op) == "BDC" and str(operands[0]).startswith("/KRVS_Trap"):
                mark = dict(operands[1])
                counts[(int(mark.get("/T", 0)), int(mark.get("/B", -1)))] += 1
    return counts


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    dpi = int(sys.argv[3]) if len(sys.argv) > 3 else 1200
    equal = True
    with tempfile.TemporaryDirectory() as work:
        try:
            pa = separate(before, os.path.join(work, "a"), dpi)
            pb = separate(after, os.path.join(work, "b"), dpi)
        except subprocess.CalledProcessError as e:
            print("tiffsep failed: %s" % e, file=sys.stderr)
            return 2
        if sorted(pa) != sorted(pb):
            print("plates %s beside %s" % (sorted(pa), sorted(pb)))
            equal = False
        for ink in sorted(set(pa) & set(pb)):
            a, b = plate(pa[ink]), plate(pb[ink])
            if a.shape != b.shape:
                print("plate %s: sizes %s and %s" % (ink, a.shape, b.shape))
                equal = False
                continue
            differ = int(np.count_nonzero(a != b))
            far = int(np.count_nonzero(beyond_one_pixel(a, b) | beyond_one_pixel(b, a)))
            print("plate %s: %d pixels differ, %d beyond one pixel" % (ink, differ, far))
            equal = equal and far == 0
    ca, cb = trap_counts(before), trap_counts(after)
    print("pairs %d %d" % (len(ca), len(cb)))
    for pair in sorted(set(ca) | set(cb)):
        if ca[pair] != cb[pair]:
            print("count %d %d %d %d" % (pair[0], pair[1], ca[pair], cb[pair]))
            equal = False
    print("equal" if equal else "differ")
    return 0 if equal else 1


if __name__ == "__main__":
    sys.exit(main())
