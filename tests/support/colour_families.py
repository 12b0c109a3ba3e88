"""One-page PDF files of every colour family, and the process plates Ghostscript's tiffsep inks.

Usage:
  colour_families.py make FOLDER PRESS
      Writes FOLDER/NAME.pdf for each family and prints the names, one a line: each page paints
      one 80 x 80 pt square (or its shading, pattern or image) in that family: DeviceGray,
      DeviceRGB (red and grey), DeviceCMYK, CalGray, CalRGB, Lab (blue, red, grey), ICC-based
      with 1 (Ghostscript's own grey profile), 3 (Ghostscript's RGB) and 4 components (the
      press's profile PRESS), Indexed over CMYK, a Separation, a DeviceN of Cyan and a spot, an
      axial shading (sh), a shading pattern, and images in CMYK, grey and Indexed.
  colour_families.py plates PDF PRESS RGB FOLDER
      The process plates tiffsep inks on page 1 printing to the press's profile PRESS, device
      CMYK taken as the press's own and device RGB in the profile RGB, relative colorimetric
      with black point compensation (as the plug-in converts them), as "Cyan Magenta ..." in
      that order; the scratch files go to FOLDER.
"""
import glob
import os
import subprocess
import sys

ICC = "/usr/share/color/icc/ghostscript/"


def pdf(path, resources, content, extra=None):
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << " +
               resources + b" >> /Contents 4 0 R >>",
            4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"}
    objs.update(extra or {})
    for n in range(1, max(objs) + 1):
        objs.setdefault(n, b"null")
    out, offsets = b"%PDF-1.5\n", {}
    for n in sorted(objs):
        offsets[n] = len(out)
        out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
    xref, size = len(out), max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        out += b"%010d 00000 n \n" % offsets[n]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def profile(path, n):
    with open(path if os.path.isabs(path) else ICC + path, "rb") as f:
        return {7: stream(b"/N %d" % n, f.read())}


SQUARE = b" 10 10 80 80 re f"
LAB = b"[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>]"
GOLD = (b"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        b"/C1 [0 0.3 0.9 0] /N 1 >>]")


def space(entry):
    return b"/ColorSpace << /CS0 " + entry + b" >>"


def image(space_entry, bits, data, w=2, h=2):
    return {8: stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent %d "
                      b"/ColorSpace " % (w, h, bits) + space_entry, data)}


FAMILIES = {
    "devicegray": (b"", b"0.5 g" + SQUARE, None),
    "devicergb_red": (b"", b"1 0 0 rg" + SQUARE, None),
    "devicergb_grey": (b"", b"0.5 0.5 0.5 rg" + SQUARE, None),
    "devicecmyk": (b"", b"0 0.5 1 0 k" + SQUARE, None),
    "calgray": (space(b"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]"),
                b"/CS0 cs 0.5 scn" + SQUARE, None),
    "calrgb_red": (space(b"[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] "
                         b"/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 "
                         b"0.9505] >>]"),
                   b"/CS0 cs 1 0 0 scn" + SQUARE, None),
    "lab_blue": (space(LAB), b"/CS0 cs 30 20 -60 scn" + SQUARE, None),
    "lab_red": (space(LAB), b"/CS0 cs 50 60 40 scn" + SQUARE, None),
    "lab_grey": (space(LAB), b"/CS0 cs 50 0 0 scn" + SQUARE, None),
    "icc_grey": (space(b"[/ICCBased 7 0 R]"), b"/CS0 cs 0.5 scn" + SQUARE,
                 profile("default_gray.icc", 1)),
    "icc_rgb_red": (space(b"[/ICCBased 7 0 R]"), b"/CS0 cs 1 0 0 scn" + SQUARE,
                    profile("default_rgb.icc", 3)),
    "icc_cmyk": (space(b"[/ICCBased 7 0 R]"), b"/CS0 cs 0 0.5 1 0 scn" + SQUARE, "PRESS"),
    "indexed": (space(b"[/Indexed /DeviceCMYK 1 <0000000000FF0000>]"), b"/CS0 cs 1 scn" + SQUARE,
                None),
    "separation": (space(GOLD), b"/CS0 cs 1 scn" + SQUARE, None),
    "devicen": None,  # devicen_file
    "shading": (b"/Shading << /Sh0 5 0 R >>", b"q 10 10 80 80 re W n /Sh0 sh Q",
                {5: b"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [10 0 90 0] /Function "
                    b"<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0 0] /C1 [0 0 0 1] /N 1 >> >>"}),
    "pattern": (b"/Pattern << /P0 6 0 R >>", b"/Pattern cs /P0 scn" + SQUARE,
                {5: b"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [10 0 90 0] /Function "
                    b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> >>",
                 6: b"<< /PatternType 2 /Shading 5 0 R >>"}),
    "image_cmyk": (b"/XObject << /Im0 8 0 R >>", b"q 80 0 0 80 10 10 cm /Im0 Do Q",
                   image(b"/DeviceCMYK", 8, bytes([255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0,
                                                   0, 0, 0, 255]))),
    "image_grey": (b"/XObject << /Im0 8 0 R >>", b"q 80 0 0 80 10 10 cm /Im0 Do Q",
                   image(b"/DeviceGray", 8, bytes([0, 64, 128, 255]))),
    "image_indexed": (b"/XObject << /Im0 8 0 R >>", b"q 80 0 0 80 10 10 cm /Im0 Do Q",
                      image(b"[/Indexed /DeviceCMYK 1 <00FF000000FF0000>]", 8,
                            bytes([0, 1, 1, 0]))),
}


def devicen_file(path):
    # Cyan and Gold: the function gives Cyan its own value and Gold's look through M and Y.
    calc = b"{ exch 0 3 1 roll dup 0.3 mul exch 0.9 mul 0 }"
    entries = space(b"[/DeviceN [/Cyan /Gold] /DeviceCMYK 5 0 R]")
    pdf(path, entries, b"/CS0 cs 0.5 1 scn" + SQUARE,
        {5: stream(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", calc)})


def make(folder, press):
    for name, family in FAMILIES.items():
        path = os.path.join(folder, name + ".pdf")
        if family is None:
            devicen_file(path)
        else:
            resources, content, extra = family
            pdf(path, resources, content, profile(press, 4) if extra == "PRESS" else extra)
        print(name)


def plates(path, press, rgb, folder):
    from PIL import Image
    import shutil
    for old in glob.glob(os.path.join(folder, "fam*.tif")):
        os.remove(old)
    # Ghostscript's profiles with the press's CMYK and the plug-in's RGB as its defaults.
    icc = os.path.join(folder, "icc")
    if not os.path.isdir(icc):
        shutil.copytree(ICC, icc)
        shutil.copyfile(press, os.path.join(icc, "default_cmyk.icc"))
        shutil.copyfile(rgb, os.path.join(icc, "default_rgb.icc"))
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r36",
                    "-sICCProfilesDir=" + icc + "/", "-dRenderIntent=1", "-dBlackPtComp=1", "-o",
                    os.path.join(folder, "fam%d.tif"), path], check=True)
    inked = []
    for ink in ("Cyan", "Magenta", "Yellow", "Black"):
        plate = os.path.join(folder, "fam1(%s).tif" % ink)
        if os.path.exists(plate) and Image.open(plate).convert("L").getextrema()[0] < 255:
            inked.append(ink)
    for old in glob.glob(os.path.join(folder, "fam*.tif")):
        os.remove(old)
    print(" ".join(inked))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "plates":
        plates(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
