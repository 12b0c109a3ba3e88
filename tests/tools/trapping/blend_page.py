"""A cairo page with a transparency group, a blend mode and a soft mask (RGB), a cairo page of
two tiling patterns (an image cell with alpha, a square drawn in a recording), or a copy of a
file whose page group blends in DeviceRGB again (pikepdf).
Usage: blend_page.py cairo out.pdf
       blend_page.py tiles out.pdf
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


def tiles_page(out):
    import cairo
    surface = cairo.PDFSurface(out, 300, 300)
    cr = cairo.Context(surface)
    cell = cairo.ImageSurface(cairo.FORMAT_ARGB32, 20, 20)
    c = cairo.Context(cell)
    c.set_source_rgba(1, 0, 0, 0.9)
    c.rectangle(0, 0, 10, 10)
    c.fill()
    c.set_source_rgb(0, 0, 1)
    c.rectangle(10, 10, 10, 10)
    c.fill()
    squares = cairo.SurfacePattern(cell)
    squares.set_extend(cairo.EXTEND_REPEAT)
    cr.set_source(squares)
    cr.rectangle(10, 150, 140, 140)
    cr.fill()
    recording = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, cairo.Rectangle(0, 0, 30, 30))
    r = cairo.Context(recording)
    r.set_source_rgb(0, 0.5, 0)
    r.rectangle(0, 0, 30, 30)
    r.fill()
    circles = cairo.SurfacePattern(recording)
    circles.set_extend(cairo.EXTEND_REPEAT)
    cr.set_source(circles)
    cr.rectangle(160, 10, 130, 130)
    cr.fill()
    surface.finish()


def rgb_group(source, out):
    import pikepdf
    pdf = pikepdf.open(source)
    pdf.pages[0].Group.CS = pikepdf.Name.DeviceRGB
    pdf.save(out)


if sys.argv[1] == "cairo":
    cairo_page(sys.argv[2])
elif sys.argv[1] == "tiles":
    tiles_page(sys.argv[2])
else:
    rgb_group(sys.argv[2], sys.argv[3])
