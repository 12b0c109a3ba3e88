"""A plot as matplotlib writes it, drawn on a page as pdfTeX includes it (a form in an RGB
transparency group).

Usage: figure_page.py out.pdf
The form, placed at (10, 10), paints the white figure, the white axes patch through an
ExtGState of stroke alpha 0 (the patch has no border), a blue RGB curve clipped to the patch, and
the black 0.8 pt axis frame along the patch's edges: on the page the left side of the frame runs
at x 57.53 from y 45.9 to 184.5.
"""
import sys

FORM = b"""1 j
1 g 0 j 0 w [ ] 0 d 1 G 1 g
0 0 m
281.434499 0 l
281.434499 185.211353 l
0 185.211353 l
h
f
/A1 gs 0 G
47.534499 35.911353 m
270.734499 35.911353 l
270.734499 174.511353 l
47.534499 174.511353 l
h
f
/A2 gs 0 g 1 j 0.8 w [ ] 0 d 0 G 0 g
q 47.5344994114 35.9113534208 223.2 138.6 re W n /A2 gs 2 J 1.5 w
0.1215686275 0.4666666667 0.7058823529 RG /DeviceRGB cs
57.68 105.27 m 90.8 168.2 l 152.9 42.2 l 215 168.2 l 264.4 70 l
S
Q
q 2 J 0 j 0.8 w [ ] 0 d /DeviceRGB cs
47.534499 35.911353 m
47.534499 174.511353 l
S
270.734499 35.911353 m
270.734499 174.511353 l
S
47.534499 35.911353 m
270.734499 35.911353 l
S
47.534499 174.511353 m
270.734499 174.511353 l
S
Q
"""

GROUP = b"/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>"


def main():
    page = b"q 1 0 0 1 10 10 cm /Fm1 Do Q\n"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] " + GROUP +
        b" /Resources << /XObject << /Fm1 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(page), page),
        b"<< /Type /XObject /Subtype /Form /BBox [0 0 281.434499 185.211353] " + GROUP +
        b" /Resources << /ExtGState << /A1 << /Type /ExtGState /CA 0 /ca 1 >>"
        b" /A2 << /Type /ExtGState /CA 1 /ca 1 >> >> >> /Length %d >>\nstream\n%s\nendstream"
        % (len(FORM), FORM),
    ]
    out = b"%PDF-1.5\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1,
                                                                                xref)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


main()
