"""Where an edit landed on a page, from mutool's drawings of the page before and after it (numpy).

Usage: mark_landing.py before.pdf after.pdf page

Both pages drawn at 72 dpi in RGB; the pixels that differ by more than 40 in a channel form the
mark. Prints one line: the two drawings' widths and heights, the centre (x, y, y down) of the
differing pixels, the share of their bounding box they fill, and their mean RGB; or "none"
when the drawings do not differ (sizes still printed).
"""
import subprocess
import sys

import numpy as np


def draw(path, page):
    out = subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm", "-o", "-",
                          path, page], capture_output=True, check=False)
    if out.returncode != 0 or not out.stdout:
        sys.exit("mutool could not draw page %s of %s" % (page, path))
    data = out.stdout
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    w, h = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[i + 1:i + 1 + w * h * 3], dtype=np.uint8)
    return pixels.reshape(h, w, 3).astype(int)


def main():
    before = draw(sys.argv[1], sys.argv[3])
    after = draw(sys.argv[2], sys.argv[3])
    sizes = "%d %d %d %d" % (before.shape[1], before.shape[0], after.shape[1], after.shape[0])
    if before.shape != after.shape:
        print(sizes + " none")
        return
    differs = (np.abs(before - after) > 40).any(axis=2)
    ys, xs = np.nonzero(differs)
    if len(xs) == 0:
        print(sizes + " none")
        return
    box = (xs.max() - xs.min() + 1) * (ys.max() - ys.min() + 1)
    colour = after[differs].mean(axis=0)
    print("%s %.1f %.1f %.3f %.0f %.0f %.0f" % (sizes, (xs.min() + xs.max() + 1) / 2,
                                              (ys.min() + ys.max() + 1) / 2, len(xs) / box,
                                              colour[0], colour[1], colour[2]))


if __name__ == "__main__":
    main()
