"""Which trap fills of page 1 cover given points, as mutool trace reports the page.

The fills painted in a "KRVS_Trap" layer (the trap marks) are read as polygons from their
move and line points (a curve by its end point) and tested by their own winding rule. For each
point (x y in points from the lower left corner) prints one line:
  x y <n> <colorants...>
with the colorants of each covering fill joined by "+" ("Black+Gold" for a DeviceN of Black and
Gold, "Deep" for a Separation, "DeviceCMYK" for a process fill), in painting order.
Usage: trap_fills_at.py file.pdf x y [x y ...]
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def colorants(space):
    m = re.match(r"(DeviceN|Separation)\((.*)\)$", space)
    if not m:
        return space
    parts = m.group(2).split(",")
    if m.group(1) == "DeviceN":
        return "+".join(parts[2:])
    return parts[-1]


def rings(node, m):
    out, ring = [], []
    for e in node:
        if e.tag == "moveto":
            if ring:
                out.append(ring)
            ring = []
        if e.tag in ("moveto", "lineto"):
            x, y = float(e.get("x")), float(e.get("y"))
        elif e.tag == "curveto":
            x, y = float(e.get("x3")), float(e.get("y3"))
        else:
            continue
        ring.append((m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]))
    if ring:
        out.append(ring)
    return out


def winding(rs, px, py):
    w = 0
    for r in rs:
        for (x0, y0), (x1, y1) in zip(r, r[1:] + r[:1]):
            if y0 <= py < y1 or y1 <= py < y0:
                x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
                if x > px:
                    w += 1 if y1 > y0 else -1
    return w


def main():
    pdf = sys.argv[1]
    v = [float(a) for a in sys.argv[2:]]
    points = [(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]
    trace = subprocess.run(["mutool", "trace", pdf], check=True, capture_output=True,
                           text=True).stdout
    root = ET.fromstring(trace)
    fills = []
    for page in root.iter("page"):
        height = float(page.get("mediabox").split()[3])
        layer = None
        for e in page.iter():
            if e.tag == "layer":
                layer = e.get("name")
            elif e.tag == "end_layer":
                layer = None
            elif e.tag == "fill_path" and layer == "KRVS_Trap":
                t = [float(a) for a in e.get("transform").split()]
                # The trace's device space has y down from the page's top.
                m = [t[0], -t[1], t[2], -t[3], t[4], height - t[5]]
                fills.append((colorants(e.get("colorspace")), e.get("winding"), rings(e, m)))
        break
    for px, py in points:
        covering = []
        for name, rule, rs in fills:
            w = winding(rs, px, py)
            if (w % 2 != 0) if rule == "evenodd" else (w != 0):
                covering.append(name)
        print(("%g %g %d %s" % (px, py, len(covering), " ".join(covering))).rstrip())


main()
