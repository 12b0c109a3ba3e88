#!/usr/bin/python3
"""Label images for the job-ticket tests and their independent readings.

  images.py tiff OUT MODE W H PPI        a TIFF of a gradient (MODE L, RGB or CMYK) by Pillow
  images.py ct OUT SEPARATIONS W H MM     a Scitex CT file of the same gradient (sizes in mm)
  images.py marks FOLDER SIZE             the four tiling-mark PDFs (SIZE points square) by ReportLab
  images.py check PDF SOURCE KIND         compares the image of the PDF's first page with the
                                          source as Pillow (KIND tiff) or ImageMagick (KIND ct)
                                          reads it; prints the problems found
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def gradient(mode, w, h):
    bands = {"L": 1, "RGB": 3, "CMYK": 4}[mode]
    data = bytearray()
    for y in range(h):
        for x in range(w):
            for b in range(bands):
                data.append((x * 7 + y * 13 + b * 61) % 256)
    return bytes(data)


def tiff(out, mode, w, h, ppi):
    img = Image.frombytes(mode, (w, h), gradient(mode, w, h))
    img.save(out, dpi=(ppi, ppi), compression="tiff_lzw")


def ct(out, separations, w, h, mm):
    head = bytearray(2048)
    head[0:80] = b"Test CT".ljust(80)
    head[80:82] = b"CT"
    p = 1024
    head[p] = 0  # millimetres
    head[p + 1] = separations
    mask = {1: 0x08, 3: 0x07, 4: 0x0F}[separations]
    head[p + 2:p + 4] = mask.to_bytes(2, "big")
    height_mm = mm * h / w
    head[p + 4:p + 18] = ("%.6f" % height_mm).encode().ljust(14)
    head[p + 18:p + 32] = ("%.6f" % mm).encode().ljust(14)
    head[p + 32:p + 44] = str(h).encode().ljust(12)
    head[p + 44:p + 56] = str(w).encode().ljust(12)
    mode = {1: "L", 3: "RGB", 4: "CMYK"}[separations]
    pixels = gradient(mode, w, h)
    body = bytearray()
    for y in range(h):
        for s in range(separations):
            row = bytes(pixels[(y * w + x) * separations + s] for x in range(w))
            body += row + (b"\0" if w % 2 else b"")
    with open(out, "wb") as f:
        f.write(bytes(head) + bytes(body))


def marks(folder, size):
    from reportlab.pdfgen import canvas
    for name in ("Bottom", "Left", "Right", "Top"):
        c = canvas.Canvas(os.path.join(folder, "KRVS_TilingMark%s.pdf" % name),
                          pagesize=(size, size))
        c.setStrokeColorCMYK(0, 0, 0, 1)
        c.line(0, size / 2, size, size / 2)
        c.line(size / 2, 0, size / 2, size)
        c.showPage()
        c.save()


def check(pdf, source, kind):
    problems = []
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(["pdfimages", "-tiff", "-f", "1", "-l", "1", pdf, os.path.join(d, "i")],
                       check=True)
        files = sorted(f for f in os.listdir(d) if f.endswith(".tif"))
        if len(files) != 1:
            print("the PDF holds %d images" % len(files))
            return
        ours = Image.open(os.path.join(d, files[0]))
        ours.load()
        if kind == "tiff":
            theirs = Image.open(source)
            theirs.load()
            mode = theirs.mode
            expected = theirs.tobytes()
        else:
            info = subprocess.run(["identify", "-format", "%[colorspace] %w %h", "sct:" + source],
                                  capture_output=True, text=True, check=True).stdout.split()
            space, w, h = info[0], int(info[1]), int(info[2])
            mode = {"CMYK": "CMYK", "sRGB": "RGB", "Gray": "L"}.get(space, "RGB")
            # ImageMagick reads one separation as RGB with equal bands: compare it as gray.
            if mode == "RGB" and ours.mode == "L":
                mode = "L"
            fmt = {"CMYK": "cmyk", "RGB": "rgb", "L": "gray"}[mode]
            expected = subprocess.run(["convert", "sct:" + source, "-depth", "8", fmt + ":-"],
                                      capture_output=True, check=True).stdout
        if ours.mode != mode:
            problems.append("image mode %s, expected %s" % (ours.mode, mode))
        else:
            got = ours.tobytes()
            if len(got) != len(expected):
                problems.append("%d sample bytes, expected %d" % (len(got), len(expected)))
            else:
                worst = max(abs(a - b) for a, b in zip(got, expected)) if got else 0
                if worst > 1:
                    problems.append("samples differ by up to %d" % worst)
    sys.stdout.write("".join(p + "\n" for p in problems))


def main():
    cmd = sys.argv[1]
    if cmd == "tiff":
        tiff(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]))
    elif cmd == "ct":
        ct(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]))
    elif cmd == "marks":
        marks(sys.argv[2], float(sys.argv[3]))
    elif cmd == "check":
        check(sys.argv[2], sys.argv[3], sys.argv[4])


if __name__ == "__main__":
    main()
