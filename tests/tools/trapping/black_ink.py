"""How much black ink boxes of page 1 of two files carry, drawn by mutool draw.

Usage: black_ink.py before.pdf after.pdf folder resolution x0 y0 x1 y1 [...]
Draws page 1 of both files in CMYK, anti-aliased, at the resolution given: a pattern finer than
the pixels draws as the tint of its coverage, however its marks are painted (image samples or
filled outlines). Prints "differing N", the number of pixels where some ink differs by more than
8 levels, then per box (points from the lower left corner) "index before after": the box's mean
black ink in each drawing, 0 none to 1 solid.
"""
import os
import subprocess
import sys

import numpy as np


def draw(pdf, folder, resolution):
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, "page.pam")
    subprocess.run(["mutool", "draw", "-q", "-c", "cmyk", "-r", str(resolution), "-o", out, pdf,
                    "1"], check=True, capture_output=True)
    with open(out, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in data[:end].split(b"\n")[1:-2])
    width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return np.frombuffer(data[end:], dtype=np.uint8).reshape(height, width, 4).astype(np.int16)


def main():
    before, after, work = sys.argv[1], sys.argv[2], sys.argv[3]
    resolution = int(sys.argv[4])
    v = [float(x) for x in sys.argv[5:]]
    a = draw(before, os.path.join(work, "before"), resolution)
    b = draw(after, os.path.join(work, "after"), resolution)
    if a.shape != b.shape:
        sys.exit("the drawings differ in size: %s %s" % (a.shape, b.shape))
    print("differing", int((np.abs(a - b) > 8).any(axis=2).sum()))
    scale = resolution / 72.0
    height = a.shape[0]
    for index in range(len(v) // 4):
        x0, y0, x1, y1 = v[4 * index:4 * index + 4]
        rows = slice(int(round(height - y1 * scale)), int(round(height - y0 * scale)))
        cols = slice(int(round(x0 * scale)), int(round(x1 * scale)))
        black = [p[rows, cols, 3].mean() / 255 for p in (a, b)]
        print(index, "%.4f %.4f" % tuple(black))


main()
