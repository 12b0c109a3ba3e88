#!/usr/bin/python3
"""Seeds of the run targets, made from the tests' own fixtures.

Usage: make_corpus.py KIND OUT
  page    the engine targets (colour_run_fuzz, trap_run_fuzz, spot_run_fuzz, coating_run_fuzz):
          page contents that paint over run_page.h's resources, and whole files: the pages the
          trapping and coating tests make with Ghostscript, ReportLab and cairo
          (tests/trapping/make_pages.py, tests/coating/coating_pages.py), rewritten by qpdf
          with their content uncompressed so that a mutation meets operators, not Flate data,
          and the files the targets found faults with (fuzz/runs/found)
  params  batch_params_fuzz: a command byte (0 colour, 1 trapping, 2 spot, 3 coating) and a
          parameter file of the keys README and the guide give each command
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

CONTENTS = {
    "rgb_fill": "/Rgb cs 0.2 0.4 0.6 sc 10 10 60 60 re f",
    "spot_over_cmyk": "0.8 0 0 0 k 20 20 100 100 re f /Sp cs 0.7 scn 60 60 100 100 re f",
    "overprint_black": "0 1 0 0 k 0 0 150 150 re f /Op gs 0 0 0 1 k 50 50 100 100 re f",
    "devicen_transparent": "/Dn cs 0.5 1 scn /Tr gs 30 30 120 80 re f 0 0 1 0 k 60 20 60 120 re f",
    "lab_indexed": "/Lab cs 50 20 -30 scn 10 120 40 40 re f /Idx cs 1 scn 60 120 30 30 re f",
    "varnish": "/Vn cs 1 scn 120 120 50 50 re f 1 0 0 0 k 100 100 60 60 re f",
    "images": "q 60 0 0 60 20 20 cm /ImR Do Q q 60 0 0 30 100 20 cm /ImK Do Q "
              "0 0 1 rg q 80 0 0 20 20 150 cm /ImM Do Q",
    "form": "0 1 1 0 k 0 0 200 200 re f q 1 0 0 1 100 100 cm /Fm Do Q q 0.5 0 0 0.5 10 10 cm /Fm Do Q",
    "patterns": "/Pattern cs /Ti scn 0 0 100 100 re f /Sh scn 100 100 100 100 re f "
                "/Pt cs 0 0 1 0 /Ti scn 50 50 100 100 re f",
    "shading_clip": "q 20 20 m 180 20 l 100 180 l h W n /Ax sh Q",
    "text": "BT /F1 24 Tf 0 0 0 1 k 20 95 Td (Folioprep) Tj 2 Tr 1 0 0 0 K 0 -30 Td (Trap) Tj ET",
    "strokes": "1 0 0 RG 6 w 1 J 1 j 10 190 m 190 100 l 100 10 l S 0 0 1 0 k 40 40 120 120 re f "
               "[4 2] 0 d 0.5 w 0 0 0 1 K 40 40 120 120 re S",
    "nested_states": "q 0.5 0 0 0.5 0 0 cm q 1 0 0 1 50 50 cm 0 0 0 1 k 0 0 100 100 re f Q Q "
                     "q /Tr gs 1 0 0 0 k 50 50 100 100 re f Q",
    "inline_image": "q 50 0 0 50 75 75 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x80\xc0\xff EI Q",
    # Found by colour_run_fuzz: j with two operands, re with one, then a painting of its path.
    "found_short_re": "/Rgb cs 0.2 0j 6. re b",
    # Found by colour_run_fuzz: a font named without its size (the name "/F1;24"), then text.
    "found_font_without_size": "BT /F1;24 Tf 0 0 0 1 k 20 95 Td (Folioprep) Tj 3 Tr "
                               "1 0 0 0 K 0 -30 Td (Trap) Tj ET",
    # Found by trap_run_fuzz: one text line of thousands of glyphs, whose outline was united
    # glyph by glyph into a growing outline (time growing with the square of the glyphs).
    "found_long_text_line": "0 0 1 0 k 0 0 200 200 re f 1 0 0 0 k BT /F1 2 Tf 10 100 Td ("
                            + "Ag" * 8000 + ") Tj ET",
}

PARAMS = [
    (0, "colour_standard", "ColMSet = Standard EURO\n"),
    (0, "colour_none", "ColMSet = none\n"),
    (1, "trap_default", "TrapSet = defaultSet\nRetrap = 0\nSpotMap = 2\nSheetFlat = 0\n"
                        "UseEmbJT = 0\n"),
    (1, "trap_spots", "# every spot colour mapped\nSpotMap = 1\nRetrap = true\n"),
    (2, "spot_default", "SpotSet = Default\n"),
    (3, "coating_page", "VarnishCName = Varnish\nVarnishCValue = 500\nVarnishFPage = 1\n"
                        "VarnishCBox = TrimBox\n"),
    (3, "coating_objects", "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 2\n"
                           "VarnishSpread = 250\nVarnishRJoin = 0\nVarnishSepName = All\n"
                           "VarnishColMin = 3\nVarnishColMax = 9999\n"),
]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def page_seeds(out):
    for name, content in CONTENTS.items():
        with open(os.path.join(out, "content_" + name), "wb") as f:
            f.write(content.encode("latin-1"))
    found = os.path.join(HERE, "found")
    for name in sorted(os.listdir(found)):
        shutil.copyfile(os.path.join(found, name), os.path.join(out, "found_" + name))
    with tempfile.TemporaryDirectory() as work:
        run(["/usr/bin/python3", os.path.join(TOP, "tests/trapping/make_pages.py"), work])
        run(["/usr/bin/python3", os.path.join(TOP, "tests/coating/coating_pages.py"), "make",
             work])
        for name in sorted(os.listdir(work)):
            if not name.endswith(".pdf"):
                continue
            target = os.path.join(out, "file_" + name)
            run(["qpdf", "--qdf", "--stream-data=uncompress", "--object-streams=disable",
                 os.path.join(work, name), target])
            # Files past the targets' input size are left out (a mutation of a large file is
            # mostly a mutation of its images).
            if os.path.getsize(target) > 60000:
                os.remove(target)


def params_seeds(out):
    for command, name, text in PARAMS:
        with open(os.path.join(out, "params_" + name), "wb") as f:
            f.write(bytes([command]) + text.encode())


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("page", "params"):
        sys.exit(__doc__)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    (page_seeds if sys.argv[1] == "page" else params_seeds)(out)


if __name__ == "__main__":
    main()
