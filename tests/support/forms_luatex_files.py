"""Pages of LuaTeX and pages whose forms pikepdf writes by hand, in one archive.

Usage: forms_luatex_files.py OUT.tar

LuaTeX: a page placing another LuaTeX page (\\includegraphics) over a fill of its own, a box
resource drawn twice, text in two colours and a stroke of its own. pikepdf: a page whose form
holds a form of its own, each with resources of its own (a Separation, a graphics state, a
font); a form with no resources of its own, drawn from the page's; two pages that share one
resources dictionary; a page that takes its resources from the page tree; a page of two content
streams. The archive holds the files by name, sorted, and nothing else. Beside
producer_files.py and office_files.py for the tools whose Remove gives the pages back.
"""
import os, shutil, subprocess, sys, tempfile
import pikepdf
from pikepdf import Array, Dictionary, Name
archive = sys.argv[1]
if not archive.endswith('.tar'):
    sys.exit('usage: forms_luatex_files.py OUT.tar')
d = archive[:-len('.tar')]
os.makedirs(d)
work = tempfile.mkdtemp(prefix='forms-luatex-')


def run(*a, cwd=None):
    subprocess.run(list(a), check=True, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


open(work + '/inner.tex', 'w').write(r'''\documentclass{article}\usepackage{xcolor}
\pagestyle{empty}\hoffset=-1in \voffset=-1in \oddsidemargin=0pt \topmargin=0pt \headheight=0pt
\headsep=0pt \parindent=0pt \textwidth=200bp \textheight=150bp
\begin{document}\pagewidth=200bp \pageheight=150bp
\textcolor[cmyk]{1,0,0,0}{\rule{60bp}{40bp}} \textcolor[cmyk]{0,0,0,1}{Imported \textit{page}}
\end{document}''')
run('lualatex', '-interaction=batchmode', 'inner.tex', cwd=work)
open(work + '/outer.tex', 'w').write(r'''\documentclass{article}\usepackage{graphicx}
\usepackage{xcolor}\pagestyle{empty}\hoffset=-1in \voffset=-1in \oddsidemargin=20bp
\topmargin=20bp \headheight=0pt \headsep=0pt \parindent=0pt \textwidth=360bp \textheight=260bp
\begin{document}\pagewidth=400bp \pageheight=300bp
\textcolor[cmyk]{0,1,0,0}{\rule{150bp}{100bp}}\hspace{-120bp}%
\raisebox{-60bp}{\includegraphics{inner.pdf}} \textcolor[cmyk]{0,0,0,1}{Outer text}
\setbox0\hbox{\textcolor[cmyk]{0,0.5,1,0}{\rule{30bp}{20bp}}}\saveboxresource0
\useboxresource\lastsavedboxresourceindex\ \useboxresource\lastsavedboxresourceindex
\pdfextension literal{q 0 0 0 1 K 2 w 0 0 m 100 100 l S Q}
\newpage Second page \textcolor[cmyk]{1,0,0,0}{cyan}
\end{document}''')
run('lualatex', '-interaction=batchmode', 'outer.tex', cwd=work)
shutil.move(work + '/outer.pdf', d + '/luatex_imported.pdf')


def page_stream(pdf, text):
    return pdf.make_stream(text.encode('latin-1'))


def font(pdf):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                        BaseFont=Name.Helvetica))


def gold(pdf):
    fn = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.2, 0.8, 0.1], N=1)
    return pdf.make_indirect(Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK, fn]))


def form(pdf, content, resources=None, bbox=(0, 0, 100, 100)):
    f = pdf.make_stream(content.encode('latin-1'))
    f.Type = Name.XObject
    f.Subtype = Name.Form
    f.BBox = Array(list(bbox))
    if resources is not None:
        f.Resources = resources
    return f


def new_page(pdf, content, resources=None, size=(300, 300)):
    page = Dictionary(Type=Name.Page, MediaBox=[0, 0, size[0], size[1]])
    if content is not None:
        page.Contents = page_stream(pdf, content) if isinstance(content, str) else content
    if resources is not None:
        page.Resources = resources
    pdf.pages.append(pikepdf.Page(page))
    return pdf.pages[-1]


# Nested forms, each with resources of its own.
pdf = pikepdf.new()
inner = form(pdf, '/Sp cs 1 scn 0 0 40 40 re f /GS1 gs BT /F1 10 Tf 2 45 Td (Inner) Tj ET',
             Dictionary(ColorSpace=Dictionary(Sp=gold(pdf)),
                        ExtGState=Dictionary(GS1=Dictionary(Type=Name.ExtGState, LW=2)),
                        Font=Dictionary(F1=font(pdf))))
outer = form(pdf, '0 1 1 0 k 0 0 90 90 re f q 1 0 0 1 20 20 cm /In Do Q',
             Dictionary(XObject=Dictionary(In=inner)))
new_page(pdf, '1 0 0 0 k 10 10 200 200 re f q 1 0 0 1 50 50 cm /Out Do Q '
              'q 1 0 0 1 150 150 cm /Out Do Q 0 0 0 1 K 3 w 0 0 m 300 300 l S',
         Dictionary(XObject=Dictionary(Out=outer)))
pdf.save(d + '/pikepdf_nested_forms.pdf')

# A form without resources of its own, drawn from the page's.
pdf = pikepdf.new()
bare = form(pdf, '/Sp cs 0.7 scn 0 0 60 60 re f BT /F1 12 Tf 5 65 Td (Bare) Tj ET')
new_page(pdf, '0 1 0 0 k 20 20 150 150 re f q 1 0 0 1 100 100 cm /Bare Do Q',
         Dictionary(XObject=Dictionary(Bare=bare), ColorSpace=Dictionary(Sp=gold(pdf)),
                    Font=Dictionary(F1=font(pdf))))
pdf.save(d + '/pikepdf_bare_form.pdf')

# Two pages sharing one resources dictionary; a page inheriting it from the tree; two streams.
pdf = pikepdf.new()
shared = pdf.make_indirect(Dictionary(ColorSpace=Dictionary(Sp=gold(pdf)),
                                      Font=Dictionary(F1=font(pdf))))
for shift in (0, 40):
    new_page(pdf, '0 0 1 0 k %d 20 120 120 re f /Sp cs 1 scn %d 100 80 80 re f '
                  'BT /F1 14 Tf 20 250 Td (Shared) Tj ET' % (20 + shift, 100 + shift), shared)
pdf.Root.Pages.Resources = Dictionary(ColorSpace=Dictionary(Sp=gold(pdf)),
                                      Font=Dictionary(F1=font(pdf)))
new_page(pdf, '1 0 0 0 k 30 30 100 100 re f /Sp cs 0.5 scn 80 80 100 100 re f')
new_page(pdf, Array([page_stream(pdf, '0 1 1 0 k 10 10 100 100 re f'),
                     page_stream(pdf, '0 0 0 1 K 4 w 0 150 m 300 150 l S')]),
         Dictionary())
pdf.save(d + '/pikepdf_shared_inherited.pdf')

shutil.rmtree(work)
import tarfile
with tarfile.open(archive, 'w') as t:
    for f in sorted(os.listdir(d)):
        t.add(d + '/' + f, f)
shutil.rmtree(d)
