#!/usr/bin/python3
"""TrueType programs with chosen character maps, made from DejaVu Sans with fontTools.

Usage: cmap_variants.py FONT OUTDIR [matrix]
Writes unicode.ttf ((3,1) format 4), symbol.ttf ((3,0) format 4 at U+F020..), mac.ttf
((1,0) format 6 of Mac Roman codes), both.ttf ((1,0) and (3,1)) and none.ttf (no cmap),
and prints "name glyph-index" for the glyphs the tests look up: A, Euro, space.
With "matrix", writes one program per kind of table instead, each mapping only the Euro and
Adieresis in its own code space: macbyte.ttf ((1,0) format 0: Mac Roman 219 Euro, 128
Adieresis), mactrim.ttf (the same as format 6), macseg.ttf (the same as (1,0) format 4),
winbyte.ttf ((3,1) format 0: 128 Euro), unicode.ttf ((3,1) format 4: U+20AC, U+00C4) and
symbol.ttf ((3,0) format 4: U+F080 Euro); it prints the glyph indexes of Euro and Adieresis.
"""
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def subtable(fmt, platform, encoding, mapping):
    t = CmapSubtable.newSubtable(fmt)
    t.platformID, t.platEncID, t.language = platform, encoding, 0
    t.cmap = mapping
    return t


def matrix(src, out):
    logging.getLogger('fontTools').setLevel(logging.ERROR)
    # A subset keeps the glyph indexes below 256 for the byte tables.
    options = subset.Options()
    options.notdef_outline = True
    font = TTFont(src)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[0x20, 0x41, 0x20AC, 0xC4])
    subsetter.subset(font)
    src = os.path.join(out, 'small.ttf')
    font.save(src)
    best = TTFont(src).getBestCmap()
    euro, adieresis = best[0x20AC], best[0xC4]
    mac = {219: euro, 0x80: adieresis}
    variants = {
        'macbyte.ttf': subtable(0, 1, 0, mac),
        'mactrim.ttf': subtable(6, 1, 0, mac),
        'macseg.ttf': subtable(4, 1, 0, mac),
        'winbyte.ttf': subtable(0, 3, 1, {0x80: euro}),
        'unicode.ttf': subtable(4, 3, 1, {0x20AC: euro, 0xC4: adieresis}),
        'symbol.ttf': subtable(4, 3, 0, {0xF080: euro}),
    }
    for file, table in variants.items():
        font = TTFont(src)
        font['cmap'].tables = [table]
        font.save(os.path.join(out, file))
    order = TTFont(src).getGlyphOrder()
    print('Euro', order.index(euro))
    print('Adieresis', order.index(adieresis))
    os.remove(src)


def main():
    src, out = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == 'matrix':
        matrix(src, out)
        return
    base = TTFont(src)
    best = base.getBestCmap()
    names = {ch: best[ch] for ch in (0x41, 0x20AC, 0x20, 0x42)}
    uni = {ch: names[ch] for ch in names}
    sym = {0xF000 + 0x41: names[0x41], 0xF000 + 0x20: names[0x20], 0xF000 + 0x80: names[0x20AC]}
    mac = {0x41: names[0x41], 219: names[0x20AC], 0x20: names[0x20]}
    variants = {
        'unicode.ttf': [subtable(4, 3, 1, uni)],
        'symbol.ttf': [subtable(4, 3, 0, sym)],
        'mac.ttf': [subtable(6, 1, 0, mac)],
        'both.ttf': [subtable(6, 1, 0, mac), subtable(4, 3, 1, uni)],
        'none.ttf': None,
    }
    for file, tables in variants.items():
        font = TTFont(src)
        if tables is None:
            del font['cmap']
        else:
            font['cmap'].tables = tables
        font.save(os.path.join(out, file))
    order = base.getGlyphOrder()
    for label, ch in (('A', 0x41), ('Euro', 0x20AC), ('space', 0x20)):
        print(label, order.index(names[ch]))


if __name__ == '__main__':
    main()
