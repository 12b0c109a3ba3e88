#!/usr/bin/python3
"""Gives a job ticket its copies and a print range, as an order system writes them: an input
Component with its Amount, and the range on every leaf of the content run lists.

Usage: job_values.py TICKET COPIES ATTRIBUTE RANGES [SURFACES]
ATTRIBUTE is the run list attribute of the range ("KVX:SheetsSN", "KVX:SheetsPN"), RANGES a JDF
integer range list, 0-based ("1~1": the second sheet, or the sheets carrying the second page),
SURFACES the range's "KVX:SheetSurfaces" (0 fronts only, 1 backs only), when given.
The ticket is written again in place.
"""
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"
KVX = "http://www.korvantis.com/schema/KVX"

ticket, copies, attribute, ranges = sys.argv[1:5]
surfaces = sys.argv[5] if len(sys.argv) > 5 else None
tree = etree.parse(ticket)
root = tree.getroot()
ns = {"j": JDF}
pool = root.find("j:ResourcePool", ns)
links = root.find("j:ResourceLinkPool", ns)
component = etree.SubElement(pool, "{%s}Component" % JDF)
for k, v in {"ID": "copies1", "Class": "Quantity", "Status": "Available",
             "ComponentType": "Sheet", "Amount": copies}.items():
    component.set(k, v)
etree.SubElement(links, "{%s}ComponentLink" % JDF, rRef="copies1", Usage="Input")
name = "{%s}%s" % (KVX, attribute[4:]) if attribute.startswith("KVX:") else attribute
for ref in links.xpath("j:RunListLink[@ProcessUsage='Document']/@rRef", namespaces=ns):
    for run_list in pool.xpath("j:RunList[@ID=$id]", namespaces=ns, id=ref):
        leaves = [r for r in run_list.iter("{%s}RunList" % JDF)
                  if r.find("j:RunList", ns) is None]
        for leaf in leaves:
            leaf.set(name, ranges)
            if surfaces is not None:
                leaf.set("{%s}SheetSurfaces" % KVX, surfaces)
etree.cleanup_namespaces(tree, top_nsmap={"KVX": KVX})
tree.write(ticket, xml_declaration=True, encoding="UTF-8", pretty_print=True)
