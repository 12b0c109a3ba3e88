"""Each page of a PDF as qpdf --json reads it, one line of JSON a page, for comparing two files.

Usage: qpdf_pages.py pdf [--drawn] [--without-tools-keys=/CD,/TO]

A page is its dictionary with every reference followed (the page tree's /Parent left out, a
reference met again on its own road written as "cycle"), a stream as its dictionary without the
keys of its encoding (/Length, /Filter, /DecodeParms) and its data as qpdf decodes it. The page's
content is the data of its streams joined in order, so an array of one stream and the stream
read alike; with --drawn the content is the page as mutool draws it, for pages whose content
a tool wrote anew (its operators in another order, say). With
--without-tools-keys the listed keys leave the page's /KRVS_Tools record (and the record, when
nothing else is left), for records a tool keeps on purpose.
"""
import base64
import hashlib
import json
import subprocess
import sys

ENCODING_KEYS = ("/Length", "/Filter", "/DecodeParms")


def load(path):
    out = subprocess.run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf",
                          "--json-stream-data=inline", path],
                         capture_output=True, text=True, check=False)
    if not out.stdout:
        sys.exit("qpdf could not read %s: %s" % (path, out.stderr))
    doc = json.loads(out.stdout)
    return doc["pages"], doc["qpdf"][1]


def is_ref(value):
    return isinstance(value, str) and value.endswith(" R") and value[:1].isdigit()


def resolve(objects, value, road):
    if is_ref(value):
        if value in road:
            return "cycle"
        entry = objects.get("obj:" + value)
        if entry is None:
            return None
        road = road | {value}
        if "stream" in entry:
            stream = entry["stream"]
            d = {k: resolve(objects, v, road) for k, v in stream.get("dict", {}).items()
                 if k not in ENCODING_KEYS}
            data = stream.get("data")
            return {"dict": d, "data": data}
        return resolve(objects, entry.get("value"), road)
    if isinstance(value, dict):
        return {k: resolve(objects, v, road) for k, v in value.items() if k != "/Parent"}
    if isinstance(value, list):
        return [resolve(objects, v, road) for v in value]
    return value


def content_bytes(objects, refs):
    data = b""
    for ref in refs:
        entry = objects.get("obj:" + ref, {})
        raw = entry.get("stream", {}).get("data")
        if raw is not None:
            data += base64.b64decode(raw) + b"\n"
    return data


def drawn(path, number):
    """The page as mutool draws it (gray, 72 dpi), as a digest of its pixels."""
    out = subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-F", "pgm", "-o", "-",
                          path, str(number)], capture_output=True, check=False)
    if out.returncode != 0 or not out.stdout:
        sys.exit("mutool could not draw page %d of %s" % (number, path))
    return "drawn " + hashlib.sha256(out.stdout).hexdigest()


def main():
    path = sys.argv[1]
    as_drawn = "--drawn" in sys.argv[2:]
    without = []
    for arg in sys.argv[2:]:
        if arg.startswith("--without-tools-keys="):
            without = arg.split("=", 1)[1].split(",")
    pages, objects = load(path)
    for number, page in enumerate(pages, 1):
        tree = resolve(objects, page["object"], frozenset())
        tools = tree.get("/KRVS_Tools")
        if without and isinstance(tools, dict):
            for key in without:
                tools.pop(key, None)
            if not tools:
                del tree["/KRVS_Tools"]
        data = content_bytes(objects, page.get("contents", []))
        tree["/Contents"] = drawn(path, number) if as_drawn else data.decode("latin-1")
        print(json.dumps(tree, sort_keys=True))


if __name__ == "__main__":
    main()
