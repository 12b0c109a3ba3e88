"""Text in every render mode (0-7) over colour, and what a batch command keeps of it.

make FOLDER: five files of eight pages, page N + 1 in render mode N, each page's text over a
grey rectangle (a yellow one over its corner), its clipping modes clipping a magenta rectangle
painted after it; the text sets
Tz, Tc, Tw, TL and Ts. helv.pdf (Helvetica, 30 pt) and big.pdf (60 pt) and ttf.pdf (embedded
TrueType) by ReportLab; cid.pdf (a Type 0 font of CID TrueType beside a simple one) by cairo,
its content given the modes by hand; type3.pdf a hand-made Type 3 font, its text filled in
cyan and stroked in green. Readers draw Type 3 text apart in modes 4 to 7 and, where the fill
and stroke colours differ, in modes 1 and 2 (REFUSED: every command refuses the file); beside
it type3_alike.pdf, the same font in modes 0 to 3 (page N + 1 in mode N), filled and stroked in
cyan, which they draw alike.

words INPUTS OUTPUTS: the pdftotext part of check alone.

check INPUTS OUTPUTS COMMAND: reads each file and its result with independent tools and prints
one line for each page whose result lost or changed its text; nothing when all hold:
- pdftotext -bbox: the result's words are the input's, each box within half a point; for text
  that paints nothing (modes 3 and 7, which no trap is made of) `pdftotext -raw -bbox`, which
  keeps text shown twice at one place, finds each word once;
- mutool trace: the text's painting kinds (fill_text, stroke_text, clip_text, ignore_text) are
  the input's. Trapping may add its traps as text of the same kinds, and where it writes text
  as its glyphs' outlines (so that it meets its traps) the same text follows invisible
  (ignore_text): then no kind the input lacks but ignore_text, and ignore_text or every kind
  of the input;
- Ghostscript's tiffsep plates (100 dpi): every plate of the input as it was, or as a trap
  changes it (moved_pixels).
"""
import collections
import glob
import os
import re
import subprocess
import sys
import tempfile

FILES = ["helv.pdf", "big.pdf", "ttf.pdf", "cid.pdf", "type3_alike.pdf"]
REFUSED = ["type3.pdf"]
# The fonts trapping writes as their glyphs' outlines where the text meets a trap.
OUTLINED = {"big.pdf", "ttf.pdf", "cid.pdf", "type3_alike.pdf"}
TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# A yellow rectangle over the grey one's corner: every page has a trap, so that every page is
# written anew (a page without one is written as it was read).
CORNER = b"0 0 1 0 k 300 470 80 50 re f "


def make(folder):
    import cairo
    import pikepdf
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("DejaVu", TTF))

    def reportlab(name, font, size):
        c = canvas.Canvas(os.path.join(folder, name), pagesize=(400, 800), invariant=1,
                          pageCompression=0)
        for mode in range(8):
            c.setFillColorCMYK(0, 0, 0, 0.2)
            c.rect(50, 500, 300, 200, stroke=0, fill=1)
            c.setFillColorCMYK(0, 0, 1, 0)
            c.rect(300, 470, 80, 50, stroke=0, fill=1)
            c.saveState()
            c.setLineWidth(1.5)
            c.setStrokeColorCMYK(0.5, 0, 1, 0)
            c.setFillColorCMYK(1, 0, 0, 0)
            t = c.beginText(60, 650)
            t.setFont(font, size, size * 1.2)
            t.setTextRenderMode(mode)
            t.setHorizScale(90)
            t.setCharSpace(0.5)
            t.setWordSpace(4)
            t.textLine("Hello World")
            t.setRise(3)
            t.textLine("Second line")
            c.drawText(t)
            if mode >= 4:
                c.setFillColorCMYK(0, 1, 0, 0)
                c.rect(40, 560, 320, 150, stroke=0, fill=1)
            c.restoreState()
            c.showPage()
        c.save()

    def cid(name):
        path = os.path.join(folder, name)
        surface = cairo.PDFSurface(path, 400, 800)
        ctx = cairo.Context(surface)
        for mode in range(8):
            ctx.select_font_face("DejaVu Sans")
            ctx.set_font_size(30)
            ctx.move_to(60, 150)
            ctx.show_text("Hello World")
            ctx.move_to(60, 186)
            ctx.show_text("Second \u03a9 line")
            surface.show_page()
        surface.finish()
        pdf = pikepdf.open(path, allow_overwriting_input=True)
        for mode, page in enumerate(pdf.pages):
            parts = page.Contents if isinstance(page.Contents, pikepdf.Array) else [page.Contents]
            body = b"".join(p.read_bytes() for p in parts)
            body = body.replace(b"BT", b"1.5 w 0.5 0 1 0 K 1 0 0 0 k BT %d Tr" % mode)
            body = re.sub(rb"\d+(\.\d+)? \d+(\.\d+)? \d+(\.\d+)? rg", b"", body)
            # cairo's matrix turns the page upside down: the rectangle lies where the text is.
            after = b"0 1 0 0 k 40 90 320 150 re f\n" if mode >= 4 else b""
            page.Contents = pdf.make_stream(b"0 0 0 0.2 k 50 500 300 200 re f " + CORNER + b"q\n" + body +
                                            b"\n" + after + b"Q\n")
        pdf.save(path, static_id=True)

    def type3(name, modes, stroke):
        pdf = pikepdf.Pdf.new()
        D, N = pikepdf.Dictionary, pikepdf.Name
        procs = D(A=pdf.make_stream(b"600 0 0 0 500 700 d1 0 0 500 700 re f"),
                  B=pdf.make_stream(b"600 0 0 0 500 700 d1 0 0 500 300 re f 0 400 500 300 re f"),
                  space=pdf.make_stream(b"300 0 0 0 0 0 d1"))
        font = pdf.make_indirect(D(
            Type=N.Font, Subtype=N.Type3, FontBBox=[0, 0, 500, 700],
            FontMatrix=[0.001, 0, 0, 0.001, 0, 0], CharProcs=procs, FirstChar=32, LastChar=66,
            Widths=[300] + [0] * 32 + [600, 600],
            Encoding=D(Type=N.Encoding, Differences=[32, N.space, 65, N.A, N.B])))
        for mode in modes:
            page = pdf.add_blank_page(page_size=(400, 800))
            page.obj.Resources = D(Font=D(F1=font))
            after = b"0 1 0 0 k 40 560 320 150 re f\n" if mode >= 4 else b""
            page.obj.Contents = pdf.make_stream(
                b"0 0 0 0.2 k 50 500 300 200 re f " + CORNER + b"q 1.5 w " + stroke +
                b" K 1 0 0 0 k\n"
                b"BT /F1 30 Tf %d Tr 36 TL 90 Tz 0.5 Tc 4 Tw 60 650 Td (AB BA) Tj"
                b" 3 Ts (BB AA) ' ET\n" % mode + after + b"Q\n")
        pdf.save(os.path.join(folder, name), static_id=True)

    reportlab("helv.pdf", "Helvetica", 30)
    reportlab("big.pdf", "Helvetica", 60)
    reportlab("ttf.pdf", "DejaVu", 30)
    cid("cid.pdf")
    type3("type3.pdf", range(8), b"0.5 0 1 0")
    type3("type3_alike.pdf", range(4), b"1 0 0 0")


def kinds(pdf):
    """Per page, how many text objects mutool trace reports of each painting kind."""
    trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True).stdout
    return [collections.Counter(re.findall(
        r"<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text)\b", page))
        for page in trace.split("<page ")[1:]]


def words(pdf, raw=False):
    """Per page, pdftotext's words with their boxes; raw: in content order, each showing."""
    xml = subprocess.run(["pdftotext", "-bbox"] + (["-raw"] if raw else []) + [pdf, "-"],
                         capture_output=True, text=True).stdout
    pages = []
    for page in xml.split("<page ")[1:]:
        pages.append(sorted(
            (w, float(a), float(b), float(c), float(d)) for a, b, c, d, w in re.findall(
                r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">'
                r"([^<]*)</word>", page)))
    return pages


def plates(pdf, folder):
    """Per page, the plates by ink name as ink amounts 0..255, drawn without anti-aliasing."""
    import numpy as np
    from PIL import Image
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r100",
                    "-sOutputFile=" + os.path.join(folder, "p%d.tif"), pdf], check=True)
    pages = collections.defaultdict(dict)
    for f in glob.glob(os.path.join(folder, "p*(*).tif")):
        number, ink = re.search(r"p(\d+)\((.*)\)\.tif$", f).groups()
        with Image.open(f) as image:
            pages[int(number)][ink] = 255 - np.asarray(image.convert("L")).astype(np.int32)
    return [pages[n] for n in sorted(pages)]


def grown(mask, reach):
    """The mask and every pixel within reach of it."""
    import numpy as np
    out = mask.copy()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            out |= np.roll(np.roll(mask, dy, 0), dx, 1)
    return out


def nearest_most(plate, reach):
    """Each pixel's greatest amount within reach."""
    import numpy as np
    out = plate.copy()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            out = np.maximum(out, np.roll(np.roll(plate, dy, 0), dx, 1))
    return out


def moved_pixels(before, after):
    """Per ink, the pixels where the plate moved otherwise than a trap moves it: a trap
    changes the plates only along the edges (two pixels) or adds the ink of a neighbour (within
    six pixels, three points) where it puts that colour under a line, never takes ink away."""
    import numpy as np
    edges = None
    for p in before.values():
        e = np.zeros(p.shape, bool)
        e[:, 1:] |= p[:, 1:] != p[:, :-1]
        e[1:, :] |= p[1:, :] != p[:-1, :]
        edges = e if edges is None else edges | e
    free = grown(edges, 2)
    inks = [i for i in before if i in after and after[i].shape == before[i].shape]
    added = np.ones(edges.shape, bool)
    for i in inks:
        rise = after[i] > before[i] + 8
        added &= (after[i] >= before[i] - 8) & (~rise | (nearest_most(before[i], 6) >= after[i] - 8))
    return {i: (np.abs(after[i] - before[i]) > 8) & ~free & ~added for i in inks}


def word_failures(said, mode, w_in, w_out, r_in, r_out):
    """The page's words against the input's: the same words at the same boxes, and each word of
    text that paints nothing shown once."""
    a, b = w_in[mode], w_out[mode] if mode < len(w_out) else []
    if [w[0] for w in a] != [w[0] for w in b]:
        return ["%s words %s, were %s" % (said, [w[0] for w in b], [w[0] for w in a])]
    if any(abs(x - y) > 0.5 for u, v in zip(a, b) for x, y in zip(u[1:], v[1:])):
        return ["%s word boxes %s, were %s" % (said, b, a)]
    a, b = r_in[mode], r_out[mode] if mode < len(r_out) else []
    if mode in (3, 7) and [w[0] for w in a] != [w[0] for w in b]:
        return ["%s words shown %s, were %s" % (said, [w[0] for w in b], [w[0] for w in a])]
    return []


def check_words(inputs, outputs):
    """Only the words of each page of the five files (the trap editor's pages)."""
    for name in FILES:
        source, result = os.path.join(inputs, name), os.path.join(outputs, name)
        if not os.path.exists(result):
            print("%s: no result" % name)
            continue
        w_in, w_out = words(source), words(result)
        r_in, r_out = words(source, raw=True), words(result, raw=True)
        for mode in range(len(w_in)):
            for f in word_failures("%s mode %d:" % (name, mode), mode, w_in, w_out, r_in, r_out):
                print(f)


def check(inputs, outputs, command):
    import numpy as np
    trapping = command == "KRVS_BATCH_Trap_21"
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in FILES:
            source, result = os.path.join(inputs, name), os.path.join(outputs, name)
            if not os.path.exists(result):
                failures.append("%s: no result" % name)
                continue
            k_in, k_out = kinds(source), kinds(result)
            w_in, w_out = words(source), words(result)
            r_in, r_out = words(source, raw=True), words(result, raw=True)
            p_in = plates(source, os.path.join(tmp, "in-" + name))
            p_out = plates(result, os.path.join(tmp, "out-" + name))
            for mode in range(len(k_in)):
                said = "%s mode %d:" % (name, mode)
                failures += word_failures(said, mode, w_in, w_out, r_in, r_out)
                ki = set(k_in[mode])
                ko = set(k_out[mode]) if mode < len(k_out) else set()
                if not trapping:
                    good = k_in[mode] == k_out[mode]
                elif name in OUTLINED:
                    good = ko <= ki | {"ignore_text"} and ("ignore_text" in ko or ki <= ko)
                else:
                    good = ki <= ko <= ki | {"ignore_text"}
                if not good:
                    failures.append("%s text painted as %s, was %s" % (
                        said, dict(k_out[mode]) if mode < len(k_out) else {}, dict(k_in[mode])))
                if mode >= len(p_out):
                    failures.append("%s no page" % said)
                    continue
                moved = moved_pixels(p_in[mode], p_out[mode])
                for ink in p_in[mode]:
                    if ink not in moved:
                        failures.append("%s no %s plate" % (said, ink))
                    elif moved[ink].any():
                        y, x = np.argwhere(moved[ink])[0]
                        failures.append("%s %s plate moved at %d pixels (first at %d, %d)" % (
                            said, ink, moved[ink].sum(), x, y))
    for f in failures:
        print(f)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "words":
        check_words(sys.argv[2], sys.argv[3])
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4])
