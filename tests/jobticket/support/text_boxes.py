#!/usr/bin/python3
"""The words of a PDF as pdftotext -bbox sees them, in PDF page coordinates.

  text_boxes.py FILE
prints one line a page:
  page N W H
and one line a word, in reading order:
  word X1 Y1 X2 Y2 TEXT
where Y grows upwards from the page's bottom edge (pdftotext's boxes run downwards).
"""
import subprocess
import sys
import xml.etree.ElementTree as ET


def main():
    out = subprocess.run(["pdftotext", "-bbox", "-enc", "UTF-8", sys.argv[1], "-"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    root = ET.fromstring(out.replace("<!DOCTYPE", "<!--").replace(".dtd\">", ".dtd\" -->", 1)
                         if "<!DOCTYPE" in out else out)
    ns = "{http://www.w3.org/1999/xhtml}"
    for n, page in enumerate(root.iter(ns + "page")):
        w, h = float(page.get("width")), float(page.get("height"))
        print("page %d %.3f %.3f" % (n, w, h))
        for word in page.iter(ns + "word"):
            x1, y1 = float(word.get("xMin")), float(word.get("yMin"))
            x2, y2 = float(word.get("xMax")), float(word.get("yMax"))
            print("word %.3f %.3f %.3f %.3f %s" % (x1, h - y2, x2, h - y1, word.text or ""))


if __name__ == "__main__":
    main()
