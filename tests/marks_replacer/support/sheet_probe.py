#!/usr/bin/python3
"""What a sheet page holds, read with pikepdf: one line per fact.

    sheet_probe.py FILE.pdf PAGE
"""
import sys

import pikepdf


def main():
    pdf = pikepdf.open(sys.argv[1])
    page = pdf.pages[int(sys.argv[2])].obj
    print("pages", len(pdf.pages))
    print("media", [float(v) for v in page.MediaBox])
    print("trim", [float(v) for v in page.TrimBox] if "/TrimBox" in page else None)
    res = page.get("/Resources", pikepdf.Dictionary())
    print("xobjects", sorted(str(k) for k in res.get("/XObject", pikepdf.Dictionary()).keys()))
    contents = page.get("/Contents")
    streams = [contents] if isinstance(contents, pikepdf.Stream) else list(contents or [])
    text = b"\n".join(s.read_bytes() for s in streams).decode("latin-1")
    print("do", text.count(" Do"))
    sheet = page.get("/KRVS_Tools", {}).get("/Sheet", [])
    print("sheet", len(sheet), [str(d.get("/XObject", "-")) for d in sheet])
    for line in text.splitlines():
        if line.endswith(" cm"):
            print("cm", line)
    # The texts the page and its forms show, with the ink (Separation colorant) they fill in.
    def shown(obj, resources, depth):
        spaces = resources.get("/ColorSpace", pikepdf.Dictionary())
        ink = "-"
        for operands, op in pikepdf.parse_content_stream(obj):
            name = str(op)
            if name == "cs":
                space = spaces.get(str(operands[0]))
                ink = str(space[1])[1:] if isinstance(space, pikepdf.Array) else str(operands[0])
            elif name in ("k", "g", "rg"):
                ink = name
            elif name == "Tj":
                print("text", ink, bytes(operands[0]).decode("latin-1"))
            elif name == "Do" and depth < 4:
                xobj = resources.get("/XObject", {}).get(str(operands[0]))
                if xobj is not None and xobj.get("/Subtype") == "/Form":
                    shown(xobj, xobj.get("/Resources", resources), depth + 1)
    shown(pikepdf.Page(page), res, 0)


if __name__ == "__main__":
    main()
