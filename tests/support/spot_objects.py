"""Pages where spot inks sit in every kind of object, and pages of five producers, in one archive.

Usage: spot_objects.py OUT.tar

Ghostscript (hand-written PostScript through pdfwrite) paints a Separation or DeviceN spot as a
fill, a stroke, text, an image (an image XObject and, small, inline), an Indexed image over a
Separation, a stencil mask, a form, a coloured and an uncoloured tiling pattern, axial shadings of
one and several spots (Separation, DeviceN of one, of two, with a None colorant and beside a
process colorant; drawn by sh, as a pattern fill, and beside black), a mesh and a DeviceN image
(inline). Pages written by hand hold what a content rewrite would change: inline images in a
Separation, in a DeviceN and in an Indexed space over a Separation, black set before BT, forms
and text drawn in the initial colours, tints of five decimals, a colour space no content names,
and pages that share one empty ExtGState and one ColorSpace dictionary (as pgf writes them);
and spots of other alternates and kinds: a Separation over Lab and over RGB, an NChannel DeviceN,
two Separation shadings on one page, radial and function shadings, the All and None colorants, an
annotation's appearance, a soft mask and a transparency group, DeviceN images with a None
channel, a Separation image with a soft mask and a Decode, text stroked and clipped in spots.
cairo, ReportLab, pdfTeX and LuaTeX write pages of text, forms and images (ReportLab's, pdfTeX's
and LuaTeX's with inline ones; spots).
The archive holds the files by name, sorted, and nothing else.
"""
import os
import shutil
import subprocess
import sys
import tarfile

import cairo
import pikepdf
from pikepdf import Array, Dictionary, Name
from reportlab.lib.colors import CMYKColor, CMYKColorSep
from reportlab.pdfgen import canvas

archive = sys.argv[1]
if not archive.endswith('.tar'):
    sys.exit('usage: spot_objects.py OUT.tar')
d = archive[:-len('.tar')]
os.makedirs(d)


def run(*a, cwd=None):
    subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   cwd=cwd)


def gs(name, ps):
    path = d + '/' + name + '.ps'
    open(path, 'w').write('%!PS\n<< /PageSize [200 200] >> setpagedevice\n' + ps + '\nshowpage\n')
    run('gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
        '-sOutputFile=' + d + '/' + name + '.pdf', path)
    os.remove(path)


PANTONE = '[/Separation (PANTONE 2728 C) /DeviceCMYK {dup 0.9 mul exch 0.7 mul 0 0}]'
GOLD = '[/Separation /Gold /DeviceCMYK {dup 0 mul exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}]'
DEVICEN = {
    'sep': (PANTONE, 1),
    'dn1': ('[/DeviceN [(PANTONE 2728 C)] /DeviceCMYK {dup 0.9 mul exch 0.7 mul 0 0}]', 1),
    'dn2': ('[/DeviceN [(PANTONE 2728 C) /Gold] /DeviceCMYK {exch dup 0.9 mul exch 0.7 mul '
            '3 -1 roll dup 0.2 mul exch 0.8 mul}]', 2),
    'dnnone': ('[/DeviceN [/Gold /None] /DeviceCMYK {pop dup 0 mul exch dup 0.2 mul exch dup '
               '0.8 mul exch 0.1 mul}]', 2),
    'dnproc': ('[/DeviceN [/Cyan /Gold] /DeviceCMYK {exch 0 0 0 5 -1 roll 0.5 mul 4 -1 roll '
               'add}]', 2),
}
BLACK = '0 0 0 1 setcmykcolor 150 150 30 30 rectfill'
ramp = ''.join('%02x' % (i * 16 % 256) for i in range(256))

gs('gs_fill', PANTONE + ' setcolorspace 0.8 setcolor 20 20 100 100 rectfill ' + BLACK)
gs('gs_stroke', GOLD + ' setcolorspace 1 setcolor 4 setlinewidth 20 20 moveto 180 160 lineto '
   'stroke ' + BLACK)
gs('gs_text', '/Helvetica findfont 30 scalefont setfont ' + PANTONE +
   ' setcolorspace 1 setcolor 10 50 moveto (Spot) show ' + BLACK)
gs('gs_image', PANTONE + ' setcolorspace 40 40 translate 120 120 scale 16 16 8 '
   '[16 0 0 16 0 0] {<' + ramp + '>} image')
gs('gs_image_inline', PANTONE + ' setcolorspace 40 40 translate 120 120 scale 4 4 8 '
   '[4 0 0 4 0 0] {<00408010ff20c030a0b0d0e0f0102030>} image')
gs('gs_indexed', '[/Indexed ' + PANTONE + ' 3 <00408dff>] setcolorspace 40 40 translate '
   '120 120 scale 16 16 8 [16 0 0 16 0 0] {<' + ''.join('%02x' % (i % 4) for i in range(256)) +
   '>} image')
gs('gs_devicen_image', DEVICEN['dn2'][0] + ' setcolorspace 40 40 translate 120 120 scale '
   '<< /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 8 /Decode [0 1 0 1] '
   '/ImageMatrix [8 0 0 8 0 0] /DataSource <' +
   ''.join('%02x%02x' % (i * 4, 255 - i * 4) for i in range(64)) + '> >> image')
gs('gs_imagemask', PANTONE + ' setcolorspace 1 setcolor 40 40 translate 120 120 scale 8 8 true '
   '[8 0 0 8 0 0] {<ff81bda5a5bd81ff>} imagemask')
gs('gs_form', '/F << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0] /PaintProc { pop ' +
   GOLD + ' setcolorspace 0.8 setcolor 0 0 50 50 rectfill } >> def F execform 100 100 translate '
   'F execform')
gs('gs_tiling', '<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 '
   '/YStep 20 /PaintProc { pop ' + PANTONE + ' setcolorspace 1 setcolor 0 0 10 10 rectfill } >> '
   'matrix makepattern setpattern 10 10 180 180 rectfill')
gs('gs_uncoloured', '<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 '
   '/YStep 20 /PaintProc { pop 0 0 10 10 rectfill } >> matrix makepattern [/Pattern ' + PANTONE +
   '] setcolorspace 0.7 exch setcolor 10 10 180 180 rectfill')
for key, (space, n) in DEVICEN.items():
    shading = ('<< /ShadingType 2 /ColorSpace %s /Coords [20 0 180 0] /Function << '
               '/FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> /Extend [true true] >>'
               % (space, ' '.join(['0'] * n), ' '.join(['1'] * n)))
    gs('gs_shading_' + key, 'gsave 20 20 160 160 rectclip ' + shading + ' shfill grestore')
    gs('gs_shading_' + key + '_pattern', '<< /PatternType 2 /Shading ' + shading +
       ' >> matrix makepattern setpattern 20 20 160 160 rectfill')
    gs('gs_shading_' + key + '_black', 'gsave 20 20 160 160 rectclip ' + shading +
       ' shfill grestore ' + BLACK)
gs('gs_mesh', '<< /ShadingType 4 /ColorSpace ' + PANTONE +
   ' /DataSource [0 20 20 0.0 0 180 20 1.0 0 100 180 0.5] >> shfill')
gs('gs_devicen_none', DEVICEN['dnnone'][0] + ' setcolorspace 0.7 0.3 setcolor 20 20 100 100 '
   'rectfill')
gs('gs_devicen_process', DEVICEN['dnproc'][0] + ' setcolorspace 0.3 0.7 setcolor 20 20 100 100 '
   'rectfill')
gs('gs_two_spots', PANTONE + ' setcolorspace 0.5 setcolor 20 20 80 80 rectfill ' + GOLD +
   ' setcolorspace 0.12345 setcolor 60 60 80 80 rectfill')


# Pages written by hand.
def tint_function(cmyk):
    return Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=list(cmyk), N=1)


def separation(name, cmyk):
    return Array([Name.Separation, Name('/' + name), Name.DeviceCMYK, tint_function(cmyk)])


def hand(name, content, resources=None, pages=1, shared=None, annots=None):
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                        BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding))
    common = shared(pdf) if shared else {}
    for p in range(pages):
        page = pdf.add_blank_page(page_size=(200, 200))
        res = Dictionary(Font=Dictionary(F1=font))
        for k, v in list((resources(pdf) if resources else {}).items()) + list(common.items()):
            res[k] = v
        page.Resources = res
        page.Contents = pdf.make_stream(content)
        if annots:
            page.Annots = annots(pdf)
    pdf.save(d + '/' + name + '.pdf', static_id=True)


gold = lambda: separation('Gold', [0, 0.2, 0.8, 0.1])
spot_space = lambda pdf: {'/ColorSpace': Dictionary(CS0=gold())}


def inline_spaces(pdf):
    sep = gold()
    return {'/ColorSpace': Dictionary(
        CS0=sep,
        CS1=Array([Name.DeviceN, Array([Name('/PANTONE 2728 C'), Name.Gold]), Name.DeviceCMYK,
                   pdf.make_stream(b'{exch dup 0.9 mul exch 0.7 mul 3 -1 roll dup 0.2 mul exch '
                                   b'0.8 mul}', FunctionType=4, Domain=[0, 1, 0, 1],
                                   Range=[0, 1, 0, 1, 0, 1, 0, 1])]),
        CS2=Array([Name.Indexed, sep, 3, pikepdf.String(b'\x00\x40\x8d\xff')]))}


samples = bytes(i * 16 % 256 for i in range(16))
hand('hand_inline_images', b'q 60 0 0 60 10 10 cm BI /W 4 /H 4 /BPC 8 /CS /CS0 ID ' + samples +
     b' EI Q q 60 0 0 60 70 70 cm BI /W 2 /H 2 /BPC 8 /CS /CS1 ID ' + bytes(range(0, 240, 30)) +
     b' EI Q q 60 0 0 60 130 10 cm BI /W 4 /H 4 /BPC 2 /CS /CS2 ID \x1b\xe4\x1b\xe4 EI Q',
     inline_spaces)
hand('hand_black_before_text', b'0 0 0 1 k BT /F1 24 Tf 20 100 Td (Black) Tj ET '
     b'/CS0 cs 1 scn 20 20 50 50 re f', spot_space)
hand('hand_initial_colours', b'q /Fm0 Do Q BT /F1 24 Tf 20 150 Td (Initial) Tj ET '
     b'q 1 0 0 1 100 100 cm /Fm0 Do Q', lambda pdf: {
         '/ColorSpace': Dictionary(CS0=gold()),
         '/XObject': Dictionary(Fm0=pdf.make_stream(
             b'20 20 40 40 re f 2 w 0 0 m 60 60 l S /CS0 cs 0.5 scn 40 0 20 20 re f',
             Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 80, 80],
             Resources=Dictionary(ColorSpace=Dictionary(CS0=gold()))))})
hand('hand_fine_tints', b'/CS0 cs 0.12345 scn 20 20 50 50 re f /CS0 CS 0.98765 SCN 3 w '
     b'20 120 m 180 180 l S 0.12345 0.00001 0.5 0.06789 k 100 20 50 50 re f', spot_space)
hand('hand_unnamed_space', b'/CS0 cs 1 scn 20 20 50 50 re f', lambda pdf: {
    '/ColorSpace': Dictionary(CS0=gold(), CS1=separation('Silver', [0, 0, 0, 0.3]))})
hand('hand_shared_resources', b'0 0 0 1 k 20 20 50 50 re f /CS0 cs 1 scn 100 100 50 50 re f '
     b'BT /F1 12 Tf 30 170 Td (Page) Tj ET', pages=3, shared=lambda pdf: {
         '/ExtGState': pdf.make_indirect(Dictionary()),
         '/ColorSpace': pdf.make_indirect(Dictionary(CS0=gold(),
                                                     pgfprgb=Array([Name.Pattern,
                                                                    Name.DeviceRGB])))})


# Spots of other alternates and kinds, by hand: a Separation over Lab and over RGB, an NChannel
# DeviceN (its colorants' own Separations in its attributes), two Separation shadings on one page,
# radial and function shadings, the All and None colorants, an annotation's appearance, a soft
# mask and a transparency group, DeviceN images with a None channel and a Separation image with
# a soft mask and a Decode, text in a spot stroked and clipped.
def function(c0, c1):
    return Dictionary(FunctionType=2, Domain=[0, 1], C0=c0, C1=c1, N=1)


def calculator(pdf, code, inputs, outputs=4):
    return pdf.make_stream(code, FunctionType=4, Domain=[0, 1] * inputs, Range=[0, 1] * outputs)


lab = Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089], Range=[-128, 127, -128, 127])])
sep_lab = lambda: Array([Name.Separation, Name('/PANTONE 185 C'), lab,
                         function([100, 0, 0], [48, 74, 38])])
sep_rgb = lambda: Array([Name.Separation, Name('/Orange'), Name.DeviceRGB,
                         function([1, 1, 1], [1, 0.5, 0])])
silver = lambda: separation('Silver', [0, 0, 0, 0.3])


def nchannel(pdf):
    return Array([Name.DeviceN, Array([Name('/PANTONE 2728 C'), Name.Gold]), Name.DeviceCMYK,
                  calculator(pdf, b'{exch dup 0.9 mul exch 0.7 mul 3 -1 roll dup 0.2 mul exch '
                             b'0.8 mul}', 2),
                  Dictionary(Subtype=Name.NChannel, Colorants=Dictionary({
                      '/PANTONE 2728 C': separation('PANTONE 2728 C', [0.9, 0.7, 0, 0]),
                      '/Gold': gold()}))])


def axial(space, n):
    return Dictionary(ShadingType=2, ColorSpace=space, Coords=[20, 0, 180, 0],
                      Function=function([0] * n, [1] * n), Extend=[True, True])


hand('hand_separation_lab', b'/CS0 cs 0.6 scn 20 20 80 80 re f q 20 110 160 60 re W n /Sh0 sh Q',
     lambda pdf: {'/ColorSpace': Dictionary(CS0=sep_lab()),
                  '/Shading': Dictionary(Sh0=axial(sep_lab(), 1))})
hand('hand_separation_rgb', b'/CS0 CS 0.6 SCN 4 w 20 20 m 180 180 l S BT /F1 30 Tf /CS0 cs 1 scn '
     b'20 100 Td (Org) Tj ET', lambda pdf: {'/ColorSpace': Dictionary(CS0=sep_rgb())})
hand('hand_nchannel', b'/CS0 cs 0.3 0.7 scn 20 20 80 80 re f q 20 110 160 60 re W n /Sh0 sh Q',
     lambda pdf: {'/ColorSpace': Dictionary(CS0=nchannel(pdf)),
                  '/Shading': Dictionary(Sh0=axial(nchannel(pdf), 2))})
hand('hand_two_separation_shadings', b'q 20 20 160 70 re W n /Sh0 sh Q '
     b'q 20 110 160 70 re W n /Sh1 sh Q',
     lambda pdf: {'/Shading': Dictionary(Sh0=axial(gold(), 1), Sh1=axial(silver(), 1))})
hand('hand_radial_function_shadings', b'q 20 20 160 160 re W n /Sh0 sh Q '
     b'q 0 0 200 40 re W n /Sh1 sh Q', lambda pdf: {'/Shading': Dictionary(
         Sh0=Dictionary(ShadingType=3, ColorSpace=gold(), Coords=[100, 100, 0, 100, 100, 80],
                        Function=function([0], [1])),
         Sh1=Dictionary(ShadingType=1, ColorSpace=silver(), Domain=[0, 1, 0, 1],
                        Matrix=[200, 0, 0, 40, 0, 0],
                        Function=calculator(pdf, b'{add 2 div}', 2, 1)))})
hand('hand_all_and_none', b'/CS0 cs 1 scn 0 0 10 10 re f /CS0 CS 1 SCN 0 20 m 20 20 l S '
     b'/CS1 cs 1 scn 20 20 50 50 re f /CS2 cs 0.5 scn 100 100 50 50 re f',
     lambda pdf: {'/ColorSpace': Dictionary(
         CS0=Array([Name.Separation, Name.All, Name.DeviceCMYK, function([0] * 4, [1] * 4)]),
         CS1=Array([Name.Separation, Name('/None'), Name.DeviceCMYK, function([0] * 4, [1] * 4)]),
         CS2=gold())})


def square_annotation(pdf):
    look = pdf.make_stream(b'/CS0 cs 1 scn 0 0 40 40 re f', Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 40, 40], Resources=Dictionary(ColorSpace=Dictionary(
                               CS0=gold())))
    return Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square,
                                               Rect=[100, 100, 140, 140], F=4,
                                               AP=Dictionary(N=look)))])


hand('hand_annotation', b'/CS0 cs 0.5 scn 20 20 50 50 re f', spot_space, annots=square_annotation)


def soft_mask_group(pdf):
    mask = pdf.make_stream(b'/CS0 cs 1 scn 0 0 100 100 re f', Type=Name.XObject,
                           Subtype=Name.Form, BBox=[0, 0, 200, 200],
                           Group=Dictionary(S=Name.Transparency, CS=Name.DeviceGray),
                           Resources=Dictionary(ColorSpace=Dictionary(CS0=Array([
                               Name.Separation, Name.Gold, Name.DeviceGray,
                               function([1], [0])]))))
    group = pdf.make_stream(b'/CS0 cs 0.8 scn 20 20 160 160 re f', Type=Name.XObject,
                            Subtype=Name.Form, BBox=[0, 0, 200, 200],
                            Group=Dictionary(S=Name.Transparency, CS=Name.DeviceCMYK),
                            Resources=Dictionary(ColorSpace=Dictionary(CS0=gold())))
    return {'/XObject': Dictionary(G0=group), '/ExtGState': Dictionary(GS0=Dictionary(
        SMask=Dictionary(S=Name.Luminosity, G=mask), ca=0.8))}


hand('hand_soft_mask_group', b'q /GS0 gs /G0 Do Q', soft_mask_group)


def spot_images(pdf):
    dn = Array([Name.DeviceN, Array([Name.Gold, Name('/None'), Name.Silver]), Name.DeviceCMYK,
                calculator(pdf, b'{pop exch dup 0 mul exch dup 0.2 mul exch 0.8 mul 4 -1 roll '
                           b'0.3 mul 0.1 add}', 3)])
    mask = pdf.make_stream(bytes([255, 128, 64, 0] * 4), Type=Name.XObject, Subtype=Name.Image,
                           Width=4, Height=4, BitsPerComponent=8, ColorSpace=Name.DeviceGray)
    return {'/XObject': Dictionary(
        Im0=pdf.make_stream(bytes(range(0, 192, 4)), Type=Name.XObject, Subtype=Name.Image,
                            Width=4, Height=4, BitsPerComponent=8, ColorSpace=dn),
        Im1=pdf.make_stream(bytes(range(0, 256, 16)), Type=Name.XObject, Subtype=Name.Image,
                            Width=4, Height=4, BitsPerComponent=8, ColorSpace=gold(),
                            Decode=[1, 0], SMask=mask))}


hand('hand_spot_images', b'q 80 0 0 80 10 10 cm /Im0 Do Q q 80 0 0 80 110 110 cm /Im1 Do Q',
     spot_images)
hand('hand_text_render_modes', b'BT /F1 40 Tf /CS0 CS 1 SCN /CS1 cs 0.5 0.5 scn 1 Tr 2 w '
     b'10 100 Td (Ab) Tj 2 Tr 0 -60 Td (Cd) Tj 7 Tr 100 0 Td (Ef) Tj ET 20 20 50 50 re f',
     lambda pdf: {'/ColorSpace': Dictionary(CS0=gold(), CS1=nchannel(pdf))})


# cairo: text, a group drawn as a form, an image.
s = cairo.PDFSurface(d + '/cairo_text_form_image.pdf', 200, 200)
x = cairo.Context(s)
x.set_source_rgb(0, 0, 0)
x.select_font_face('DejaVu Sans')
x.set_font_size(20)
x.move_to(20, 40)
x.show_text('cairo text')
x.push_group()
x.set_source_rgb(0.2, 0.4, 0.8)
x.rectangle(20, 60, 80, 40)
x.fill()
x.pop_group_to_source()
x.paint_with_alpha(0.7)
img = cairo.ImageSurface(cairo.FORMAT_RGB24, 8, 8)
ix = cairo.Context(img)
ix.set_source_rgb(1, 0.5, 0)
ix.paint()
x.set_source_surface(img, 120, 120)
x.paint()
s.finish()

# ReportLab: spots in fills, a form and text, an inline image.
c = canvas.Canvas(d + '/reportlab_spots.pdf', pagesize=(200, 200), invariant=1)
c.beginForm('badge')
c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
c.circle(20, 20, 15, fill=1, stroke=0)
c.endForm()
c.setFillColor(CMYKColorSep(0.9, 0.7, 0, 0, spotName='PANTONE 2728 C', density=1))
c.rect(10, 10, 80, 80, fill=1, stroke=0)
# ReportLab names a spot in the page's resources only where the page paints with it.
c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
c.rect(100, 10, 20, 20, fill=1, stroke=0)
c.setFont('Helvetica', 14)
c.drawString(10, 180, 'ReportLab')
c.setFillColor(CMYKColor(0, 0, 0, 1))
c.drawString(10, 160, 'Black text')
c.doForm('badge')
from PIL import Image
im = Image.new('RGB', (4, 4), (200, 30, 30))
c.drawInlineImage(im, 120, 120, 40, 40)
c.showPage()
c.save()

# pdfTeX and LuaTeX: a spot, text, a form drawn twice, an image, inline images (grey and in the
# spot, written by a literal), one ExtGState for every page.
png = d + '/tex_image.png'
Image.new('RGB', (8, 8), (30, 160, 60)).save(png)
tex = r'''\documentclass{article}\usepackage{xcolor}\pagestyle{empty}
\begin{document}\PAGESIZE
\OBJ{<< /GS1 << /Type /ExtGState /CA 1 /ca 1 >> >>}
\RESOURCES{/ExtGState \LASTOBJ\space 0 R /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK
<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >>}
\LITERAL{q /GS1 gs /Gold cs 0.7 scn 10 10 100 100 re f Q}
\LITERAL{q 20 0 0 20 150 150 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00FF8040> EI Q
q 20 0 0 20 150 120 cm BI /W 2 /H 2 /BPC 8 /CS /Gold /F /AHx ID 20A0FF60> EI Q}
\setbox0\hbox{\textcolor[cmyk]{0,0,0,1}{Form}}\FORM
\textcolor[cmyk]{0,0,0,1}{Black text} \IMAGE
\newpage Second page \FORMAGAIN
\end{document}'''
engines = {
    'pdftex': ('pdflatex', {
        r'\PAGESIZE': r'\pdfpagewidth=200bp \pdfpageheight=200bp',
        r'\OBJ': r'\immediate\pdfobj',
        r'\RESOURCES{': r'\edef\x{\noexpand\pdfpageresources{',
        r'\LASTOBJ': r'\the\pdflastobj',
        r'>>] >>}': r'>>] >>}}\x',
        r'\LITERAL': r'\pdfliteral',
        r'\FORMAGAIN': r'\pdfrefxform\f',
        r'\FORM': r'\pdfxform0 \edef\f{\the\pdflastxform}\pdfrefxform\f\ \pdfrefxform\f',
        r'\IMAGE': r'\pdfximage width 20bp {tex_image.png}\pdfrefximage\pdflastximage',
    }),
    'luatex': ('lualatex', {
        r'\PAGESIZE': r'\pagewidth=200bp \pageheight=200bp',
        r'\OBJ': r'\immediate\pdfextension obj',
        r'\RESOURCES{': r'\edef\x{\noexpand\pdfvariable pageresources{',
        r'\LASTOBJ': r'\the\numexpr\pdffeedback lastobj\relax',
        r'>>] >>}': r'>>] >>}}\x',
        r'\LITERAL': r'\pdfextension literal',
        r'\FORMAGAIN': r'\useboxresource\f',
        r'\FORM': r'\saveboxresource0 \edef\f{\the\lastsavedboxresourceindex}\useboxresource\f\ '
                  r'\useboxresource\f',
        r'\IMAGE': r'\saveimageresource width 20bp {tex_image.png}\useimageresource'
                   r'\lastsavedimageresourceindex',
    }),
}
for name, (program, words) in engines.items():
    text = tex
    for k, v in words.items():
        text = text.replace(k, v)
    open(d + '/' + name + '.tex', 'w').write(text)
    run(program, '-interaction=batchmode', name + '.tex', cwd=d)
    for e in ('aux', 'log', 'tex'):
        os.remove(d + '/' + name + '.' + e)
os.remove(png)

with tarfile.open(archive, 'w') as t:
    for f in sorted(os.listdir(d)):
        t.add(d + '/' + f, f)
shutil.rmtree(d)
