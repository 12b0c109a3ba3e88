# Independent readings of a page assembly result:
#   pa_read.py matrices FILE PAGE     the /Matrix of every form XObject the page draws, one per
#                                     line (six numbers), with its /KRVSID when it has one
#   pa_read.py pixel FILE PAGE X Y    the RGB pixel at (X, Y) of pdftoppm's 72 dpi render of
#                                     the page's CropBox (pixels from the top-left corner)
#   pa_read.py inked FILE PAGE X0 Y0 X1 Y1
#                                     Ghostscript's tiffsep plates of the page at 72 dpi: per
#                                     plate its name and the share of the rectangle (points of
#                                     the MediaBox, y up) that carries more than half ink
#   pa_read.py words FILE PAGE        pdftotext -bbox: each word with xMin yMin xMax yMax
#                                     (points from the CropBox's top-left corner)
#   pa_read.py tag FILE PAGE          the page's own tag (/PieceInfo /KRVS_Tag /Private /Name),
#                                     "none" without one
import subprocess
import sys
import tempfile

import pikepdf

mode, path, page = sys.argv[1], sys.argv[2], int(sys.argv[3])
if mode == 'matrices':
    pdf = pikepdf.open(path)
    xobjects = pdf.pages[page - 1].obj.get('/Resources', {}).get('/XObject', {})
    for name in sorted(xobjects.keys()):
        x = xobjects[name]
        if x.get('/Subtype') != '/Form':
            continue
        m = [float(v) for v in x.get('/Matrix', [1, 0, 0, 1, 0, 0])]
        tools = x.get('/KRVS_Tools', {})
        ident = x.get('/KRVSID', tools.get('/KRVSID', 0) if hasattr(tools, 'get') else 0)
        print(' '.join('%.4f' % v for v in m), int(ident))
elif mode == 'tag':
    pdf = pikepdf.open(path)
    info = pdf.pages[page - 1].obj.get('/PieceInfo', {})
    name = info.get('/KRVS_Tag', {}).get('/Private', {}).get('/Name') if hasattr(info, 'get') else None
    print(str(name)[1:] if name is not None else 'none')
elif mode == 'inked':
    import glob
    import os
    import numpy
    from PIL import Image
    x0, y0, x1, y1 = (float(v) for v in sys.argv[4:8])
    pdf = pikepdf.open(path)
    media = [float(v) for v in pdf.pages[page - 1].mediabox]
    left, top = min(media[0], media[2]), max(media[1], media[3])
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=tiffsep',
                        '-r72', '-dFirstPage=%d' % page, '-dLastPage=%d' % page,
                        '-o', d + '/s.tif', path], check=True)
        for f in sorted(glob.glob(os.path.join(d, 's(*).tif'))):
            a = numpy.asarray(Image.open(f).convert('L'))
            rows = a[int(round(top - y1)):int(round(top - y0)),
                     int(round(x0 - left)):int(round(x1 - left))]
            # Separation plates are white where no ink goes.
            share = float((rows < 128).mean()) if rows.size else 0.0
            print(os.path.basename(f)[2:-5], '%.3f' % share)
elif mode == 'words':
    import re
    out = subprocess.run(['pdftotext', '-bbox', '-f', str(page), '-l', str(page), path, '-'],
                         check=True, capture_output=True, text=True).stdout
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                         r'yMax="([\d.]+)">([^<]*)</word>', out):
        print(m.group(5), m.group(1), m.group(2), m.group(3), m.group(4))
else:
    x, y = int(sys.argv[4]), int(sys.argv[5])
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(['pdftoppm', '-cropbox', '-r', '72', '-f', str(page), '-l', str(page),
                        path, d + '/p'], check=True)
        import glob
        data = open(glob.glob(d + '/p-*.ppm')[0], 'rb').read()
        parts = data.split(maxsplit=4)
        w = int(parts[1])
        at = (y * w + x) * 3
        print(parts[4][at], parts[4][at + 1], parts[4][at + 2])
