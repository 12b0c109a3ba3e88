#!/usr/bin/python3
"""Job tickets for the marks replacer tests, written with lxml from a JSON description.

    xmr_tickets.py write OUT.jdf JSON    (or @FILE holding the JSON)
    xmr_tickets.py pages OUT.pdf N       (N numbered A4 pages, made with ReportLab)

JSON describes the root node:
  {"attrs": {...}, "resources": [ELEMENT...], "links": [LINK...], "nodes": [NODE...],
   "elements": [ELEMENT...]}
ELEMENT: {"tag": "ColorantControl", "attrs": {...}, "children": [ELEMENT...], "text": "..."}
  (a tag "KVX:Name" is in the KVX namespace; resources get Class "Parameter" and Status
  "Available" unless their attrs say otherwise)
LINK: {"name": "ColorantControl", "rRef": "ID", "usage": "Input", "processUsage": "...",
       "attrs": {...}, "parts": [{attribute: value, ...}...]}
"""
import json
import sys

from lxml import etree

JDF_NS = "http://www.CIP4.org/JDFSchema_1_1"
KVX_NS = "http://www.korvantis.com/schema/KVX"
NSMAP = {None: JDF_NS, "KVX": KVX_NS}


def qname(name):
    if name.startswith("KVX:"):
        return "{%s}%s" % (KVX_NS, name[4:])
    return "{%s}%s" % (JDF_NS, name)


def attr_name(name):
    return "{%s}%s" % (KVX_NS, name[4:]) if name.startswith("KVX:") else name


def element(parent, desc, resource=False):
    e = etree.SubElement(parent, qname(desc["tag"]))
    attrs = dict(desc.get("attrs", {}))
    if resource:
        attrs.setdefault("Class", "Parameter")
        attrs.setdefault("Status", "Available")
    for k, v in attrs.items():
        e.set(attr_name(k), str(v))
    if "text" in desc:
        e.text = desc["text"]
    for c in desc.get("children", []):
        element(e, c)
    return e


def node(parent, desc, counter):
    counter[0] += 1
    if parent is None:
        n = etree.Element(qname("JDF"), nsmap=NSMAP)
    else:
        n = etree.SubElement(parent, qname("JDF"))
    n.set("ID", "n%d" % counter[0])
    n.set("Type", "Product")
    n.set("Status", "Waiting")
    n.set("Version", "1.3")
    for k, v in desc.get("attrs", {}).items():
        n.set(attr_name(k), str(v))
    for c in desc.get("elements", []):
        element(n, c)
    if desc.get("resources"):
        pool = etree.SubElement(n, qname("ResourcePool"))
        for r in desc["resources"]:
            element(pool, r, resource=True)
    if desc.get("links"):
        lp = etree.SubElement(n, qname("ResourceLinkPool"))
        for ln in desc["links"]:
            le = etree.SubElement(lp, qname(ln["name"] + "Link"))
            le.set("rRef", ln["rRef"])
            if ln.get("usage"):
                le.set("Usage", ln["usage"])
            if ln.get("processUsage"):
                le.set("ProcessUsage", ln["processUsage"])
            for k, v in ln.get("attrs", {}).items():
                le.set(attr_name(k), str(v))
            for part in ln.get("parts", []):
                pe = etree.SubElement(le, qname("Part"))
                for k, v in part.items():
                    pe.set(attr_name(k), str(v))
    for c in desc.get("nodes", []):
        node(n, c, counter)
    return n


def pages(out, n):
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=A4)
    for i in range(n):
        c.setFont("Helvetica", 48)
        c.drawString(100, 400, "Page %d" % (i + 1))
        c.showPage()
    c.save()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "pages":
        pages(sys.argv[2], int(sys.argv[3]))
        return
    if len(sys.argv) != 4 or sys.argv[1] != "write":
        sys.exit(__doc__)
    text = sys.argv[3]
    if text.startswith("@"):  # long descriptions come in a file
        with open(text[1:], encoding="utf-8") as f:
            text = f.read()
    root = node(None, json.loads(text), [0])
    etree.ElementTree(root).write(sys.argv[2], xml_declaration=True, encoding="UTF-8",
                                  pretty_print=True)


if __name__ == "__main__":
    main()
