"""The trap entries of every layer of a page of flat fills and strokes, by a transcription of the
trap run's rules: colours and outlines from mutool trace, the relation table by brute force,
the walk of each layer's related layers below and the colour table's pair decision
(decide_trap.py).

Usage: layer_traps.py page.pdf settings.json. The settings: "wx", "wy" (micrometres),
"BlackFontSize", "inks" (the table's ink names in order) and "table" (decide_trap.py's table
form).
The pages this reads hold knockout colours only (no overprint, no transparency, no clips), in
DeviceCMYK or Separation spaces of the table's inks, without small black objects or black
strokes: every layer then sets every ink but black text up to the font size limit, which
overprints, and no layer has a see-through partner. Text is in a Type 1 font without
transform, on one flat colour well inside it and away from everything else: its box only
needs to be roughly the glyphs' (ascent 0.8, descent 0.25 of the size). The script refuses
other pages.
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
    for e in page:
        if e.tag not in ("fill_path", "stroke_path", "fill_text"):
            if e.tag != "set_default_colorspaces":
                refuse("only fills, strokes and text: " + e.tag)
            continue
        if e.get("op", "0") != "0" or e.get("alpha", "1") != "1":
            refuse("knockout colours only")
        m = trace_calls.matrix(e.get("transform", "1 0 0 1 0 0"))
        points = []
        size = 0
        if e.tag == "fill_text":
            spans = list(e)
            if len(spans) != 1:
                refuse("one text run a layer")
            trm = [float(v) for v in spans[0].get("trm").split()]
            if trm[1] != 0 or trm[2] != 0 or trm[0] != trm[3]:
                refuse("text without transform")
            size = trm[0]
            glyphs = list(spans[0])
            x0, y = trace_calls.apply(m, float(glyphs[0].get("x")), float(glyphs[0].get("y")))
            x1, _ = trace_calls.apply(m, float(glyphs[-1].get("x")), float(glyphs[-1].get("y")))
            x1 += float(glyphs[-1].get("adv")) * size
            y = height - y
            points = [(x0 * UM, (y - 0.25 * size) * UM), (x1 * UM, (y - 0.25 * size) * UM),
                      (x1 * UM, (y + 0.8 * size) * UM), (x0 * UM, (y + 0.8 * size) * UM)]
        for p in e:
            if p.tag in ("moveto", "lineto"):
                x, y = trace_calls.apply(m, float(p.get("x")), float(p.get("y")))
                points.append((x * UM, (height - y) * UM))
            elif p.tag not in ("closepath", "span"):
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
        l.text = e.tag == "fill_text"
        l.size = size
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


def is_black(T, tints):
    return any(T.inks[i]["nd"] >= T.BlackDensityLimit and v >= T.BlackColorLimit * 10000
               for i, v in enumerate(tints))


def black_text_overprints(T, settings, tints):
    """Black text up to the font size limit overprints: C, M, Y at 19 or less and every other
    ink become unset (the pure black of these pages is never thin for K)."""
    names = settings["inks"]
    out = [-1] * len(tints)
    for name in ("Cyan", "Magenta", "Yellow"):
        i = names.index(name)
        out[i] = -1 if tints[i] <= 19 else tints[i]
    k = names.index("Black")
    out[k] = -1 if tints[k] < 20 else tints[k]
    return out


def outline_trap(T, X, made, below_shapes, keepaway=False):
    """One trap around the text's outline in place of its entries, when they are uniform."""
    black = is_black(T, X.tints)
    for partner, mode, side, _, trap in made:
        if side != (1 if keepaway else 0):
            return made
        if black:
            continue
        for i, (v, own) in enumerate(zip(trap, X.tints)):
            if mode == 1:
                ok = abs(v - own) <= 100 or v == 10001 or (
                    own <= 200 and abs(below_shapes[partner].tints[i] - v) <= 100)
            elif mode == 0:
                ok = own <= 200 or v in (10000, 10001)
            else:
                ok = False
            if not ok:
                return made
    box_x = box(*X.box)
    whole = any(below_shapes[p].shape.intersects(box_x) for p, *_ in made)
    if not whole:
        return []
    values = []
    for i, own in enumerate(X.tints):
        if black:
            values.append(own if T.inks[i]["nd"] >= T.BlackDensityLimit and own >= 5000 else -1)
        else:
            values.append(own if own > 200 else -1)
    return [(-1, 1, 1 if keepaway else 0, black, values)]


def entries(T, layers, below, wx, wy):
    d = (wx + wy) * 0.25
    out = []
    for x, X in enumerate(layers):
        made = []
        if sum(1 for t in X.tints if t >= 0) <= 1:
            out.append("-")
            continue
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
            made.append((l, mode, side, black, trap))
        if X.text and made:
            made = outline_trap(T, X, made, layers)
        out.append(", ".join("%d %d %d %d %s" % (p, mode, side, int(black), " ".join(map(str, t)))
                             for p, mode, side, black, t in made) or "-")
    return out


def main():
    settings = json.load(open(sys.argv[2]))
    wx, wy, inks = settings["wx"], settings["wy"], settings["inks"]
    T = decide_trap.Table(settings["table"])
    T.process = settings["table"].get("process", False)
    layers = read_layers(sys.argv[1], inks)
    font_limit = max(settings["BlackFontSize"], (wx + wy) / 176.4 * 4) + 0.5
    for l in layers:
        black = is_black(T, l.tints)
        if black and (l.stroke or (small(l, wx, wy) and not l.text)):
            refuse("a small black object or a black stroke")
        if black and l.text and 1 < l.size <= font_limit:
            l.tints = black_text_overprints(T, settings, l.tints)
    for line in entries(T, layers, relations(layers, wx, wy), wx, wy):
        print(line)


if __name__ == "__main__":
    main()
