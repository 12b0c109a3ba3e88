#!/usr/bin/python3
"""Unscaled glyph outlines of a font program, by FreeType and by fontTools.

Usage: glyph_oracle.py FONT [first count]
One line per glyph index: index name advance ft_xmin ft_ymin ft_xmax ft_ymax ft_area tools_area
(font units; "-" bounds for a glyph without outline). Areas are signed sums of the contours.
"""
import sys

import freetype
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen


def tools_glyphset(path, face):
    if path.endswith(('.t1', '.pfb', '.pfa')):
        from fontTools.t1Lib import T1Font
        try:
            font = T1Font(path)
            font.parse()
            return font.getGlyphSet(), None
        except Exception:
            return None, None  # fontTools reads no unencrypted charstrings (lenIV -1)
    from fontTools.ttLib import TTFont
    font = TTFont(path, fontNumber=0)
    return font.getGlyphSet(), font.getGlyphOrder()


def main():
    path = sys.argv[1]
    face = freetype.Face(path)
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    count = int(sys.argv[3]) if len(sys.argv) > 3 else face.num_glyphs - first
    glyphs, order = tools_glyphset(path, face)
    for gid in range(first, min(face.num_glyphs, first + count)):
        face.load_glyph(gid, freetype.FT_LOAD_NO_SCALE)
        slot = face.glyph
        name = face.get_glyph_name(gid).decode('latin-1') if face.has_glyph_names else str(gid)
        # FreeType's contours, each replayed only when it draws a segment: a contour of a
        # single point (an anchor) has no outline.
        contours = []

        def move_to(p, ctx):
            contours.append([('moveTo', ((p.x, p.y),))])

        def line_to(p, ctx):
            contours[-1].append(('lineTo', ((p.x, p.y),)))

        def conic_to(c, p, ctx):
            contours[-1].append(('qCurveTo', ((c.x, c.y), (p.x, p.y))))

        def cubic_to(c1, c2, p, ctx):
            contours[-1].append(('curveTo', ((c1.x, c1.y), (c2.x, c2.y), (p.x, p.y))))

        outline = slot.outline
        if outline.n_contours > 0:
            outline.decompose(None, move_to=move_to, line_to=line_to, conic_to=conic_to,
                              cubic_to=cubic_to)
        pen = AreaPen()
        bounds_pen = BoundsPen(None)
        for contour in contours:
            start = contour[0][1][0]
            if all(pt == start for _, args in contour for pt in args):
                continue
            for target in (pen, bounds_pen):
                for op, args in contour:
                    getattr(target, op)(*args)
                target.closePath()
        if bounds_pen.bounds:
            bounds = '%.3f %.3f %.3f %.3f' % bounds_pen.bounds
        else:
            bounds = '- - - -'
        tools_area = 0.0
        try:
            if glyphs is None:
                raise KeyError(name)
            tp = AreaPen(glyphs)
            glyphs[order[gid] if order else name].draw(tp)
            tools_area = tp.value
        except Exception:
            tools_area = float('nan')
        print('%d %s %d %s %.3f %.3f' % (gid, name, slot.metrics.horiAdvance, bounds, pen.value,
                                          tools_area))


if __name__ == '__main__':
    main()
