"""Test pages for the trapping page model, made by independent producers.

Usage: make_pages.py folder
Writes into the folder:
  gs_inks.pdf     Ghostscript: overlapping process fills, a spot colour, a DeviceN colour,
                  strokes, a clip, an axial shading, a CMYK image, an image mask and text
  rl_spots.pdf    ReportLab: CMYK and spot fills with overprint, rotated shapes and text
  cairo_rgb.pdf   cairo: RGB paths, a linear gradient and a stroked curve
  cairo_text.pdf  cairo: text in an embedded TrueType font, a translucent fill and a fill
                  through a soft mask
  gs_forms.pdf    Ghostscript: nested forms, shadings of types 1 to 7, images of 1 to 16
                  bits, deep clip nesting, a Type 3 font and a vignette of 40 strips
"""
import os
import subprocess
import sys

PS_INKS = r"""%!PS
<< /PageSize [300 300] >> setpagedevice
0.8 0 0 0 setcmykcolor 20 20 150 150 rectfill
0 0.9 0.2 0 setcmykcolor newpath 150 150 70 0 360 arc closepath fill
[/Separation (PANTONE 185 C) /DeviceCMYK { 0 exch dup 0.9 mul exch 0.8 mul 0 }] setcolorspace
0.7 setcolor 180 30 90 60 rectfill
[/DeviceN [/Orange /Green] /DeviceCMYK
 { /tg exch def /to exch def tg 0.8 mul to 0.6 mul to tg add 1 min 0 }] setcolorspace
0.9 0.4 setcolor 200 200 80 80 rectfill
0 0 0 1 setcmykcolor 6 setlinewidth 1 setlinejoin
newpath 30 200 moveto 120 280 lineto 160 210 lineto stroke
gsave
  newpath 190 100 moveto 290 100 lineto 290 190 lineto 190 190 lineto closepath clip
  << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [190 0 290 0] /Extend [true true]
     /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0.2] /N 1 >> >> shfill
grestore
gsave
  40 190 translate 60 60 scale
  /DeviceCMYK setcolorspace
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
     /ImageMatrix [4 0 0 4 0 0]
     /DataSource <ff000000 00ff0000 0000ff00 000000ff 00ff0000 0000ff00 000000ff ff000000
                  0000ff00 000000ff ff000000 00ff0000 000000ff ff000000 00ff0000 0000ff00> >>
  image
grestore
gsave
  0 0.5 1 0 setcmykcolor
  100 40 translate 64 64 scale
  16 16 true [16 0 0 16 0 0]
  {<ffff 8001 8001 8ff1 8811 8811 8811 8ff1 8001 8001 9e79 9249 9249 9e79 8001 ffff>}
  imagemask
grestore
0 0 0 1 setcmykcolor /Helvetica-Bold findfont 28 scalefont setfont
30 150 moveto (Trap) show
showpage
"""


PS_FORMS = r"""%!PS
<< /PageSize [400 400] >> setpagedevice
/Square { 0 0 moveto 40 0 lineto 40 40 lineto 0 40 lineto closepath fill } def
/Inner << /FormType 1 /BBox [0 0 40 40] /Matrix [1 0 0 1 0 0]
          /PaintProc { pop 0 1 1 0 setcmykcolor Square } >> def
/Outer << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]
          /PaintProc { pop 1 0 0 0 setcmykcolor 0 0 100 100 rectfill
                       gsave 30 30 translate Inner execform grestore } >> def
gsave 10 290 translate Outer execform grestore
gsave 130 290 translate 0.5 dup scale Outer execform grestore
% a vignette of strips
0 1 39 { /i exch def i 40 div 0 0 0 setcmykcolor 220 i 4 mul add 300 4 90 rectfill } for
% shadings of each type
/Fn << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> def
gsave 10 200 80 80 rectclip
  << /ShadingType 1 /ColorSpace /DeviceCMYK /Domain [0 1 0 1] /Matrix [80 0 0 80 10 200]
     /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [2 2]
                  /BitsPerSample 8 /DataSource <00ff0000 000000ff 00ff00ff ff000000> >> >> shfill
grestore
gsave 100 200 80 80 rectclip
  << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [100 0 180 0] /Function Fn >> shfill
grestore
gsave 190 200 80 80 rectclip
  << /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [230 240 0 230 240 40] /Function Fn >> shfill
grestore
<< /ShadingType 4 /ColorSpace /DeviceCMYK /DataSource [0 280 200 1 0 0 0  0 380 200 0 1 0 0  0 330 280 0 0 1 0] >> shfill
<< /ShadingType 5 /ColorSpace /DeviceCMYK /VerticesPerRow 2
   /DataSource [10 110 1 0 0 0  90 110 0 1 0 0  10 190 0 0 1 0  90 190 0 0 0 1] >> shfill
<< /ShadingType 6 /ColorSpace /DeviceCMYK
   /DataSource [0 100 110 100 137 100 163 100 190 127 190 153 190 180 190 180 163 180 137 180 110
                153 110 127 110  1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1] >> shfill
<< /ShadingType 7 /ColorSpace /DeviceCMYK
   /DataSource [0 200 110 200 137 200 163 200 190 227 190 253 190 280 190 280 163 280 137 280 110
                253 110 227 110 227 137 227 163 253 163 253 137
                1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1] >> shfill
% images of 1, 2, 4, 8 and 16 bits
/DeviceGray setcolorspace
0 [1 2 4 8 16] { /b exch def
  gsave dup 20 mul 290 add 120 translate 18 18 scale 1 add
  << /ImageType 1 /Width 4 /Height 4 /BitsPerComponent b /Decode [0 1] /ImageMatrix [4 0 0 4 0 0]
     /DataSource b 16 eq { <0000 4000 8000 ffff 4000 8000 ffff 0000 8000 ffff 0000 4000 ffff 0000 4000 8000> }
                         { b 8 eq { <00 40 80 ff 40 80 ff 00 80 ff 00 40 ff 00 40 80> }
                                  { <0f0f0f0f 0f0f0f0f 0f0f0f0f 0f0f0f0f> } ifelse } ifelse >> image
  grestore } forall pop
% clips nested thirty deep
0 1 29 { /i exch def gsave 300 i add 10 i add 90 i 2 mul sub 90 i 2 mul sub rectclip } for
0 0.8 0.8 0 setcmykcolor 290 0 110 110 rectfill
0 1 29 { pop grestore } for
% a Type 3 font
/T3 << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]
       /Encoding 256 array dup 65 /box put dup 66 /bar put
       /BuildGlyph { exch pop dup /box eq { pop 1000 0 0 0 1000 1000 setcachedevice 100 100 800 800 rectfill }
                                        { pop 600 0 0 0 600 1000 setcachedevice 200 0 200 1000 rectfill } ifelse }
       /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } >> definefont pop
0 0 0 1 setcmykcolor /T3 findfont 24 scalefont setfont 20 20 moveto (ABAB) show
showpage
"""


def ghostscript(folder):
    ps = os.path.join(folder, "gs_inks.ps")
    with open(ps, "w") as f:
        f.write(PS_INKS)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompatibilityLevel=1.4", "-sOutputFile=" + os.path.join(folder, "gs_inks.pdf"),
                    ps], check=True)
    forms = os.path.join(folder, "gs_forms.ps")
    with open(forms, "w") as f:
        f.write(PS_FORMS)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompatibilityLevel=1.4", "-sOutputFile=" + os.path.join(folder, "gs_forms.pdf"),
                    forms], check=True)


def reportlab(folder):
    from reportlab.lib.colors import CMYKColor, CMYKColorSep
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(os.path.join(folder, "rl_spots.pdf"), pagesize=(300, 300))
    c.setFillColor(CMYKColor(0, 0, 1, 0))
    c.rect(10, 10, 180, 180, stroke=0, fill=1)
    spot = CMYKColorSep(0, 0.6, 1, 0, spotName="Warm Red", density=1)
    c.setFillColor(spot)
    c.setFillOverprint(True)
    c.circle(170, 170, 80, stroke=0, fill=1)
    c.setFillOverprint(False)
    c.saveState()
    c.translate(150, 60)
    c.rotate(30)
    c.setFillColor(CMYKColor(1, 0.2, 0, 0))
    c.rect(-40, -20, 80, 40, stroke=0, fill=1)
    c.restoreState()
    c.setStrokeColor(CMYKColor(0, 1, 0, 0))
    c.setLineWidth(4)
    c.bezier(20, 280, 100, 200, 180, 300, 280, 220)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont("Times-Roman", 30)
    c.drawString(30, 240, "Spot")
    c.showPage()
    c.save()


def cairo_page(folder):
    import cairo
    surface = cairo.PDFSurface(os.path.join(folder, "cairo_rgb.pdf"), 300, 300)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0.1, 0.4, 0.8)
    cr.rectangle(20, 20, 160, 160)
    cr.fill()
    gradient = cairo.LinearGradient(120, 0, 280, 0)
    gradient.add_color_stop_rgb(0, 1, 0.8, 0)
    gradient.add_color_stop_rgb(1, 0.8, 0, 0.2)
    cr.set_source(gradient)
    cr.arc(200, 180, 80, 0, 6.2832)
    cr.fill()
    cr.set_source_rgb(0, 0.6, 0.2)
    cr.set_line_width(8)
    cr.move_to(30, 270)
    cr.curve_to(100, 180, 200, 300, 280, 200)
    cr.stroke()
    cr.show_page()
    surface.finish()


def cairo_text_page(folder):
    import cairo
    surface = cairo.PDFSurface(os.path.join(folder, "cairo_text.pdf"), 300, 300)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0.9, 0.7, 0.1)
    cr.rectangle(10, 10, 280, 120)
    cr.fill()
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(36)
    cr.set_source_rgb(0.1, 0.1, 0.5)
    cr.move_to(20, 80)
    cr.show_text("Trap Ag")
    cr.set_source_rgba(0.8, 0.1, 0.1, 0.5)
    cr.rectangle(150, 60, 120, 120)
    cr.fill()
    mask = cairo.LinearGradient(20, 0, 280, 0)
    mask.add_color_stop_rgba(0, 0, 0, 0, 1)
    mask.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.set_source_rgb(0.1, 0.5, 0.2)
    cr.rectangle(20, 200, 260, 80)
    cr.clip()
    cr.mask(mask)
    cr.show_page()
    surface.finish()


def main():
    folder = sys.argv[1]
    ghostscript(folder)
    reportlab(folder)
    cairo_page(folder)
    cairo_text_page(folder)


main()
