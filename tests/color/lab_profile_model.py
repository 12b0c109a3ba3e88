# The Lab colour-space profile's A2B0 and B2A0 grids as the generator is meant to compute them:
# von Kries (or Bradford) adaptation between the white point and D50.
# Usage: lab_profile_model.py Xw Yw Zw bradford(0|1) direction(0|1); prints "L a b" output bytes
# decoded (L * 100 / 255, a - 128, b - 128) for every grid node (16 points, L outermost).
import sys

D50 = (0.9642, 1.0, 0.8249)
VON_KRIES = ((0.40024, 0.7076, -0.08081), (-0.2263, 1.16532, 0.0457), (0, 0, 0.91822))
BRADFORD = ((0.8951, 0.2664, -0.1614), (-0.7502, 1.7135, 0.0367), (0.0389, -0.0685, 1.0296))


def mul(m, v):
    return tuple(sum(m[r][c] * v[c] for c in range(3)) for r in range(3))


def inv(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return ((
        (e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det),
        ((f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det),
        ((d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det))


def matmul(a, b):
    return tuple(tuple(sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)) for r in range(3))


def adaptation(white, cone, to_d50):
    rho, rho50 = mul(cone, white), mul(cone, D50)
    d = [rho50[i] / rho[i] if to_d50 else rho[i] / rho50[i] for i in range(3)]
    dm = tuple(tuple(d[r] * cone[r][c] for c in range(3)) for r in range(3))
    return matmul(inv(cone), dm)


def finv(t):
    return t ** 3 if t > 6 / 29 else (t - 4 / 29) / 7.787


def f(t):
    return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 4 / 29


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def byte(v):
    r = int(v + 0.5) if v >= 0 else -int(-v + 0.5)
    return clamp(r, 0, 255)


def main():
    w = tuple(float(x) for x in sys.argv[1:4])
    cone = BRADFORD if sys.argv[4] == "1" else VON_KRIES
    direction = int(sys.argv[5])
    m = adaptation(w, cone, direction == 0)
    g = 16
    grid = {}
    for j in range(g):
        for k in range(g):
            for l in range(g):
                L, a, b = j * 100 / (g - 1), k * 255 / (g - 1) - 128, l * 255 / (g - 1) - 128
                fy = clamp((L + 16) / 116, 0, 2)
                fx = clamp(fy + a / 500, 0, 2)
                fz = clamp(fy - b / 200, 0, 2)
                if direction == 1:
                    xyz = mul(m, (D50[0] * finv(fx), finv(fy), D50[2] * finv(fz)))
                    rel = [xyz[i] / w[i] for i in range(3)]
                else:
                    xyz = mul(m, (w[0] * finv(fx), w[1] * finv(fy), w[2] * finv(fz)))
                    rel = [xyz[i] / D50[i] for i in range(3)]
                gx, gy, gz = f(rel[0]), f(rel[1]), f(rel[2])
                grid[(j, k, l)] = [byte((116 * gy - 16) * 2.55), byte(500 * (gx - gy) + 128),
                                   byte(200 * (gy - gz) + 128)]
    for k in range(g):
        for l in range(g):
            grid[(0, k, l)][1:] = grid[(1, k, l)][1:]
            grid[(g - 1, k, l)][1:] = grid[(g - 2, k, l)][1:]
    for j in range(g):
        for k in range(g):
            for l in range(g):
                v = grid[(j, k, l)]
                print("%d %d %d" % (v[0], v[1], v[2]))


main()
