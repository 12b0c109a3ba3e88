#!/usr/bin/python3
"""Job tickets for the job-ticket tests, written with lxml, and lxml's readings of them.

  tickets.py layout OUT [options]      a layout ticket (see build_layout)
  tickets.py c14n FILE [XPATH...]      canonical form, blank text dropped, the attributes or
                                       elements the XPaths select removed first
"""
import argparse
import random
import sys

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
    if args.product:
        root.set("Type", "Product")
        node = etree.SubElement(root, q("JDF"))
        setattrs(node, {"ID": "n1", "Type": "ProcessGroup", "Status": "Waiting",
                        "Types": "LayoutPreparation Imposition DigitalPrinting"})
    else:
        root.set("Type", "Combined")
        root.set("Types", "LayoutPreparation Imposition DigitalPrinting")
        node = root
    pool = etree.SubElement(root, q("ResourcePool"))
    links = etree.SubElement(node, q("ResourceLinkPool"))

    width, height = args.width, args.height
    # Media: one plate media, partitioned by signature and sheet when asked.
    media = etree.SubElement(pool, q("Media"))
    setattrs(media, {"ID": "M1", "Class": "Consumable", "Status": "Available",
                     "MediaType": "Plate", "Dimension": nums(width + 40, height + 40)})
    if args.media_partitions:
        media.set("PartIDKeys", "SignatureName SheetName")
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
            if args.media_partitions:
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
    lp.add_argument("--product", action="store_true")
    lp.add_argument("--variants", action="store_true")
    lp.add_argument("--tool-type", default="")
    lp.add_argument("--width", type=float, default=1000.0)
    lp.add_argument("--height", type=float, default=700.0)
    lp.add_argument("--seed", type=int, default=1)
    cp = sub.add_parser("c14n")
    cp.add_argument("file")
    cp.add_argument("xpaths", nargs="*")
    args = p.parse_args()
    if args.cmd == "layout":
        build_layout(args)
    else:
        c14n(args)


if __name__ == "__main__":
    main()
