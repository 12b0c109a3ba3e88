"""Pages for the page-rendering tests, made by independent producers.

Usage: render_pages.py folder
Writes into the folder:
  cairo_mix.pdf  cairo: RGB text in an embedded font, a picture, a linear gradient and a
                 translucent fill over them
  rl_spots.pdf   ReportLab: page 1 a spot colour and CMYK fills with text; page 2 the same
                 turned by /Rotate 90; page 3 a crop box off the origin
  gs_shade.pdf   Ghostscript: axial and radial shadings, a CMYK picture and text
"""
import os
import subprocess
import sys

PS_SHADE = r"""%!PS
<< /PageSize [360 300] >> setpagedevice
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 200 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.3 1] /N 1 >> >>
gsave 20 20 180 120 rectclip shfill grestore
<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [270 200 5 270 200 70] /Extend [false true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] /C1 [0.9 0.1 0 0.2] /N 1 >> >>
gsave 200 130 140 150 rectclip shfill grestore
gsave
  30 170 translate 100 100 scale
  /DeviceCMYK setcolorspace
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
     /ImageMatrix [4 0 0 4 0 0] /Interpolate false
     /DataSource <ff000000 00ff0000 0000ff00 000000ff 00ff0000 0000ff00 000000ff ff000000
                  0000ff00 000000ff ff000000 00ff0000 000000ff ff000000 00ff0000 0000ff00> >>
  image
grestore
0 0 0 1 setcmykcolor /Helvetica-Bold findfont 30 scalefont setfont
210 40 moveto (Shade) show
showpage
"""


def cairo_mix(path):
    import cairo
    surface = cairo.PDFSurface(path, 300, 240)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    grad = cairo.LinearGradient(0, 0, 300, 0)
    grad.add_color_stop_rgb(0, 0.9, 0.1, 0.1)
    grad.add_color_stop_rgb(1, 0.1, 0.2, 0.9)
    cr.rectangle(10, 10, 280, 80)
    cr.set_source(grad)
    cr.fill()
    picture = cairo.ImageSurface(cairo.FORMAT_RGB24, 8, 8)
    data = picture.get_data()
    stride = picture.get_stride()
    for y in range(8):
        for x in range(8):
            o = y * stride + x * 4
            data[o:o + 4] = bytes([x * 32, y * 32, 255 - x * 16, 0])
    picture.mark_dirty()
    cr.save()
    cr.translate(20, 110)
    cr.scale(12, 12)
    cr.set_source_surface(picture, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    cr.paint()
    cr.restore()
    cr.set_source_rgba(0.1, 0.8, 0.2, 0.5)
    cr.rectangle(60, 60, 160, 120)
    cr.fill()
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(28)
    cr.move_to(130, 220)
    cr.show_text("Render")
    surface.finish()


def rl_spots(path):
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(320, 260))
    spot = CMYKColorSep(0, 0.8, 0.9, 0, spotName="Signal Orange", density=1)

    def draw():
        c.setFillColor(CMYKColor(0.8, 0, 0, 0))
        c.rect(20, 20, 140, 100, stroke=0, fill=1)
        c.setFillColor(spot)
        c.rect(120, 80, 150, 110, stroke=0, fill=1)
        c.setFillColor(CMYKColor(0, 0, 0, 1))
        c.setFont("Helvetica", 24)
        c.drawString(30, 210, "Spot ink")
        c.setStrokeColor(CMYKColor(0, 0.5, 1, 0))
        c.setLineWidth(6)
        c.line(20, 150, 300, 240)

    draw()
    c.showPage()
    c.setPageRotation(90)
    draw()
    c.showPage()
    c.setPageRotation(0)
    c.setCropBox((40, 30, 290, 230))
    draw()
    c.showPage()
    c.save()


def gs_shade(path, folder):
    ps = os.path.join(folder, "gs_shade.ps")
    with open(ps, "w") as f:
        f.write(PS_SHADE)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-o", path, ps], check=True)
    os.remove(ps)


def main():
    folder = sys.argv[1]
    cairo_mix(os.path.join(folder, "cairo_mix.pdf"))
    rl_spots(os.path.join(folder, "rl_spots.pdf"))
    gs_shade(os.path.join(folder, "gs_shade.pdf"), folder)


if __name__ == "__main__":
    main()
