# Where the text in boxes of a window's drawn image has its ink.
#   text_ink.py IMAGE.png X0,Y0,X1,Y1:R,G,B[;R,G,B...] ...
# IMAGE.png is the window's own drawing (read with PIL). Each box (x0, y0 inclusive, x1, y1
# exclusive, clipped to the image) comes with the backgrounds its text may stand on; a pixel
# is ink where it differs from each of them by more than 90 in its most differing channel.
# Prints one line per box: "X0 X1", the first ink column and one past the last, or "none".
import sys

import numpy
from PIL import Image

image = numpy.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=numpy.int16)
for arg in sys.argv[2:]:
    box, colours = arg.split(':')
    x0, y0, x1, y1 = (int(v) for v in box.split(','))
    backgrounds = [numpy.array([int(v) for v in c.split(',')], dtype=numpy.int16)
                   for c in colours.split(';')]
    x0, y0 = max(x0, 0), max(y0, 0)
    x1, y1 = min(x1, image.shape[1]), min(y1, image.shape[0])
    if x1 <= x0 or y1 <= y0:
        print('none')
        continue
    part = image[y0:y1, x0:x1]
    ink = numpy.ones(part.shape[:2], dtype=bool)
    for b in backgrounds:
        ink &= numpy.abs(part - b).max(axis=2) > 90
    columns = numpy.nonzero(ink.any(axis=0))[0]
    if columns.size == 0:
        print('none')
    else:
        print('%d %d' % (x0 + columns[0], x0 + columns[-1] + 1))
