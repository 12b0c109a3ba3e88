# The raster preparation of the colour handle as a numpy model: samples unpacked (rows start on
# byte boundaries, most significant bits first), 16-bit samples read big-endian, decode arrays
# applied through tables of 256 (or 65536) entries, Lab components scaled to their default
# ranges. Usage: raster_model.py bits components pixels lines lab(0|1) decode|- < packed bytes;
# prints the decoded samples, one per line.
import sys

import numpy as np

bits, n, pixels, lines, lab = (int(v) for v in sys.argv[1:6])
decode = None if sys.argv[6] == "-" else [float(v) for v in sys.argv[6].split(",")]
data = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8)
samples = n * pixels
levels = {1: 2, 2: 4, 4: 16, 8: 256, 16: 65536}[bits]
top = 65535.0 if bits == 16 else 255.0
ranges = [0, 100, -128, 127, -128, 127]

if bits < 8:
    row_bytes = (samples * bits + 7) // 8
    rows = data[: row_bytes * lines].reshape(lines, row_bytes)
    bitplanes = np.unpackbits(rows, axis=1)[:, : samples * bits].reshape(lines, samples, bits)
    weights = 1 << np.arange(bits - 1, -1, -1)
    values = (bitplanes * weights).sum(axis=2).reshape(-1)
elif bits == 8:
    values = data[: samples * lines].astype(np.int64)
else:
    values = data[: 2 * samples * lines].view(">u2").astype(np.int64)


def table(c):
    if decode is None and not lab:
        dmin, dmax = 0.0, 1.0
    elif decode is None:
        dmin, dmax = ranges[2 * c], ranges[2 * c + 1]
    else:
        dmin, dmax = decode[2 * c], decode[2 * c + 1]
    k = np.arange(levels, dtype=np.float64)
    v = k * ((dmax - dmin) / (levels - 1)) + dmin
    if lab:
        v = top / (ranges[2 * c + 1] - ranges[2 * c]) * (v - ranges[2 * c])
    else:
        v = v * top
    return np.where(v < 0, 0, np.where(v > top, top, np.floor(v + 0.5))).astype(np.int64)


use_tables = bits < 8 or (decode is not None)
if lab and decode is not None and bits >= 8:
    use_tables = any(abs(decode[i] - ranges[i]) > 0.01 for i in range(6))
if not lab and decode is not None and bits >= 8:
    use_tables = any(abs(decode[2 * c] - 0) > 0.01 or abs(decode[2 * c + 1] - 1) > 0.01
                     for c in range(n))
out = values.copy()
if use_tables:
    tables = [table(c) for c in range(n)]
    comp = np.arange(values.size) % n
    for c in range(n):
        out[comp == c] = tables[c][values[comp == c]]
for v in out:
    print(int(v))
