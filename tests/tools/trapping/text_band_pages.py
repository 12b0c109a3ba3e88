"""A line of black Helvetica Bold that lies partly over a colour and partly over paper, made by
Ghostscript (the font embedded).

Usage: text_band_pages.py kind out.pdf
The line "type package" (20 pt) runs from x 30 to about 160 on its baseline at y 40, on a page of
200 by 100 pt.
  beside-rgb    a small RGB triangle (8 by 6 pt) under the foot of the first glyph, its apex
                at x 34, y 42, as a TeX class draws the mark of its logo
  half-on-cyan  a box of 40 % cyan under the left half, x 20 to 95, y 30 to 65
"""
import subprocess
import sys

UNDER = {
    "beside-rgb": "0.2 0.8 1 setrgbcolor newpath 34 42 moveto 38.148 35.778 lineto "
                  "29.852 35.778 lineto closepath fill",
    "half-on-cyan": "0.4 0 0 0 setcmykcolor 20 30 75 35 rectfill",
}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    ps = "%!PS\n<< /PageSize [200 100] >> setpagedevice\n" + UNDER[kind] + "\n"
    ps += "0 setgray /Helvetica-Bold findfont 20 scalefont setfont 30 40 moveto (type package) show\n"
    ps += "showpage\n"
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path,
                    "-c", "<< /NeverEmbed [ ] >> setdistillerparams", "-f", "-"],
                   input=ps.encode(), check=True)


main()
