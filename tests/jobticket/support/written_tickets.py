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


def main():
    cmd = sys.argv[1]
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
