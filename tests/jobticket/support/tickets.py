#!/usr/bin/python3
"""Job tickets for the job-ticket tests, written with lxml, and lxml's readings of them.

  tickets.py layout OUT [options]      a layout ticket (see build_layout), with the resources
                                       the layout modifications read when asked
  tickets.py c14n FILE [XPATH...]      canonical form, blank text dropped, the attributes or
                                       elements the XPaths select removed first
  tickets.py read FILE MARKDOCS        the sheets, surfaces and placed objects of the Layout,
                                       one line each, read independently of the program
  tickets.py check BEFORE AFTER MAPS   checks a transformed Layout against the maps of MAPS
                                       (JSON, see check_transform); prints the problems found
  tickets.py time FILE OUT ROUNDS      lxml's parse and write of FILE, best of ROUNDS: prints
                                       the seconds of each and the peak memory in MiB (for the
                                       benchmarks)
"""
import json
import argparse
import random
import sys

import numpy as np
from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"
NSMAP = {None: JDF, "KVX": KVX}


def q(name):
    if name.startswith("KVX:"):
        return "{%s}%s" % (KVX, name[4:])
    return "{%s}%s" % (JDF, name)


def setattrs(e, attrs):
    for k, v in attrs.items():
        if k.startswith("KVX:"):
            e.set("{%s}%s" % (KVX, k[4:]), v)
        else:
            e.set(k, v)
    return e


def num(v):
    v = float(v)
    if v == int(v) and abs(v) < 1e15:
        return str(int(v))
    return repr(v)


def nums(*vs):
    return " ".join(num(v) for v in vs)


ROTATIONS = [(1, 0, 0, 1), (0, 1, -1, 0), (-1, 0, 0, -1), (0, -1, 1, 0)]


def placed_objects(rng, parent, first_ord, count, marks, width, height, variants):
    """Content and mark objects of one surface; returns the next content Ord."""
    ords = first_ord
    kinds = ["ContentObject"] * count + ["MarkObject"] * marks
    rng.shuffle(kinds)
    mark_ord = 0
    for kind in kinds:
        a, b, c, d = rng.choice(ROTATIONS)
        w = rng.uniform(50, width / 2)
        h = rng.uniform(50, height / 2)
        x = rng.uniform(0, width - w)
        y = rng.uniform(0, height - h)
        attrs = {}
        if kind == "ContentObject":
            attrs["Ord"] = str(ords)
            ords += 1
            if rng.random() < 0.5:
                attrs["OrdID"] = str(rng.randint(0, 9))
            if rng.random() < 0.3:
                attrs["DescriptiveName"] = "Page %d" % ords
            if rng.random() < 0.3:
                attrs["LayerID"] = str(rng.randint(0, 3))
            if variants and rng.random() < 0.3:
                attrs["KVX:Variant"] = str(rng.randint(0, 2))
            if rng.random() < 0.3:
                attrs["KVX:Custom"] = "c%d" % rng.randint(0, 99)
        else:
            attrs["Ord"] = str(mark_ord)
            mark_ord += 1
        attrs["CTM"] = nums(a, b, c, d, round(x, 3), round(y, 3))
        if rng.random() < 0.9:
            attrs["ClipBox"] = nums(round(x, 3), round(y, 3), round(x + w, 3), round(y + h, 3))
        if rng.random() < 0.2:
            attrs["HalfTonePhaseOrigin"] = nums(round(x, 2), round(y, 2))
        setattrs(etree.SubElement(parent, q(kind)), attrs)
    return ords


def build_layout(args):
    rng = random.Random(args.seed)
    root = etree.Element(q("JDF"), nsmap=NSMAP)
    setattrs(root, {"ID": "n0", "Version": "1.3", "Status": "Waiting", "JobID": "J1",
                    "JobPartID": "P1"})
    if args.tool_type:
        setattrs(root, {"KVX:ToolType": args.tool_type})
    types = "LayoutPreparation Imposition DigitalPrinting"
    if args.tiling:
        types = "LayoutPreparation Imposition Tiling DigitalPrinting"
    if args.sequence_type:
        ancestors = etree.SubElement(root, q("AncestorPool"))
        setattrs(etree.SubElement(ancestors, q("Ancestor")),
                 {"Type": "ProcessGroup", "KVX:SequenceType": args.sequence_type})
    if args.product:
        root.set("Type", "Product")
        node = etree.SubElement(root, q("JDF"))
        setattrs(node, {"ID": "n1", "Type": "ProcessGroup", "Status": "Waiting",
                        "Types": types})
    else:
        root.set("Type", "Combined")
        root.set("Types", types)
        node = root
    pool = etree.SubElement(root, q("ResourcePool"))
    links = etree.SubElement(node, q("ResourceLinkPool"))

    def parameter(name, rid, attrs=None):
        e = etree.SubElement(pool, q(name))
        setattrs(e, {"ID": rid, "Class": "Parameter", "Status": "Available"})
        setattrs(e, attrs or {})
        setattrs(etree.SubElement(links, q(name + "Link")), {"rRef": rid, "Usage": "Input"})
        return e

    width, height = args.width, args.height
    # Media: one plate media, partitioned by signature and sheet when asked.
    media = etree.SubElement(pool, q("Media"))
    dimension = args.media_size if args.media_size else (width + 40, height + 40)
    setattrs(media, {"ID": "M1", "Class": "Consumable", "Status": "Available",
                     "MediaType": "Plate", "Dimension": nums(*dimension)})
    # The parameters of the layout modifications, each only when asked.
    prep = {}
    if args.rotate:
        prep["Rotate"] = args.rotate
    if (args.clip_source or args.image_shift_center or args.image_shift or args.page_size or prep
            or args.printer_margin is not None):
        lpp = parameter("LayoutPreparationParams", "LPP1", prep)
        if args.clip_source:
            setattrs(etree.SubElement(lpp, q("KVX:Clipping")),
                     {"KVX:ClipAreaSource": args.clip_source})
        if args.image_shift_center or args.image_shift:
            shift = etree.SubElement(lpp, q("ImageShift"))
            if args.image_shift_center:
                setattrs(shift, {"PositionX": "Center", "PositionY": "Center"})
            if args.image_shift:
                setattrs(shift, {"ShiftFront": nums(*args.image_shift),
                                 "ShiftBack": nums(-args.image_shift[0], args.image_shift[1])})
        if args.page_size or args.printer_margin is not None:
            fa = etree.SubElement(lpp, q("KVX:FormatAdjustment"))
            if args.page_size:
                setattrs(fa, {"KVX:PageSize": args.page_size})
            if args.printer_margin is not None:
                setattrs(fa, {"KVX:PrinterMargin": num(args.printer_margin)})
    if args.fit_policy:
        ip = parameter("InterpretingParams", "IP1")
        setattrs(etree.SubElement(ip, q("FitPolicy")), {"SizePolicy": args.fit_policy})
    if args.sides:
        parameter("ProofingParams", "PP1", {"KVX:Sides": args.sides})
    if args.tiling:
        tile = {"KVX:OverlapSize": nums(args.overlap, args.overlap)} if args.overlap else {}
        parameter("Tile", "T1", tile)
    if args.media_partitions:
        media.set("PartIDKeys", "SignatureName SheetName")
    if not args.no_media:
        setattrs(etree.SubElement(links, q("MediaLink")), {"rRef": "M1", "Usage": "Input"})

    # Document run list: documents of args.pages pages each, one Run partition per document.
    runlist = etree.SubElement(pool, q("RunList"))
    setattrs(runlist, {"ID": "RL1", "Class": "Parameter", "Status": "Available",
                       "PartIDKeys": "Run"})
    for d in range(args.documents):
        run = etree.SubElement(runlist, q("RunList"))
        setattrs(run, {"Run": "R%d" % (d + 1), "Pages": "0~%d" % (args.pages - 1),
                       "NPage": str(args.pages), "LogicalPage": str(d * args.pages)})
        le = etree.SubElement(run, q("LayoutElement"))
        setattrs(etree.SubElement(le, q("FileSpec")),
                 {"URL": "file:///jobs/doc%d%%20%d.pdf" % (d, d), "MimeType": "application/pdf"})
    setattrs(etree.SubElement(links, q("RunListLink")),
             {"rRef": "RL1", "Usage": "Input", "ProcessUsage": "Document"})
    marks = etree.SubElement(pool, q("RunList"))
    setattrs(marks, {"ID": "RL2", "Class": "Parameter", "Status": "Available",
                     "Pages": "0~%d" % max(args.marks - 1, 0), "NPage": str(max(args.marks, 1))})
    le = etree.SubElement(marks, q("LayoutElement"))
    setattrs(etree.SubElement(le, q("FileSpec")),
             {"URL": "file:///jobs/marks.pdf", "MimeType": "application/pdf"})
    setattrs(etree.SubElement(links, q("RunListLink")),
             {"rRef": "RL2", "Usage": "Input", "ProcessUsage": "Marks"})

    layout = etree.SubElement(pool, q("Layout"))
    setattrs(layout, {"ID": "L1", "Class": "Parameter", "Status": "Available"})
    setattrs(etree.SubElement(links, q("LayoutLink")), {"rRef": "L1", "Usage": "Input"})
    partitioned = args.form == "partitioned"
    if partitioned:
        layout.set("PartIDKeys", "SignatureName SheetName Side")
    ords = 0
    per_signature = max(1, (args.sheets + args.signatures - 1) // args.signatures)
    sheet_index = 0
    for s in range(args.signatures):
        sig_name = "SIG%03d" % (s + 1)
        if partitioned:
            sig = etree.SubElement(layout, q("Layout"))
            setattrs(sig, {"SignatureName": sig_name, "DescriptiveName": "Signature %d" % s})
        else:
            sig = etree.SubElement(layout, q("Signature"))
            setattrs(sig, {"Name": sig_name, "DescriptiveName": "Signature %d" % s})
        for j in range(per_signature):
            if sheet_index >= args.sheets:
                break
            sheet_index += 1
            sheet_name = "FB%03d" % sheet_index
            sw = width if rng.random() < 0.7 else height
            sh = height if sw == width else width
            attrs = {"SurfaceContentsBox": nums(0, 0, sw, sh)}
            if rng.random() < 0.5:
                attrs["DescriptiveName"] = "Sheet %d" % sheet_index
            if rng.random() < 0.2:
                attrs["KVX:SheetNumber"] = str(100 + sheet_index)
            if partitioned:
                sheet = etree.SubElement(sig, q("Layout"))
                attrs["SheetName"] = sheet_name
            else:
                sheet = etree.SubElement(sig, q("Sheet"))
                attrs["Name"] = sheet_name
            setattrs(sheet, attrs)
            if args.sheet_media:
                setattrs(etree.SubElement(sheet, q("MediaRef")), {"rRef": "M1"})
            if args.media_partitions:
                mp = media.find("{%s}Media[@SignatureName='%s']" % (JDF, sig_name))
                if mp is None:
                    mp = etree.SubElement(media, q("Media"))
                    mp.set("SignatureName", sig_name)
                leaf = etree.SubElement(mp, q("Media"))
                setattrs(leaf, {"SheetName": sheet_name, "Dimension": nums(sw + 20, sh + 20)})
            sides = ["Front", "Back"] if rng.random() < 0.8 else ["Front"]
            for side in sides:
                if partitioned:
                    surface = etree.SubElement(sheet, q("Layout"))
                else:
                    surface = etree.SubElement(sheet, q("Surface"))
                surface.set("Side", side)
                if rng.random() < 0.5:
                    surface.set("SurfaceContentsBox", nums(0, 0, sw, sh))
                ords = placed_objects(rng, surface, ords, args.objects, args.marks, sw, sh,
                                      args.variants)
    etree.ElementTree(root).write(args.out, xml_declaration=True, encoding="UTF-8",
                                  pretty_print=True)


def c14n(args):
    parser = etree.XMLParser(remove_blank_text=True, resolve_entities=False, no_network=True)
    tree = etree.parse(args.file, parser)
    ns = {"j": JDF, "KVX": KVX}
    for xp in args.xpaths:
        for hit in tree.xpath(xp, namespaces=ns):
            if isinstance(hit, etree._Element):
                hit.getparent().remove(hit)
            else:
                owner = hit.getparent()
                owner.attrib.pop(hit.attrname)
    sys.stdout.write(etree.tostring(tree, method="c14n").decode("utf-8"))


def ffloat(text):
    return [float(t) for t in text.split()]


def own(e, name):
    return e.get(name)


def inherited(e, name):
    tag = e.tag
    while e is not None and e.tag == tag:
        if e.get(name) is not None:
            return e.get(name)
        e = e.getparent()
    return None


def level(e, nested, key, deeper, root):
    kids = [c for c in e if c.tag == q(nested)]
    if kids:
        return kids
    kids = [c for c in e if c.tag == e.tag and c.get(key) is not None]
    if kids or e.get(key) is not None:
        return kids
    keys = (root.get("PartIDKeys") or "").split()
    if key not in keys and any(d in keys for d in deeper):
        return [e]
    return []


def read_layout(args):
    parser = etree.XMLParser(resolve_entities=False, no_network=True)
    tree = etree.parse(args.file, parser)
    root = tree.getroot()
    ns = {"j": JDF}
    layout = tree.xpath("//j:ResourcePool/j:Layout", namespaces=ns)[0]
    by_id = {e.get("ID"): e for e in tree.iter() if e.get("ID") is not None}
    mark_docs = int(args.mark_documents)

    # Ord -> (document, page) as the ticket reader records them: every page of every document
    # run list partition in order; the marks run list is document 0.
    content = []
    docs = tree.xpath("//j:RunListLink[@ProcessUsage='Document']", namespaces=ns)
    if docs:
        rl = by_id[docs[0].get("rRef")]
        runs = [c for c in rl if c.tag == rl.tag] or [rl]
        for d, run in enumerate(runs):
            a, b = (run.get("Pages") or "0~0").split("~")
            for page in range(int(a), int(b) + 1):
                content.append(d)
    marks = tree.xpath("//j:RunListLink[@ProcessUsage='Marks']", namespaces=ns)
    mark_pages = 0
    if marks:
        a, b = by_id[marks[0].get("rRef")].get("Pages").split("~")
        mark_pages = int(b) - int(a) + 1

    def position(table, n):
        if n < 0 or n >= len(table):
            return -1, -1
        p = 0
        for i in range(1, n + 1):
            p = 0 if table[i] != table[i - 1] else p + 1
        return table[n], p

    media_link = tree.xpath("//j:MediaLink[@Usage='Input']", namespaces=ns)
    sheets = []
    total = 0
    for sig in level(layout, "Signature", "SignatureName", ["SheetName", "Side"], layout):
        sheet_list = level(sig, "Sheet", "SheetName", ["Side"], layout)
        total += len(sheet_list)
        for j, sheet in enumerate(sheet_list):
            number = int(own(sheet, "{%s}SheetNumber" % KVX) or (j + 1))
            surfaces = [s for s in level(sheet, "Surface", "Side", [], layout)
                        if s.get("Side") is not None]
            front = [s for s in surfaces if s.get("Side") == "Front"]
            back = [s for s in surfaces if s.get("Side") == "Back"]
            box = None
            if front and front[0].get("SurfaceContentsBox"):
                box = ffloat(front[0].get("SurfaceContentsBox"))
            elif sheet.get("SurfaceContentsBox"):
                box = ffloat(sheet.get("SurfaceContentsBox"))
            extent = [box[2] - box[0], box[3] - box[1]] if box else [0, 0]
            media_type = ""
            if media_link:
                m = by_id[media_link[0].get("rRef")]
                if m.get("PartIDKeys"):
                    sig_name = inherited(sheet, "SignatureName")
                    sheet_name = inherited(sheet, "SheetName")
                    for part in [p for p in m if p.tag == m.tag]:
                        if part.get("SignatureName") == sig_name:
                            for leaf in part:
                                if leaf.get("SheetName") == sheet_name:
                                    m = leaf
                                    break
                            break
                extent = ffloat(inherited(m, "Dimension"))
                media_type = inherited(m, "MediaType")
            record = {"sheetNumber": number, "sheetCount": total,
                      "sheetName": own(sheet, "SheetName") or own(sheet, "Name") or "",
                      "descriptiveName": own(sheet, "DescriptiveName") or "",
                      "extent": extent, "mediaType": media_type, "surfaceCount": 1}
            for side, chosen in (("front", front), ("back", back)):
                if side == "back" and not chosen:
                    continue
                if side == "back":
                    record["surfaceCount"] = 2
                surface = chosen[0] if chosen else None
                scb = None
                if surface is not None and surface.get("SurfaceContentsBox"):
                    scb = ffloat(surface.get("SurfaceContentsBox"))
                elif sheet.get("SurfaceContentsBox"):
                    scb = ffloat(sheet.get("SurfaceContentsBox"))
                objects = []
                for o in (surface if surface is not None else []):
                    kind = etree.QName(o).localname
                    if kind not in ("ContentObject", "MarkObject"):
                        continue
                    mark = kind == "MarkObject"
                    n = int(o.get("Ord"))
                    if mark:
                        d, p = (0, n) if n < mark_pages else (-1, -1)
                        page, doc = (p, d) if p >= 0 else (n, -1)
                        file_index = doc
                        if n < mark_docs:
                            file_index = n
                        if file_index + 1 > mark_docs or page < 0 or file_index < 0:
                            continue
                    else:
                        d, p = position(content, n)
                        page, doc = (p, d) if p >= 0 and d >= 0 else (n, -1)
                        file_index = -1
                    clip = ffloat(o.get("ClipBox")) if o.get("ClipBox") else [-1, -1, -1, -1]
                    objects.append({
                        "mark": mark, "ord": page, "rawOrd": n,
                        "documentIndex": doc if not mark else -1, "fileIndex": file_index,
                        "layerID": int(o.get("LayerID")) if (o.get("LayerID") and not mark) else -1,
                        "ordID": int(o.get("OrdID")) if (o.get("OrdID") and not mark) else -1,
                        "ctm": ffloat(o.get("CTM")), "clip": clip,
                        "hasClip": o.get("ClipBox") is not None,
                        "descriptiveName": (o.get("DescriptiveName") or "") if not mark else "",
                        "variant": str(int(o.get("{%s}Variant" % KVX)) + 1)
                        if o.get("{%s}Variant" % KVX) is not None else "",
                        "ext": sorted([["KVX:" + etree.QName(k).localname, v]
                                       for k, v in o.attrib.items()
                                       if etree.QName(k).namespace == KVX]) if not mark else [],
                    })
                record[side] = {"side": surface.get("Side") if surface is not None else "",
                                "scb": scb or [0, 0, 0, 0], "objects": objects}
            sheets.append(record)
    # One line per record, numbers in their shortest form, so the C++ side can print alike.
    def n(v):
        return num(v)
    out = []
    for r in sheets:
        out.append("S %d %d %s|%s %s %s %s %d" % (r["sheetNumber"], r["sheetCount"], r["sheetName"],
                                               r["descriptiveName"], n(r["extent"][0]),
                                               n(r["extent"][1]), r["mediaType"],
                                               r["surfaceCount"]))
        for side in ("front", "back"):
            if side not in r:
                continue
            f = r[side]
            out.append("F %s %s" % (f["side"], " ".join(n(v) for v in f["scb"])))
            for o in f["objects"]:
                out.append("O %d %d %d %d %d %d %d %s %s %d %s|%s|%s" % (
                    o["mark"], o["ord"], o["rawOrd"], o["documentIndex"], o["fileIndex"],
                    o["layerID"], o["ordID"], " ".join(n(v) for v in o["ctm"]),
                    " ".join(n(v) for v in o["clip"]), o["hasClip"], o["descriptiveName"],
                    o["variant"], ",".join(k + "=" + v for k, v in o["ext"])))
    sys.stdout.write("\n".join(out) + "\n")


def surfaces_of(tree):
    """The Front and Back surface elements of the Layout in document order, each with its sheet."""
    ns = {"j": JDF}
    layout = tree.xpath("//j:ResourcePool/j:Layout", namespaces=ns)[0]
    out = []
    for sig in level(layout, "Signature", "SignatureName", ["SheetName", "Side"], layout):
        for sheet in level(sig, "Sheet", "SheetName", ["Side"], layout):
            for surface in level(sheet, "Surface", "Side", [], layout):
                if surface.get("Side") in ("Front", "Back"):
                    out.append((sheet, surface))
    return out


def matrix(values):
    a, b, c, d, e, f = values
    return np.array([[a, b, 0.0], [c, d, 0.0], [e, f, 1.0]])


def map_box(box, t):
    pts = np.array([[box[0], box[1], 1.0], [box[2], box[3], 1.0]]) @ t
    return [min(pts[0][0], pts[1][0]), min(pts[0][1], pts[1][1]),
            max(pts[0][0], pts[1][0]), max(pts[0][1], pts[1][1])]


def check_transform(args):
    """MAPS: {"surfaces": [{"m": [a b c d e f], "clip": [llx lly urx ury] or null,
    "inside": bool}, ...] in the order of surfaces_of, "tol": points, "xmr": bool}. Every placed
    object's CTM must become CTM x m, its clip box the normalised image under m (cut to clip),
    inside the surface's contents box when "inside" holds; marks keep their untransformed
    geometry in the KVX:XMR_ attributes when "xmr" holds."""
    from shapely.geometry import box as sbox
    parser = etree.XMLParser(resolve_entities=False, no_network=True)
    before = surfaces_of(etree.parse(args.before, parser))
    after = surfaces_of(etree.parse(args.after, parser))
    maps = json.load(open(args.maps))
    tol = maps.get("tol", 1e-9)
    problems = []
    if len(before) != len(after) or len(before) != len(maps["surfaces"]):
        problems.append("surface counts %d %d %d" % (len(before), len(after),
                                                    len(maps["surfaces"])))
    for k, ((s0, b), (s1, a), surf) in enumerate(zip(before, after, maps["surfaces"])):
        t = matrix(surf["m"])
        objs0 = [o for o in b if etree.QName(o).localname in ("ContentObject", "MarkObject")]
        objs1 = [o for o in a if etree.QName(o).localname in ("ContentObject", "MarkObject")]
        if len(objs0) != len(objs1):
            problems.append("surface %d: %d objects became %d" % (k, len(objs0), len(objs1)))
            continue
        scb = a.get("SurfaceContentsBox") or s1.get("SurfaceContentsBox")
        for i, (o0, o1) in enumerate(zip(objs0, objs1)):
            where = "surface %d object %d" % (k, i)
            if (o0.get("CTM") is None) != (o1.get("CTM") is None):
                problems.append(where + ": CTM appeared or vanished")
            elif o0.get("CTM") is not None:
                want = matrix(ffloat(o0.get("CTM"))) @ t
                got = matrix(ffloat(o1.get("CTM")))
                if not np.allclose(want, got, atol=tol, rtol=0):
                    problems.append(where + ": CTM %s, expected %s" % (
                        o1.get("CTM"), nums(*[want[0][0], want[0][1], want[1][0], want[1][1],
                                              want[2][0], want[2][1]])))
            if (o0.get("ClipBox") is None) != (o1.get("ClipBox") is None):
                problems.append(where + ": ClipBox appeared or vanished")
            elif o0.get("ClipBox") is not None:
                want = map_box(ffloat(o0.get("ClipBox")), t)
                if surf.get("clip"):
                    c = surf["clip"]
                    want = [max(want[0], c[0]), max(want[1], c[1]), min(want[2], c[2]),
                            min(want[3], c[3])]
                got = ffloat(o1.get("ClipBox"))
                if max(abs(x - y) for x, y in zip(want, got)) > tol:
                    problems.append(where + ": ClipBox %s, expected %s" % (o1.get("ClipBox"),
                                                                          nums(*want)))
                if surf.get("inside") and scb and want[0] < want[2] and want[1] < want[3]:
                    area = sbox(*ffloat(scb)).buffer(tol)
                    if not area.contains(sbox(*got)):
                        problems.append(where + ": ClipBox %s outside %s" % (o1.get("ClipBox"),
                                                                            scb))
            if maps.get("xmr") and etree.QName(o0).localname == "MarkObject":
                for name, src in (("XMR_ClipBox", "ClipBox"), ("XMR_CTM", "CTM")):
                    if o0.get(src) is None:
                        continue
                    saved = o1.get("{%s}%s" % (KVX, name))
                    if saved is None or ffloat(saved) != ffloat(o0.get(src)):
                        problems.append(where + ": KVX:%s %s, source %s" % (name, saved,
                                                                          o0.get(src)))
    sys.stdout.write("".join(p + "\n" for p in problems))


def time_lxml(args):
    import time
    parser = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True)
    best_parse = best_write = float("inf")
    for _ in range(args.rounds):
        t0 = time.perf_counter()
        tree = etree.parse(args.file, parser)
        t1 = time.perf_counter()
        tree.write(args.out, xml_declaration=True, encoding="UTF-8")
        t2 = time.perf_counter()
        best_parse = min(best_parse, t1 - t0)
        best_write = min(best_write, t2 - t1)
    import resource
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("%.9f %.9f %.1f" % (best_parse, best_write, peak))


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="cmd", required=True)
    lp = sub.add_parser("layout")
    lp.add_argument("out")
    lp.add_argument("--sheets", type=int, default=4)
    lp.add_argument("--signatures", type=int, default=1)
    lp.add_argument("--objects", type=int, default=4)
    lp.add_argument("--marks", type=int, default=2)
    lp.add_argument("--documents", type=int, default=2)
    lp.add_argument("--pages", type=int, default=8)
    lp.add_argument("--form", choices=["partitioned", "nested"], default="partitioned")
    lp.add_argument("--media-partitions", action="store_true")
    lp.add_argument("--no-media", action="store_true", help="no MediaLink")
    lp.add_argument("--sheet-media", action="store_true", help="sheets refer to the Media")
    lp.add_argument("--product", action="store_true")
    lp.add_argument("--variants", action="store_true")
    lp.add_argument("--tool-type", default="")
    lp.add_argument("--width", type=float, default=1000.0)
    lp.add_argument("--height", type=float, default=700.0)
    lp.add_argument("--seed", type=int, default=1)
    lp.add_argument("--media-size", type=float, nargs=2, metavar=("W", "H"))
    lp.add_argument("--sequence-type", default="", help="of a ProcessGroup ancestor")
    lp.add_argument("--fit-policy", default="", help="SizePolicy of the InterpretingParams")
    lp.add_argument("--clip-source", default="", help="KVX:ClipAreaSource")
    lp.add_argument("--rotate", default="", help="Rotate of the LayoutPreparationParams")
    lp.add_argument("--image-shift-center", action="store_true")
    lp.add_argument("--image-shift", type=float, nargs=2, metavar=("X", "Y"),
                    help="ShiftFront X Y, ShiftBack -X Y")
    lp.add_argument("--page-size", default="", help="KVX:PageSize text, written as given")
    lp.add_argument("--printer-margin", type=float)
    lp.add_argument("--sides", default="", help="KVX:Sides of the ProofingParams")
    lp.add_argument("--tiling", action="store_true", help="a Tiling process and a Tile")
    lp.add_argument("--overlap", type=float, default=0, help="tile overlap, points")
    rp = sub.add_parser("read")
    rp.add_argument("file")
    rp.add_argument("mark_documents")
    kp = sub.add_parser("check")
    kp.add_argument("before")
    kp.add_argument("after")
    kp.add_argument("maps")
    tp = sub.add_parser("time")
    tp.add_argument("file")
    tp.add_argument("out")
    tp.add_argument("rounds", type=int)
    cp = sub.add_parser("c14n")
    cp.add_argument("file")
    cp.add_argument("xpaths", nargs="*")
    args = p.parse_args()
    if args.cmd == "layout":
        build_layout(args)
    elif args.cmd == "read":
        read_layout(args)
    elif args.cmd == "check":
        check_transform(args)
    elif args.cmd == "time":
        time_lxml(args)
    else:
        c14n(args)


if __name__ == "__main__":
    main()
