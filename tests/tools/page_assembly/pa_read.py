# Independent readings of a page assembly result:
#   pa_read.py matrices FILE PAGE     the /Matrix of every form XObject the page draws, one per
#                                     line (six numbers), with its /KRVSID when it has one
#   pa_read.py pixel FILE PAGE X Y    the RGB pixel at (X, Y) of pdftoppm's 72 dpi render of
#                                     the page's CropBox (pixels from the top-left corner)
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
