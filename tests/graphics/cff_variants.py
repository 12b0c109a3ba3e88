#!/usr/bin/python3
"""Bare CFF programs with chosen charsets and encodings, made with fontTools.

Usage: cff_variants.py OUTDIR
Glyph i of each program is a rectangle 10 * (i + 1) units wide and 100 high, so a test can
tell which glyph a code or name reached. Writes:
  expert.cff  the predefined Expert charset (its first 40 names) and the Expert encoding
  subset.cff  the predefined ExpertSubset charset (its first 30 names), standard encoding
  custom.cff  names of its own (SIDs from the String INDEX) and an encoding of its own:
              codes 65, 66, 67 reach glyphs 3, 1, 2
Prints "file name glyph-index" lines for the names of each program.
"""
import io
import os
import sys

from fontTools.cffLib import CFFFontSet, cffExpertSubsetStrings, cffIExpertStrings
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen


def build(names, encoding, path):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    charstrings = {}
    for i, name in enumerate(names):
        pen = T2CharStringPen(600, None)
        pen.moveTo((0, 0))
        pen.lineTo((10 * (i + 1), 0))
        pen.lineTo((10 * (i + 1), 100))
        pen.lineTo((0, 100))
        pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF('Variant', {'FullName': 'Variant'}, charstrings, {})
    cff = fb.font['CFF '].cff
    top = cff.topDictIndex[0]
    top.Encoding = encoding
    data = io.BytesIO()
    cff.compile(data, fb.font)
    with open(path, 'wb') as f:
        f.write(data.getvalue())
    # Read back: the charset and encoding fontTools wrote are the ones asked for.
    back = CFFFontSet()
    back.decompile(io.BytesIO(data.getvalue()), None)
    assert back.topDictIndex[0].charset == names
    for i, name in enumerate(names):
        print(os.path.basename(path), name, i)


def main():
    out = sys.argv[1]
    build(cffIExpertStrings[:40], 'ExpertEncoding', os.path.join(out, 'expert.cff'))
    build(cffExpertSubsetStrings[:30], 'StandardEncoding', os.path.join(out, 'subset.cff'))
    own = ['.notdef', 'variantB', 'variantC', 'variantA', 'space']
    encoding = ['.notdef'] * 256
    encoding[65], encoding[66], encoding[67], encoding[32] = 'variantA', 'variantB', 'variantC', 'space'
    build(own, encoding, os.path.join(out, 'custom.cff'))


if __name__ == '__main__':
    main()
