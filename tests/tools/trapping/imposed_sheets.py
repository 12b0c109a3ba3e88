"""An imposed document of three sheets, each placing two pages as forms, as an imposition
program writes it: each sheet's "KRVS_Tools" "Sheet" entries name its forms; the first and third
sheets hold their own resources, the second inherits its resources (the font its mark is set
in, and its forms) from the page tree; both other sheets name their forms /P0 and /P1,
each sheet with forms of its own; an outline item leads to the third sheet. Each sheet is also
written alone, as a document of one sheet.

    imposed_sheets.py write FOLDER
        FOLDER/imposed.pdf and FOLDER/sheet1.pdf ... sheet3.pdf
    imposed_sheets.py check INPUT TRAPPED SHEETS_FOLDER WORK
        INPUT the imposed document, TRAPPED its trapped output, SHEETS_FOLDER the trapped
        sheetN.pdf: prints one line per fault, nothing when all hold.

The check reads the trapped document with Ghostscript's tiffsep (every plate of every sheet
equals the plate of that sheet trapped alone, and differs from the untrapped sheet's: each sheet
has traps of its own, and its mark beside the forms is inked as before) and with pikepdf (three
pages, each sheet placing the names it placed, each of its forms holding a trap record and none
of them another sheet's form, the second sheet still reaching its inherited font, the outline
still leading to the third sheet).
"""
import glob
import os
import re
import subprocess
import sys

import numpy as np
import pikepdf
from PIL import Image

SHEETS = 3
# Each placed page: (cyan, magenta, yellow, black) of its lower fill, then of the fill that
# overlaps it.
PLACED = [
    [((0.5, 0, 0, 0), (0, 1, 0, 0)), ((0, 0, 1, 0), (0, 1, 0, 0))],
    [((0, 1, 0, 0), (0, 0, 1, 0)), ((1, 0, 0, 0), (0, 0.6, 0, 0))],
    [((0, 0, 0.8, 0), (1, 0, 0, 0)), ((0.3, 0, 0, 0), (0, 0, 0, 1))],
]


def fill(cmyk, box):
    return "%g %g %g %g k %g %g %g %g re f\n" % (cmyk + box)


def form(pdf, sheet, slot):
    lower, upper = PLACED[sheet][slot]
    shift = 10 * sheet + 15 * slot
    data = fill(lower, (20, 20, 120, 90)) + fill(upper, (80 + shift, 60, 100, 80))
    f = pikepdf.Stream(pdf, data.encode())
    f.Type = pikepdf.Name.XObject
    f.Subtype = pikepdf.Name.Form
    f.BBox = [0, 0, 240, 200]
    f.Resources = pikepdf.Dictionary()
    return pdf.make_indirect(f)


def add_sheet(pdf, sheet, parent):
    names = ["/P0", "/P1"]
    xobjects = pikepdf.Dictionary({n: form(pdf, sheet, k) for k, n in enumerate(names)})
    entries = pikepdf.Array([pikepdf.Dictionary(XObject=pikepdf.Name(n), Mark=False,
                                                Order=2 * sheet + k, LayID=0)
                             for k, n in enumerate(names)])
    mark = ("BT /F1 18 Tf 0 0 0 1 k 450 385 Td (Sheet 2) Tj ET\n" if sheet == 1 else
            fill((0, 0, 0, 1), (540, 380, 20, 20)))
    content = ("q 1 0 0 1 20 50 cm /P0 Do Q q 1 0 0 1 300 50 cm /P1 Do Q\n" + mark).encode()
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, Parent=parent, MediaBox=[0, 0, 580, 420],
                              Contents=pdf.make_indirect(pikepdf.Stream(pdf, content)),
                              KRVS_Tools=pikepdf.Dictionary(Sheet=entries))
    resources = pikepdf.Dictionary(XObject=xobjects)
    if sheet == 1:
        # The second sheet's resources are its page tree node's.
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                  BaseFont=pikepdf.Name.Helvetica)
        resources.Font = pikepdf.Dictionary(F1=pdf.make_indirect(font))
        parent.Resources = resources
    else:
        page.Resources = resources
    return pdf.make_indirect(page)


def write_document(path, sheets):
    pdf = pikepdf.new()
    root = pdf.Root.Pages
    kids = []
    for s in sheets:
        # Every sheet under a node of its own, so that an inheriting sheet inherits alone.
        node = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Pages, Parent=root,
                                                    Kids=pikepdf.Array(), Count=1))
        node.Kids.append(add_sheet(pdf, s, node))
        kids.append(node)
    root.Kids = pikepdf.Array(kids)
    root.Count = len(kids)
    if len(sheets) == SHEETS:
        last = kids[-1].Kids[0]
        item = pdf.make_indirect(pikepdf.Dictionary(Title=pikepdf.String("Sheet 3"),
                                                    Dest=pikepdf.Array([last, pikepdf.Name.Fit])))
        outlines = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Outlines, First=item,
                                                        Last=item, Count=1))
        item.Parent = outlines
        pdf.Root.Outlines = outlines
    pdf.save(path)


def plates(pdf, page, folder):
    os.makedirs(folder, exist_ok=True)
    for f in glob.glob(os.path.join(folder, "p*.tif")):
        os.remove(f)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r144",
                    "-dFirstPage=%d" % page, "-dLastPage=%d" % page,
                    "-sOutputFile=" + os.path.join(folder, "p.tif"), pdf], check=True)
    out = {}
    for f in glob.glob(os.path.join(folder, "p(*).tif")):
        ink = re.search(r"p\((.*)\)\.tif$", f).group(1)
        with Image.open(f) as image:
            out[ink] = 255 - np.asarray(image.convert("L")).astype(np.int32)
    return out


def check(source, trapped, sheets, work):
    faults = []
    for s in range(SHEETS):
        got = plates(trapped, s + 1, os.path.join(work, "got"))
        alone = plates(os.path.join(sheets, "sheet%d.pdf" % (s + 1)), 1,
                       os.path.join(work, "alone"))
        before = plates(source, s + 1, os.path.join(work, "before"))
        inks = sorted(set(got) | set(alone))
        for ink in inks:
            a, b = got.get(ink), alone.get(ink)
            if a is None or b is None:
                faults.append("sheet %d: plate %s only in %s" %
                              (s + 1, ink, "the document" if b is None else "the sheet alone"))
            elif a.shape != b.shape or (a != b).any():
                n = int((a != b).sum()) if a.shape == b.shape else -1
                faults.append("sheet %d: plate %s differs from the sheet trapped alone "
                              "(%d pixels)" % (s + 1, ink, n))
        if all(ink in before and (got[ink] == before[ink]).all() for ink in got):
            faults.append("sheet %d: no trap on its plates" % (s + 1))
        # The sheet's mark, above the placed pages (y 370 to 420 pt, x from 420 pt), is no
        # placed page's: it stays as it was.
        for ink, plate in before.items():
            mark = (slice(0, 100), slice(840, None))
            if ink not in got or (got[ink][mark] != plate[mark]).any():
                faults.append("sheet %d: its mark's %s plate changed" % (s + 1, ink))
    doc = pikepdf.open(trapped)
    if len(doc.pages) != SHEETS:
        faults.append("%d pages, not %d" % (len(doc.pages), SHEETS))
        return faults
    seen = {}
    for s, page in enumerate(doc.pages):
        xobjects = page.Resources.get("/XObject", pikepdf.Dictionary())
        placed = sorted(str(e.XObject) for e in page.obj.KRVS_Tools.Sheet)
        if placed != ["/P0", "/P1"] or sorted(xobjects.keys()) != placed:
            faults.append("sheet %d: places %s from %s" % (s + 1, placed, sorted(xobjects.keys())))
            continue
        for name in placed:
            f = xobjects[name]
            tools = f.get("/KRVS_Tools", pikepdf.Dictionary())
            if "/TrapInfo" not in tools:
                faults.append("sheet %d: form %s holds no trap record" % (s + 1, name))
            if f.objgen in seen:
                faults.append("sheet %d: form %s is sheet %d's" % (s + 1, name, seen[f.objgen]))
            seen[f.objgen] = s + 1
    fonts = doc.pages[1].Resources.get("/Font", pikepdf.Dictionary())
    if "/F1" not in fonts or str(fonts.F1.get("/BaseFont")) != "/Helvetica":
        faults.append("sheet 2: its inherited font F1 is gone")
    outlines = doc.Root.get("/Outlines")
    if outlines is None or "/First" not in outlines:
        faults.append("the outline is gone")
    elif outlines.First.Dest[0].objgen != doc.pages[2].obj.objgen:
        faults.append("the outline no longer leads to the third sheet")
    return faults


def main():
    if sys.argv[1] == "write":
        folder = sys.argv[2]
        os.makedirs(folder, exist_ok=True)
        write_document(os.path.join(folder, "imposed.pdf"), list(range(SHEETS)))
        for s in range(SHEETS):
            write_document(os.path.join(folder, "sheet%d.pdf" % (s + 1)), [s])
        return
    for fault in check(*sys.argv[2:6]):
        print(fault)


main()
