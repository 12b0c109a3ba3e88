#!/usr/bin/python3
"""A job ticket written by hand from the public JDF structure, as an order system sends it:
LayoutPreparationParams, Media and a content RunList, with nothing of the editor's own.

Usage: jdf_ticket.py OUT JSON
JSON holds:
  "params": the LayoutPreparationParams attributes (an object), or null for none;
  "media": the Media Dimension ("W H"), or null for no Media;
  "content": the content file as the ticket names it (an absolute path is written as a file
             URL; any other text stands as it is, a relative URL), or null for no RunList;
  "pages": the content's page count (RunList Pages and NPage), 0 for all pages ("-1");
  "cell": the PageCell TrimSize ("W H"), optional; "fit": its FitPolicy's SizePolicy, optional;
  "medialink": false when the Media is not linked (a StrippingParams names it), optional;
  "root": further attributes of the JDF root (an object), optional: they replace the defaults
          of the same name (ID "n0", JobID "H1");
  "resources": further resources, optional: a list of elements {"tag": NAME, "attrs": {...},
               "children": [elements]}, each linked as an input; a child element with the tag
               "MediaRef" names the ticket's Media (rRef "r2");
  "children": child elements of the LayoutPreparationParams, optional, in the same form.
Names beginning "KVX:" (elements and attributes) are the editor's extension namespace, which an
MIS writes for the marks it asks for.
"""
import json
import pathlib
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"


def q(name):
    return "{%s}%s" % ((KVX, name[4:]) if name.startswith("KVX:") else (JDF, name))


def add(parent, name, **attrs):
    e = etree.SubElement(parent, q(name))
    for k, v in attrs.items():
        e.set("{%s}%s" % (KVX, k[4:]) if k.startswith("KVX:") else k, v)
    return e


def build(parent, node):
    e = add(parent, node["tag"], **node.get("attrs", {}))
    for child in node.get("children", []):
        build(e, child)
    return e


out, job = sys.argv[1], json.loads(sys.argv[2])
root = etree.Element("{%s}JDF" % JDF, nsmap={None: JDF, "KVX": KVX})
attrs = {"ID": "n0", "Version": "1.3", "Status": "Ready", "JobID": "H1",
         "Type": "Combined", "Types": "LayoutPreparation Imposition"}
attrs.update(job.get("root") or {})
for k, v in attrs.items():
    root.set(k, v)
pool = add(root, "ResourcePool")
links = add(root, "ResourceLinkPool")
if job.get("params") is not None:
    prep = add(pool, "LayoutPreparationParams", ID="r1", Class="Parameter",
               Status="Available", **job["params"])
    for child in job.get("children") or []:
        build(prep, child)
    if job.get("cell") or job.get("fit"):
        cell = add(prep, "PageCell", **({"TrimSize": job["cell"]} if job.get("cell") else {}))
        if job.get("fit"):
            add(cell, "FitPolicy", SizePolicy=job["fit"])
    add(links, "LayoutPreparationParamsLink", rRef="r1", Usage="Input")
if job.get("media") is not None:
    add(pool, "Media", ID="r2", Class="Consumable", Status="Available",
        Dimension=job["media"])
    if job.get("medialink", True):
        add(links, "MediaLink", rRef="r2", Usage="Input")
for n, node in enumerate(job.get("resources") or [], 1):
    node = dict(node)
    node["attrs"] = dict({"ID": "x%d" % n, "Class": "Parameter", "Status": "Available"},
                         **node.get("attrs", {}))
    build(pool, node)
    add(links, node["tag"] + "Link", rRef=node["attrs"]["ID"], Usage="Input")
if job.get("content") is not None:
    url = job["content"]
    if url.startswith("/"):
        url = pathlib.Path(url).as_uri()
    pages = int(job.get("pages", 0))
    runs = add(pool, "RunList", ID="r3", Class="Parameter", Status="Available",
               Pages="0~%d" % (pages - 1) if pages else "-1", LogicalPage="0",
               **({"NPage": str(pages)} if pages else {}))
    add(add(runs, "LayoutElement"), "FileSpec", URL=url, MimeType="application/pdf")
    add(links, "RunListLink", rRef="r3", Usage="Input", ProcessUsage="Document")
etree.ElementTree(root).write(out, xml_declaration=True, encoding="UTF-8", pretty_print=True)
