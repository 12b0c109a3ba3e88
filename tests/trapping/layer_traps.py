"""The trap entries of every layer of a page of flat fills and strokes, by a transcription of the
trap run's rules: colours and outlines from mutool trace, the relation table by brute force,
the walk of each layer's related layers below and the colour table's pair decision
(decide_trap.py).

Usage: layer_traps.py page.pdf settings.json. The settings: "wx", "wy" (micrometres), "inks"
(the table's ink names in order) and "table" (decide_trap.py's table form).
The pages this reads hold knockout colours only (no overprint, no transparency, no clips), in
DeviceCMYK or Separation spaces of the table's inks, without small black objects or black
strokes: every layer then sets every ink, no layer has a see-through partner and no black
colour is turned into overprint. The script refuses other pages.
Prints one line per layer in paint order: its entries as "partner mode side black tints..."
joined by ", ", or "-".
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

from shapely.geometry import LinearRing, Polygon, box

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import decide_trap  # noqa: E402
import trace_calls  # noqa: E402

UM = 25400.0 / 72


def refuse(why):
    sys.exit("layer_traps.py: " + why)


def tint_of(c):
    return -1 if c < 0 else min(10000, int(c * 10000 + 0.5))


class Layer:
    pass


def read_layers(pdf, inks):
    out = subprocess.run(["mutool", "trace", pdf, "1"], check=True, capture_output=True).stdout
    page = ET.fromstring(out).find("page")
    height = float(page.get("mediabox").split()[3])
    layers = []
    for e in page.iter():
        if e.tag not in ("fill_path", "stroke_path"):
            if e.tag.startswith("fill_") or e.tag.startswith("clip_") or e.tag.startswith("begin_"):
                refuse("only fills and strokes: " + e.tag)
            continue
        if e.get("op", "0") != "0" or e.get("alpha", "1") != "1":
            refuse("knockout colours only")
        m = trace_calls.matrix(e.get("transform", "1 0 0 1 0 0"))
        points = []
        for p in e:
            if p.tag in ("moveto", "lineto"):
                x, y = trace_calls.apply(m, float(p.get("x")), float(p.get("y")))
                points.append((x * UM, (height - y) * UM))
            elif p.tag != "closepath":
                refuse("straight paths only")
        space = e.get("colorspace")
        values = [float(v) for v in e.get("color").split()]
        tints = [0] * len(inks)
        if space == "DeviceCMYK":
            for name, v in zip(("Cyan", "Magenta", "Yellow", "Black"), values):
                if name in inks:
                    tints[inks.index(name)] = tint_of(v)
        elif space.startswith("Separation(") and space.endswith(")"):
            name = space[:-1].split(",", 1)[1]
            if name not in inks:
                refuse("a separation of an ink the table lacks")
            tints[inks.index(name)] = tint_of(values[0])
        else:
            refuse("DeviceCMYK and Separation only")
        l = Layer()
        l.stroke = e.tag == "stroke_path"
        if l.stroke:
            scale = abs(m[0] * m[3] - m[1] * m[2]) ** 0.5
            half = float(e.get("linewidth")) * scale / 2 * UM
            l.shape = LinearRing(points).buffer(half, join_style=2, mitre_limit=10)
        else:
            l.shape = Polygon(points)
        l.box = l.shape.bounds
        l.colour = (space, values)
        l.tints = tints
        layers.append(l)
    return layers


def small(l, wx, wy):
    x0, y0, x1, y1 = l.box
    return x1 - x0 <= 3 * wx and y1 - y0 <= 3 * wy


def grown(b, d):
    return box(b[0] - d, b[1] - d, b[2] + d, b[3] + d)


def relations(layers, wx, wy):
    """Both lists of every layer after the build sweep and the pruning."""
    n = len(layers)
    above = [set() for _ in range(n)]
    below = [set() for _ in range(n)]
    for i in range(n):
        a = layers[i].box
        for j in range(i + 1, n):
            b = layers[j].box
            if b[2] + wx >= a[0] and a[2] >= b[0] - wx and b[3] + wy >= a[1] and a[3] >= b[1] - wy:
                above[i].add(j)
                below[j].add(i)
    for i in range(1, n):
        hidden = any(not layers[k].stroke and layers[k].shape.contains(grown(layers[i].box, 0.001))
                     for k in sorted(above[i]))
        if hidden:
            for k in above[i]:
                below[k].discard(i)
            for k in below[i]:
                above[k].discard(i)
            above[i].clear()
            below[i].clear()
            continue
        cover = None
        for k in sorted(below[i], reverse=True):
            if k > 0 and not layers[k].stroke and layers[k].shape.contains(grown(layers[i].box, 20)):
                cover = k
                break
        if cover is not None:
            for k in [k for k in below[i] if k < cover]:
                below[i].discard(k)
                above[k].discard(i)
    return below


def near(a, b, d):
    ba, bb = a.box, b.box
    if not (ba[0] <= bb[2] + d and ba[2] >= bb[0] - d and ba[1] <= bb[3] + d and ba[3] >= bb[1] - d):
        return False
    return a.shape.distance(b.shape) <= d


def entries(T, layers, below, wx, wy):
    d = (wx + wy) * 0.25
    out = []
    for x, X in enumerate(layers):
        made = []
        own = {"kind": 0, "inkClass": 0, "tints": X.tints}
        small_x = small(X, wx, wy)
        for l in sorted(below[x]):
            L = layers[l]
            if L.colour == X.colour:
                continue
            theirs = {"kind": 0, "inkClass": 0, "tints": L.tints}
            r = decide_trap.decide(T, own, theirs, True, False)
            if r is None:
                continue
            mode, side, black, _, trap = r
            if small_x and not black:
                continue
            if side == 0:
                if mode == 1:
                    keep = any(t != o for t, o in zip(trap, X.tints))
                elif mode == 0:
                    keep = any(o >= 0 and t != 10000 for t, o in zip(trap, X.tints))
                else:
                    keep = True
                if not keep:
                    continue
            if small(L, wx, wy) or not near(L, X, d):
                continue
            made.append("%d %d %d %d %s" % (l, mode, side, int(black), " ".join(map(str, trap))))
        out.append(", ".join(made) or "-")
    return out


def main():
    settings = json.load(open(sys.argv[2]))
    wx, wy, inks = settings["wx"], settings["wy"], settings["inks"]
    T = decide_trap.Table(settings["table"])
    T.process = settings["table"].get("process", False)
    layers = read_layers(sys.argv[1], inks)
    for l in layers:
        black = any(T.inks[i]["nd"] >= T.BlackDensityLimit and v >= T.BlackColorLimit * 10000
                    for i, v in enumerate(l.tints))
        if black and (l.stroke or small(l, wx, wy)):
            refuse("a small black object or a black stroke")
    for line in entries(T, layers, relations(layers, wx, wy), wx, wy):
        print(line)


if __name__ == "__main__":
    main()
