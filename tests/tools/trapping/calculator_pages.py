"""Spot colours made in PostScript beside a process colour, written by Ghostscript's pdfwrite.

pdfwrite writes the tint transform procedure of a PostScript Separation or DeviceN as a
calculator function (FunctionType 4). The process colour fills 10..160 x 10..160 pt, the spot
colour 160..280 x 10..160 pt (abutting at x = 160). The process colour is yellow, lighter than the
spot, except for the light kinds, where it is a dark blue (C 1 M 1 K 0.5) beside a light spot.
Kinds:
  separation  one spot, alternate DeviceCMYK
  devicen     two spots at 100 % and 50 %, alternate DeviceCMYK
  lab         one spot, alternate Lab (a CIEBasedABC of the Lab form, which pdfwrite writes as Lab)
  icc         one spot, alternate ICCBased CMYK (Ghostscript's own ps_cmyk.icc)
  light-separation, light-devicen
              a light spot (alternate DeviceCMYK) or two, beside the dark blue
  malformed   the separation page with its program cut to three results where four are wanted
              (rewritten with qpdf's QDF form and fix-qdf)
  extra-value a light spot whose procedure leaves its input below its four results, as
              PostScript lets it and pdfwrite writes it; a calculator run must end with exactly
              its results, so it cannot be evaluated either
Usage: calculator_pages.py KIND out.pdf
"""
import os
import re
import subprocess
import sys

PAGE = r"""%%!PS
<< /PageSize [300 300] >> setpagedevice
%s setcmykcolor 10 10 150 150 rectfill
%s setcolorspace %s setcolor 160 10 120 150 rectfill
showpage
"""

PROGRAM = "{dup 0 exch 0.8 mul exch 0.2 mul 0}"
SEPARATION = "[/Separation (PANTONE 123 C) /DeviceCMYK " + PROGRAM + "]"
DEVICEN = ("[/DeviceN [(PANTONE 123 C) (Gold)] /DeviceCMYK "
           "{2 copy 0.5 mul exch 0.3 mul add 3 1 roll 0.9 mul exch 0.1 mul add 0 0}]")
LAB_ABC = ("[/CIEBasedABC << /RangeABC [0 100 -128 127 -128 127] "
           "/DecodeABC [{16 add 116 div} bind {500 div} bind {200 div} bind] "
           "/MatrixABC [1 1 1 1 0 0 0 0 -1] "
           "/DecodeLMN [{dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} ifelse "
           "0.9505 mul} bind {dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} "
           "ifelse} bind {dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} ifelse "
           "1.089 mul} bind] /WhitePoint [0.9505 1 1.089] >>]")
LAB = ("[/Separation (Spot Lab) " + LAB_ABC +
       " {dup 50 mul 100 exch sub exch dup 60 mul exch 20 mul}]")
LIGHT_SEPARATION = ("[/Separation (Light Spot) /DeviceCMYK "
                    "{0 0 3 -1 roll dup 0.3 mul exch 0.1 mul}]")
LIGHT_DEVICEN = ("[/DeviceN [(Light Spot) (Gold)] /DeviceCMYK "
                 "{2 copy 0.05 mul exch 0.05 mul add 3 1 roll 0.1 mul exch 0.1 mul add 0 0}]")
YELLOW, DARK_BLUE = "0 0 1 0", "1 1 0 0.5"
ICC_PROFILE = "/usr/share/color/icc/ghostscript/ps_cmyk.icc"


def icc():
    with open(ICC_PROFILE, "rb") as f:
        data = f.read().hex()
    return ("[/Separation (Spot ICC) [/ICCBased << /N 4 /DataSource <" + data + "> >>] "
            "{dup 0.1 mul exch dup 0.9 mul exch dup 0.6 mul exch 0.2 mul}]")


def pdfwrite(space, value, out, process=YELLOW):
    ps = out + ".ps"
    with open(ps, "w") as f:
        f.write(PAGE % (process, space, value))
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + out, ps], check=True)
    os.remove(ps)


def malformed(out):
    made, qdf = out + ".gs.pdf", out + ".qdf"
    pdfwrite(SEPARATION, "1", made)
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", made, qdf], check=True)
    with open(qdf, "rb") as f:
        text = f.read()
    program = re.compile(rb"\{dup 0 exch 0\.8 mul exch 0\.2 mul 0 ?\}")
    if not program.search(text):
        sys.exit("the calculator program is not where pdfwrite puts it")
    text = program.sub(b"{dup 0 exch 0.8 mul exch 0.2 mul}", text)
    with open(qdf, "wb") as f:
        f.write(text)
    with open(out, "wb") as f:
        subprocess.run(["fix-qdf", qdf], stdout=f, check=True)
    os.remove(made)
    os.remove(qdf)


kind, out = sys.argv[1], sys.argv[2]
if kind == "separation":
    pdfwrite(SEPARATION, "1", out)
elif kind == "devicen":
    pdfwrite(DEVICEN, "1 0.5", out)
elif kind == "lab":
    pdfwrite(LAB, "1", out)
elif kind == "icc":
    pdfwrite(icc(), "1", out)
elif kind == "light-separation":
    pdfwrite(LIGHT_SEPARATION, "1", out, DARK_BLUE)
elif kind == "light-devicen":
    pdfwrite(LIGHT_DEVICEN, "1 1", out, DARK_BLUE)
elif kind == "extra-value":
    pdfwrite("[/Separation (Light Spot) /DeviceCMYK {dup 0 exch 0 exch 0.3 mul exch 0.1 mul 0}]",
             "1", out, DARK_BLUE)
elif kind == "malformed":
    malformed(out)
else:
    sys.exit("unknown kind " + kind)
