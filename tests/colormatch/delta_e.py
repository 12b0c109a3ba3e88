"""CIEDE2000 between two CMYK renderings of one page, seen through the press profile.

Usage: delta_e.py PROFILE MASK REFERENCE OURS [X0:Y0:X1:Y1 ...]
REFERENCE and OURS are a CMYK TIFF, or the prefix of Ghostscript tiffsep plates
(PREFIX(Cyan).tif ...). MASK is an RGB or CMYK rendering of the source page: pixels at colour
edges in it (a 3x3 neighbourhood that differs by more than 6 levels) are left out, where
resampling differs between renderers; so are the pixels of the boxes given after OURS (pixel
columns X0 to X1 and rows Y0 to Y1, ends excluded). Prints "mean p99 count".
"""
import functools
import os
import sys

import numpy as np
from PIL import Image, ImageCms


def cmyk(path):
    if os.path.exists(path):
        return Image.open(path).convert("CMYK")
    plates = [Image.open("%s(%s).tif" % (path, n)).convert("L")
              for n in ("Cyan", "Magenta", "Yellow", "Black")]
    # tiffsep plates hold 255 for no ink.
    plates = [Image.eval(p, lambda v: 255 - v) for p in plates]
    return Image.merge("CMYK", plates)


@functools.lru_cache(maxsize=None)
def to_lab(profile):
    return ImageCms.buildTransform(profile, ImageCms.createProfile("LAB"), "CMYK", "LAB",
                                   renderingIntent=ImageCms.Intent.ABSOLUTE_COLORIMETRIC)


def lab(image, profile):
    raw = np.asarray(ImageCms.applyTransform(image, to_lab(profile)), dtype=np.uint8)
    # Pillow's LAB keeps a and b as signed bytes.
    ab = raw[..., 1:].view(np.int8).astype(np.float64)
    return raw[..., 0] * 100.0 / 255, ab[..., 0], ab[..., 1]


def de2000(l1, a1, b1, l2, a2, b2):
    c1, c2 = np.hypot(a1, b1), np.hypot(a2, b2)
    cm = (c1 + c2) / 2
    g = 0.5 * (1 - np.sqrt(cm ** 7 / (cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dl, dc = l2 - l1, c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dhh = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    lm, cmp_ = (l1 + l2) / 2, (c1p + c2p) / 2
    hs = h1p + h2p
    hm = np.where(c1p * c2p == 0, hs,
                  np.where(np.abs(h1p - h2p) <= 180, hs / 2,
                           np.where(hs < 360, (hs + 360) / 2, (hs - 360) / 2)))
    t = (1 - 0.17 * np.cos(np.radians(hm - 30)) + 0.24 * np.cos(np.radians(2 * hm))
         + 0.32 * np.cos(np.radians(3 * hm + 6)) - 0.20 * np.cos(np.radians(4 * hm - 63)))
    sl = 1 + 0.015 * (lm - 50) ** 2 / np.sqrt(20 + (lm - 50) ** 2)
    sc, sh = 1 + 0.045 * cmp_, 1 + 0.015 * cmp_ * t
    rt = (-2 * np.sqrt(cmp_ ** 7 / (cmp_ ** 7 + 25.0 ** 7))
          * np.sin(np.radians(60 * np.exp(-(((hm - 275) / 25) ** 2)))))
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dhh / sh) ** 2
                   + rt * (dc / sc) * (dhh / sh))


def main():
    profile, mask_path, ref_path, ours_path = sys.argv[1:5]
    ref, ours = cmyk(ref_path), cmyk(ours_path)
    if ref.size != ours.size:
        print("size %s %s" % (ref.size, ours.size))
        return 1
    m = np.asarray(Image.open(mask_path).convert("RGB"), dtype=np.int32)
    edge = np.zeros(m.shape[:2], dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            shifted = np.roll(np.roll(m, dy, axis=0), dx, axis=1)
            edge |= np.abs(shifted - m).max(axis=2) > 6
    edge[0, :] = edge[-1, :] = True
    edge[:, 0] = edge[:, -1] = True
    for box in sys.argv[5:]:
        x0, y0, x1, y1 = (int(v) for v in box.split(":"))
        edge[y0:y1, x0:x1] = True
    d = de2000(*lab(ref, profile), *lab(ours, profile))[~edge]
    print("%.3f %.3f %d" % (d.mean(), np.percentile(d, 99), d.size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
