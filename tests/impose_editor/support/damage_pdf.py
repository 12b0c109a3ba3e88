#!/usr/bin/python3
"""A PDF damaged in one of the ways files arrive damaged.

Usage: damage_pdf.py KIND IN OUT
  truncated  cut short at FRACTION of its length (default 0.6; KIND truncated:0.7 for 0.7)
  flate      twenty bytes overwritten inside the first page's compressed contents
  xref       the cross-reference table's offsets and startxref pointing at the wrong places
  header     only the first 200 bytes kept
IN's streams must be compressed and not in object streams (qpdf --compress-streams=y
--object-streams=disable).
"""
import re
import sys

kind, src, out = sys.argv[1:4]
data = bytearray(open(src, "rb").read())
name, _, arg = kind.partition(":")
if name == "truncated":
    data = data[: int(len(data) * float(arg or "0.6"))]
elif name == "flate":
    m = re.search(rb"/Contents \[? *(\d+) 0 R", data)
    obj = re.search(rb"\n%s 0 obj" % m.group(1), data)
    start = data.index(b"stream", obj.end()) + len(b"stream\n")
    for i in range(start + 2, start + 22):
        data[i] = 0x55
elif name == "xref":
    at = data.rindex(b"\nxref")
    end = data.index(b"trailer", at)
    data[at:end] = re.sub(rb"\d{10} 00000 n", b"0000000003 00000 n", data[at:end])
    sx = data.rindex(b"startxref")
    data[sx:] = b"startxref\n12\n%%EOF\n"
elif name == "header":
    data = data[:200]
else:
    sys.exit("unknown damage " + kind)
open(out, "wb").write(bytes(data))
