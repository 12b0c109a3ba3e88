"""How far the ink a trapped page adds lies from the colour edges of the untrapped page.

Separates page 1 of both files with Ghostscript's tiffsep (no anti-aliasing, pixel centres) at
the resolution given. A colour edge runs between two neighbouring pixels of the untrapped page
whose ink amounts differ on any plate, in that drawing or in one that paints every pixel a
shape touches (parts of objects narrower than a pixel, which miss the pixel centres, have
edges too, and their traps follow them); a pixel changed by the trapping is one whose ink amount
(255 less tiffsep's value) differs by more than 8 levels on any plate. The distance of a changed
pixel is the Euclidean distance from its centre to the nearest pixel beside an edge (scipy's
distance transform; a numpy-only brute force where scipy is missing). A part of an object
narrower than a pixel that a later object leaves visible misses every pixel centre, and in the
drawing that paints every touched pixel the later object grows over it: a pixel that comes out
farther than the allowance is measured again in a drawing of its neighbourhood at 16 times the
resolution (the 40 farthest; the others stay as they are). Prints one line
  changed far farthest
(changed pixels; those farther than the allowance, in pixels; the largest distance in points),
then one line per far pixel of the 20 farthest, "x y distance" in points (PDF space, y up).
Usage: trap_reach.py untrapped.pdf trapped.pdf workdir resolution allowance_points
"""
import os
import sys

import numpy as np
import pikepdf

from tiffsep_plates import separate


def edge_pixels(plates, shape):
    edge = np.zeros(shape, dtype=bool)
    for p in plates.values():
        dx = p[:, 1:] != p[:, :-1]
        dy = p[1:, :] != p[:-1, :]
        edge[:, 1:] |= dx
        edge[:, :-1] |= dx
        edge[1:, :] |= dy
        edge[:-1, :] |= dy
    return edge


def distance_to(edge):
    try:
        from scipy import ndimage
        return ndimage.distance_transform_edt(~edge)
    except ImportError:
        # Rows first, then columns: the exact two-pass transform, in numpy only.
        h, w = edge.shape
        big = float(h + w)
        cols = np.arange(w)
        g = np.full((h, w), big)
        for y in range(h):
            xs = np.where(edge[y])[0]
            if xs.size:
                i = np.clip(np.searchsorted(xs, cols), 1, xs.size) - 1
                j = np.clip(i + 1, 0, xs.size - 1)
                g[y] = np.minimum(np.abs(cols - xs[i]), np.abs(cols - xs[j]))
        rows = np.arange(h)
        d = np.empty((h, w))
        for x in range(w):
            d[:, x] = np.sqrt(np.min(g[:, x][None, :] ** 2 + (rows[:, None] - rows[None, :]) ** 2,
                                     axis=1))
        return d


REFINED = 40
FINER = 16


def fine_distance(pdf, work, res, px, py, reach):
    """The distance in pixels of the page's resolution from (px, py) (points, PDF space) to the
    nearest colour edge of page 1 drawn at FINER times the resolution, looked for within reach
    points (beyond it: reach and a pixel)."""
    with pikepdf.open(pdf) as doc:
        page = doc.pages[0]
        box = [float(v) for v in page.MediaBox]
        page.MediaBox = [box[0] + px - reach, box[1] + py - reach,
                         box[0] + px + reach, box[1] + py + reach]
        if "/CropBox" in page:
            del page["/CropBox"]
        window = os.path.join(work, "window.pdf")
        doc.save(window)
    plates = separate(window, os.path.join(work, "w"), res * FINER, dtype=np.int16)
    shape = next(iter(plates.values())).shape
    ys, xs = np.nonzero(edge_pixels(plates, shape))
    if ys.size == 0:
        return (reach * res / 72.0) + 1
    step = 72.0 / (res * FINER)
    dx = (xs + 0.5) * step - reach
    dy = reach - (ys + 0.5) * step
    return float(np.sqrt(dx * dx + dy * dy).min()) * res / 72.0


def main():
    before, after, work = sys.argv[1], sys.argv[2], sys.argv[3]
    res = int(sys.argv[4])
    allowance = float(sys.argv[5]) * res / 72.0
    # Amounts are only compared here: 16-bit plates, half the memory of the default.
    a = separate(before, os.path.join(work, "a"), res, dtype=np.int16)
    b = separate(after, os.path.join(work, "b"), res, dtype=np.int16)
    shape = next(iter(a.values())).shape
    zero = np.zeros(shape, dtype=np.int16)
    changed = np.zeros(shape, dtype=bool)
    for ink in set(a) | set(b):
        changed |= np.abs(b.get(ink, zero) - a.get(ink, zero)) > 8
    touched = separate(before, os.path.join(work, "t"), res, 0.5, dtype=np.int16)
    d = distance_to(edge_pixels(a, shape) | edge_pixels(touched, shape))
    dist = np.where(changed, d, 0.0)
    far = dist > allowance
    scale = 72.0 / res
    ys, xs = np.nonzero(far)
    for k in np.argsort(-dist[ys, xs])[:REFINED]:
        y, x = ys[k], xs[k]
        dist[y, x] = fine_distance(before, work, res, (x + 0.5) * scale,
                                   (shape[0] - y - 0.5) * scale, allowance * scale + 2 * scale)
        far[y, x] = dist[y, x] > allowance
    print(int(changed.sum()), int(far.sum()), round(float(dist.max()) * scale, 3))
    ys, xs = np.nonzero(far)
    order = np.argsort(-dist[ys, xs])[:20]
    for k in order:
        y, x = ys[k], xs[k]
        print(round((x + 0.5) * scale, 2), round((shape[0] - y - 0.5) * scale, 2),
              round(float(dist[y, x]) * scale, 3))


if __name__ == "__main__":
    main()
