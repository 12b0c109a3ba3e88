# Whether a view drew a page as mutool draws it.
#   view_matches_render.py VIEW.png X Y W H FILE.pdf PAGE DPI
# VIEW.png is the view's own drawn image; (X, Y, W, H) the page's crop box in it, in pixels.
# mutool draws the page's crop box at DPI (the view's pixels per inch); both are read with PIL
# and compared with numpy over the part both cover. Prints "differing SHARE mean MEAN": the
# share of pixels whose largest channel differs by more than 8 (a page drawn blank, or one
# still showing what was taken off it, differs over its marks), and the mean difference.
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

view_png, pdf, page = sys.argv[1], sys.argv[6], sys.argv[7]
x, y, w, h = (int(round(float(v))) for v in sys.argv[2:6])
dpi = float(sys.argv[8])
view = numpy.asarray(Image.open(view_png).convert('RGB'), dtype=numpy.int16)
with tempfile.TemporaryDirectory() as d:
    out = d + '/page.png'
    subprocess.run(['mutool', 'draw', '-q', '-r', '%.4f' % dpi, '-c', 'rgb', '-o', out, pdf,
                    page], check=True)
    drawn = numpy.asarray(Image.open(out).convert('RGB'), dtype=numpy.int16)
# The page's part that lies in the view's image.
x0, y0 = max(x, 0), max(y, 0)
x1, y1 = min(x + w, view.shape[1], x + drawn.shape[1]), min(y + h, view.shape[0], y + drawn.shape[0])
if x1 - x0 < 8 or y1 - y0 < 8:
    print('no overlap')
    sys.exit(1)
# One pixel in from each edge: the two rasterisers round the page's edge apart.
a = view[y0 + 1:y1 - 1, x0 + 1:x1 - 1]
b = drawn[y0 - y + 1:y1 - y - 1, x0 - x + 1:x1 - x - 1]
diff = numpy.abs(a - b).max(axis=2)
print('differing %.5f mean %.3f' % ((diff > 8).mean(), diff.mean()))
