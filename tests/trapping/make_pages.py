"""Test pages for the trapping page model, made by independent producers.

Usage: make_pages.py folder
Writes into the folder:
  gs_inks.pdf     Ghostscript: overlapping process fills, a spot colour, a DeviceN colour,
                  strokes, a clip, an axial shading, a CMYK image, an image mask and text
  rl_spots.pdf    ReportLab: CMYK and spot fills with overprint, rotated shapes and text
  cairo_rgb.pdf   cairo: RGB paths, a linear gradient and translucent fills
"""
import os
import subprocess
import sys

PS_INKS = r"""%!PS
<< /PageSize [300 300] >> setpagedevice
0.8 0 0 0 setcmykcolor 20 20 150 150 rectfill
0 0.9 0.2 0 setcmykcolor newpath 150 150 70 0 360 arc closepath fill
[/Separation (PANTONE 185 C) /DeviceCMYK { 0 exch dup 0.9 mul exch 0.8 mul 0 }] setcolorspace
0.7 setcolor 180 30 90 60 rectfill
[/DeviceN [/Orange /Green] /DeviceCMYK
 { /tg exch def /to exch def tg 0.8 mul to 0.6 mul to tg add 1 min 0 }] setcolorspace
0.9 0.4 setcolor 200 200 80 80 rectfill
0 0 0 1 setcmykcolor 6 setlinewidth 1 setlinejoin
newpath 30 200 moveto 120 280 lineto 160 210 lineto stroke
gsave
  newpath 190 100 moveto 290 100 lineto 290 190 lineto 190 190 lineto closepath clip
  << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [190 0 290 0] /Extend [true true]
     /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0.2] /N 1 >> >> shfill
grestore
gsave
  40 190 translate 60 60 scale
  /DeviceCMYK setcolorspace
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
     /ImageMatrix [4 0 0 4 0 0]
     /DataSource <ff000000 00ff0000 0000ff00 000000ff 00ff0000 0000ff00 000000ff ff000000
                  0000ff00 000000ff ff000000 00ff0000 000000ff ff000000 00ff0000 0000ff00> >>
  image
grestore
gsave
  0 0.5 1 0 setcmykcolor
  100 40 translate 64 64 scale
  16 16 true [16 0 0 16 0 0]
  {<ffff 8001 8001 8ff1 8811 8811 8811 8ff1 8001 8001 9e79 9249 9249 9e79 8001 ffff>}
  imagemask
grestore
0 0 0 1 setcmykcolor /Helvetica-Bold findfont 28 scalefont setfont
30 150 moveto (Trap) show
showpage
"""


def ghostscript(folder):
    ps = os.path.join(folder, "gs_inks.ps")
    with open(ps, "w") as f:
        f.write(PS_INKS)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompatibilityLevel=1.4", "-sOutputFile=" + os.path.join(folder, "gs_inks.pdf"),
                    ps], check=True)


def reportlab(folder):
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(os.path.join(folder, "rl_spots.pdf"), pagesize=(300, 300))
    c.setFillColor(CMYKColor(0, 0, 1, 0))
    c.rect(10, 10, 180, 180, stroke=0, fill=1)
    spot = CMYKColorSep(0, 0.6, 1, 0, spotName="Warm Red", density=1)
    c.setFillColor(spot)
    c.setFillOverprint(True)
    c.circle(170, 170, 80, stroke=0, fill=1)
    c.setFillOverprint(False)
    c.saveState()
    c.translate(150, 60)
    c.rotate(30)
    c.setFillColor(CMYKColor(1, 0.2, 0, 0))
    c.rect(-40, -20, 80, 40, stroke=0, fill=1)
    c.restoreState()
    c.setStrokeColor(CMYKColor(0, 1, 0, 0))
    c.setLineWidth(4)
    c.bezier(20, 280, 100, 200, 180, 300, 280, 220)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont("Times-Roman", 30)
    c.drawString(30, 240, "Spot")
    c.showPage()
    c.save()


def cairo_page(folder):
    import cairo
    surface = cairo.PDFSurface(os.path.join(folder, "cairo_rgb.pdf"), 300, 300)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0.1, 0.4, 0.8)
    cr.rectangle(20, 20, 160, 160)
    cr.fill()
    gradient = cairo.LinearGradient(120, 0, 280, 0)
    gradient.add_color_stop_rgb(0, 1, 0.8, 0)
    gradient.add_color_stop_rgb(1, 0.8, 0, 0.2)
    cr.set_source(gradient)
    cr.arc(200, 180, 80, 0, 6.2832)
    cr.fill()
    cr.set_source_rgb(0, 0.6, 0.2)
    cr.set_line_width(8)
    cr.move_to(30, 270)
    cr.curve_to(100, 180, 200, 300, 280, 200)
    cr.stroke()
    cr.show_page()
    surface.finish()


def main():
    folder = sys.argv[1]
    ghostscript(folder)
    reportlab(folder)
    cairo_page(folder)


main()
