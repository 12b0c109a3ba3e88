#!/usr/bin/python3
"""Independent checks of tickets the job-ticket writer saved, with lxml.

  check FILE          the structural rules every written ticket keeps; prints one problem a
                      line and "ok" when there is none:
                        - sibling partitions of a resource differ in their partition key
                        - every rRef names an element with that ID
                        - every CombinedProcessIndex of a link points into its node's Types
                        - IDs are unique
  same A B            "same" when both tickets are equal in canonical form once the audits
                      (AuditPool children) are left out; else a unified diff
  xpath FILE EXPR     the string value of every result, one a line (prefixes jdf and KVX)
  count FILE EXPR     the number of results
  build-layout SHEETS OBJECTS FILE
                      lxml builds and writes the Layout the writer writes for SHEETS sheets
                      (ten a signature) of OBJECTS placed objects (half a side); prints the
                      seconds it took and the peak memory in KiB
"""
import difflib
import sys

from lxml import etree

JDF = "http://www.CIP4.org/JDFSchema_1_1"


def namespaces(tree):
    ns = {"jdf": JDF}
    kvx = tree.getroot().nsmap.get("KVX")
    if kvx:
        ns["KVX"] = kvx
    return ns


def local(tag):
    return tag.split("}")[-1] if isinstance(tag, str) else ""


def check(path):
    tree = etree.parse(path)
    root = tree.getroot()
    problems = []
    ids = {}
    for e in root.iter():
        i = e.get("ID")
        if i is not None:
            if i in ids:
                problems.append("duplicate ID %s" % i)
            ids[i] = e
    for e in root.iter():
        r = e.get("rRef")
        if r is not None and r not in ids:
            problems.append("rRef %s of %s has no target" % (r, local(e.tag)))
    # Partitions: children of the same tag as their parent.
    for e in root.iter():
        if not isinstance(e.tag, str):
            continue
        kids = [k for k in e if k.tag == e.tag]
        if not kids:
            continue
        top = e
        while top.getparent() is not None and top.getparent().tag == top.tag:
            top = top.getparent()
        if top.getparent() is None or local(top.getparent().tag) != "ResourcePool":
            continue
        keys = (top.get("PartIDKeys") or "").split()
        seen = set()
        for k in kids:
            own = tuple((key, k.get(key)) for key in keys if k.get(key) is not None
                        and (e.get(key) is None))
            if not own:
                problems.append("partition of %s without a key of its own" % local(e.tag))
                continue
            if own in seen:
                problems.append("sibling partitions of %s share %s" % (local(e.tag), own))
            seen.add(own)
    for node in root.iter("{%s}JDF" % JDF):
        types = (node.get("Types") or "").split()
        pool = node.find("{%s}ResourceLinkPool" % JDF)
        if pool is None:
            continue
        for link in pool:
            cpi = link.get("CombinedProcessIndex")
            if cpi is None or not cpi.strip():
                continue
            for v in cpi.split():
                if int(v) < 0 or int(v) >= len(types):
                    problems.append("%s CombinedProcessIndex %s outside Types %s" %
                                    (local(link.tag), v, types))
    print("\n".join(problems) if problems else "ok")


def canonical(path):
    tree = etree.parse(path, etree.XMLParser(remove_blank_text=True))
    for pool in tree.getroot().iter("{%s}AuditPool" % JDF):
        for child in list(pool):
            pool.remove(child)
    return etree.tostring(tree, method="c14n").decode("utf-8").replace("><", ">\n<")


def build_layout(sheets, objects, path):
    import resource
    import time
    start = time.perf_counter()
    kvx = "urn:x-folioprep:bench"
    root = etree.Element("{%s}JDF" % JDF, nsmap={None: JDF, "KVX": kvx})
    root.set("Type", "Combined")
    pool = etree.SubElement(root, "{%s}ResourcePool" % JDF)
    layout = etree.SubElement(pool, "{%s}Layout" % JDF, ID="r1", Class="Parameter",
                              PartIDKeys="SignatureName SheetName Side", Status="Available")
    for s in range(sheets):
        if s % 10 == 0:
            sig = etree.SubElement(layout, layout.tag, SignatureName="SIG%03d" % (s // 10 + 1))
        sheet = etree.SubElement(sig, layout.tag, SheetName="FB%03d" % (s % 10 + 1),
                                 Name="FB%03d" % (s % 10 + 1))
        sheet.set("{%s}SheetNumber" % kvx, str(s + 1))
        sheet.set("SurfaceContentsBox", "0 0 1000 700")
        for side in ("Front", "Back"):
            surf = etree.SubElement(sheet, layout.tag, Side=side)
            surf.set("{%s}CMMBox" % kvx, "0 0 1000 700")
            for o in range(objects // 2):
                e = etree.SubElement(surf, "{%s}ContentObject" % JDF, Ord=str(o),
                                     DescriptiveName=str(o + 1), CTM="1 0 0 1 %d 50" % (10 * o),
                                     TrimCTM="1 0 0 1 %d 59" % (10 * o + 9),
                                     ClipBox="0 0 90 150")
    etree.ElementTree(root).write(path, xml_declaration=True, encoding="UTF-8")
    print("%.6f %d" % (time.perf_counter() - start,
                       resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


def main():
    cmd = sys.argv[1]
    if cmd == "build-layout":
        build_layout(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
        return
    if cmd == "check":
        check(sys.argv[2])
    elif cmd == "same":
        a, b = canonical(sys.argv[2]), canonical(sys.argv[3])
        if a == b:
            print("same")
        else:
            print("\n".join(difflib.unified_diff(a.split("\n"), b.split("\n"), lineterm="")))
    elif cmd in ("xpath", "count"):
        tree = etree.parse(sys.argv[2])
        result = tree.xpath(sys.argv[3], namespaces=namespaces(tree))
        if cmd == "count":
            print(len(result))
        elif isinstance(result, float):  # count() and other numbers
            print(int(result) if result == int(result) else result)
        elif isinstance(result, (str, bool)):
            print(result)
        else:
            for r in result:
                if isinstance(r, tuple):  # a namespace node: (prefix, URI)
                    print(r[1])
                else:
                    print(r if isinstance(r, str) else (r.text or ""))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
