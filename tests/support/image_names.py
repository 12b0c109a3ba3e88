#!/usr/bin/python3
"""What the image XObjects of a written file name, read by pikepdf, and how far its page draws
from another file's (mutool draw, compared with numpy).

image_names.py AFTER.pdf [BEFORE.pdf]
prints one line: "images N abbreviated [...] difference D" (D is -1 without BEFORE, or when a
render fails). Only an inline image's own dictionary may use the short names; an image XObject's
colour space array names its base by a space, never by a resource's name."""
import subprocess
import sys
import tempfile

import numpy
import pikepdf
from PIL import Image

SHORT_VALUES = {"/G", "/RGB", "/CMYK", "/I", "/AHx", "/A85", "/LZW", "/Fl", "/RL", "/CCF", "/DCT"}
SHORT_KEYS = {"/W", "/H", "/BPC", "/CS", "/D", "/DP", "/F", "/IM", "/I"}
FAMILIES = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Indexed", "/Separation", "/DeviceN",
            "/ICCBased", "/CalGray", "/CalRGB", "/Lab"}


def names_in(value, out):
    if isinstance(value, pikepdf.Name):
        if str(value) in SHORT_VALUES:
            out.append(str(value))
    elif isinstance(value, pikepdf.Array):
        for item in value:
            names_in(item, out)
    elif isinstance(value, pikepdf.Dictionary):
        for key in value.keys():
            names_in(value[key], out)


def check_image(image, out):
    for key in image.keys():
        if key in SHORT_KEYS:
            out.append(key)
    for key in ("/ColorSpace", "/Filter", "/DecodeParms"):
        if key in image:
            names_in(image[key], out)
    space = image.get("/ColorSpace")
    if isinstance(space, pikepdf.Name) and str(space) not in FAMILIES:
        out.append("space " + str(space))
    if isinstance(space, pikepdf.Array) and len(space) > 1 and str(space[0]) in ("/Indexed", "/I"):
        base = space[1]
        if isinstance(base, pikepdf.Name) and str(base) not in FAMILIES:
            out.append("base " + str(base))


def render(pdf, folder, tag):
    out = f"{folder}/{tag}.png"
    r = subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out, pdf, "1"],
                       capture_output=True)
    if r.returncode != 0:
        return None
    return numpy.asarray(Image.open(out).convert("RGB"), dtype=numpy.int16)


def main():
    after = sys.argv[1]
    images = 0
    abbreviated = []
    with pikepdf.open(after) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Stream) and obj.get("/Subtype") == "/Image":
                images += 1
                check_image(obj, abbreviated)
    difference = -1
    if len(sys.argv) > 2:
        with tempfile.TemporaryDirectory() as folder:
            a, b = render(sys.argv[2], folder, "before"), render(after, folder, "after")
            if a is not None and b is not None and a.shape == b.shape:
                difference = int(numpy.abs(a - b).max())
    print(f"images {images} abbreviated {sorted(set(abbreviated))} difference {difference}")


if __name__ == "__main__":
    main()
