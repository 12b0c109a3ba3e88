#!/usr/bin/python3
"""Files for the approval tests.

    xmr_forms.py form OUT.pdf              an acceptance form (ReportLab AcroForm text fields)
    xmr_forms.py sheets OUT.pdf N KBYTES   N pages, each showing an image of KBYTES random bytes
    xmr_forms.py fields FILE.pdf           the /V of every field of the file, one "name=value"
"""
import os
import sys

import pikepdf


def form(out):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(595, 842))
    c.drawString(50, 800, "Approval")
    for i, name in enumerate(["KVXJobURL", "EmailSubject", "EmailTransfer", "KVXOriginalFileName",
                              "PagesOriginal", "LayoutIdentification", "KVXPartMap"]):
        c.acroForm.textfield(name=name, x=50, y=700 - 40 * i, width=400, height=20)
    c.save()


def sheets(out, n, kbytes):
    pdf = pikepdf.new()
    for i in range(n):
        data = os.urandom(kbytes * 1024)
        image = pikepdf.Stream(pdf, data)
        image.Type = pikepdf.Name.XObject
        image.Subtype = pikepdf.Name.Image
        image.Width = 1024
        image.Height = kbytes
        image.ColorSpace = pikepdf.Name.DeviceGray
        image.BitsPerComponent = 8
        page = pdf.add_blank_page(page_size=(600, 400))
        page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=image))
        page.obj.Contents = pdf.make_stream(b"q 600 0 0 400 0 0 cm /Im1 Do Q")
    pdf.save(out)


def fields(path):
    pdf = pikepdf.open(path)
    for page in pdf.pages:
        for annot in page.obj.get("/Annots", []):
            if "/T" in annot:
                print("%s=%s" % (str(annot.T), str(annot.get("/V", ""))))


if __name__ == "__main__":
    if sys.argv[1] == "form":
        form(sys.argv[2])
    elif sys.argv[1] == "sheets":
        sheets(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        fields(sys.argv[2])
