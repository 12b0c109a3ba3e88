#!/usr/bin/python3
"""A small Code 128 barcode font, mapped as the barcode fonts of mark pages map their characters.

    barcode_font.py OUT.ttf FAMILY

Every character draws the bars of one Code 128 symbol value: codes 32 to 126 values 0 to 94
(the space, 32, is the blank quiet zone and value 0 also has 194), 195 to 206 values 95 to 106
(204 start B, 205 start C, 206 stop). The bar patterns are ReportLab's Code 128 table, so the
font draws symbols that a reader decodes. Prints the advance widths (font units) of codes 32 to
206 as one line of numbers, 0 for codes without a glyph.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from reportlab.graphics.barcode.code128 import _patterns

MODULE = 80
HEIGHT = 700


def value_of(code):
    if 33 <= code <= 126:
        return code - 32
    if code == 194:
        return 0
    if 195 <= code <= 206:
        return code - 100
    return None


def bars_glyph(pattern):
    pen = TTGlyphPen(None)
    x = 0
    for part in pattern:
        width = (ord(part.lower()) - ord("a") + 1) * MODULE
        if part.isupper():
            pen.moveTo((x, 0))
            pen.lineTo((x, HEIGHT))
            pen.lineTo((x + width, HEIGHT))
            pen.lineTo((x + width, 0))
            pen.closePath()
        x += width
    return pen.glyph(), x


def main():
    out, family = sys.argv[1], sys.argv[2]
    order = [".notdef", "quiet"]
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "quiet": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (10 * MODULE, 0), "quiet": (10 * MODULE, 0)}
    cmap = {32: "quiet"}
    widths = {32: 10 * MODULE}
    for code in list(range(33, 127)) + list(range(194, 207)):
        name = "v%d" % code
        glyph, advance = bars_glyph(_patterns[value_of(code)])
        order.append(name)
        glyphs[name] = glyph
        metrics[name] = (advance, 0)
        cmap[code] = name  # Latin-1 and WinAnsi agree on these codes
        widths[code] = advance
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=HEIGHT, descent=0)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "psName": family})
    fb.setupOS2(sTypoAscender=HEIGHT, sTypoDescender=0, usWinAscent=HEIGHT, usWinDescent=0)
    fb.setupPost()
    fb.save(out)
    print(" ".join(str(widths.get(code, 0)) for code in range(32, 207)))


if __name__ == "__main__":
    main()
