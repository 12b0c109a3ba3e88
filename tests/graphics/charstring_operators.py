#!/usr/bin/python3
"""An OpenType CFF font, made with fontTools, whose glyphs use the Type 2 operators that the
installed fonts never carry: the four flex operators, the arithmetic and stack operators, 16.16
operands, endchar as seac (with and without a width), hint and counter masks after implicit
vertical stems, odd leads of the curve runs, and drawing done wholly in nested local and global
subroutines.

Usage: charstring_operators.py FONT
Prints one line per glyph: index and name.
"""
import sys

from fontTools.cffLib import SubrsIndex
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

# Subroutine numbers as the charstrings write them: the bias of an index of fewer than 1240
# subroutines is 107.
BIAS = 107

GLOBAL_SUBRS = [
    # 0: the right half of the grave, then local subroutine 1 for the rest.
    [60, 140, 'rlineto', 1 - BIAS, 'callsubr', 'return'],
]
LOCAL_SUBRS = [
    # 0: the grave's start, then global subroutine 0.
    [300, 500, 'rmoveto', 0 - BIAS, 'callgsubr', 'return'],
    # 1: back along the top and down.
    [-40, 'hlineto', 'return'],
    # 2: a curve of three operand pairs, leaving the point after it.
    [30, 60, 30, 60, 60, 0, 'rrcurveto', 'return'],
]

GLYPHS = [
    ('.notdef', ['endchar']),
    # Stems with a width first, a hint mask of two stems plus an implicit vertical one, a
    # counter mask, and a second mask in the middle of the path.
    ('A', [620, 0, 60, 540, 60, 'hstemhm', 120, 80, 'hintmask', b'\xe0', 100, 0, 'rmoveto',
           80, 0, 120, 360, 'rlineto', 'cntrmask', b'\x80', 120, -360, 80, 0, -200, 600,
           'rlineto', 'hintmask', b'\x40', 'endchar']),
    # Alternating lines of odd count from a horizontal move.
    ('acute', [400, 'hmoveto', 100, 120, -60, -40, -40, 'hlineto', 'endchar']),
    ('grave', [0 - BIAS, 'callsubr', 'endchar']),
    # endchar as seac: base and accent by their standard codes, with and without a width.
    ('Aacute', [40, 180, 65, 194, 'endchar']),
    ('Agrave', [640, -20, 120, 65, 193, 'endchar']),
    # flex: two curves of six deltas each and the flex depth.
    ('B', [100, 0, 'rmoveto', 50, 100, 50, 100, 50, 0, 50, 0, 50, -100, 50, -100, 50, 'flex',
           0, 300, -300, 0, 'rlineto', 'endchar']),
    # hflex: horizontal ends, the middle raised.
    ('C', [80, 100, 'rmoveto', 60, 40, 80, 60, 60, 40, 60, 'hflex', 0, 300, -320, 0,
           'rlineto', 'endchar']),
    # hflex1: the first and last control points off the line.
    ('D', [80, 100, 'rmoveto', 60, 30, 60, 50, 60, 60, 60, -40, 60, 'hflex1', 0, 300, -360, 0,
           'rlineto', 'endchar']),
    # flex1 with the larger run across: the last point returns to the start's height.
    ('E', [80, 100, 'rmoveto', 50, 20, 50, 40, 50, 10, 50, -10, 50, -40, 50, 'flex1', 0, 300,
           -300, 0, 'rlineto', 'endchar']),
    # flex1 with the larger run up: the last point returns to the start's column.
    ('F', [100, 80, 'rmoveto', 20, 50, 40, 50, 10, 50, -10, 50, -40, 50, 50, 'flex1', 300, 0,
           0, -300, 'rlineto', 'endchar']),
    # The arithmetic and stack operators place every point.
    ('G', [100, 50, 'add', 10, 3, 'sub', 'rmoveto', 300, 2, 'div', 0, 'rlineto', 0, 7, 30,
           'mul', 'rlineto', 40, 'neg', 'abs', 0, 'exch', 'rlineto', 10000, 'sqrt', 'dup',
           'drop', 0, 'rlineto', 1, 4, 'div', 'neg', 400, 'mul', -300, 'exch', 'rlineto',
           'endchar']),
    # 16.16 operands in curves and a final line (rcurveline).
    ('H', [100.5, 20.25, 'rmoveto', 0, 100.5, 50.75, 50.25, 100, 0, 100.25, 0, 50.5, -50.75,
           0, -100.5, -200.75, -0.5, 'rcurveline', 'endchar']),
    # Lines then a curve (rlinecurve); vvcurveto and hhcurveto with a lead delta.
    ('I', [100, 100, 'rmoveto', 200, 0, 0, 50, 50, 50, 50, 0, 0, 100, 'rlinecurve', -20, 40,
           60, 40, 80, 50, 30, 20, 60, 'vvcurveto', -30, -40, -60, -40, -100, -60, -40, -100,
           -50, 'hhcurveto', 'endchar']),
    # vhcurveto ending on an extra delta, then hvcurveto over two curves.
    ('J', [300, 'vmoveto', 100, 100, 100, 'vlineto', -50, 60, -60, 50, 10,
           'vhcurveto', -80, -40, -40, -80, -60, -60, -40, 0, 'hvcurveto', 'endchar']),
    # Two contours: the second move closes the first; each contour from a subroutine.
    ('K', [80, 80, 'rmoveto', 2 - BIAS, 'callsubr', 0, -120, 'rlineto', 200, 0, 'rmoveto', 2 - BIAS,
           'callsubr', -120, 'hlineto', 'endchar']),
]


def charstring(program, private, global_subrs):
    return T2CharString(program=program, private=private, globalSubrs=global_subrs)


def main():
    path = sys.argv[1]
    names = [name for name, _ in GLYPHS]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCFF('CharstringOperators', {'FullName': 'Charstring Operators'},
                {name: T2CharString(program=p) for name, p in GLYPHS}, {})
    cff = fb.font['CFF '].cff
    top = cff.topDictIndex[0]
    private = top.Private
    private.Subrs = SubrsIndex()
    for p in LOCAL_SUBRS:
        private.Subrs.append(charstring(p, private, cff.GlobalSubrs))
    for p in GLOBAL_SUBRS:
        cff.GlobalSubrs.append(charstring(p, private, cff.GlobalSubrs))
    for name in names:
        top.CharStrings[name].private = private
        top.CharStrings[name].globalSubrs = cff.GlobalSubrs
    fb.setupHorizontalMetrics({name: (600, 0) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupCharacterMap({ord(n): n for n in names if len(n) == 1})
    fb.setupNameTable({'familyName': 'Charstring Operators', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    # fontTools' own outline reader runs no arithmetic operator: the bounds stay as given.
    top.FontBBox = [0, -100, 1000, 900]
    fb.font.recalcBBoxes = False
    fb.save(path)
    for i, name in enumerate(names):
        print(i, name)


if __name__ == '__main__':
    main()
