#!/usr/bin/python3
"""TrueType programs with chosen character maps, made from DejaVu Sans with fontTools.

Usage: cmap_variants.py FONT OUTDIR
Writes unicode.ttf ((3,1) format 4), symbol.ttf ((3,0) format 4 at U+F020..), mac.ttf
((1,0) format 6 of Mac Roman codes), both.ttf ((1,0) and (3,1)) and none.ttf (no cmap),
and prints "name glyph-index" for the glyphs the tests look up: A, Euro, space.
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def subtable(fmt, platform, encoding, mapping):
    t = CmapSubtable.newSubtable(fmt)
    t.platformID, t.platEncID, t.language = platform, encoding, 0
    t.cmap = mapping
    return t


def main():
    src, out = sys.argv[1], sys.argv[2]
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
