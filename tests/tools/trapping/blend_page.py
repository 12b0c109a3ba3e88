"""A cairo page with a transparency group, a blend mode and a soft mask (RGB), or a copy of a
file whose page group blends in DeviceRGB again (pikepdf).
Usage: blend_page.py cairo out.pdf
       blend_page.py rgb-group in.pdf out.pdf
"""
import sys


def cairo_page(out):
    import cairo
    surface = cairo.PDFSurface(out, 300, 300)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0.2, 0.5, 0.9)
    cr.rectangle(10, 10, 200, 200)
    cr.fill()
    cr.push_group()
    cr.set_source_rgba(0.9, 0.3, 0.1, 0.6)
    cr.rectangle(80, 80, 180, 180)
    cr.fill()
    cr.set_operator(cairo.OPERATOR_MULTIPLY)
    cr.set_source_rgb(0.1, 0.8, 0.3)
    cr.arc(150, 150, 60, 0, 6.2832)
    cr.fill()
    cr.pop_group_to_source()
    cr.paint_with_alpha(0.8)
    mask = cairo.LinearGradient(0, 0, 300, 0)
    mask.add_color_stop_rgba(0, 0, 0, 0, 1)
    mask.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.set_source_rgb(0.7, 0.1, 0.6)
    cr.rectangle(20, 220, 260, 60)
    cr.clip()
    cr.mask(mask)
    surface.finish()


def rgb_group(source, out):
    import pikepdf
    pdf = pikepdf.open(source)
    pdf.pages[0].Group.CS = pikepdf.Name.DeviceRGB
    pdf.save(out)


if sys.argv[1] == "cairo":
    cairo_page(sys.argv[2])
else:
    rgb_group(sys.argv[2], sys.argv[3])
