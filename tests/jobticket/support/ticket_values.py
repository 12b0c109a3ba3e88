#!/usr/bin/python3
"""lxml's readings of job-ticket values, independent of the program, one "key: values" line
each (values joined by "|", numbers as %g).

  ticket_values.py colorants FILE    the job's ColorantControl: process colorants of its
                                     model, the colorant order (raw names where the pool has
                                     them), the alias groups, and its colour pool
  ticket_values.py impo FILE         the imposition parameters of the LayoutPreparationParams
  ticket_values.py marks FILE        the mark parameters and PDF marks of it
"""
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


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "colorants":
        print_colorants(colorants(path))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
