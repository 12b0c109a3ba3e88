#!/usr/bin/python3
"""A job ticket for a folded job, written with lxml as a print shop's order system sends it:
the content document, the sheet, the page size and a folding scheme, and nothing the editor
would add of its own.

Usage: fold_ticket.py OUT CONTENT.pdf DISTRIBUTION PAGEWIDTH PAGEHEIGHT SHEETWIDTH SHEETHEIGHT
                      NAME COLUMNS ROWS CELLS [FRONTMARKLIST [SIDES [PARAMS]]]
DISTRIBUTION is the page distribution scheme ("Saddle", "Perfect"); CELLS is JSON: the scheme's
pages in order, each [ord, turned] (turned: the page stands on its head). FRONTMARKLIST, when
given and not empty, is the LayoutPreparationParams' list of the marks to print ("JobField
CutMark"); SIDES its Sides (default "TwoSidedFlipY"); PARAMS, JSON, further attributes of the
LayoutPreparationParams that replace those written here ({"StackDepth": "4"}).
"""
import json
import pathlib
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"


def q(name):
    if name.startswith("KVX:"):
        return "{%s}%s" % (KVX, name[4:])
    return "{%s}%s" % (JDF, name)


def kvx(attrs):
    return {("{%s}%s" % (KVX, k[4:]) if k.startswith("KVX_") else k): v
            for k, v in attrs.items()}


def add(parent, name, **attrs):
    e = etree.SubElement(parent, q(name))
    for k, v in kvx(attrs).items():
        e.set(k, v)
    return e


def nums(*vs):
    return " ".join(("%d" % v) if float(v) == int(float(v)) else repr(float(v))
                    for v in map(float, vs))


(out, content, distribution, page_w, page_h, sheet_w, sheet_h, name, columns, rows,
 cells) = sys.argv[1:12]
cells = json.loads(cells)
marks = {"FrontMarkList": sys.argv[12]} if len(sys.argv) > 12 and sys.argv[12] else {}
sides = sys.argv[13] if len(sys.argv) > 13 and sys.argv[13] else "TwoSidedFlipY"
params = dict(PageDistributionScheme=distribution, Sides=sides, NumberUp="1 1",
              StepRepeat="2 2 1", PresentationDirection="zYx", **marks)
if len(sys.argv) > 14:
    params.update(json.loads(sys.argv[14]))
root = etree.Element(q("JDF"), nsmap={None: JDF, "KVX": KVX})
for k, v in {"ID": "n0", "Version": "1.3", "Status": "Ready", "JobID": "J1",
             "Type": "Combined", "Types": "LayoutPreparation Imposition"}.items():
    root.set(k, v)
pool = add(root, "ResourcePool")
links = add(root, "ResourceLinkPool")
prep = add(pool, "LayoutPreparationParams", ID="r1", Class="Parameter", Status="Available",
           **params)
cell = add(prep, "PageCell", DescriptiveName="FromPDF", TrimSize=nums(page_w, page_h))
add(cell, "FitPolicy", SizePolicy="Tile")
add(links, "LayoutPreparationParamsLink", rRef="r1", Usage="Input",
    ProcessUsage="LayoutPreparation")
add(pool, "Media", ID="r2", Class="Consumable", Status="Available",
    Dimension=nums(sheet_w, sheet_h))
add(links, "MediaLink", rRef="r2", Usage="Input")
scheme = add(pool, "KVX:FoldingSchema", ID="r3", Class="Parameter", Status="Available",
             DescriptiveName=name, PartIDKeys="PageNumber", PartUsage="Implicit",
             KVX_NumberUp="%s %s" % (columns, rows), KVX_Rotate="0", KVX_AutoGaps="true")
for n, (ord_, turned) in enumerate(cells, 1):
    add(scheme, "KVX:FoldingSchema", PageNumber=str(n), Ord=str(ord_),
        CTM="-1 0 0 -1 0 0" if turned else "1 0 0 1 0 0", KVX_MasterPageIndex="0")
add(links, "KVX:FoldingSchemaLink", rRef="r3", Usage="Input")
master = add(pool, "KVX:MasterPage", ID="r4", Class="Parameter", Status="Available",
             PartIDKeys="PageNumber", PartUsage="Implicit")
add(master, "KVX:MasterPage", PageNumber="1", DescriptiveName="Default",
    KVX_Size=nums(page_w, page_h), KVX_SizeName="FromPDF", KVX_SizePolicy="Center")
add(links, "KVX:MasterPageLink", rRef="r4", Usage="Input")
runs = add(pool, "RunList", ID="r5", Class="Parameter", Status="Available", Pages="-1",
           LogicalPage="0")
add(add(runs, "LayoutElement"), "FileSpec", URL=pathlib.Path(content).as_uri(),
    MimeType="application/pdf")
add(links, "RunListLink", rRef="r5", Usage="Input", ProcessUsage="Document")
etree.ElementTree(root).write(out, xml_declaration=True, encoding="UTF-8", pretty_print=True)
