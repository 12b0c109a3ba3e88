"""Trapping pages with images, from two independent producers.

Usage: image_pages.py folder
Writes into the folder:
  cairo_images.pdf  cairo: an RGB image beside a blue fill, an orange disc over a green
                    rectangle, small black text and a thin red line
  gs_images.pdf     Ghostscript: a CMYK image beside a cyan fill and a spot rectangle, an
                    image mask in magenta on yellow, small black text and a thin spot line
"""
import os
import subprocess
import sys


def cairo_images(path):
    import cairo
    surface = cairo.PDFSurface(path, 300, 300)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0.1, 0.3, 0.9)
    cr.rectangle(20, 20, 120, 120)
    cr.fill()
    image = cairo.ImageSurface(cairo.FORMAT_RGB24, 8, 8)
    data = image.get_data()
    stride = image.get_stride()
    for y in range(8):
        for x in range(8):
            at = y * stride + x * 4
            data[at:at + 4] = bytes((40 * x % 256, 30 * y % 256, 200, 0))
    image.mark_dirty()
    cr.save()
    cr.translate(140, 20)
    cr.scale(120 / 8, 120 / 8)
    cr.set_source_surface(image, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    cr.paint()
    cr.restore()
    cr.set_source_rgb(0.2, 0.7, 0.2)
    cr.rectangle(20, 160, 160, 100)
    cr.fill()
    cr.set_source_rgb(1.0, 0.6, 0.0)
    cr.arc(180, 210, 40, 0, 6.2832)
    cr.fill()
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(6)
    cr.move_to(30, 200)
    cr.show_text("small black text")
    cr.set_source_rgb(0.9, 0.1, 0.1)
    cr.set_line_width(0.3)
    cr.move_to(20, 280)
    cr.line_to(280, 280)
    cr.stroke()
    cr.show_page()
    surface.finish()


PS_IMAGES = r"""%!PS
<< /PageSize [300 300] >> setpagedevice
0.7 0 0 0 setcmykcolor 20 20 120 120 rectfill
gsave
  140 20 translate 120 120 scale
  /DeviceCMYK setcolorspace
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
     /ImageMatrix [4 0 0 4 0 0]
     /DataSource <ff000000 00ff0000 0000ff00 000000ff 00ff0000 0000ff00 000000ff ff000000
                  0000ff00 000000ff ff000000 00ff0000 000000ff ff000000 00ff0000 0000ff00> >>
  image
grestore
[/Separation (Gold) /DeviceCMYK { dup 0.2 mul exch dup 0.4 mul exch 0.9 mul 0 }] setcolorspace
1 setcolor 140 140 120 40 rectfill
0 0 1 0 setcmykcolor 20 160 120 100 rectfill
gsave
  0 1 0 0 setcmykcolor
  40 180 translate 64 64 scale
  16 16 true [16 0 0 16 0 0]
  {<ffff 8001 8001 8ff1 8811 8811 8811 8ff1 8001 8001 9e79 9249 9249 9e79 8001 ffff>}
  imagemask
grestore
0 0 0 1 setcmykcolor /Helvetica findfont 6 scalefont setfont
150 200 moveto (small black text) show
[/Separation (Gold) /DeviceCMYK { dup 0.2 mul exch dup 0.4 mul exch 0.9 mul 0 }] setcolorspace
1 setcolor 0.3 setlinewidth newpath 20 280 moveto 280 280 lineto stroke
showpage
"""


def gs_images(path):
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dAutoFilterColorImages=false", "-dColorImageFilter=/FlateEncode",
                    "-o", path, "-"], input=PS_IMAGES.encode(), check=True)


def main():
    folder = sys.argv[1]
    cairo_images(os.path.join(folder, "cairo_images.pdf"))
    gs_images(os.path.join(folder, "gs_images.pdf"))


main()
