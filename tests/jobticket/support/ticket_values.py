#!/usr/bin/python3
"""lxml's readings of job-ticket values, independent of the program, one "key: values" line
each (values joined by "|", numbers as %g).

  ticket_values.py colorants FILE    the job's ColorantControl: process colorants of its
                                     model, the colorant order (raw names where the pool has
                                     them), the alias groups, and its colour pool
  ticket_values.py random FILE SEED  writes a ticket whose LayoutPreparationParams carries a
                                     random choice of imposition and mark parameters
  ticket_values.py params FILE       the imposition parameters, mark parameters and PDF marks
                                     of its LayoutPreparationParams, each output starting from
                                     the presets -7 (numbers), "k" (texts) and false (flags)
"""
import random
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"
NS = {"j": JDF, "k": KVX}


def job_node(root):
    if root.get("Type") == "Product":
        groups = root.xpath(".//j:JDF[@Type='ProcessGroup']", namespaces=NS)
        if groups:
            return groups[0]
    return root


def linked(node, name):
    for link in node.xpath("j:ResourceLinkPool/j:%sLink[@Usage='Input']" % name, namespaces=NS):
        found = node.getroottree().getroot().xpath("//j:%s[@ID=$id]" % name, namespaces=NS,
                                                   id=link.get("rRef"))
        if found:
            return found[0]
    return None


def names(parent):
    return [s.get("Name") for s in parent.xpath("j:SeparationSpec[@Name]", namespaces=NS)]


def aliases(holder):
    return [[a.get("ReplacementColorantName"), names(a)]
            for a in holder.xpath("j:ColorantAlias[@ReplacementColorantName]", namespaces=NS)]


MODELS = {"DeviceCMY": "Cyan,Magenta,Yellow", "DeviceCMYK": "Cyan,Magenta,Yellow,Black",
          "DeviceGray": "Black", "DeviceRGB": "Red,Green,Blue"}


def nums(text, count):
    if text is None:
        return [-1.0] * count
    return [float(v) for v in text.split()]


def colorants(path):
    root = etree.parse(path).getroot()
    cc = linked(job_node(root), "ColorantControl")
    out = {"model": "", "process": [], "order": [], "aliases": [], "pool": []}
    if cc is None:
        return out
    model = cc.get("ProcessColorModel")
    if model is not None:
        out["model"] = model
        if model == "DeviceN":
            space = cc.find("{%s}DeviceNSpace" % JDF)
            found = names(space) if space is not None else []
        else:
            found = [n for n in MODELS.get(model, "").split(",") if n]
        for n in found:
            if n not in out["process"]:
                out["process"].append(n)
    order = cc.find("{%s}ColorantOrder" % JDF)
    pool = cc.find("{%s}ColorPool" % JDF)
    if pool is None:
        for link in root.xpath("j:ResourceLinkPool/j:ColorPoolLink", namespaces=NS):
            found = root.xpath("//j:ColorPool[@ID=$id]", namespaces=NS, id=link.get("rRef"))
            if found:
                pool = found[0]
                break
    if order is not None:
        for n in names(order):
            entry = n
            if pool is not None:
                for c in pool.findall("{%s}Color" % JDF):
                    if c.get("Name") == n:
                        entry = c.get("RawName", n)
                        break
            out["order"].append(entry)
    parts = cc.findall("{%s}ColorantControl" % JDF) if cc.get("PartIDKeys") else []
    groups = [g for p in parts for g in aliases(p)]
    any_alias = any(p.findall("{%s}ColorantAlias" % JDF) for p in parts)
    out["aliases"] = groups if any_alias else aliases(cc)
    own_pool = cc.find("{%s}ColorPool" % JDF)
    if own_pool is not None:
        for c in own_pool.findall("{%s}Color" % JDF):
            if c.get("Name") is None:
                continue
            out["pool"].append({"name": c.get("Name"), "cmyk": nums(c.get("CMYK"), 4),
                                "lab": nums(c.get("Lab"), 3), "rawName": c.get("RawName", ""),
                                "deviceN": [[d.get("Name", ""), nums(d.get("ColorList"), 0)
                                             if d.get("ColorList") else []]
                                            for d in c.findall("{%s}DeviceNColor" % JDF)]})
    return out


def g(v):
    return "%g" % v


def print_colorants(v):
    print("model: " + v["model"])
    print("process: " + "|".join(v["process"]))
    print("order: " + "|".join(v["order"]))
    for name, members in v["aliases"]:
        print("alias: " + "|".join([name] + members))
    for c in v["pool"]:
        print("color: " + "|".join([c["name"], c["rawName"]] + [g(x) for x in c["cmyk"]] +
                                   [g(x) for x in c["lab"]]))
        for name, values in c["deviceN"]:
            print("deviceN: " + "|".join([name] + [g(x) for x in values]))


def kq(name):
    return "{%s}%s" % (KVX, name[4:]) if name.startswith("KVX:") else name


def jq(name):
    return "{%s}%s" % (KVX, name[4:]) if name.startswith("KVX:") else "{%s}%s" % (JDF, name)


def random_ticket(path, seed):
    rng = random.Random(seed)

    def maybe(p=0.5):
        return rng.random() < p

    def pick(*values):
        return rng.choice(values)

    def xy():
        return "%g %g" % (rng.randint(-50, 300) / 4, rng.randint(-50, 300) / 4)

    def box(count=None):
        n = count if count is not None else pick(3, 4, 4, 4, 5)
        return " ".join("%g" % (rng.randint(0, 400) / 2) for _ in range(n))

    root = etree.Element(jq("JDF"), nsmap={None: JDF, "KVX": KVX})
    root.set("ID", "root")
    root.set("Version", "1.3")
    root.set("Type", "Combined")
    lp = etree.SubElement(etree.SubElement(root, jq("ResourcePool")), jq("LayoutPreparationParams"))
    lp.set("ID", "lp")
    lp.set("Class", "Parameter")
    link = etree.SubElement(etree.SubElement(root, jq("ResourceLinkPool")),
                            jq("LayoutPreparationParamsLink"))
    link.set("rRef", "lp")
    link.set("Usage", "Input")

    def attr(e, name, value, p=0.5):
        if maybe(p):
            e.set(kq(name), value)

    attr(lp, "KVX:PageDistributionScheme", pick("Manual", "Perfect", "Saddle", "Spiral"), 0.3)
    attr(lp, "PageDistributionScheme", pick("Sequential", "Perfect", "Saddle", "Manual", "Odd"))
    attr(lp, "PresentationDirection", pick("zYX", "zXY", "zXy", "zyX", "zyx", "zxY"))
    attr(lp, "StackDepth", pick("0", "1", "2", "INF"))
    attr(lp, "StepRepeat", pick("1 1 1", "2 1 1", "1 3 1", "2 2", "3 1 1 1"))
    attr(lp, "KVX:SequencialStepRepeat", pick("true", "false"))
    attr(lp, "KVX:BackOnFront", pick("true", "false"))
    attr(lp, "Sides", pick("OneSidedFront", "TwoSidedFlipX", "TwoSidedFlipY", "OneSidedBackFlipX"))
    attr(lp, "CreepValue", xy())
    attr(lp, "VerticalCreep", pick("0", "1 0", "2 3"))
    attr(lp, "HorizontalCreep", pick("0", "4", "0 5"))
    attr(lp, "KVX:FixCutMarks", pick("true", "false"))
    attr(lp, "NumberUp", xy())
    attr(lp, "StepDocs", xy())
    attr(lp, "KVX:MaxStepDocs", pick("true", "false"))
    attr(lp, "Gutter", xy())
    attr(lp, "KVX:StepDocsGutter", pick("1 2", "3\t4 5", "0.5\n7"))
    attr(lp, "KVX:TemplateCreationMode", pick("true", "false"))
    attr(lp, "KVX:TemplateCreationPages", pick("4", "16", "INF"))
    attr(lp, "FrontMarkList", " ".join(rng.sample(
        ["ColorControlStrip", "KVX:ProofColorBar", "ColorPickerStrip", "JobField", "CutMark"],
        rng.randint(0, 3))))
    if maybe(0.3):
        etree.SubElement(lp, jq("KVX:ImpoTemplate"))
    if maybe(0.7):
        cell = etree.SubElement(lp, jq("PageCell"))
        attr(cell, "TrimSize", xy())
        attr(cell, "DescriptiveName", pick("A4", "Letter"))
        attr(cell, "KVX:Bleed", pick("3", "8.5"))
        attr(cell, "MarkList", " ".join(rng.sample(
            ["KVX:AlignmentMark%d" % i for i in range(1, 7)] + ["CutMark"], rng.randint(0, 3))))
        if maybe(0.3):
            etree.SubElement(cell, jq("ImageShift"))
        if maybe():
            fit = etree.SubElement(cell, jq("FitPolicy"))
            attr(fit, "SizePolicy", pick("ClipToMaxPage", "ReduceToFit", "FitToPage", "Abort",
                                         "Tile"), 0.8)
    if maybe():
        shift = etree.SubElement(lp, jq("ImageShift"))
        attr(shift, "ShiftFront", xy())
        attr(shift, "PositionX", pick("None", "Center", "Left"))
        attr(shift, "PositionY", pick("None", "Bottom", "Top", "Spine"))
    for i in range(rng.randint(0, 3)):
        ip = etree.SubElement(lp, jq("KVX:ImpoParams"))
        attr(ip, "KVX:ID", "id%d" % i)
        attr(ip, "DescriptiveName", "set %d" % i)
        attr(ip, "KVX:FileSpec", "file:///impo/%d.xml" % i)
        attr(ip, "KVX:Pages", pick("0~3 5", "7~-1", "2"))
    if maybe(0.3):
        tox = etree.SubElement(lp, jq("KVX:TOXTemplate"))
        attr(tox, "Content", pick("", "<T/>"))
    if maybe(0.3):
        ext = etree.SubElement(lp, jq("KVX:ExternalImpositionTemplate"))
        if maybe(0.8):
            fs = etree.SubElement(ext, jq("FileSpec"))
            attr(fs, "UserFileName", "impo.tox")
    if maybe(0.3):
        bar = etree.SubElement(lp, jq("KVX:ProofColorBar"))
        attr(bar, "KVX:ProofColorBarOrientation", pick("Horizontal", "Vertical", "Automatic", "Up"))
        attr(bar, "KVX:ColorProofBarWithAllProcessColors", pick("true", "false"))
        attr(bar, "KVX:MatchProofColorBar", pick("true", "false"))
        if maybe(0.3):
            etree.SubElement(bar, jq("FileSpec"))
    if maybe(0.3):
        field = etree.SubElement(lp, jq("JobField"))
        if maybe(0.8):
            dm = etree.SubElement(field, jq("DeviceMark"))
            attr(dm, "MarkOrientation", pick("Horizontal", "Vertical"))
            attr(dm, "KVX:Distance", pick("3", "8.5"))
            attr(dm, "Font", pick("Courier", "Times-Roman"))
            attr(dm, "FontSize", pick("7", "9"))
    if maybe(0.7):
        types = ["ColorControlStrip", "ColorPickerStrip", "JobField", "PullLay", "RegisterMark",
                 "Other", None]
        for _ in range(rng.randint(1, 5)):
            m = etree.SubElement(lp, jq("KVX:MarkParams"))
            t = pick(*types)
            if t:
                m.set(kq("KVX:Type"), t)
            attr(m, "KVX:Mode", pick("Bottom", "Right", "Left", "Top", "Explicit", "Middle", "",
                                     "LR", "3"))
            for name in ("KVX:Position", "KVX:PositionFront", "KVX:PositionBack", "KVX:Size"):
                attr(m, name, xy())
            attr(m, "KVX:Rotate", pick("Rotate0", "Rotate90", "Rotate180", "Rotate270",
                                       "Automatic", "Up"))
            attr(m, "KVX:Scale", pick("0.5", "1.5", "2"))
            attr(m, "KVX:DescriptiveName", pick("Bar", "A B", "One Two Three Four Five"))
            attr(m, "KVX:MediaBox", box())
            attr(m, "KVX:TrimBox", box())
            attr(m, "KVX:Repeat", pick("true", "false"))
            attr(m, "KVX:FixColorPatchPosition", pick("true", "false"))
            attr(m, "KVX:SideBySide", pick("true", "false"))
            attr(m, "KVX:LineWidth", pick("0.3", "1"))
            attr(m, "KVX:Offset", pick("2", "4.5"))
    for _ in range(rng.randint(0, 3)):
        m = etree.SubElement(lp, jq("KVX:PDFMark"))
        attr(m, "KVX:FileSpec", "file:///marks/m.pdf")
        for name in ("KVX:Position", "KVX:PositionFront", "KVX:PositionBack"):
            attr(m, name, xy())
        attr(m, "KVX:Rotate", pick("Rotate0", "Rotate90", "Rotate270", "Automatic"))
        attr(m, "KVX:RUVUDPieceInfo", box(pick(4, 5, 5)))
        attr(m, "KVX:Scale", pick("0.5", "3"))
        for name in ("KVX:OnFront", "KVX:OnBack", "KVX:ClipAtSujet"):
            attr(m, name, pick("true", "false"))
        attr(m, "Font", pick("Courier", "Times-Bold"))
        attr(m, "FontSize", pick("8", "12"))
        attr(m, "Color", pick("Cyan", "Black"))
        attr(m, "Density", pick("0.25", "1"))
        for _ in range(rng.randint(0, 2)):
            line = etree.SubElement(m, jq("KVX:Line"))
            attr(line, "KVX:Text", pick("Job <<JobName>>", "Job Information Line from System"),
                 0.8)
            attr(line, "KVX:UserText", pick("hello", "world"))
        if maybe(0.3):
            info = etree.SubElement(m, jq("KVX:InfoTextData"))
            attr(info, "KVX:SideBySide", pick("true", "false"))
            attr(info, "KVX:UserText", "from data")
    etree.ElementTree(root).write(path, xml_declaration=True, encoding="UTF-8")


def read_params(path):
    """The outputs of every getter of the parameters, from presets, as lines."""
    lp = etree.parse(path).getroot().find(".//{%s}LayoutPreparationParams" % JDF)
    out = []

    def has(e, n):
        return e is not None and e.get(kq(n)) is not None

    def get(e, n, d=None):
        return e.get(kq(n), d) if e is not None else d

    def child(e, n):
        return e.find(jq(n)) if e is not None else None

    def children(e, n):
        return e.findall(jq(n)) if e is not None else []

    def integer(t):
        t = t.strip()
        return 2147483647 if t == "INF" else -2147483648 if t == "-INF" else int(t)

    def b(v):
        return "1" if v else "0"

    def boolean(t):
        return t == "true"

    def xy(t):
        x, y = t.split()
        return float(x), float(y)

    def trunc(v):
        return max(-2147483648, min(2147483647, int(v)))

    def g(v):
        return "%g" % v

    def line(key, *values):
        out.append(key + ": " + "|".join(str(v) for v in values))

    # Imposition parameters.
    method, creation, pages = -7, False, -7
    cell = child(lp, "PageCell")
    if child(lp, "KVX:ImpoTemplate") is not None:
        method = 2
    elif cell is not None and child(cell, "ImageShift") is None:
        method = 1
    if has(lp, "KVX:TemplateCreationMode"):
        creation = boolean(get(lp, "KVX:TemplateCreationMode"))
    if has(lp, "KVX:TemplateCreationPages"):
        pages = integer(get(lp, "KVX:TemplateCreationPages"))
    line("method", method, b(creation), pages)
    sets = children(lp, "KVX:ImpoParams")
    line("alternatives", len(sets))
    for i, e in enumerate(sets):
        ranges = "k"
        if has(e, "KVX:Pages"):
            rs = []
            for r in get(e, "KVX:Pages").split():
                a, _, z = r.partition("~")
                rs.append("%d~%d" % (int(a), int(z or a)))
            ranges = ",".join(rs)
        line("alternative", get(e, "KVX:ID", "k"), get(e, "DescriptiveName", str(i)),
             get(e, "KVX:FileSpec", "k"), ranges)
    result = ""
    tox = child(lp, "KVX:TOXTemplate")
    if tox is not None and tox.get("Content") is not None:
        result = tox.get("Content")
    ext = child(lp, "KVX:ExternalImpositionTemplate")
    if not result and ext is not None:
        fs = child(ext, "FileSpec")
        if fs is not None and fs.get("URL") is not None:
            result = fs.get("URL")
        elif fs is not None and fs.get("UserFileName") is not None:
            result = fs.get("UserFileName")
    line("external", result)
    scheme = get(lp, "KVX:PageDistributionScheme", get(lp, "PageDistributionScheme", ""))
    direction = get(lp, "PresentationDirection", "SystemSpecified")
    depth = integer(get(lp, "StackDepth")) if has(lp, "StackDepth") else 1
    t = {"Saddle": 7 if direction == "zyX" else 3,
         "Perfect": 6 if direction in ("zYX", "zXY") else 2,
         "Sequential": (4 if depth == 1 else 5) if direction in ("zXY", "zXy") else 1,
         "Manual": 8}.get(scheme, -7)
    m = -7
    if get(lp, "PageDistributionScheme", "Sequential") == "Perfect":
        m = 1 if direction.lower() == "zyx" else 2
    line("distribution", t, m)
    ry = rx = seq = bof = False
    if has(lp, "StepRepeat"):
        steps = [integer(v) for v in get(lp, "StepRepeat").split()]
        if len(steps) >= 3:
            ry, rx = steps[1] > 1, steps[0] > 1
    if has(lp, "KVX:SequencialStepRepeat"):
        seq = boolean(get(lp, "KVX:SequencialStepRepeat"))
    if has(lp, "KVX:BackOnFront"):
        bof = boolean(get(lp, "KVX:BackOnFront"))
    line("repeat", b(ry), b(rx), b(seq), b(bof))
    code = -7
    fit = child(cell, "FitPolicy")
    if fit is not None and fit.get("SizePolicy") is not None:
        code = {"ClipToMaxPage": 1, "ReduceToFit": 2, "FitToPage": 3, "Abort": 4}.get(
            fit.get("SizePolicy"), 0)
    line("position", code)
    cv = xy(get(lp, "CreepValue")) if has(lp, "CreepValue") else None
    vert = has(lp, "VerticalCreep") and 0 in [integer(v) for v in get(lp, "VerticalCreep").split()]
    hori = has(lp, "HorizontalCreep") and 0 in [integer(v) for v in
                                                 get(lp, "HorizontalCreep").split()]
    mode, value = "", -7
    if has(lp, "Sides"):
        sides = get(lp, "Sides")
        counting = 1 if sides in ("OneSidedFront", "TwoSidedFlipX") else \
            2 if sides == "TwoSidedFlipY" else 0
        holds = vert if counting == 1 else hori if counting == 2 else False
        if holds:
            mode = "value" if cv else "auto"
        value = 0
        if holds and cv:
            value = cv[1] if counting == 1 else cv[0]
    fix = boolean(get(lp, "KVX:FixCutMarks")) if has(lp, "KVX:FixCutMarks") else False
    line("creep", mode, g(value), g(value), b(fix))
    grid = [-7, -7, -7, -7]
    if has(lp, "NumberUp"):
        grid[0:2] = [trunc(v) for v in xy(get(lp, "NumberUp"))]
    if has(lp, "StepDocs"):
        grid[2:4] = [trunc(v) for v in xy(get(lp, "StepDocs"))]
    mx = boolean(get(lp, "KVX:MaxStepDocs")) if has(lp, "KVX:MaxStepDocs") else False
    line("grid", *(grid + [b(mx)]))
    gut = [-7.0, -7.0]
    if has(lp, "Gutter"):
        gut = list(xy(get(lp, "Gutter")))
    docs = gut[:]
    if has(lp, "KVX:StepDocsGutter"):
        docs = [float(v) for v in get(lp, "KVX:StepDocsGutter").split()[:2]]
    line("gutter", *[g(v) for v in gut + docs])
    shift = child(lp, "ImageShift")
    margins = [-7.0] * 4
    ok = shift is not None
    if ok:
        sx, sy = xy(shift.get("ShiftFront")) if shift.get("ShiftFront") is not None else (0, 0)
        margins = [sx, sy, 0, 0]
    line("margin", b(ok), *[g(v) for v in margins])
    mm = ""
    if shift is not None and shift.get("PositionX", "None") == "None":
        mm = {"None": "custom", "Bottom": "customBottom", "Top": "customTop"}.get(
            shift.get("PositionY", "None"), "")
    line("marginMode", mm)
    bleed = float(get(cell, "KVX:Bleed")) if has(cell, "KVX:Bleed") else -7
    line("bleed", g(bleed), "custom" if has(cell, "KVX:Bleed") else "")
    trim = list(xy(get(cell, "TrimSize"))) if has(cell, "TrimSize") else [-7, -7]
    line("trim", g(trim[0]), g(trim[1]), get(cell, "DescriptiveName", ""))

    # Mark parameters.
    marks = children(lp, "KVX:MarkParams")
    current = bool(marks)

    def of_type(t):
        for e in marks:
            if get(e, "KVX:Type") == t:
                return e
        return None

    tokens = get(lp, "FrontMarkList", "").split()
    placement = {"Bottom": "LL", "Right": "LR", "Left": "UL", "Top": "UR", "Explicit": "custom"}
    rotations = {"Rotate0": 0, "Rotate90": 1, "Rotate180": 2, "Rotate270": 3}

    def numbers4(e, n):
        if not has(e, n):
            return None
        v = get(e, n).split()
        return [float(x) for x in v] if len(v) == 4 else None

    on = "ColorControlStrip" in tokens or "KVX:ProofColorBar" in tokens
    allp = match = False
    bar = child(lp, "KVX:ProofColorBar")
    if bar is not None:
        if child(bar, "FileSpec") is not None:
            on = False
        if has(bar, "KVX:ColorProofBarWithAllProcessColors"):
            allp = boolean(get(bar, "KVX:ColorProofBarWithAllProcessColors"))
        if has(bar, "KVX:MatchProofColorBar"):
            match = boolean(get(bar, "KVX:MatchProofColorBar"))
    strip = of_type("ColorControlStrip")
    smode = placement.get(get(strip, "KVX:Mode"), "") if has(strip, "KVX:Mode") else ""
    name, pos, size, boxes, scale, rep, fixp = "", [-7, -7], [-7, -7], [], -7, False, False
    rot, auto = -7, False
    if not current:
        if bar is not None:
            name = "ZUD_DensityStrip"
            if has(bar, "KVX:ProofColorBarOrientation"):
                o = get(bar, "KVX:ProofColorBarOrientation")
                rot = 1 if o == "Vertical" else 0
                auto = o == "Automatic"
    elif strip is not None:
        if has(strip, "KVX:Position"):
            pos = list(xy(get(strip, "KVX:Position")))
        name = get(strip, "KVX:DescriptiveName", "")
        if has(strip, "KVX:Size"):
            size = list(xy(get(strip, "KVX:Size")))
        for n in ("KVX:MediaBox", "KVX:TrimBox"):
            v = numbers4(strip, n)
            if v:
                boxes.append(" ".join(g(x) for x in v))
        scale = float(get(strip, "KVX:Scale", "1"))
        if has(strip, "KVX:Repeat"):
            rep = boolean(get(strip, "KVX:Repeat"))
        if has(strip, "KVX:FixColorPatchPosition"):
            fixp = boolean(get(strip, "KVX:FixColorPatchPosition"))
        if has(strip, "KVX:Rotate"):
            r = get(strip, "KVX:Rotate")
            rot = -1 if r == "Automatic" else rotations.get(r, 0)
    line("strip", "dstrip" if on else "", b(allp), b(match), smode, name,
         " ".join(g(v) for v in pos + size), ",".join(boxes), g(scale), b(rep), b(fixp), rot,
         b(auto))
    picker = of_type("ColorPickerStrip")
    offset, names = -7, ["k"] * 4
    if picker is not None:
        if has(picker, "KVX:Position"):
            offset = xy(get(picker, "KVX:Position"))[1]
        if has(picker, "KVX:DescriptiveName"):
            for i, w in enumerate(get(picker, "KVX:DescriptiveName").split(" ")[:4]):
                names[i] = w
    line("picker", "cpstrip" if "ColorPickerStrip" in tokens else "", g(offset), *names)
    field = of_type("JobField")
    method = "InfoLine" if child(lp, "JobField") is not None or "JobField" in tokens else ""
    imode = placement.get(get(field, "KVX:Mode"), "") if has(field, "KVX:Mode") else ""
    sbs = boolean(get(field, "KVX:SideBySide")) if has(field, "KVX:SideBySide") else False
    p = [-7.0] * 4
    font, fsize, irot = "k", -7, -7
    # The DeviceMark's KVX:Distance: the line's distance from the edge it runs along, the foot
    # (its y) when horizontal, the left edge when turned (its x); beside a JobField's mark
    # parameters that give no position too.
    dm = child(child(lp, "JobField"), "DeviceMark")
    def distance(horizontal):
        if dm is not None and has(dm, "KVX:Distance"):
            d = float(get(dm, "KVX:Distance"))
            if horizontal:
                p[1] = p[3] = d
            else:
                p[0] = p[2] = d
    if current:
        if field is not None:
            placed = False
            if has(field, "KVX:Position"):
                x, y = xy(get(field, "KVX:Position"))
                p = [x, y, x, y]
                placed = True
            if has(field, "KVX:PositionFront"):
                p[0:2] = xy(get(field, "KVX:PositionFront"))
                placed = True
            if has(field, "KVX:PositionBack"):
                p[2:4] = xy(get(field, "KVX:PositionBack"))
                placed = True
            if has(field, "KVX:Rotate"):
                irot = rotations.get(get(field, "KVX:Rotate"), 0)
            if not placed:
                distance(True)
    else:
        if dm is not None:
            font = get(dm, "Font", font)
            fsize = int(get(dm, "FontSize")) if has(dm, "FontSize") else fsize
            if has(dm, "MarkOrientation"):
                distance(get(dm, "MarkOrientation") == "Horizontal")
                irot = 0 if get(dm, "MarkOrientation") == "Horizontal" else 1
    line("info", method, imode, b(sbs), " ".join(g(v) for v in p), font, fsize, irot)
    pull = of_type("PullLay")
    pm, pf, pb, surf, py, pw, ph, plw, ps = "k", -7, -7, -7, -7, -7, -7, -7, -7
    if pull is not None:
        pm = get(pull, "KVX:Mode", "3")
        surf = 0
        if has(pull, "KVX:PositionFront"):
            x, py = xy(get(pull, "KVX:PositionFront"))
            surf, pf = 1, trunc(x)
        if has(pull, "KVX:PositionBack"):
            x, py = xy(get(pull, "KVX:PositionBack"))
            surf, pb = surf + 2, trunc(x)
        v = numbers4(pull, "KVX:MediaBox")
        if v:
            pw, ph = v[2] - v[0], v[3] - v[1]
        plw = float(get(pull, "KVX:LineWidth", plw))
        ps = float(get(pull, "KVX:Scale", ps))
    line("pullLay", pm, pf, pb, surf, g(py), g(pw), g(ph), g(plw), g(ps))
    rm, rx, ry, mw, mh, tw, th, off, lw, sc = "k", -7, -7, -7, -7, -7, -7, -7, -7, -7
    alignment = {"KVX:AlignmentMark%d" % i: v for i, v in
                 zip(range(1, 7), [(0.5, 0.3), (0.5, 0.6), (1, 0.3), (1, 0.6), (2, 0.3),
                                   (2, 0.6)])}
    if cell is not None and cell.get("MarkList") is not None:
        for tkn in cell.get("MarkList").split():
            if tkn in alignment:
                rm = "LRTB"
                sc, lw = alignment[tkn]
    reg = of_type("RegisterMark")
    if reg is not None:
        rm = get(reg, "KVX:Mode", "LR")
        if has(reg, "KVX:Position"):
            rx, ry = xy(get(reg, "KVX:Position"))
        v = numbers4(reg, "KVX:MediaBox")
        if v:
            mw, mh = v[2] - v[0], v[3] - v[1]
        v = numbers4(reg, "KVX:TrimBox")
        if v:
            tw, th = v[2] - v[0], v[3] - v[1]
        off = float(get(reg, "KVX:Offset", off))
        lw = float(get(reg, "KVX:LineWidth", lw))
        sc = float(get(reg, "KVX:Scale", sc))
    line("register", rm, *[g(v) for v in (rx, ry, mw, mh, tw, th, off, lw, sc)])

    # PDF marks, each into a record of the defaults.
    pdfmarks = children(lp, "KVX:PDFMark")
    line("pdfMarks", len(pdfmarks))
    for e in pdfmarks:
        f = get(e, "KVX:FileSpec", "k")
        pf_, pb_ = [0.0, 0.0], [0.0, 0.0]
        if has(e, "KVX:Position"):
            pf_ = list(xy(get(e, "KVX:Position")))
            pb_ = pf_[:]
        if has(e, "KVX:PositionFront"):
            pf_ = list(xy(get(e, "KVX:PositionFront")))
        if has(e, "KVX:PositionBack"):
            pb_ = list(xy(get(e, "KVX:PositionBack")))
        r = rotations.get(get(e, "KVX:Rotate"), 0) if has(e, "KVX:Rotate") else 0
        piece = []
        if has(e, "KVX:RUVUDPieceInfo"):
            v = get(e, "KVX:RUVUDPieceInfo").split()
            piece = [float(x) for x in v] if len(v) == 5 else []
        scale = float(get(e, "KVX:Scale", "1"))
        flags = [boolean(get(e, n)) if has(e, n) else d for n, d in
                 (("KVX:OnFront", True), ("KVX:OnBack", True), ("KVX:ClipAtSujet", False))]
        lines, user, user_on = [], "", False
        font, size, color, density = "Helvetica-Bold", 10, "All", 0.5
        sbs = True
        ls = children(e, "KVX:Line")
        if ls:
            for ln in ls:
                if has(ln, "KVX:Text"):
                    lines.append(get(ln, "KVX:Text"))
                    if get(ln, "KVX:Text") == "Job Information Line from System" and \
                            has(ln, "KVX:UserText"):
                        user, user_on = get(ln, "KVX:UserText"), True
            font = get(e, "Font", font)
            size = int(get(e, "FontSize")) if has(e, "FontSize") else size
            color = get(e, "Color", color)
            density = float(get(e, "Density", density))
        info = child(e, "KVX:InfoTextData")
        if info is not None:
            if has(info, "KVX:SideBySide"):
                sbs = boolean(get(info, "KVX:SideBySide"))
            if has(info, "KVX:UserText"):
                user, user_on = get(info, "KVX:UserText"), True
        line("pdfMark", f, " ".join(g(v) for v in pf_ + pb_), r, " ".join(g(v) for v in piece),
             g(scale), *[b(x) for x in flags], "/".join(lines), user, b(user_on), b(sbs), font,
             size, color, g(density))
    return out


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "colorants":
        print_colorants(colorants(path))
    elif cmd == "random":
        random_ticket(path, int(sys.argv[3]))
    elif cmd == "params":
        print("\n".join(read_params(path)))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
