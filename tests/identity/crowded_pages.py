"""The crowded pages of the trapping benchmark (bench/trapping/trapping_bench.cpp), for the
identity harness: the same content streams and resources, written by pikepdf.

Usage: crowded_pages.py FOLDER
Writes fills1000.pdf (overlapping boxes and discs in CMYK and the spot colour Gold),
mixed1000.pdf and mixed10000.pdf (fills, strokes, text and placed images), and the
overprinting page of 800 and 8,000 fills with its strokes and text, every object overprinting
(overprint*.pdf), only the spot fills (spotoverprint*.pdf) or none (nooverprint*.pdf).
"""
import os
import sys

import pikepdf


def spot(i):
    return (i * 37) % 560 + 10, (i * 53 // 7) % 760 + 10, 8 + i % 23


def fill(i, kind):
    x, y, s = spot(i)
    if kind == 0:
        return '/CS0 cs %.2f scn %.1f %.1f %.1f %.1f re f\n' % (0.2 + (i % 8) / 10.0, x, y, s,
                                                               s * 0.7)
    if kind == 1:
        return ('%.2f %.2f %.2f 0 k %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c '
                '%.1f %.1f %.1f %.1f %.1f %.1f c h f\n') % (
                    (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, x, y, x + s, y, x + s,
                    y + s, x, y + s, x - s / 2, y + s, x - s / 2, y, x, y)
    return '%.2f %.2f %.2f %.2f k %.1f %.1f %.1f %.1f re f\n' % (
        (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, (i % 3) / 3.0, x, y, s, s)


def fill_kind(i):
    return 0 if i % 5 == 4 else 1 if i % 3 == 0 else 2


def stroke(i):
    x, y, s = spot(i)
    return '%.1f w %.2f %.2f %.2f 0 K %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c S\n' % (
        0.5 + i % 4, (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, x, y, x + s, y + s * 1.5,
        x + 2 * s, y - s / 2, x + 3 * s, y + s / 2)


def text(i):
    x, y, s = spot(i)
    return '%.2f %.2f %.2f %.2f k BT /F1 %d Tf %.1f %.1f Td (word) Tj ET\n' % (
        (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, 1.0 if i % 3 == 0 else 0.0, 6 + i % 9,
        x, y)


def fills(n):
    return ''.join(fill(i, fill_kind(i)) for i in range(n))


def mixed(n):
    out = []
    for i in range(n):
        x, y, s = spot(i)
        k = i % 20
        if k in (3, 11, 17):
            out.append(stroke(i))
        elif k in (5, 9, 15):
            out.append(text(i))
        elif k in (7, 13):
            out.append('q %.1f 0 0 %.1f %.1f %.1f cm /Im0 Do Q\n' % (s * 1.3, s, x, y))
        elif k in (4, 19):
            out.append(fill(i, 0))
        elif k in (0, 6, 12):
            out.append(fill(i, 1))
        else:
            out.append(fill(i, 2))
    return ''.join(out)


def overprinting(n, which):
    out = ['/GOP gs\n'] if which == 'all' else []
    for i in range(n):
        kind = fill_kind(i)
        if which == 'spot' and kind == 0:
            out.append('q /GOP gs ' + fill(i, kind) + 'Q\n')
        else:
            out.append(fill(i, kind))
        if i % 40 in (13, 26, 39):
            out.append(stroke(i + 7))
        if i % 80 in (20, 47, 74):
            out.append(text(i + 11))
    return ''.join(out)


def write(path, content):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(612, 792))
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font,
                                                Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    gold = pdf.make_indirect(pikepdf.Array([
        pikepdf.Name.Separation, pikepdf.Name('/Gold'), pikepdf.Name.DeviceCMYK,
        pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                           C1=[0, 0.3, 0.9, 0.1], N=1)]))
    samples = bytes(b for k in range(256)
                    for b in ((k * 7) & 255, (255 - k) & 255, (k * 13) & 255, (k % 16) * 4))
    image = pdf.make_stream(samples, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                            Width=16, Height=16, BitsPerComponent=8,
                            ColorSpace=pikepdf.Name.DeviceCMYK)
    overprint = pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, OP=True, op=True, OPM=1)
    page = pdf.pages[0].obj
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font),
                                        ColorSpace=pikepdf.Dictionary(CS0=gold),
                                        XObject=pikepdf.Dictionary(Im0=image),
                                        ExtGState=pikepdf.Dictionary(GOP=overprint))
    page.Contents = pdf.make_stream(content.encode())
    pdf.save(path, static_id=True)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: crowded_pages.py FOLDER')
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pages = {'fills1000': fills(1000), 'mixed1000': mixed(1000), 'mixed10000': mixed(10000)}
    for n in (800, 8000):
        pages['overprint%d' % n] = overprinting(n, 'all')
        pages['spotoverprint%d' % n] = overprinting(n, 'spot')
        pages['nooverprint%d' % n] = overprinting(n, 'none')
    for name, content in pages.items():
        write(os.path.join(folder, name + '.pdf'), content)


if __name__ == '__main__':
    main()
