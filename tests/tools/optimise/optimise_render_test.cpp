// Optimised documents beside their inputs: pages made by cairo, ReportLab, Ghostscript and
// pikepdf, each object in a cell of its own (vector art, text in standard, TrueType and Type 1
// fonts, images of 1, 2, 4, 8 and 16 bits in gray, RGB, CMYK, Indexed, Separation and DeviceN,
// uncompressed or with inverted Decode arrays, a stencil mask and soft masks), run through the
// tool data with the default set and with a downsampling set. Each output passes qpdf --check,
// pdfimages -list shows the resolutions, depths and filters the set asks for (or the image as
// it was), and pdftoppm renders compared with numpy cell by cell show cells without a resampled
// or lossily encoded image equal to the input, the others within a stated tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/document_resampler.h"
#include "settings/optimize_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

// Shared by the makers: smooth test images (a few periods of sine waves per image, so that
// resampling to a lower resolution keeps the picture and only interpolation differs) of 360
// pixels drawn into cells of 50 points (518 pixels per inch) on a page of 300 x 200 points.
const char* const kCommon = R"(
import sys, subprocess, zlib, numpy as np
n = 360
def smooth(ch, levels=256):
    y, x = np.mgrid[0:n, 0:n] / n
    planes = [0.5 + 0.5 * np.sin(2 * np.pi * (x * (k + 1) + 0.7 * y * (2 - k) + 0.3 * k))
              for k in range(ch)]
    a = np.clip(np.round(np.stack(planes, -1) * (levels - 1)), 0, levels - 1)
    return a.astype(np.uint16 if levels > 256 else np.uint8)
def pack(a, bits):
    per = 8 // bits
    rows = []
    for row in a.reshape(n, -1):
        r = np.concatenate([row, np.zeros((-len(row)) % per, row.dtype)])
        r = r.reshape(-1, per).astype(np.uint16)
        b = np.zeros(len(r), np.uint16)
        for i in range(per):
            b = (b << bits) | r[:, i]
        rows.append(b.astype(np.uint8).tobytes())
    return b''.join(rows)
def cell(i):
    return 50 * (i % 6), 200 - 50 * (i // 6 + 1)
disc = (((np.mgrid[0:n, 0:n] - n / 2) ** 2).sum(0) < (n / 2.5) ** 2).astype(np.uint8)
out = sys.argv[1]
)";

// cairo: an RGB image, an image with a soft mask, vector art, a shading, text.
const char* const kCairo = R"(
import cairo
surface = cairo.PDFSurface(out, 300, 200)
c = cairo.Context(surface)
def top(i):
    x, y = cell(i)
    return x, 200 - y - 50
def paint(i, fmt, pixels):
    img = cairo.ImageSurface(fmt, n, n)
    buf = np.ndarray((n, img.get_stride() // 4), np.uint32, img.get_data())
    buf[:, :n] = pixels
    img.mark_dirty()
    x, y = top(i)
    c.save(); c.translate(x, y); c.scale(50 / n, 50 / n)
    c.set_source_surface(img, 0, 0); c.paint(); c.restore()
rgb = smooth(3).astype(np.uint32)
paint(0, cairo.FORMAT_RGB24, (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2])
alpha = np.tile(np.linspace(255, 40, n), (n, 1)).astype(np.uint32)
pre = rgb * alpha[..., None] // 255
paint(1, cairo.FORMAT_ARGB32,
      (alpha << 24) | (pre[..., 0] << 16) | (pre[..., 1] << 8) | pre[..., 2])
x, y = top(2)
c.set_source_rgb(0.8, 0.1, 0.2); c.rectangle(x + 5, y + 5, 40, 25); c.fill()
c.set_source_rgb(0, 0.3, 0.9); c.set_line_width(3)
c.move_to(x + 5, y + 45); c.curve_to(x + 20, y + 10, x + 35, y + 60, x + 48, y + 30); c.stroke()
x, y = top(3)
g = cairo.LinearGradient(x, y, x + 50, y + 50)
g.add_color_stop_rgb(0, 1, 1, 0); g.add_color_stop_rgb(1, 0, 0.5, 0.5)
c.set_source(g); c.rectangle(x, y, 50, 50); c.fill()
x, y = top(4)
c.set_source_rgb(0, 0, 0); c.select_font_face('DejaVu Sans'); c.set_font_size(12)
c.move_to(x + 2, y + 30); c.show_text('Optimise')
surface.finish()
)";

// ReportLab: gray, RGB and CMYK images, an image with a soft mask, text in Helvetica and in a
// TrueType font, CMYK and RGB vector art.
const char* const kReportLab = R"(
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
c = canvas.Canvas(out, pagesize=(300, 200))
def draw(i, im, **kw):
    x, y = cell(i)
    c.drawImage(ImageReader(im), x, y, 50, 50, **kw)
draw(0, Image.fromarray(smooth(1)[..., 0], 'L'))
draw(1, Image.fromarray(smooth(3), 'RGB'))
draw(2, Image.fromarray(smooth(4), 'CMYK'))
rgba = np.dstack([smooth(3), np.tile(np.linspace(255, 0, n), (n, 1)).astype(np.uint8)])
draw(3, Image.fromarray(rgba, 'RGBA'), mask='auto')
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
x, y = cell(4)
c.setFont('Helvetica', 12); c.drawString(x + 2, y + 30, 'Optimise')
c.setFont('DejaVu', 12); c.drawString(x + 2, y + 10, 'Optimise')
x, y = cell(5)
c.setFillColorCMYK(0.1, 0.7, 0.2, 0.05); c.rect(x + 5, y + 5, 40, 20, fill=1, stroke=0)
c.setStrokeColorRGB(0.2, 0.4, 0.6); c.setLineWidth(2); c.line(x + 5, y + 45, x + 45, y + 30)
c.showPage(); c.save()
)";

// Ghostscript from PostScript: gray images of 1, 2, 4 and 8 bits, an RGB image, a stencil
// mask, a 2-bit Indexed image and a Separation image (Flate, as they were drawn), vector art in
// RGB and CMYK and text in a Type 1 font.
const char* const kGhostscript = R"(
ps = ['%!PS', '<< /PageSize [300 200] >> setpagedevice']
def image(i, space, bits, data, decode):
    x, y = cell(i)
    ps.append('gsave %d %d translate 50 50 scale' % (x, y))
    if space is None:
        ps.append('0 0.5 0 setrgbcolor %d %d true [%d 0 0 -%d 0 %d] '
                  'currentfile /ASCIIHexDecode filter imagemask' % (n, n, n, n, n))
    else:
        ps.append('%s setcolorspace << /ImageType 1 /Width %d /Height %d /BitsPerComponent %d '
                  '/Decode [%s] /ImageMatrix [%d 0 0 -%d 0 %d] '
                  '/DataSource currentfile /ASCIIHexDecode filter >> image'
                  % (space, n, n, bits, decode, n, n, n))
    ps.append(data.hex() + '>')
    ps.append('grestore')
for i, bits in enumerate([1, 2, 4, 8]):
    image(i, '/DeviceGray', bits, pack(smooth(1, 2 ** bits), bits), '0 1')
image(4, '/DeviceRGB', 8, smooth(3).tobytes(), '0 1 0 1 0 1')
image(5, None, 1, pack(disc, 1), '')
image(6, '[/Indexed /DeviceRGB 3 <ff0000 00ff00 0000ff ffff00>]', 2, pack(smooth(1, 4), 2),
      '0 3')
image(7, '[/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch 0.1 mul}]',
      8, smooth(1).tobytes(), '0 1')
ps.append('0 0 1 setrgbcolor 110 110 moveto 140 140 lineto 170 110 lineto closepath fill')
ps.append('/Times-Roman findfont 14 selectfont 0 setgray 202 120 moveto (Optimise) show')
ps.append('1 0 0 0 setcmykcolor 2 setlinewidth 10 10 moveto 40 40 lineto stroke')
ps.append('showpage')
open(out + '.ps', 'w').write('\n'.join(ps) + '\n')
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
                '-dAutoFilterColorImages=false', '-dColorImageFilter=/FlateEncode',
                '-dAutoFilterGrayImages=false', '-dGrayImageFilter=/FlateEncode',
                '-dDownsampleColorImages=false', '-dDownsampleGrayImages=false',
                '-dDownsampleMonoImages=false', '-sOutputFile=' + out, out + '.ps'], check=True)
)";

// pikepdf, images as the file format allows them: 16-bit RGB, gray and Separation, 4-bit RGB
// and Indexed, a four-ink DeviceN and a 2-bit gray image.
const char* const kPikepdf = R"(
import pikepdf
N = pikepdf.Name
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(300, 200))
def calc(code, inputs):
    return pdf.make_stream(code, FunctionType=4, Domain=[0, 1] * inputs, Range=[0, 1] * 4)
palette = np.array([[17 * i, 255 - 17 * i, (40 * i) % 256] for i in range(16)], np.uint8)
wide = lambda a: a.astype('>u2').tobytes()
images = [
    (N.DeviceRGB, 16, wide(smooth(3, 65536))),
    (N.DeviceGray, 16, wide(smooth(1, 65536))),
    (N.DeviceRGB, 4, pack(smooth(3, 16), 4)),
    ([N.Indexed, N.DeviceRGB, 15, pikepdf.String(palette.tobytes())], 4, pack(smooth(1, 16), 4)),
    ([N.DeviceN, [N.Cyan, N.Magenta, N.Yellow, N('/Gold')], N.DeviceCMYK, calc(b'{}', 4)], 8,
     smooth(4).tobytes()),
    ([N.Separation, N('/Gold'), N.DeviceCMYK,
      calc(b'{dup 0.2 mul exch dup 0.4 mul exch 0 exch 0.1 mul}', 1)], 16, wide(smooth(1, 65536))),
    (N.DeviceGray, 2, pack(smooth(1, 4), 2)),
]
content, xobjects = [], {}
for i, (space, bits, data) in enumerate(images):
    x, y = cell(i)
    xobjects['/Im%d' % i] = pdf.make_stream(
        zlib.compress(data), Type=N.XObject, Subtype=N.Image, Width=n, Height=n,
        BitsPerComponent=bits, Filter=N.FlateDecode,
        ColorSpace=space if isinstance(space, pikepdf.Name) else pikepdf.Array(space))
    content.append('q 50 0 0 50 %d %d cm /Im%d Do Q' % (x, y, i))
page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(xobjects))
page.Contents = pdf.make_stream('\n'.join(content).encode())
pdf.save(out)
)";

// pikepdf, image forms the others do not make: an 8-bit Indexed image (expanded to be
// resampled), 1-bit and 8-bit gray and CMYK images with inverted Decode arrays, a stencil mask
// painting 1, uncompressed images of 16 bits (RGB above, gray below the default threshold),
// 4-bit two-ink DeviceN, 2-bit Indexed and 8-bit RGB below the threshold (these get Zip).
const char* const kImageForms = R"(
import pikepdf
N = pikepdf.Name
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(300, 200))
def sized(m, ch, levels=256):
    y, x = np.mgrid[0:m, 0:m] / m
    planes = [0.5 + 0.5 * np.sin(2 * np.pi * (x * (k + 1) + 0.7 * y * (2 - k) + 0.3 * k))
              for k in range(ch)]
    a = np.clip(np.round(np.stack(planes, -1) * (levels - 1)), 0, levels - 1)
    return a.astype(np.uint16 if levels > 256 else np.uint8)
def packed(a, bits):
    per = 8 // bits
    rows = []
    for row in a.reshape(a.shape[0], -1):
        r = np.concatenate([row, np.zeros((-len(row)) % per, row.dtype)])
        r = r.reshape(-1, per).astype(np.uint16)
        b = np.zeros(len(r), np.uint16)
        for i in range(per):
            b = (b << bits) | r[:, i]
        rows.append(b.astype(np.uint8).tobytes())
    return b''.join(rows)
small = 200  # 288 pixels per inch in a cell
ramp = np.array([[i, abs(2 * i - 255), 255 - i] for i in range(256)], np.uint8)
quad = np.array([[250, 20, 20], [20, 200, 20], [20, 20, 230], [240, 240, 0]], np.uint8)
tint = pdf.make_stream(b'{0 0 4 2 roll}', FunctionType=4, Domain=[0, 1] * 2, Range=[0, 1] * 4)
wide = lambda a: a.astype('>u2').tobytes()
images = [  # space, bits, samples, size, Flate, other keys
    ([N.Indexed, N.DeviceRGB, 255, pikepdf.String(ramp.tobytes())], 8, smooth(1).tobytes(), n,
     True, {}),
    (N.DeviceGray, 1, packed(disc, 1), n, True, {'Decode': [1, 0]}),
    (N.DeviceGray, 8, smooth(1).tobytes(), n, True, {'Decode': [1, 0]}),
    (N.DeviceRGB, 16, wide(smooth(3, 65536)), n, False, {}),
    ([N.DeviceN, [N('/Gold'), N('/Silver')], N.DeviceCMYK, tint], 4, packed(smooth(2, 16), 4), n,
     False, {}),
    ([N.Indexed, N.DeviceRGB, 3, pikepdf.String(quad.tobytes())], 2, packed(smooth(1, 4), 2), n,
     False, {}),
    (N.DeviceGray, 16, wide(sized(small, 1, 65536)), small, False, {}),
    (N.DeviceRGB, 8, sized(small, 3).tobytes(), small, False, {}),
    (None, 1, packed(disc, 1), n, False, {'Decode': [1, 0]}),
    (N.DeviceCMYK, 8, smooth(4).tobytes(), n, True, {'Decode': [1, 0] * 4}),
]
content, xobjects = [], {}
for i, (space, bits, data, size, flate, extra) in enumerate(images):
    x, y = cell(i)
    keys = dict(Type=N.XObject, Subtype=N.Image, Width=size, Height=size, BitsPerComponent=bits)
    if space is None:
        keys['ImageMask'] = True
    else:
        keys['ColorSpace'] = space if isinstance(space, pikepdf.Name) else pikepdf.Array(space)
    if flate:
        keys['Filter'] = N.FlateDecode
    keys.update(extra)
    xobjects['/Im%d' % i] = pdf.make_stream(zlib.compress(data) if flate else data, **keys)
    content.append('q 0.6 0.2 0.4 rg 50 0 0 50 %d %d cm /Im%d Do Q' % (x, y, i))
page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(xobjects))
page.Contents = pdf.make_stream('\n'.join(content).encode())
pdf.save(out, compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none)
)";

// Renders both files at 72 dpi (a cell is 50 x 50 pixels). argv[3] gives per cell what it holds
// (see kinds below). Prints the largest difference of a channel over the cells that must be
// equal, leaving out the ring of one pixel around each changing cell (where the renderer's
// sampling of the image's edge meets the neighbour), then per changing cell its mean
// difference, the share of its pixels that differ by more than 24 of 255, and how many of
// those lie away from every edge of the input's render (more than one pixel from a pixel that
// differs from a neighbour by more than 24).
const char* const kCompare = R"(
import os, sys, subprocess, tempfile
import numpy as np
from PIL import Image
def render(pdf, d, stem):
    subprocess.run(['pdftoppm', '-r', '72', '-singlefile', '-png', pdf, os.path.join(d, stem)],
                   check=True)
    return np.asarray(Image.open(os.path.join(d, stem + '.png')).convert('RGB'), dtype=np.int16)
def grow(m):
    g = m.copy()
    g[1:] |= m[:-1]; g[:-1] |= m[1:]; g[:, 1:] |= m[:, :-1]; g[:, :-1] |= m[:, 1:]
    return g
with tempfile.TemporaryDirectory() as d:
    a, b = render(sys.argv[1], d, 'a'), render(sys.argv[2], d, 'b')
assert a.shape == b.shape == (200, 300, 3), (a.shape, b.shape)
diff = np.abs(a - b).max(axis=2)
step = np.zeros(diff.shape, bool)
step[:, 1:] |= np.abs(a[:, 1:] - a[:, :-1]).max(axis=2) > 24
step[1:] |= np.abs(a[1:] - a[:-1]).max(axis=2) > 24
edges = grow(grow(step))
kinds = sys.argv[3].ljust(24, '.')
free = np.ones(diff.shape, bool)
cells = [i for i in range(24) if kinds[i] != '.']
for i in cells:
    r, c = (i // 6) * 50, (i % 6) * 50
    free[max(r - 1, 0):r + 51, max(c - 1, 0):c + 51] = False
print('equal', int(diff[free].max()))
for i in cells:
    r, c = (i // 6) * 50, (i % 6) * 50
    part, near = diff[r:r + 50, c:c + 50], edges[r:r + 50, c:c + 50]
    print(i, kinds[i], '%.3f' % part.mean(), '%.4f' % (part > 24).mean(),
          int(((part > 24) & ~near).sum()))
)";

// The cells as kCompare reads them: '.' must render equal to the input; 'r' holds an image
// resampled (and kept lossless), 'j' one resampled and JPEG-encoded, 'b' a 1-bit image or a
// stencil mask resampled.
//
// Why these bounds: downsampling changes pixels by design. The images are smooth (one period of
// a sine wave spans 67 or more source pixels, 17 or more rendered ones), so a bicubic
// reduction from 518 (or 288) to 300 or 72 pixels per inch, rendered at 72 dpi, differs from
// the renderer's own reduction of the source by interpolation only: about 3 levels of 255 on
// average and almost no pixel by more than 24. JPEG at quality 90 halves the colour resolution
// (4:2:0): on the fixtures' saturated colour planes, which vary independently and quickly, that
// alone costs about 7 levels on average (PIL's encoder on the same reduced image: 6.8, and 3.1
// without the halving), so up to 12 with the reduction, still below 1 % of the pixels beyond
// 24. A bitmap has no levels between ink and paper: its reduction moves each edge by less than
// a rendered pixel, so the pixels that change much must all lie on the input's edges, and the
// mean stays a few levels. An image corrupted on the way (a wrong depth, colour space, palette,
// Decode array or row length) is off by tens of levels over most of its cell, far beyond all
// of these. Vector art, text and images kept or re-encoded losslessly must render equal.
struct CellBound {
    char kind;
    double meanMost;
    double farMost; // share of pixels beyond 24 levels
};
constexpr CellBound kBounds[] = {{'r', 4.0, 0.01}, {'j', 12.0, 0.01}, {'b', 8.0, 1.0}};

void expectCells(const fs::path& a, const fs::path& b, const std::string& kinds) {
    const std::string out = settingstest::runPython(kCompare, {a.string(), b.string(), kinds});
    std::istringstream in(out);
    std::string word;
    int equal = -1;
    ASSERT_TRUE(in >> word >> equal) << out;
    EXPECT_EQ(word, "equal");
    EXPECT_EQ(equal, 0) << "cells that must render equal differ";
    int cell = 0, awayFromEdges = 0;
    long judged = 0;
    char kind = 0;
    double mean = 0, far = 0;
    while (in >> cell >> kind >> mean >> far >> awayFromEdges) {
        SCOPED_TRACE("cell " + std::to_string(cell) + " " + kind);
        for (const CellBound& bound : kBounds)
            if (bound.kind == kind) {
                EXPECT_LE(mean, bound.meanMost);
                EXPECT_LE(far, bound.farMost);
            }
        if (kind == 'b')
            EXPECT_EQ(awayFromEdges, 0);
        ++judged;
    }
    EXPECT_EQ(judged, long(kinds.size()) - std::count(kinds.begin(), kinds.end(), '.')) << out;
}

// pdfimages -list: "<width>x<height> <x-ppi>ppi <colour> <bits> <encoding>" per image, in page
// order.
std::string imageRows(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"pdfimages", "-list", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string rows;
    std::istringstream in(r.out);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2)
            continue;
        std::istringstream l(line);
        std::string page, num, type, w, h, colour, comp, bits, enc, interp, id, gen, ppi;
        if (l >> page >> num >> type >> w >> h >> colour >> comp >> bits >> enc >> interp >> id >>
            gen >> ppi)
            rows += w + "x" + h + " " + ppi + "ppi " + (type == "image" ? colour : type) + " " +
                    bits + " " + enc + "\n";
    }
    return rows;
}

// The filters of the page's images by resource name (pikepdf): "<name> <filter or none>".
const char* const kFilters = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for name, image in sorted(pdf.pages[0].Resources.XObject.items()):
    f = image.get('/Filter')
    print(name[1:], str(f)[1:] if f is not None else 'none')
)";

enum class Maker { Cairo, ReportLab, Ghostscript, Pikepdf, ImageForms };

struct Document {
    Maker maker;
    const char* name;
    const char* script;
};

const Document kDocuments[] = {
    {Maker::Cairo, "cairo", kCairo},
    {Maker::ReportLab, "reportlab", kReportLab},
    {Maker::Ghostscript, "ghostscript", kGhostscript},
    {Maker::Pikepdf, "pikepdf", kPikepdf},
    {Maker::ImageForms, "imageforms", kImageForms},
};

// One document of the table, made in the test's folder, run through the tool data bound to it
// in the host with the record, saved as "<name>-out.pdf".
struct OptRun {
    OptRun(const fs::path& folder, const Document& d, const OptimizePara& para) {
        installDocumentResampler();
        input = folder / (std::string(d.name) + ".pdf");
        output = folder / (std::string(d.name) + "-out.pdf");
        const std::string made = settingstest::runPython(
            std::string(kCommon) + d.script + "\nprint('made')\n", {input.string()});
        EXPECT_EQ(made, "made\n") << made;
        const fs::path bound = folder / (std::string(d.name) + "-bound.pdf");
        fs::copy_file(input, bound, fs::copy_options::overwrite_existing);
        settingstest::HostView view(bound);
        OptimizeData model;
        ToolRunContext run(nullptr);
        run.reportList = &list;
        EXPECT_TRUE(model.AttachDocument(&run, view.view()));
        *model.editParams() = para;
        model.SetPageRangeText("1");
        ok = model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages);
        view.saveCopy(output);
        model.DetachDocument();
    }
    fs::path input, output;
    fptest::MessageLines list;
    bool ok = false;
};

struct Expect {
    Maker maker;
    const char* cells;  // per cell, see kCompare
    const char* images; // pdfimages -list rows of the output
};

void runTable(const OptimizePara& para, const std::vector<Expect>& table) {
    fptest::TempDir dir;
    for (const Expect& e : table) {
        const Document& d = kDocuments[int(e.maker)];
        SCOPED_TRACE(d.name);
        OptRun r(dir.path(), d, para);
        EXPECT_TRUE(r.ok) << r.list.all();
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", r.output.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        EXPECT_EQ(imageRows(r.output), e.images) << "input:\n" << imageRows(r.input);
        expectCells(r.input, r.output, e.cells);
    }
}

} // namespace

TEST(OptimiseRender, TheDefaultSetKeepsThePagesAndResamplesImagesAboveItsThreshold) {
    WINDOWTEST_NEED_HOST(); // a page view is a window
    // Colour and gray images of 8 and 16 bits (518 pixels per inch, above the threshold of 450)
    // go to 300 (208 pixels over 50 points) in 8 bits and Zip; soft masks are kept as they are;
    // 1-bit images stay (resampling of bitmaps is off) and are already CCITT; 2- and 4-bit
    // images and the Indexed ones stay in their own depth and filter.
    runTable(OptimizePara(),
             {
                 {Maker::Cairo, "rr", // RGB, soft-masked RGB; vector art, shading, text equal
                  "208x208 300ppi rgb 8 image\n208x208 300ppi rgb 8 image\n"
                  "360x360 518ppi smask 8 image\n"},
                 {Maker::ReportLab, "rrrr",
                  "208x208 300ppi gray 8 image\n208x208 300ppi rgb 8 image\n"
                  "208x208 300ppi cmyk 8 image\n208x208 300ppi rgb 8 image\n"
                  "360x360 518ppi smask 8 image\n"},
                 {Maker::Ghostscript, "...rr..r",
                  "360x360 518ppi gray 1 ccitt\n360x360 518ppi gray 2 image\n"
                  "360x360 518ppi gray 4 image\n208x208 300ppi gray 8 image\n"
                  "208x208 300ppi rgb 8 image\n360x360 518ppi stencil 1 ccitt\n"
                  "360x360 518ppi index 2 image\n208x208 300ppi sep 8 image\n"},
                 {Maker::Pikepdf, "rr..rr.",
                  "208x208 300ppi rgb 8 image\n208x208 300ppi gray 8 image\n"
                  "360x360 518ppi rgb 4 image\n360x360 518ppi index 4 image\n"
                  "208x208 300ppi devn 8 image\n208x208 300ppi sep 8 image\n"
                  "360x360 518ppi gray 2 image\n"},
                 {Maker::ImageForms, "r.rr.....r",
                  "208x208 300ppi rgb 8 image\n360x360 518ppi gray 1 ccitt\n"
                  "208x208 300ppi gray 8 image\n208x208 300ppi rgb 8 image\n"
                  "360x360 518ppi devn 4 image\n360x360 518ppi index 2 image\n"
                  "200x200 288ppi gray 16 image\n200x200 288ppi rgb 8 image\n"
                  "360x360 518ppi stencil 1 ccitt\n208x208 300ppi cmyk 8 image\n"},
             });
    // What pdfimages shows as "image" is Zip where the set asks for it: the uncompressed
    // DeviceN, 16-bit and RGB images below the threshold were re-encoded losslessly; the
    // Indexed one keeps its samples as they were.
    fptest::TempDir dir;
    OptRun r(dir.path(), kDocuments[int(Maker::ImageForms)], OptimizePara());
    EXPECT_EQ(settingstest::runPython(kFilters, {r.output.string()}),
              "Im0 FlateDecode\nIm1 CCITTFaxDecode\nIm2 FlateDecode\nIm3 FlateDecode\n"
              "Im4 FlateDecode\nIm5 none\nIm6 FlateDecode\nIm7 FlateDecode\n"
              "Im8 CCITTFaxDecode\nIm9 FlateDecode\n");
}

TEST(OptimiseRender, ADownsamplingSetLowersEveryKindOfImageWithinTheTolerance) {
    WINDOWTEST_NEED_HOST(); // a page view is a window
    OptimizePara para;
    para.colorReso = para.grayReso = 72;
    para.colorThresh = para.grayThresh = 100;
    para.colorFilter = 2; // JPEG at quality 90; gray stays Zip
    para.bitmapResample = true;
    para.bitmapReso = 150;
    para.bitmapThresh = 200;
    // Colour and gray images of 8 and 16 bits go to 72 pixels per inch (50 over 50 points),
    // colour ones (RGB, CMYK, Separation, DeviceN) as JPEG; bitmaps and the stencil mask to 150
    // (104) in CCITT; 2- and 4-bit images and the Indexed ones stay as they were.
    runTable(para,
             {
                 {Maker::Cairo, "jj",
                  "50x50 72ppi rgb 8 jpeg\n50x50 72ppi rgb 8 jpeg\n360x360 518ppi smask 8 image\n"},
                 {Maker::ReportLab, "rjjj",
                  "50x50 72ppi gray 8 image\n50x50 72ppi rgb 8 jpeg\n50x50 72ppi cmyk 8 jpeg\n"
                  "50x50 72ppi rgb 8 jpeg\n360x360 518ppi smask 8 image\n"},
                 {Maker::Ghostscript, "b..rjb.j",
                  "104x104 150ppi gray 1 ccitt\n360x360 518ppi gray 2 image\n"
                  "360x360 518ppi gray 4 image\n50x50 72ppi gray 8 image\n50x50 72ppi rgb 8 jpeg\n"
                  "104x104 150ppi stencil 1 ccitt\n360x360 518ppi index 2 image\n"
                  "50x50 72ppi sep 8 jpeg\n"},
                 {Maker::Pikepdf, "jr..jj.",
                  "50x50 72ppi rgb 8 jpeg\n50x50 72ppi gray 8 image\n360x360 518ppi rgb 4 image\n"
                  "360x360 518ppi index 4 image\n50x50 72ppi devn 8 jpeg\n50x50 72ppi sep 8 jpeg\n"
                  "360x360 518ppi gray 2 image\n"},
                 {Maker::ImageForms, "jbrj..rjbj",
                  "50x50 72ppi rgb 8 jpeg\n104x104 150ppi gray 1 ccitt\n50x50 72ppi gray 8 image\n"
                  "50x50 72ppi rgb 8 jpeg\n360x360 518ppi devn 4 image\n"
                  "360x360 518ppi index 2 image\n50x50 72ppi gray 8 image\n50x50 72ppi rgb 8 jpeg\n"
                  "104x104 150ppi stencil 1 ccitt\n50x50 72ppi cmyk 8 jpeg\n"},
             });
}
