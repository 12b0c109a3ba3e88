"""How much of one ink boxes of page 1 of two files carry, drawn by mutool draw.

Usage: box_ink.py [--plate C|M|Y|K] [--aliased] before.pdf after.pdf folder resolution
                  x0 y0 x1 y1 [...]
Draws page 1 of both files in CMYK at the resolution given. Anti-aliased (the default), a
pattern finer than the pixels draws as the tint of its coverage, however its marks are painted
(image samples or filled outlines), and a box's measure is its mean ink. Aliased, each pixel is
painted or not by the renderer's own rule (a stroke at least its thinnest line, a fill by the
pixel centres it covers), and a box's measure is the share of its pixels that carry the ink.
Prints "differing N", the number of pixels where some ink differs by more than 8 levels, then
per box (points from the lower left corner) "index before after", 0 none to 1 solid or all.
The plate is black unless given.
"""
import os
import subprocess
import sys

import numpy as np

PLATES = "CMYK"


def draw(pdf, folder, resolution, aliased):
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, "page.pam")
    subprocess.run(["mutool", "draw", "-q", "-c", "cmyk", "-r", str(resolution)] +
                   (["-A", "0"] if aliased else []) + ["-o", out, pdf, "1"], check=True,
                   capture_output=True)
    with open(out, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in data[:end].split(b"\n")[1:-2])
    width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return np.frombuffer(data[end:], dtype=np.uint8).reshape(height, width, 4).astype(np.int16)


def main():
    args = sys.argv[1:]
    plate, aliased = PLATES.index("K"), False
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--plate":
            plate = PLATES.index(args.pop(0))
        elif option == "--aliased":
            aliased = True
        else:
            sys.exit("unknown option " + option)
    before, after, work = args[0], args[1], args[2]
    resolution = int(args[3])
    v = [float(x) for x in args[4:]]
    a = draw(before, os.path.join(work, "before"), resolution, aliased)
    b = draw(after, os.path.join(work, "after"), resolution, aliased)
    if a.shape != b.shape:
        sys.exit("the drawings differ in size: %s %s" % (a.shape, b.shape))
    print("differing", int((np.abs(a - b) > 8).any(axis=2).sum()))
    scale = resolution / 72.0
    height = a.shape[0]
    for index in range(len(v) // 4):
        x0, y0, x1, y1 = v[4 * index:4 * index + 4]
        rows = slice(int(round(height - y1 * scale)), int(round(height - y0 * scale)))
        cols = slice(int(round(x0 * scale)), int(round(x1 * scale)))
        ink = [(p[rows, cols, plate] > 0).mean() if aliased else p[rows, cols, plate].mean() / 255
               for p in (a, b)]
        print(index, "%.6f %.6f" % tuple(ink))


main()
