"""The pages of PDF files as qpdf --json gives them, object numbers masked.

Usage: page_json.py first.pdf second.pdf
Each page dictionary is resolved through its references (/Parent left out), streams as their
dictionary and decoded data. The private dictionary KRVS_Tools loses the ink data "CD" and "TO"
(kept on untrapping) and is left out when nothing else is in it. Prints per page of the first
file "page N equal" or "page N differs at PATH: A | B", then per file and page the number of
resource names ("names F N COUNT").
"""
import json
import subprocess
import sys

REF_SUFFIX = " R"


def load(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=generalized", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["qpdf"][1]


def is_ref(v):
    return isinstance(v, str) and v.endswith(REF_SUFFIX) and v[:-2].replace(" ", "").isdigit()


def resolve(objects, v, stack=()):
    if is_ref(v):
        if v in stack:
            return "<cycle>"
        o = objects.get("obj:" + v, {"value": None})
        if "stream" in o:
            return {"dict": resolve(objects, o["stream"]["dict"], stack + (v,)),
                    "data": o["stream"].get("data")}
        return resolve(objects, o.get("value"), stack + (v,))
    if isinstance(v, dict):
        return {k: resolve(objects, x, stack) for k, x in v.items() if k != "/Parent"}
    if isinstance(v, list):
        return [resolve(objects, x, stack) for x in v]
    return v


def pages(objects):
    root = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
    found = []

    def walk(ref):
        node = objects["obj:" + ref]["value"]
        if node.get("/Type") == "/Pages":
            for kid in node["/Kids"]:
                walk(kid)
        else:
            found.append(node)

    walk(root["/Pages"])
    return [resolve(objects, p) for p in found]


def masked(page):
    page = dict(page)
    tools = page.get("/KRVS_Tools")
    if isinstance(tools, dict):
        tools = {k: v for k, v in tools.items() if k not in ("/CD", "/TO")}
        if tools:
            page["/KRVS_Tools"] = tools
        else:
            del page["/KRVS_Tools"]
    return page


def first_difference(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                return path + k, a.get(k, "<none>"), b.get(k, "<none>")
            d = first_difference(a[k], b[k], path + k)
            if d:
                return d
        return None
    if isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, "%s[%d]" % (path, i))
            if d:
                return d
        return None
    return None if a == b else (path, a, b)


def name_count(page):
    res = page.get("/Resources")
    if not isinstance(res, dict):
        return 0
    return sum(len(v) for v in res.values() if isinstance(v, dict))


def main():
    files = [pages(load(p)) for p in sys.argv[1:3]]
    for n, (a, b) in enumerate(zip(*files)):
        d = first_difference(masked(a), masked(b))
        if d:
            print("page %d differs at %s: %s | %s" % (n, d[0], str(d[1])[:200], str(d[2])[:200]))
        else:
            print("page %d equal" % n)
    for f, file_pages in enumerate(files):
        for n, p in enumerate(file_pages):
            print("names %d %d %d" % (f, n, name_count(p)))


main()
