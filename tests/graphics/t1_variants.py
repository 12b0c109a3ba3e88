#!/usr/bin/python3
"""Variants of a Type 1 font made with t1utils: t1disasm, edit the text, t1asm.

Usage: t1_variants.py FONT OUTDIR
Writes hex.pfa (hexadecimal eexec), bin.pfb (segments), leniv0.pfa and lenivm1.pfa (lenIV 0
and -1), seac.pfa (Aacute as a seac of A and acute, the accent beyond the right edge) and custom.pfa (an /Encoding array with
its own codes, "A" at 200) and checks.pfb (for the string checks: "a" without contours, "period"
a clockwise square, "B" renamed to a second "A").
"""
import os
import re
import subprocess
import sys


def assemble(text, path, binary=False):
    src = path + '.txt'
    with open(src, 'w', encoding='latin-1') as f:
        f.write(text)
    subprocess.run(['t1asm', '-b' if binary else '-a', src, path], check=True)
    os.remove(src)


def main():
    font, out = sys.argv[1], sys.argv[2]
    text = subprocess.run(['t1disasm', font], check=True, capture_output=True).stdout.decode(
        'latin-1')
    assemble(text, os.path.join(out, 'hex.pfa'))
    assemble(text, os.path.join(out, 'bin.pfb'), binary=True)
    for value, name in (('0', 'leniv0.pfa'), ('-1', 'lenivm1.pfa')):
        edited = text.replace('/RD {', '/lenIV %s def\n/RD {' % value, 1)
        assemble(edited, os.path.join(out, name))
    # Aacute built by seac from A (code 65) and acute (code 194 of the standard encoding).
    seac = re.sub(r'/Aacute \{.*?\}ND', '/Aacute {\n\t17 667 hsbw\n\t92 500 197 65 194 seac\n\t}ND',
                  text, count=1, flags=re.S)
    assemble(seac, os.path.join(out, 'seac.pfa'))
    custom = text.replace('/Encoding StandardEncoding def',
                          '/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n'
                          'dup 200 /A put\ndup 201 /acute put\ndup 65 /B put\nreadonly def', 1)
    assemble(custom, os.path.join(out, 'custom.pfa'))
    checks = re.sub(r'/a \{.*?\}ND', '/a {\n\t0 556 hsbw\n\tendchar\n\t}ND', text, count=1,
                    flags=re.S)
    checks = re.sub(r'/period \{.*?\}ND',
                    '/period {\n\t0 278 hsbw\n\t80 0 rmoveto\n\t0 100 rlineto\n\t100 0 rlineto\n'
                    '\t0 -100 rlineto\n\tclosepath\n\tendchar\n\t}ND', checks, count=1, flags=re.S)
    checks = checks.replace('\n/B {', '\n/A {', 1)
    assemble(checks, os.path.join(out, 'checks.pfb'), binary=True)


if __name__ == '__main__':
    main()
