# The register-control sheets composed independently: the source pages rendered upright by
# pdftoppm, the page behind each front page mirrored and shifted in numpy by the sheet matrix
# (the back's TrimBox laid onto the front's as the sheet turns), and the front page blended at
# (255 - t // 3) / 255 over it. Compared with pdftoppm's render of each sheet; prints the mean
# difference and the share of pixels off by more than 48 levels for each sheet, and exits 1
# when a sheet is missing or differs.
#   register_composite.py SOURCE SHEETS SIDE MIRROR TRANSPARENCY SHIFT_PT DPI WORKDIR
import subprocess
import sys
import numpy as np
import pikepdf

source, sheets, side, mirror, transp, shift, dpi, work = sys.argv[1:9]
side, mirror, transp, dpi = int(side), int(mirror), int(transp), int(dpi)
shift = float(shift)
scale = dpi / 72.0


def inherited(page, key):
    node = page.obj
    while node is not None:
        if key in node:
            return node[key]
        node = node.get('/Parent')
    return None


def box(page, name):
    for key in (name, '/CropBox', '/MediaBox'):
        v = inherited(page, key) if key == '/MediaBox' else page.obj.get(key)
        if v is not None:
            return [float(x) for x in v]


def upright(page, b):
    r = int(inherited(page, '/Rotate') or 0) % 360
    media = box(page, '/MediaBox')
    turn = {0: (1, 0), 90: (0, -1), 180: (-1, 0), 270: (0, 1)}[r]
    c, s = turn

    def t(x, y):
        return c * x - s * y, s * x + c * y
    corners = [t(x, y) for x in (media[0], media[2]) for y in (media[1], media[3])]
    ox, oy = min(p[0] for p in corners), min(p[1] for p in corners)
    pts = [t(x, y) for x in (b[0], b[2]) for y in (b[1], b[3])]
    xs = [p[0] - ox for p in pts]
    ys = [p[1] - oy for p in pts]
    return [min(xs), min(ys), max(xs), max(ys)]


def render(pdf, first, last, prefix):
    subprocess.run(['pdftoppm', '-cropbox', '-r', str(dpi), '-f', str(first), '-l', str(last), pdf,
                    work + '/' + prefix], check=True)
    import glob
    files = sorted(glob.glob(work + '/' + prefix + '-*.ppm'))
    out = []
    for f in files:
        with open(f, 'rb') as fh:
            data = fh.read()
        parts = data.split(maxsplit=4)
        w, h = int(parts[1]), int(parts[2])
        out.append(np.frombuffer(parts[4][:w * h * 3], np.uint8).reshape(h, w, 3).astype(float))
    return out


src = pikepdf.open(source)
n = len(src.pages)
pages = render(source, 1, n, 'src')
order = []
for k in range(n // 2):
    if side == 2:
        order += [(2 * k, 2 * k + 1), (2 * k + 1, 2 * k)]
    elif side == 1:
        order.append((2 * k + 1, 2 * k))
    else:
        order.append((2 * k, 2 * k + 1))
out = pikepdf.open(sheets)
if len(out.pages) != len(order):
    print('sheets', len(out.pages), 'expected', len(order))
    sys.exit(1)
made = render(sheets, 1, len(order), 'sheet') if order else []
alpha = (255 - transp // 3) / 255.0
bad = False
for s, (m, o) in enumerate(order):
    fp, bp = src.pages[m], src.pages[o]
    r = upright(fp, box(fp, '/CropBox'))
    tm = upright(fp, box(fp, '/TrimBox'))
    co = upright(bp, box(bp, '/CropBox'))
    to = upright(bp, box(bp, '/TrimBox'))
    w, h = r[2] - r[0], r[3] - r[1]
    if mirror == 0:
        mat = (-1, 1, w - (co[2] - co[0] - to[2] - tm[0]), tm[1] - to[1])
    elif mirror == 1:
        mat = (1, -1, tm[0] - to[0], h - (co[3] - co[1] - to[3] - tm[1] - shift))
    else:
        mat = (1, 1, tm[0] - to[0], tm[1] - to[1])
    sheet = made[s]
    front = pages[m]
    back = pages[o]
    hh = min(sheet.shape[0], front.shape[0])
    ww = min(sheet.shape[1], front.shape[1])
    jj, ii = np.meshgrid(np.arange(ww), np.arange(hh))
    x = r[0] + (jj + 0.5) / scale
    y = r[3] - (ii + 0.5) / scale
    # back point p with p * M = (x, y): the matrix is diagonal
    px = (x - mat[2]) / mat[0]
    py = (y - mat[3]) / mat[1]
    bc = np.floor((px - co[0]) * scale).astype(int)
    br = np.floor((co[3] - py) * scale).astype(int)
    inside = (bc >= 0) & (bc < back.shape[1]) & (br >= 0) & (br < back.shape[0]) & \
             (px >= r[0] - 1e9)
    behind = np.full((hh, ww, 3), 255.0)
    behind[inside] = back[br[inside], bc[inside]]
    expect = alpha * front[:hh, :ww] + (1 - alpha) * behind
    diff = np.abs(sheet[:hh, :ww] - expect).max(axis=2)
    mean = diff.mean()
    share = (diff > 48).mean()
    print('sheet', s + 1, 'front', m + 1, 'back', o + 1, 'mean %.2f' % mean, 'off %.4f' % share,
          'size', sheet.shape[1], sheet.shape[0], front.shape[1], front.shape[0])
    if mean > 6 or share > 0.03 or abs(sheet.shape[0] - front.shape[0]) > 1 or \
       abs(sheet.shape[1] - front.shape[1]) > 1:
        bad = True
sys.exit(1 if bad else 0)
