"""Pages of a spot colour beside cyan art, with yellow apart, by ReportLab or Ghostscript.

The spot's name may hold spaces, PDF delimiters, "#" and UTF-8 bytes: each producer writes it in
its own name syntax. Cyan fills 10..160 pt, the spot 160..280 pt (abutting at x = 160, y 10..160);
yellow fills 10..280 x 200..280 pt.
Usage: spot_pages.py reportlab|ghostscript "Spot name" out.pdf
"""
import os
import subprocess
import sys

PS = r"""%%!PS
<< /PageSize [300 300] >> setpagedevice
1 0 0 0 setcmykcolor 10 10 150 150 rectfill
0 0 1 0 setcmykcolor 10 200 270 80 rectfill
[/Separation <%s> cvn /DeviceCMYK { dup 0.6 mul exch 0 exch 0 exch 0 4 1 roll pop 0 exch 0 } ]
setcolorspace 1 setcolor 160 10 120 150 rectfill
showpage
"""


def reportlab(name, out):
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(300, 300))
    c.setFillColor(CMYKColor(1, 0, 0, 0))
    c.rect(10, 10, 150, 150, stroke=0, fill=1)
    c.setFillColor(CMYKColor(0, 0, 1, 0))
    c.rect(10, 200, 270, 80, stroke=0, fill=1)
    c.setFillColor(CMYKColorSep(0, 0.6, 1, 0, spotName=name, density=1))
    c.rect(160, 10, 120, 150, stroke=0, fill=1)
    c.showPage()
    c.save()


def ghostscript(name, out):
    ps = out + ".ps"
    with open(ps, "w") as f:
        f.write(PS % name.encode("utf-8").hex())
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + out, ps], check=True)
    os.remove(ps)


(reportlab if sys.argv[1] == "reportlab" else ghostscript)(sys.argv[2], sys.argv[3])
