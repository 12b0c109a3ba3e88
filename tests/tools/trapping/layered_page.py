"""Writes a PDF 1.5 page whose cyan half lies in an optional content group "Art" beside a
magenta half outside it (pikepdf).
Usage: layered_page.py out.pdf
"""
import sys

import pikepdf

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 100))
art = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("Art")))
pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=[art], D=pikepdf.Dictionary(Order=[art], ON=[art]))
pdf.pages[0].Resources = pikepdf.Dictionary(Properties=pikepdf.Dictionary(oc1=art))
pdf.pages[0].Contents = pdf.make_stream(
    b"/OC /oc1 BDC 0.5 0 0 0 k 20 20 80 60 re f EMC 0 1 0 0 k 100 20 80 60 re f\n")
pdf.save(sys.argv[1], min_version="1.5")
