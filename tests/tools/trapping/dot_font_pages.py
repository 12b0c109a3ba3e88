"""Pages of a Type 3 font whose one glyph is an image mask of fine dots, made by Ghostscript.

Usage: dot_font_pages.py kind out.pdf
The glyph (8 by 4 pt, 40 by 20 samples) sets every other sample of every other row: dots of
0.2 pt, 0.2 pt apart, as pdfTeX's bitmap shading fonts paint a tint. Three rows of 18 glyphs lie
at x 20 to 164 and y 52 to 64, with black Helvetica over the middle one.
  one-ink     every row in black (DeviceGray 0)
  over-cyan   the top row in 60 % cyan, the two below it in black
"""
import subprocess
import sys

FONT = r"""%!PS
<< /PageSize [200 100] >> setpagedevice
/Dots 8 dict begin
  /FontType 3 def
  /FontMatrix [1 0 0 1 0 0] def
  /FontBBox [0 0 8 4] def
  /Encoding 256 array def
  0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /dots put
  /BuildChar {
    pop pop
    8 0 0 0 8 4 setcachedevice
    gsave 8 4 scale
    40 20 true [40 0 0 -20 0 20] { <AAAAAAAAAA0000000000> } imagemask
    grestore
  } bind def
currentdict end definefont pop
/Dots findfont 1 scalefont setfont
"""

ROWS = {
    "one-ink": ["0 setgray", "0 setgray", "0 setgray"],
    "over-cyan": ["0.6 0 0 0 setcmykcolor", "0 setgray", "0 setgray"],
}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    ps = FONT
    for colour, y in zip(ROWS[kind], (60, 56, 52)):
        ps += "%s 20 %d moveto (%s) show\n" % (colour, y, "A" * 18)
    ps += "0 setgray /Helvetica findfont 3 scalefont setfont 24 57 moveto (text over dots) show\n"
    ps += "showpage\n"
    # The text's font embedded, so that both drawings use the same glyphs.
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path,
                    "-c", "<< /NeverEmbed [ ] >> setdistillerparams", "-f", "-"],
                   input=ps.encode(), check=True)


main()
