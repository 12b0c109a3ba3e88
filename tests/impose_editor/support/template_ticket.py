#!/usr/bin/python3
"""A job ticket whose imposition is a fixed layout (a template), written with lxml.

Usage: template_ticket.py OUT CONTENT.pdf PAGES MARKS.pdf SHEETWIDTH SHEETHEIGHT PLACEMENTS
                          [MARKPAGES]
PLACEMENTS is JSON: a list of sheets, each {"Front": [...], "Back": [...]} and optionally its
"name" (else FB001, FB002, ...), a surface a list of objects {"ord": N, "ctm": [a, b, c, d, e,
f], "clip": [x1, y1, x2, y2], "mark": bool}. MARKPAGES is the marks RunList's page count (its
Pages and NPage), "" for none; by default the highest mark Ord + 1.
"""
import json
import pathlib
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"


def q(name):
    return "{%s}%s" % (JDF, name)


def nums(*vs):
    return " ".join(repr(float(v)) for v in vs)


def element(parent, name, **attrs):
    e = etree.SubElement(parent, q(name))
    for k, v in attrs.items():
        e.set(k, v)
    return e


out, content, pages, marks, width, height, placements = sys.argv[1:8]
pages = int(pages)
sheets = json.loads(placements)
root = etree.Element(q("JDF"), nsmap={None: JDF, "KVX": KVX})
for k, v in {"ID": "n0", "Version": "1.3", "Status": "Waiting", "JobID": "T1",
             "JobPartID": "P1", "Type": "Combined",
             "Types": "LayoutPreparation Imposition DigitalPrinting"}.items():
    root.set(k, v)
pool = element(root, "ResourcePool")
links = element(root, "ResourceLinkPool")
media = element(pool, "Media", ID="M1", Class="Consumable", Status="Available",
                MediaType="Plate", Dimension=nums(width, height))
element(links, "MediaLink", rRef="M1", Usage="Input")

runs = element(pool, "RunList", ID="RL1", Class="Parameter", Status="Available",
               PartIDKeys="Run")
run = element(runs, "RunList", Run="R1", Pages="0~%d" % (pages - 1), NPage=str(pages),
              LogicalPage="0")
element(element(run, "LayoutElement"), "FileSpec", URL=pathlib.Path(content).as_uri(),
        MimeType="application/pdf")
element(links, "RunListLink", rRef="RL1", Usage="Input", ProcessUsage="Document")
mark_pages = 1 + max([o["ord"] for sheet in sheets for key, side in sheet.items()
                      if key != "name" for o in side if o.get("mark")] + [0])
if len(sys.argv) > 8:
    mark_pages = int(sys.argv[8]) if sys.argv[8] else 0
mark_runs = element(pool, "RunList", ID="RL2", Class="Parameter", Status="Available",
                    **({"Pages": "0~%d" % (mark_pages - 1), "NPage": str(mark_pages)}
                       if mark_pages else {}))
element(element(mark_runs, "LayoutElement"), "FileSpec", URL=pathlib.Path(marks).as_uri(),
        MimeType="application/pdf")
element(links, "RunListLink", rRef="RL2", Usage="Input", ProcessUsage="Marks")

layout = element(pool, "Layout", ID="L1", Class="Parameter", Status="Available")
element(links, "LayoutLink", rRef="L1", Usage="Input")
signature = element(layout, "Signature", Name="SIG001")
for n, sheet in enumerate(sheets, 1):
    s = element(signature, "Sheet", Name=sheet.get("name", "FB%03d" % n),
                SurfaceContentsBox=nums(0, 0, width, height))
    for side in ("Front", "Back"):
        if side not in sheet:
            continue
        surface = element(s, "Surface", Side=side)
        for o in sheet[side]:
            element(surface, "MarkObject" if o.get("mark") else "ContentObject",
                    Ord=str(o["ord"]), CTM=nums(*o["ctm"]), ClipBox=nums(*o["clip"]))
etree.ElementTree(root).write(out, xml_declaration=True, encoding="UTF-8", pretty_print=True)
