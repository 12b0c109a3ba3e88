"""A transcription of the trap colour table's pair decision, for checking the engine's.

Reads JSON from the file given: {"tables": [table...], "cases": [case...]}. A table: "inks" (a
list of {"nd", "opacity", "type", "sl", "tcs", "tws"}) and the rules ("BlackColorLimit",
"BlackDensityLimit", "SlidingLimit", "StepLimitAbsolute", "ImagePlacement", "ImageToObject",
"MaxCommonDensity", "WeightScaling", "OpaqueColorLimit", "OpaqueOpacityLimit", "Keepaway",
"SpreadWhite"). A case: "table" (index), "a" and "b" ({"kind", "inkClass", "tints"}),
"flat" (the neighbour test) and "changed" (changed inks only).
Prints one line per case: "<trapped> <mode> <direction> <black> <widthScale> <tints...>"
(only "0" when not trapped).
"""
import json
import math
import sys

TRANSPARENT, OPAQUE, OPAQUE_IGNORE, DIELINE = 1, 2, 3, 5


def nd(t, d):
    return -1.7 * math.log10(1 - (1 - 10 ** (-0.6 * d)) * t)


class Table:
    def __init__(self, t):
        self.inks = t["inks"]
        self.n = len(self.inks)
        for k in ("BlackColorLimit", "BlackDensityLimit", "SlidingLimit", "StepLimitAbsolute",
                  "ImagePlacement", "ImageToObject", "MaxCommonDensity", "WeightScaling",
                  "OpaqueColorLimit", "OpaqueOpacityLimit", "Keepaway", "SpreadWhite"):
            setattr(self, k, t[k])

    def density(self, i, tint):
        e = self.inks[i]
        if tint <= 0 or e["type"] in (TRANSPARENT, DIELINE):
            return 0.0
        return nd(tint / 10000.0, e["nd"])

    def transparent(self, i):
        return self.inks[i]["type"] in (TRANSPARENT, DIELINE)

    def scaling_mode(self):
        if self.WeightScaling < 0.99:
            return 2
        if any(e["tcs"] < 0.99 for e in self.inks):
            return 1
        return 0


def decide(T, A, B, flat, changed):
    n = T.n
    ka, kb = A["kind"], B["kind"]
    ta, tb = A["tints"], B["tints"]
    img_a, img_b = ka == 1, kb == 1
    # 1. pair check
    if ka == 3 or kb == 3 or A["inkClass"] == 1 or B["inkClass"] == 1:
        return None
    if T.MaxCommonDensity <= 0.002:
        return None
    ito = T.ImageToObject
    if ito == 0 and (img_a or img_b):
        return None
    if img_a and img_b and not ito & 8:
        return None
    if (img_a and kb == 2 or img_b and ka == 2) and not ito & 4:
        return None
    if (img_a and kb == 0 or img_b and ka == 0) and not ito & 1 and not ito & 2:
        return None
    if ka == 2 and kb == 2:
        def passes(x, y):
            return (x > 0 and y > 0) or (x <= 1000 and y <= 1000)
        if all(passes(ta[i], tb[i]) for i in range(n)):
            return None
    if A["inkClass"] == 2 and any(t > 0 for t in tb):
        return None
    if B["inkClass"] == 2 and any(t > 0 for t in ta):
        return None
    # 2. working tints
    wb = [t if t >= 0 else -1 for t in tb]
    wa = [t if t >= 0 else -1 for t in ta]
    wa = [wb[i] if wa[i] == -1 else wa[i] for i in range(n)]
    da = [T.density(i, wa[i]) for i in range(n)]
    db = [T.density(i, wb[i]) for i in range(n)]

    # 3. marked inks
    def marks(w):
        m = [0] * n  # 0 none, 1 opaque, 2 dark
        index, kind = -1, 0
        for i in range(n - 1, -1, -1):
            e = T.inks[i]
            if e["opacity"] >= T.OpaqueOpacityLimit - 0.01 and \
                    w[i] >= (T.OpaqueColorLimit - 0.01) * 10000:
                m[i] = 1
            elif e["nd"] >= T.BlackDensityLimit and w[i] >= T.BlackColorLimit * 10000:
                m[i] = 2
            if m[i] and index < 0:
                index, kind = i, m[i]
        return m, index, kind

    ma, ia, kinda = marks(wa)
    mb, ib, kindb = marks(wb)
    # 4.
    black = kinda == 2 and ia >= 0 or kindb == 2 and ib >= 0
    # 5.
    if ia >= 0 and ib >= 0 and ia != ib:
        if ia < ib:
            ia = -1
        else:
            ib = -1

    # 6. opaque check
    def opaque_check(index, kind, other_d):
        if index < 0 or kind != 1:
            return index
        if index == 0:
            return -1
        if index == n - 1:
            return index
        if sum(other_d[index + 1:]) > other_d[index]:
            return -1
        return index

    ia = opaque_check(ia, kinda, db)
    ib = opaque_check(ib, kindb, da)
    opaque_a = ia >= 0 and kinda == 1
    opaque_b = ib >= 0 and kindb == 1
    # 7. mark check
    if ia >= 0 and ib >= 0:
        return None
    if not (ito & 1 and ito & 2):
        if img_a:
            if ib >= 0:
                if not ito & 1:
                    return None
            elif not (ito & 2 or kb != 0):
                return None
        elif img_b:
            if ia >= 0:
                if not ito & 1:
                    return None
            elif not (ito & 2 or ka != 0):
                return None
    # 8. needed inks
    marked = ia >= 0 or ib >= 0
    high, low, step, need = [0] * n, [0] * n, [0] * n, [False] * n
    common = 0.0
    width = None
    best = None
    veto = False
    veto_seen = False
    for i in range(n):
        e = T.inks[i]
        high[i], low[i] = max(wa[i], wb[i]), min(wa[i], wb[i])
        step[i] = high[i] - low[i]
        common += da[i] if wa[i] < wb[i] else db[i]
        if high[i] >= 0 and (best is None or high[i] >= best):
            best = high[i]
            width = e["tws"]
        need[i] = (e["type"] not in (TRANSPARENT, OPAQUE_IGNORE) and wa[i] != -1 and
                   (((step[i] > (T.StepLimitAbsolute + 0.005) * 10000 or
                      step[i] > (e["sl"] + 0.005) * 10000) and high[i] > (e["sl"] + 1.005) * low[i])
                    or (marked and wb[i] == -1)))
        if not veto_seen and e["type"] == OPAQUE_IGNORE and \
                high[i] >= (T.OpaqueColorLimit - 0.01) * 10000:
            veto_seen = True
            lower = wb if wb[i] <= wa[i] else wa
            veto = any(t > 0 for t in lower)
    if not any(need) or veto or not (marked or common < T.MaxCommonDensity):
        return None
    # 9.
    both_flat = ka == 0 and kb == 0
    if both_flat:
        mode = 1
    elif not marked and not T.Keepaway and flat and T.scaling_mode() != 0:
        mode = 2
    else:
        mode = 0
    trap = [0] * n
    direction = 0

    def redundant():
        if direction == 2 or (T.ImagePlacement != 2 and (img_a or img_b)):
            idx = [i for i in range(n) if need[i] and ta[i] >= 0]
            return all(trap[i] == wb[i] for i in idx) or all(trap[i] == wa[i] for i in idx)
        idx = [i for i in range(n) if need[i] and ta[i] >= 0]
        if direction == 0:
            return all(trap[i] == wa[i] for i in idx)
        return all(trap[i] == wb[i] for i in idx)

    def reduce():
        sm = T.scaling_mode()
        for i in range(n):
            if not need[i]:
                continue
            if sm == 2 or (sm == 1 and (direction == 2 or
                                        (direction == 1 and trap[i] == wa[i]) or
                                        (direction == 0 and trap[i] == wb[i]))):
                trap[i] -= int((1 - T.inks[i]["tcs"]) * step[i] + 0.5)

    done = False
    if ia >= 0 and not T.Keepaway:
        direction = 0
        for i in range(n):
            if ma[i] or (T.transparent(i) and (wa[i] > 0 or wb[i] > 0)):
                trap[i] = wa[i]
                if ma[i] and wa[i] > wb[i]:
                    need[i] = True
            else:
                trap[i] = high[i] if opaque_a and i > ia else wb[i]
            if not need[i] and trap[i] <= 500 and mode != 1:
                trap[i] = -1
        if not changed and redundant():
            return None
        done = True
    elif ib >= 0 and not T.Keepaway:
        direction = 1
        for i in range(n):
            if mb[i] or (changed and wb[i] == -1) or \
                    (T.transparent(i) and (wa[i] > 0 or wb[i] > 0)):
                trap[i] = wb[i]
                if mb[i] and wb[i] > wa[i]:
                    need[i] = True
            else:
                trap[i] = high[i] if opaque_b and i > ib else wa[i]
            if not need[i] and trap[i] <= 500:
                trap[i] = -1
        if not changed and redundant():
            return None
        done = True
    if not done:
        sa, sb = sum(da), sum(db)
        dark_a = sa >= T.BlackDensityLimit and ka == 0
        dark_b = sb >= T.BlackDensityLimit
        names = {}
        # Black names: the table's ink names are not in the transcription's input; the cases
        # give the process inks at indices 0..3 as Cyan, Magenta, Yellow, Black when "process".
        rich = None
        if dark_a != dark_b and not T.Keepaway and T.process:
            dark_w = wa if dark_a else wb
            other = sb if dark_a else sa
            if other <= 0.01 and all(dark_w[k] >= 8000 for k in (0, 1, 3)):
                rich = True
        if rich:
            mode = 1
            black = True
            direction = 0 if dark_a else 1
            trap = list(tb if dark_a else ta)
            trap[3] = 10000
        else:
            image = img_a or img_b
            if image and T.ImagePlacement != 2:
                if T.ImagePlacement == 0:
                    direction = 2
                else:
                    direction = 0 if (img_a and T.ImagePlacement == 1) or \
                        (not img_a and T.ImagePlacement != 1) else 1
            else:
                s = T.SlidingLimit
                if sa == sb:
                    direction = 2
                elif sa > sb:
                    direction = 2 if sb >= s * sa - 0.005 else (1 if T.Keepaway else 0)
                else:
                    direction = 2 if sa >= s * sb - 0.005 else (0 if T.Keepaway else 1)
            for i in range(n):
                if T.transparent(i) and (wa[i] > 0 or wb[i] > 0):
                    trap[i] = wb[i] if direction == 1 else wa[i]
                else:
                    trap[i] = low[i] if T.Keepaway else high[i]
                if not need[i] and trap[i] <= 500 and not T.Keepaway and \
                        (direction == 1 or mode != 1):
                    trap[i] = -1
            spread = T.SpreadWhite and sa <= 0.01
            if spread:
                pick = None
                for i in range(n):
                    if not T.transparent(i) and need[i] and trap[i] > 0:
                        if pick is None or db[i] > db[pick]:
                            pick = i
                for i in range(n):
                    if not T.transparent(i) and need[i] and trap[i] > 0 and i != pick:
                        trap[i] = wa[i]
            if redundant():
                return None
            if mode != 0 and not T.Keepaway and not spread:
                reduce()
    # 10. finishing
    if mode == 0:
        for i in range(n):
            if need[i]:
                trap[i] = 10000 if trap[i] == wa[i] else (-1 if changed else 0)
            elif ta[i] < 0:
                trap[i] = -1
            elif trap[i] == -1:
                pass
            elif black:
                trap[i] = 10001
            elif changed and direction == 1:
                trap[i] = -1
            elif img_a and img_b:
                trap[i] = 10001
            elif img_a:
                trap[i] = 0
            elif img_b:
                trap[i] = 10000
            else:
                trap[i] = 10001
    elif mode == 1:
        if T.Keepaway:
            return None
        for i in range(n):
            if trap[i] == -1:
                continue
            if not need[i]:
                trap[i] = -1 if changed else (tb[i] if direction == 1 else ta[i])
            elif changed and trap[i] == tb[i]:
                trap[i] = -1
    elif mode == 2:
        for i in range(n):
            if not need[i] and trap[i] != -1:
                if changed:
                    trap[i] = -1
                elif ta[i] >= 0 and tb[i] >= 0:
                    trap[i] = 10000 if ta[i] >= tb[i] else 0
                elif ta[i] >= 0:
                    trap[i] = 10000
                else:
                    trap[i] = -1
            else:
                if changed and trap[i] == tb[i] and direction == 1:
                    trap[i] = -1
                elif trap[i] >= 0:
                    den = wa[i] - wb[i]
                    v = int((trap[i] - wb[i]) * 10000 / den + 0.5) if den != 0 else 0
                    trap[i] = min(10000, max(0, v))
    else:
        return None
    if all(t == -1 for t in trap):
        return None
    return mode, direction, black, width, trap


def main():
    data = json.load(open(sys.argv[1]))
    tables = []
    for t in data["tables"]:
        table = Table(t)
        table.process = t.get("process", False)
        tables.append(table)
    for c in data["cases"]:
        r = decide(tables[c["table"]], c["a"], c["b"], c["flat"], c["changed"])
        if r is None:
            print(0)
        else:
            mode, direction, black, width, trap = r
            print(1, mode, direction, int(black), "%.3f" % (width if width is not None else -1),
                  " ".join(str(t) for t in trap))


if __name__ == "__main__":
    main()
