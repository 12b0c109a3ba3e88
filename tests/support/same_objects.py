"""Whether two PDF files hold the same objects, as qpdf --json reads them.

Usage: same_objects.py a.pdf b.pdf

Both documents are walked from their trailers with every reference followed, so numbering
does not count; a stream is its dictionary without the keys of its encoding (/Length, /Filter,
/DecodeParms) and its data as qpdf decodes it. The trailer's /ID and the document information's
dates and producer are left out (a save writes them anew). Prints "same", or the first road
where the two differ, and exits 1 then.
"""
import json
import subprocess
import sys

ENCODING_KEYS = ("/Length", "/Filter", "/DecodeParms")
SAVE_KEYS = ("/ModDate", "/CreationDate", "/Producer")


def load(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=generalized", path],
                         capture_output=True, text=True, check=False)
    if not out.stdout:
        sys.exit("qpdf could not read %s: %s" % (path, out.stderr))
    return json.loads(out.stdout)["qpdf"][1]


def is_ref(value):
    return isinstance(value, str) and value.endswith(" R") and value[:1].isdigit()


def resolve(objects, value, road, done):
    """The value with references followed; an object met before on this walk is named by the
    order it was first met in, so shared and cyclic objects compare by where they sit."""
    if is_ref(value):
        if value in done:
            return "seen %d" % done[value]
        done[value] = len(done)
        entry = objects.get("obj:" + value)
        if entry is None:
            return None
        if "stream" in entry:
            stream = entry["stream"]
            d = {k: resolve(objects, stream.get("dict", {})[k], road + [k], done)
                 for k in sorted(stream.get("dict", {})) if k not in ENCODING_KEYS}
            return {"dict": d, "data": stream.get("data")}
        return resolve(objects, entry.get("value"), road, done)
    if isinstance(value, dict):
        return {k: resolve(objects, value[k], road + [k], done) for k in sorted(value)}
    if isinstance(value, list):
        return [resolve(objects, v, road + [str(i)], done) for i, v in enumerate(value)]
    return value


def tree(path):
    objects = load(path)
    trailer = dict(objects["trailer"]["value"])
    trailer.pop("/ID", None)
    # The cross-reference table's own keys (a cross-reference stream's dictionary is the trailer).
    for key in ("/Size", "/Prev", "/XRefStm", "/W", "/Index") + ENCODING_KEYS:
        trailer.pop(key, None)
    if trailer.get("/Type") == "/XRef":
        del trailer["/Type"]
    done = {}
    out = resolve(objects, trailer, [], done)
    info = out.get("/Info")
    if isinstance(info, dict):
        for key in SAVE_KEYS:
            info.pop(key, None)
    return out


def first_difference(a, b, road):
    if type(a) is not type(b):
        return road
    if isinstance(a, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                return road + [k]
            d = first_difference(a[k], b[k], road + [k])
            if d is not None:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return road + ["length"]
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, road + [str(i)])
            if d is not None:
                return d
        return None
    return None if a == b else road


def main():
    a, b = tree(sys.argv[1]), tree(sys.argv[2])
    road = first_difference(a, b, [])
    if road is None:
        print("same")
        return 0
    print("differ at " + " ".join(road))
    return 1


if __name__ == "__main__":
    sys.exit(main())
