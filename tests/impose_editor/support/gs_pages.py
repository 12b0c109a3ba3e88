#!/usr/bin/python3
"""Numbered pages as ghostscript's pdfwrite makes them from a PostScript program.

Usage: gs_pages.py OUT COUNTS WIDTH HEIGHT [outline]
  COUNTS   records' page counts, comma-separated ("8" for eight pages in one run)
  outline  a top-level bookmark ("vPDF Record N") on each record's first page
Every page shows "P<n>" centred, its baseline at half the height of the page as it is viewed,
and has a crop box 20 points inside its media box. Every second page is set landscape (media box
HEIGHT x WIDTH) with /Rotate 90 and its drawing turned, so that it is viewed upright at WIDTH x
HEIGHT like the others, as scanners and landscape-set documents give them.
"""
import subprocess
import sys

out, counts, w, h = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
outline = len(sys.argv) > 5 and sys.argv[5] == "outline"

ps = ["%!PS", "/Helvetica findfont 24 scalefont setfont"]
n = 0
for record, per in enumerate(map(int, counts.split(",")), 1):
    for p in range(per):
        n += 1
        turned = n % 2 == 0
        mw, mh = (h, w) if turned else (w, h)
        ps.append("<< /PageSize [%f %f] >> setpagedevice" % (mw, mh))
        ps.append("[/CropBox [20 20 %f %f] /PAGE pdfmark" % (mw - 20, mh - 20))
        if turned:
            # Viewed turned a quarter clockwise: the viewed point (X, Y) is (mw - Y, X) here.
            ps.append("[/Rotate 90 /PAGE pdfmark")
            ps.append("%f %f translate 90 rotate" % (mw - h / 2, w / 2))
        else:
            ps.append("%f %f translate" % (w / 2, h / 2))
        ps.append("(P%d) dup stringwidth pop 2 div neg 0 moveto show" % n)
        if outline and p == 0:
            ps.append("[/Title (vPDF Record %d) /Page %d /View [/XYZ null null null] /OUT pdfmark"
                      % (record, n))
        ps.append("showpage")
source = out + ".ps"
with open(source, "w") as f:
    f.write("\n".join(ps) + "\n")
subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                "-dAutoRotatePages=/None", "-sOutputFile=" + out, source], check=True)
