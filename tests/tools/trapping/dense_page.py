"""A cairo page of many random overlapping filled paths in CMYK process colours.

The paths are polygons and closed Bezier paths of two to five segments, some of them small and
turning back on themselves, placed, sized and coloured by a seeded random generator, all of
them inside the page. cairo
paints in RGB only: each path gets an RGB colour that stands for one CMYK mix of a small
palette, and pikepdf rewrites the page's colour operators into those CMYK fills.
Usage: dense_page.py out.pdf seed count
"""
import random
import sys

import cairo
import pikepdf

SIZE = 360
MARGIN = 2
PALETTE = [(1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0.6, 0, 1, 0), (0, 0.7, 1, 0),
           (1, 0.6, 0, 0), (0.4, 0, 0, 0), (0, 0.3, 0.2, 0), (0.2, 0.8, 0, 0.1), (0, 0, 0, 1)]


def draw(out, seed, count):
    rnd = random.Random(seed)
    surface = cairo.PDFSurface(out, SIZE, SIZE)
    cr = cairo.Context(surface)
    for _ in range(count):
        index = rnd.randrange(len(PALETTE))
        # The RGB colour names the palette entry exactly (cairo writes it with 6 digits).
        cr.set_source_rgb((index + 1) / 16.0, 0, 0)
        small = rnd.random() < 0.3
        reach = rnd.uniform(2, 10) if small else rnd.uniform(10, 60)
        cx, cy = rnd.uniform(0, SIZE), rnd.uniform(0, SIZE)
        # Every point stays on the page: an edge beyond it would have no pixels on the plates.
        inside = lambda v: min(max(v, MARGIN), SIZE - MARGIN)
        point = lambda: (inside(cx + rnd.uniform(-reach, reach)),
                         inside(cy + rnd.uniform(-reach, reach)))
        cr.move_to(*point())
        segments = rnd.randint(2, 5)
        curved = rnd.random() < 0.6
        for _ in range(segments):
            if curved:
                cr.curve_to(*point(), *point(), *point())
            else:
                cr.line_to(*point())
        cr.close_path()
        cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if rnd.random() < 0.3 else cairo.FILL_RULE_WINDING)
        cr.fill()
    surface.finish()


def to_cmyk(path):
    pdf = pikepdf.open(path, allow_overwriting_input=True)
    page = pdf.pages[0]
    rewritten = []
    for operands, operator in pikepdf.parse_content_stream(page):
        if str(operator) == "rg":
            index = int(round(float(operands[0]) * 16)) - 1
            rewritten.append(([float(v) for v in PALETTE[index]], pikepdf.Operator("k")))
        else:
            rewritten.append((operands, operator))
    page.Contents = pdf.make_stream(pikepdf.unparse_content_stream(rewritten))
    if "/Group" in page:
        del page["/Group"]
    pdf.save(path)


def main():
    out, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    draw(out, seed, count)
    to_cmyk(out)


if __name__ == "__main__":
    main()
