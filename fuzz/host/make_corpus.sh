#!/usr/bin/env bash
# Makes the seed corpus of pdf_open_fuzz in OUTDIR with Ghostscript and qpdf: pages with text,
# vector art, images and overprint, a catalogue of many pages, and the same files rewritten the
# ways producers write them (object streams, uncompressed, linearized, encrypted without a user
# password), and copies whose Flate data are damaged part-way.
set -euo pipefail
out=${1:?usage: make_corpus.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/text.ps" <<'PS'
/Helvetica findfont 24 scalefont setfont 72 700 moveto (Seed page one) show
/Times-Italic findfont 12 scalefont setfont 72 680 moveto (with a second font) show
0 1 0 setrgbcolor 100 100 200 200 rectfill showpage
72 600 moveto (Page two) show 0 0 1 0 setcmykcolor 200 200 100 100 rectfill showpage
PS
cat > "$work/vector.ps" <<'PS'
<< /PageSize [300 300] >> setpagedevice
newpath 20 20 moveto 280 150 lineto 20 280 lineto closepath 0.5 setgray fill
5 setlinewidth 1 0 0 setrgbcolor 150 150 100 0 360 arc stroke
[6 3] 0 setdash 0 0 1 setrgbcolor 10 10 moveto 290 290 lineto stroke showpage
PS
cat > "$work/image.ps" <<'PS'
<< /PageSize [200 200] >> setpagedevice
20 20 translate 160 160 scale
/px 768 string def 0 1 767 { px exch dup 7 mul 256 mod put } for
16 16 8 [16 0 0 16 0 0] { px } false 3 colorimage showpage
/DeviceGray setcolorspace
<< /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 1 /Decode [0 1]
   /ImageMatrix [8 0 0 8 0 0] /DataSource <AA55AA55AA55AA55> >> image showpage
PS
# A catalogue of many short pages: its page tree is too large to walk at open (more than the
# host's 64), and no larger: every input the fuzzer makes of it is read whole.
cat > "$work/pages.ps" <<'PS'
/Helvetica findfont 10 scalefont setfont
1 1 70 { 72 700 moveto 4 string cvs show showpage } for
PS
for f in text vector image pages; do
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o "$out/$f.pdf" "$work/$f.ps"
done
qpdf --object-streams=generate "$out/text.pdf" "$out/text-objstm.pdf"
qpdf --qdf --stream-data=uncompress "$out/vector.pdf" "$out/vector-qdf.pdf"
qpdf --linearize "$out/image.pdf" "$out/image-linear.pdf"
qpdf --encrypt "" owner 128 --use-aes=y -- "$out/text.pdf" "$out/text-aes.pdf"
qpdf --allow-weak-crypto --encrypt "" owner 40 -- "$out/vector.pdf" "$out/vector-rc4.pdf"
# Damaged copies: Flate data overwritten part-way (zeros, then 0xFF), as in files cut or
# corrupted in transfer.
for fill in 00 ff; do
    /usr/bin/python3 - "$out/text.pdf" "$out/text-damaged-$fill.pdf" "$fill" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
fill = int(sys.argv[3], 16)
at = 0
while True:
    at = data.find(b"stream", at)
    if at < 0:
        break
    start = data.find(b"\n", at) + 1
    end = data.find(b"endstream", start)
    if end - start > 64:
        mid = start + (end - start) // 3
        data[mid:mid + 16] = bytes([fill]) * 16
    at = end
open(sys.argv[2], "wb").write(bytes(data))
PY
done
ls "$out"
