#!/usr/bin/python3
"""Whether two trapped outputs of one page print the same ink: for a change that only rewrites
the traps' contours (an earlier build's output beside a newer one's).

Both files are separated by Ghostscript's tiffsep (no anti-aliasing, pixel centres) at the given
resolution, 1200 dpi unless told, every page. Each plate of one must be the other's within one
pixel along every edge: a pixel whose value differs must find its own value within one pixel of it
on the other plate, both ways round. The "/KRVS_Trap" marks are counted per page and pair (the
upper and lower layers' numbers the mark names, /T and /B), in the page's content and in the forms
it draws, as often as it draws them; the counts must be equal.

Prints one line per page and plate ("plate P NAME: D pixels differ, F beyond one pixel"), then
"pairs N M" (pairs with traps in each) and one "count P T B a b" line per page and pair whose
counts differ, and "equal" or "differ" last. Exit code 0 when equal, 1 when not, 2 on a failed
step.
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
                    "-sOutputFile=" + os.path.join(folder, "p%d.tif"),
                    "-c", "0 0 .setfilladjust2", "-f", pdf], check=True)
    plates = {}
    for f in glob.glob(os.path.join(folder, "p*(*).tif")):
        m = re.search(r"p(\d+)\((.*)\)\.tif$", f)
        plates[(int(m.group(1)), m.group(2))] = f
    return plates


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


def count_marks(content_of, resources, key, counts, depth):
    """Counts the trap marks of one content stream into counts[key + (T, B)], and of the forms
    it draws, each time it draws them."""
    if depth > 32:
        return
    forms = resources.get("/XObject", {}) if resources is not None else {}
    for operands, op in pikepdf.parse_content_stream(content_of):
        name = str(op)
        if name == "BDC" and str(operands[0]).startswith("/KRVS_Trap"):
            mark = operands[1]
            if isinstance(mark, pikepdf.Dictionary):
                counts[key + (int(mark.get("/T", 0)), int(mark.get("/B", -1)))] += 1
        elif name == "Do" and str(operands[0]) in forms:
            form = forms[str(operands[0])]
            if form.get("/Subtype") == "/Form":
                count_marks(form, form.get("/Resources", resources), key, counts, depth + 1)


def trap_counts(pdf):
    counts = collections.Counter()
    with pikepdf.open(pdf) as doc:
        for number, page in enumerate(doc.pages, 1):
            # Resources may be inherited from the page tree.
            node, resources = page.obj, None
            while node is not None and resources is None:
                resources = node.get("/Resources")
                node = node.get("/Parent")
            count_marks(page, resources, (number,), counts, 0)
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
        for page, ink in sorted(set(pa) & set(pb)):
            a, b = plate(pa[(page, ink)]), plate(pb[(page, ink)])
            if a.shape != b.shape:
                print("plate %d %s: sizes %s and %s" % (page, ink, a.shape, b.shape))
                equal = False
                continue
            differ = int(np.count_nonzero(a != b))
            far = int(np.count_nonzero(beyond_one_pixel(a, b) | beyond_one_pixel(b, a)))
            print("plate %d %s: %d pixels differ, %d beyond one pixel" % (page, ink, differ, far))
            equal = equal and far == 0
    ca, cb = trap_counts(before), trap_counts(after)
    print("pairs %d %d" % (len(ca), len(cb)))
    for pair in sorted(set(ca) | set(cb)):
        if ca[pair] != cb[pair]:
            print("count %d %d %d %d %d" % (pair + (ca[pair], cb[pair])))
            equal = False
    print("equal" if equal else "differ")
    return 0 if equal else 1


if __name__ == "__main__":
    sys.exit(main())
