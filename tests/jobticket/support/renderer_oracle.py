#!/usr/bin/python3
"""Renderer resources partitioned at random, and lxml's reading of them for random keys.

  renderer_oracle.py make SEED OUT     writes a ticket whose renderer resources are partitioned
                                       by SignatureName, SheetName and Side (levels skipped and
                                       partitions left out at random), with values and child
                                       elements at random levels
  renderer_oracle.py expect FILE SEED  one line per query: "sig|sheet|side" then tab-separated
                                       "field=value" entries, as a reader must give them
  renderer_oracle.py bench IN OUT      IN (a partitioned Layout) with every renderer resource
                                       partitioned by each surface's signature, sheet and side

The partition chosen for a query is found here without descending: it is the deepest partition
whose every partition key is in the query with the same value (the root when none is); values
and child elements come from it or the nearest enclosing partition that has them.
"""
import random
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"
KEYS = ["SignatureName", "SheetName", "Side"]
VALUES = {"SignatureName": ["Sig1", "Sig2", "Sig3"], "SheetName": ["S1", "S2"],
          "Side": ["Front", "Back"]}
QUERY = {"SignatureName": ["", "Sig1", "Sig2", "Sig3", "Sig9"], "SheetName": ["", "S1", "S2", "S9"],
         "Side": ["", "Front", "Back"]}
RESOURCES = ["RenderingParams", "InterpretingParams", "TrappingDetails", "ScreeningParams",
             "TransferFunctionControl", "ColorSpaceConversionParams", "Device"]


def q(name):
    if name.startswith("KVX:"):
        return "{%s}%s" % (KVX, name[4:])
    return "{%s}%s" % (JDF, name)


def decorate(rng, name, e):
    """Random values and child elements of one partition (each with some chance)."""
    def maybe(p=0.35):
        return rng.random() < p

    def child(tag, **attrs):
        c = etree.SubElement(e, q(tag))
        for k, v in attrs.items():
            c.set(q(k) if k.startswith("KVX_") else k, str(v))
        return c

    if name == "RenderingParams":
        if maybe():
            e.set("ColorantDepth", str(rng.randint(1, 16)))
        if maybe():
            e.set(q("KVX:PaperName"), rng.choice(["Gloss", "Matt", "Uncoated"]))
        if maybe(0.25):
            child("ObjectResolution", Resolution="%d %d" % ((rng.randint(1, 30) * 100,) * 2))
        if maybe(0.2):
            child("AutomatedOverPrintParams", TextSizeThreshold=rng.randint(1, 40))
    elif name == "InterpretingParams":
        if maybe():
            e.set("Polarity", rng.choice(["Positive", "Negative", "Other"]))
        if maybe():
            e.set("MirrorAround", rng.choice(["None", "FeedDirection", "MediaWidth", "Both",
                                              "Sideways"]))
    elif name == "TrappingDetails":
        if maybe():
            e.set("TrappingType", str(rng.randint(0, 9)))
        if maybe(0.25):
            order = child("TrappingOrder")
            for n in rng.sample(["Cyan", "Magenta", "Yellow", "Black"], rng.randint(1, 4)):
                etree.SubElement(order, q("SeparationSpec")).set("Name", n)
        if maybe(0.25):
            for _ in range(rng.randint(1, 3)):
                region = child("TrapRegion", Pages="0 ~ 3")
                if maybe(0.7):
                    etree.SubElement(region, q("TrappingParams"))
    elif name == "ScreeningParams":
        if maybe():
            e.set(q("KVX:ObjectScreeningPolicy"), rng.choice(["UseAll", "IgnoreImages"]))
        if maybe(0.3):
            for _ in range(rng.randint(1, 3)):
                child("ScreenSelector", Frequency=rng.randint(60, 200))
    elif name == "TransferFunctionControl":
        if maybe(0.3):
            lin = child("KVX:Linearization")
            if maybe(0.7):
                lin.set(q("KVX:LinearizationGroup"), rng.choice(["G1", "G2", "G3"]))
    elif name == "ColorSpaceConversionParams":
        if maybe():
            e.set("ColorManagementSystem", rng.choice(["LittleCMS", "Other"]))
        if maybe(0.3):
            for _ in range(rng.randint(1, 3)):
                child("ColorSpaceConversionOp", Operation="Convert")
    elif name == "Device":
        if maybe():
            e.set("DeviceType", rng.choice(["Proofer", "Plate", "Press"]))


def partition(rng, name, parent, keys):
    decorate(rng, name, parent)
    if not keys:
        return
    key = keys[0]
    values = [v for v in VALUES[key] if rng.random() < 0.75]
    for v in values:
        kid = etree.SubElement(parent, q(name))
        kid.set(key, v)
        partition(rng, name, kid, keys[1:])


def make(seed, out):
    rng = random.Random(int(seed))
    root = etree.Element(q("JDF"), nsmap={None: JDF, "KVX": KVX})
    root.set("ID", "root")
    root.set("Type", "Combined")
    root.set("Types", "Imposition Screening")
    root.set("Version", "1.3")
    pool = etree.SubElement(root, q("ResourcePool"))
    links = etree.SubElement(root, q("ResourceLinkPool"))
    for i, name in enumerate(RESOURCES):
        res = etree.SubElement(pool, q(name))
        res.set("ID", "r%d" % i)
        res.set("Class", "Implementation" if name == "Device" else "Parameter")
        res.set("Status", "Available")
        keys = [k for k in KEYS if rng.random() < 0.8]
        if keys and rng.random() < 0.9:
            res.set("PartIDKeys", " ".join(keys))
            res.set("PartUsage", "Implicit")
            partition(rng, name, res, keys)
        else:
            decorate(rng, name, res)
        link = etree.SubElement(links, q(name + "Link"))
        link.set("rRef", "r%d" % i)
        link.set("Usage", "Input")
    etree.ElementTree(root).write(out, xml_declaration=True, encoding="UTF-8")


def partitions(res):
    """Every partition with its key values (own and enclosing), parents first."""
    out = []

    def walk(e, keys):
        out.append((e, keys))
        for kid in e.findall(res.tag):
            mine = dict(keys)
            for k in KEYS:
                if kid.get(k) is not None:
                    mine[k] = kid.get(k)
            walk(kid, mine)
    walk(res, {})
    return out


def chosen(res, query):
    best, depth = res, -1
    for e, keys in partitions(res):
        if all(query.get(k, "") == v for k, v in keys.items()) and len(keys) > depth:
            best, depth = e, len(keys)
    return best


def chain(e):
    out = [e]
    while e.getparent() is not None and e.getparent().tag == e.tag:
        e = e.getparent()
        out.append(e)
    return out


def attr(e, name):
    for p in chain(e):
        v = p.get(q(name) if name.startswith("KVX:") else name)
        if v is not None:
            return v
    return None


def kids(e, name):
    for p in chain(e):
        found = p.findall(q(name))
        if found:
            return found
    return []


def expect(path, seed):
    root = etree.parse(path).getroot()
    res = {e.tag.split("}")[1]: e for e in root.find(q("ResourcePool"))}
    rng = random.Random(int(seed) * 7919 + 1)
    queries = set()
    while len(queries) < 40:
        queries.add(tuple(rng.choice(QUERY[k]) for k in KEYS))
    for sig, sheet, side in sorted(queries):
        query = {"SignatureName": sig, "SheetName": sheet, "Side": side}
        f = []
        r = chosen(res["RenderingParams"], query)
        f.append("R.partitioned=%d" % (1 if attr(r, "PartIDKeys") else 0))
        f.append("R.depth=%s" % (attr(r, "ColorantDepth") or "-1"))
        f.append("R.paper=%s" % (attr(r, "KVX:PaperName") or ""))
        o = kids(r, "ObjectResolution")
        f.append("R.res=%s" % (o[0].get("Resolution").split()[0] if o else "-1"))
        aop = res["RenderingParams"].find(q("AutomatedOverPrintParams")) is not None
        a = kids(r, "AutomatedOverPrintParams") if aop else []
        f.append("A.present=%d" % (1 if aop else 0))
        f.append("A.text=%s" % (a[0].get("TextSizeThreshold") if a else "-1"))
        i = chosen(res["InterpretingParams"], query)
        pol = attr(i, "Polarity")
        f.append("I.polarity=%d" % (0 if pol is None else 1 if pol == "Positive" else 2))
        mir = attr(i, "MirrorAround")
        axes = ["None", "FeedDirection", "MediaWidth", "Both"]
        f.append("I.mirror=%d" % (0 if mir is None else axes.index(mir) + 1 if mir in axes else 1))
        t = chosen(res["TrappingDetails"], query)
        f.append("T.type=%s" % (attr(t, "TrappingType") or "-1"))
        order = kids(t, "TrappingOrder")
        f.append("T.order=%s" % ",".join(s.get("Name") for s in order[0].findall(q("SeparationSpec")))
                 if order else "T.order=")
        f.append("T.regions=%d" % sum(1 for g in kids(t, "TrapRegion")
                                     if g.find(q("TrappingParams")) is not None))
        s = chosen(res["ScreeningParams"], query)
        f.append("S.policy=%s" % (attr(s, "KVX:ObjectScreeningPolicy") or ""))
        sel = kids(s, "ScreenSelector")
        f.append("S.selectors=%d" % len(sel))
        f.append("S.freq=%s" % (sel[0].get("Frequency") if sel else "-1"))
        d = chosen(res["Device"], query)
        f.append("S.device=%s" % (attr(d, "DeviceType") or ""))
        x = chosen(res["TransferFunctionControl"], query)
        lin = kids(x, "KVX:Linearization")
        f.append("F.lin=%d" % (1 if lin else 0))
        f.append("F.group=%s" % ((lin[0].get(q("KVX:LinearizationGroup")) or "") if lin else ""))
        c = chosen(res["ColorSpaceConversionParams"], query)
        f.append("C.cms=%s" % (attr(c, "ColorManagementSystem") or ""))
        f.append("C.ops=%d" % len(kids(c, "ColorSpaceConversionOp")))
        print("%s|%s|%s\t%s" % (sig, sheet, side, "\t".join(f)))


def bench(path, out):
    tree = etree.parse(path)
    root = tree.getroot()
    pool = root.find(q("ResourcePool"))
    links = root.find(q("ResourceLinkPool"))
    surfaces = []
    for sig in root.iterfind(".//%s[@SignatureName]" % q("Layout")):
        for sheet in sig.findall(q("Layout")):
            sides = [s.get("Side") for s in sheet.findall(q("Layout")) if s.get("Side")]
            surfaces.append((sig.get("SignatureName"), sheet.get("SheetName"), sides))
    bodies = {
        "RenderingParams": ('ColorantDepth="8" BandOrdering="BandMajor"',
                            '<AutomatedOverPrintParams TextSizeThreshold="12"/>'),
        "InterpretingParams": ('Polarity="Positive" KVX:FlatnessPolicy="Repair" '
                               'KVX:MinMaxFlatness="0.5 2"', '<ObjectResolution Resolution="300 300"/>'),
        "ImageSetterParams": ('CenterAcross="None" BurnOutArea="5 5" '
                              'KVX:AbsolutePrintExposingWindow="0 0 900 700"', ""),
        "ColorSpaceConversionParams": ('ColorManagementSystem="LittleCMS"',
                                       '<ColorSpaceConversionOp Operation="Convert" SourceCS="RGB"/>'
                                       '<ColorSpaceConversionOp Operation="Tag" SourceCS="CMYK"/>'),
        "ScreeningParams": ('KVX:ObjectScreeningPolicy="UseAll"',
                            '<ScreenSelector Separation="Cyan" Angle="15" Frequency="150"/>'
                            '<ScreenSelector Separation="Black" Angle="45" Frequency="150"/>'),
        "TransferFunctionControl": ('TransferFunctionSource="Device"',
                                    '<KVX:Linearization KVX:LinearizationGroup="G"/>'),
        "TrappingDetails": ('Trapping="true" DefaultTrapping="true"',
                            '<TrappingParams TrapWidth="0.2"/>'),
        "Device": ('DeviceType="Proofer"', ""),
    }
    for i, (name, (attrs, body)) in enumerate(sorted(bodies.items())):
        text = ['<%s xmlns="%s" xmlns:KVX="%s" ID="bench%d" Class="%s" Status="Available" '
                'PartIDKeys="SignatureName SheetName Side" PartUsage="Implicit">'
                % (name, JDF, KVX, i, "Implementation" if name == "Device" else "Parameter")]
        by_sig = {}
        for sig, sheet, sides in surfaces:
            by_sig.setdefault(sig, []).append((sheet, sides))
        for sig, sheets in by_sig.items():
            text.append('<%s SignatureName="%s">' % (name, sig))
            for sheet, sides in sheets:
                text.append('<%s SheetName="%s">' % (name, sheet))
                for side in sides:
                    text.append('<%s Side="%s" %s>%s</%s>' % (name, side, attrs, body, name))
                text.append("</%s>" % name)
            text.append("</%s>" % name)
        text.append("</%s>" % name)
        pool.append(etree.fromstring("".join(text)))
        link = etree.SubElement(links, q(name + "Link"))
        link.set("rRef", "bench%d" % i)
        link.set("Usage", "Input")
    tree.write(out, xml_declaration=True, encoding="UTF-8")


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "bench":
        bench(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "expect":
        expect(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
