"""What mutool trace shows a page paints with, for the colour-usage scan's checks.

Usage: trace_colours.py PDF
Prints one line per finding, sorted:
  family NAME      Separation, DeviceN, Lab, DeviceCMYK, DeviceRGB or DeviceGray (an Indexed
                   space counts as its base, a Separation or DeviceN of process colorants
                   only as DeviceCMYK)
  spot INK         a Separation or DeviceN colorant painted above 0 (not None or All)
  plate P          a process plate a CMYK, Separation or DeviceN colour inks above 0
  maxsum S         the highest ink sum of a colour with values (CMYK: the sum, RGB: the sum
                   of 1 - component, gray: 1 - g, spots: the sum of the values), two decimals
"""
import re
import subprocess
import sys

PLATES = {"Cyan": "C", "Magenta": "M", "Yellow": "Y", "Black": "K"}


def findings(pdf):
    trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True).stdout
    out = set()
    best = 0.0
    for m in re.finditer(r'<(fill|stroke)_(path|text|image_mask|image|shade)\b([^>]*)>', trace):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(3)))
        cs = attrs.get("colorspace")
        if not cs:
            continue
        family = cs.split("(")[0]
        if family == "Indexed":
            family = cs[cs.index(",") + 1:-1].split("(")[0]
        values = [float(v) for v in attrs["color"].split()] if "color" in attrs else None
        names = []
        if family in ("Separation", "DeviceN"):
            names = [n for n in cs[cs.index("(") + 1:-1].split(",")[1 if family == "Separation"
                                                                   else 2:]]
            if all(n in PLATES or n == "None" for n in names):
                family = "DeviceCMYK"
        out.add("family " + family)
        if values is None:
            continue
        if family == "DeviceCMYK":
            s = sum(values)
            for p, v in zip("CMYK", values):
                if v > 0:
                    out.add("plate " + p)
        elif family == "DeviceRGB":
            s = sum(1 - v for v in values)
        elif family == "DeviceGray":
            s = 1 - values[0]
        elif names:
            s = 0.0
            for n, v in zip(names, values):
                if v <= 0 or n in ("None", "All"):
                    continue
                s += v
                if n in PLATES:
                    out.add("plate " + PLATES[n])
                else:
                    out.add("spot " + n)
        else:
            s = 0.0
        best = max(best, s)
    out.add("maxsum %.2f" % best)
    return sorted(out)


if __name__ == "__main__":
    print("\n".join(findings(sys.argv[1])))
