// Separated, filtered and version pages of Ghostscript-made pages judged by Ghostscript's own
// plates: CMYK, a Separation and a DeviceN colour, overprint, axial and radial shadings, text
// and an inline image in the Separation space; refused and damaged runs.
#include "pdf/doc/pdf_tool_x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Every kind of paint the separations must carry, overlapping so that what lies on top knocks
// out (or, with overprint, does not knock out) what lies below.
const char* const kPlatesPage = R"(%!PS
<< /PageSize [200 200] >> setpagedevice
/Gold [/Separation /Gold /DeviceCMYK {0 exch dup 0.3 mul exch 0.9 mul 0}] def
/TealViolet [/DeviceN [/Teal /Violet] /DeviceCMYK {0 0}] def
0.6 0 0 0 setcmykcolor 10 10 120 120 rectfill
Gold setcolorspace 0.8 setcolor 30 30 40 40 rectfill
true setoverprint 0 0.7 0 0 setcmykcolor 80 30 40 40 rectfill false setoverprint
TealViolet setcolorspace 0.5 1 setcolor 30 80 30 20 rectfill
gsave newpath 110 110 80 80 rectclip
<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [150 150 0 150 150 40]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] /C1 [0 1 0 0.2] /N 1 >> >> shfill
grestore
gsave newpath 140 10 50 90 rectclip
<< /ShadingType 2 /ColorSpace Gold /Coords [140 0 190 0]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill
grestore
gsave 60 110 translate 40 40 scale Gold setcolorspace
<< /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [8 0 0 -8 0 8]
   /DataSource <00204060809FBFDF 20406080A0C0E0FF 406080A0C0E0FF00 6080A0C0E0FF0020
                80A0C0E0FF002040 A0C0E0FF00204060 C0E0FF0020406080 E0FF00204060809F> >> image
grestore
/Helvetica findfont 16 scalefont setfont 0 0 0 1 setcmykcolor true setoverprint
12 182 moveto (Plates) show
showpage
)";

const std::vector<std::string> kInks = {"Cyan", "Magenta", "Yellow", "Black",
                                        "Gold", "Teal",    "Violet"};
constexpr int kDpi = 72;

// The page's plate of the ink equals the composite's within `levels` levels; with othersBlank every
// other plate of the page is blank.
void expectPlates(const SepPlates& composite, const SepPlates& page,
                  const std::vector<std::string>& inks, bool othersBlank, int levels = 2) {
    for (const std::string& ink : inks) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(composite.count(ink) && page.count(ink));
        EXPECT_FALSE(blank(composite.at(ink)));
        EXPECT_LE(maxDiff(page.at(ink), composite.at(ink)), levels);
    }
    if (!othersBlank)
        return;
    for (const auto& [plate, pixels] : page)
        if (std::find(inks.begin(), inks.end(), plate) == inks.end()) {
            EXPECT_TRUE(blank(pixels)) << plate << " beside " << inks[0];
        }
}

std::string labels(const fs::path& pdf) {
    const auto r = fptest::runProgram({"qpdf", "--json", "--json-key=pagelabels", pdf.string()});
    return r.exitCode == 0 ? r.out : "qpdf failed: " + r.out;
}

} // namespace

TEST(PDFToolXSeparations, GhostscriptPageSeparatesPlateForPlate) {
    fptest::TempDir dir;
    ASSERT_TRUE(ghostscriptPdf(kPlatesPage, dir / "in.pdf"));
    ASSERT_NE(contentText(TestDoc(dir / "in.pdf").page(0)).find("BI"), std::string::npos)
        << "the image is stored inline";
    const SepPlates composite = readTiffsepPlates(dir / "in.pdf", dir / "c", kDpi).at(0);

    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    ASSERT_EQ(tool.CompDocToSeps(nullptr, nullptr), 7) << messages(open.info);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    saveCopy(tool, dir / "seps.pdf");
    EXPECT_EQ(checkAll(dir / "seps.pdf"), "");
    EXPECT_EQ(mutoolWords(dir / "seps.pdf"), "");
    const std::vector<SepPlates> pages = readTiffsepPlates(dir / "seps.pdf", dir / "s", kDpi);
    ASSERT_EQ(pages.size(), 7u);
    for (int p = 0; p < 7; ++p) {
        char plate[256] = "";
        ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
        expectPlates(composite, pages[p], {plate}, true);
    }
}

namespace {

// ReportLab paints its gradients with `sh` under a clip, by stitched functions and with Extend:
// a CMYK radial and axial shading and a spot tint over process paint.
const char* const kReportLabPage = R"(import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
c = canvas.Canvas(sys.argv[1], pagesize=(200, 200))
c.setFillColor(CMYKColor(0.5, 0, 0, 0)); c.rect(10, 10, 100, 100, fill=1, stroke=0)
c.setFillColor(CMYKColorSep(0, 0.3, 0.9, 0, spotName='Gold', density=0.8))
c.rect(20, 60, 50, 30, fill=1, stroke=0)
c.saveState(); p = c.beginPath(); p.circle(120, 120, 60); c.clipPath(p, stroke=0)
c.radialGradient(120, 120, 60, (CMYKColor(0, 0, 1, 0), CMYKColor(0, 0.5, 0, 0),
                 CMYKColor(0, 1, 0, 0.2)), extend=False)
c.restoreState()
c.saveState(); p = c.beginPath(); p.rect(0, 150, 80, 40); c.clipPath(p, stroke=0)
c.linearGradient(0, 150, 80, 150, (CMYKColor(1, 0, 0, 0), CMYKColor(0, 0, 0, 1)))
c.restoreState()
c.showPage(); c.save()
)";

} // namespace

// Each plate page of a ReportLab page with smooth CMYK shadings carries its own ink alone.
TEST(PDFToolXSeparations, ReportLabShadingsSeparatePlateForPlate) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "page.py", kReportLabPage);
    const auto made = fptest::runProgram(
        {fptest::python3(), (dir / "page.py").string(), (dir / "in.pdf").string()});
    if (made.exitCode != 0)
        GTEST_SKIP() << "no ReportLab: " << made.out;
    const SepPlates composite = readTiffsepPlates(dir / "in.pdf", dir / "c", kDpi).at(0);

    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    ASSERT_EQ(tool.CompDocToSeps(nullptr, nullptr), 5) << messages(open.info);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    saveCopy(tool, dir / "seps.pdf");
    EXPECT_EQ(checkAll(dir / "seps.pdf"), "");
    EXPECT_EQ(mutoolWords(dir / "seps.pdf"), "");
    const std::vector<SepPlates> pages = readTiffsepPlates(dir / "seps.pdf", dir / "s", kDpi);
    ASSERT_EQ(pages.size(), 5u);
    for (int p = 0; p < 5; ++p) {
        char plate[256] = "";
        ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
        expectPlates(composite, pages[p], {plate}, true);
    }
}

namespace {

// Smooth CMYK shadings as writers other than Ghostscript and ReportLab store them, each over a
// cyan square: a radial shading of four one-input functions, a shading pattern as fill and as
// stroke (with a pattern matrix), sampled and calculator functions, and a radial in a form with
// a stitching function and a Background. Written object by object by the script.
const char* const kShadingPages = R"(import sys
def pdf(name, content, res, extra):
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + res + b" /Contents 4 0 R >>",
            4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"}
    objs.update(extra)
    out, offs = b"%PDF-1.5\n", {}
    for n in sorted(objs):
        offs[n] = len(out)
        out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
    x, m = len(out), max(objs)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (m + 1)
    for n in range(1, m + 1):
        out += b"%010d 00000 n \n" % offs[n]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (m + 1, x)
    open(sys.argv[1] + "/" + name, "wb").write(out)
def stream(d, data):
    return d + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
base = b"0.5 0 0 0 k 10 10 100 100 re f\n"
clip = b"q 60 60 130 130 re W n /Sh0 sh Q\n"
shres = b"<< /Shading << /Sh0 5 0 R >> >>"
ramp = b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] /C1 [0 1 0 0.2] /N 1 >>"
ones = {6 + i: b"<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >>" % c
        for i, c in enumerate([(b"0", b"1"), (b"1", b"0"), (b"0.2", b"0.9"), (b"0", b"0.3")])}
ones[5] = (b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [120 120 0 120 120 60] "
           b"/Extend [true true] /Function [6 0 R 7 0 R 8 0 R 9 0 R] >>")
pdf("functions.pdf", base + clip, shres, ones)
off = b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [120 120 0 110 115 60] /Extend [false true] /Function " + ramp + b" >>"
pdf("fill.pdf", base + b"/Pattern cs /P0 scn 60 60 130 130 re f\n", b"<< /Pattern << /P0 6 0 R >> >>",
    {5: off, 6: b"<< /PatternType 2 /Shading 5 0 R >>"})
pdf("stroke.pdf", base + b"/Pattern CS /P0 SCN 8 w 70 70 100 100 re S\n", b"<< /Pattern << /P0 6 0 R >> >>",
    {5: off, 6: b"<< /PatternType 2 /Shading 5 0 R /Matrix [1 0 0 1 5 5] >>"})
radial = b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [120 120 0 120 120 60] /Function 6 0 R >>"
pdf("sampled.pdf", base + clip, shres, {5: radial, 6: stream(b"<< /FunctionType 0 /Domain [0 1] "
    b"/Range [0 1 0 1 0 1 0 1] /Size [3] /BitsPerSample 8", bytes([0, 0, 255, 0, 0, 128, 128, 0, 0, 255, 0, 50]))})
pdf("calculator.pdf", base + clip, shres, {5: radial, 6: stream(b"<< /FunctionType 4 /Domain [0 1] "
    b"/Range [0 1 0 1 0 1 0 1]", b"{ dup 0 exch dup 1 exch sub 0.2 mul }")})
form = stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 130 130] /Resources << /Shading << /Sh0 6 0 R >> >>",
              b"q 0 0 130 130 re W n /Sh0 sh Q")
pdf("form.pdf", base + b"q 1 0 0 1 60 60 cm /Fm0 Do Q\n", b"<< /XObject << /Fm0 5 0 R >> >>", {5: form,
    6: b"<< /ShadingType 3 /ColorSpace /DeviceCMYK /Background [0 0 0 0.1] /Coords [60 60 0 60 60 60] "
       b"/Function << /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] "
       b"/C1 [0 1 0 0] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0 1 0 0] /C1 [1 0 0 0.2] /N 1 >>] "
       b"/Bounds [0.5] /Encode [0 1 0 1] >> >>"})
)";

} // namespace

// Each plate page of the hand-written shading pages carries its own ink alone, equal to the
// composite's plate.
TEST(PDFToolXSeparations, HandWrittenShadingsSeparatePlateForPlate) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "pages.py", kShadingPages);
    const auto made =
        fptest::runProgram({fptest::python3(), (dir / "pages.py").string(), dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const char* name :
         {"functions.pdf", "fill.pdf", "stroke.pdf", "sampled.pdf", "calculator.pdf", "form.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path in = dir / name;
        ASSERT_EQ(checkAll(in), "");
        const SepPlates composite =
            readTiffsepPlates(in, dir / (std::string("c_") + name), kDpi).at(0);
        // Every shading here paints yellow, which the cyan square does not.
        ASSERT_TRUE(composite.count("Yellow"));
        EXPECT_FALSE(blank(composite.at("Yellow")));
        // A plate page for each plate tiffsep inks (the calculator's shading leaves Magenta).
        int inked = 0;
        for (const auto& [ink, pixels] : composite)
            inked += blank(pixels) ? 0 : 1;
        ToolOnFile open(in);
        PDFToolX tool(*open.tool);
        ASSERT_EQ(tool.CompDocToSeps(nullptr, nullptr), inked) << messages(open.info);
        EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
        const fs::path out = dir / (std::string("seps_") + name);
        saveCopy(tool, out);
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(mutoolWords(out), "");
        const std::vector<SepPlates> pages =
            readTiffsepPlates(out, dir / (std::string("s_") + name), kDpi);
        ASSERT_EQ(int(pages.size()), inked);
        for (int p = 0; p < inked; ++p) {
            char plate[256] = "";
            ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
            SCOPED_TRACE(plate);
            for (const auto& [ink, pixels] : pages[p])
                if (ink != plate) {
                    EXPECT_TRUE(blank(pixels)) << ink;
                }
            ASSERT_TRUE(pages[p].count(plate) && composite.count(plate));
            // A calculator function is sampled for the plate: within 3 levels.
            EXPECT_LE(maxDiff(pages[p].at(plate), composite.at(plate)), 3);
        }
    }
}

namespace {

// Smooth CMYK shadings as Ghostscript writes them from PostScript, each over a cyan square:
// `shfill` of radial and axial shadings, with Extend and with arrays of four one-input functions,
// as a shading pattern (with a Background), and inside a form.
const char* const kGsShadingHead = R"(%!PS
<< /PageSize [240 240] >> setpagedevice
/Ramp << /FunctionType 2 /Domain [0 1] /C0 [0 0 1 0] /C1 [0.4 1 0.6 0.3] /N 1 >> def
/Ones [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.3] /N 1 >>
       << /FunctionType 2 /Domain [0 1] /C0 [0.9] /C1 [0] /N 1 >>
       << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.5] /N 1 >>
       << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.4] /N 2 >>] def
1 0 0 0 setcmykcolor 20 20 100 100 rectfill
)";

struct GsShadingPage {
    const char* name;
    const char* body;
    bool ps2pdf; // through the ps2pdf script rather than gs -sDEVICE=pdfwrite
};

const GsShadingPage kGsShadingPages[] = {
    {"radial", R"(gsave 60 60 160 160 rectclip
<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [140 140 0 140 140 70] /Function Ramp >> shfill
grestore)", false},
    {"radial_ps2pdf", R"(gsave 60 60 160 160 rectclip
<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [140 140 0 140 140 70] /Function Ramp >> shfill
grestore)", true},
    {"radial_extend_ones", R"(gsave 60 60 160 160 rectclip
<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [130 130 5 140 135 60] /Extend [true true]
   /Function Ones >> shfill
grestore)", false},
    {"axial_extend_ones", R"(gsave 40 40 180 100 rectclip
<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [80 0 180 0] /Extend [true false]
   /Function Ones >> shfill
grestore)", true},
    {"pattern_background", R"(<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceCMYK
   /Background [0 0 0.2 0.1] /Coords [140 140 0 140 140 50] /Function Ramp >> >>
matrix makepattern setpattern 60 60 160 160 rectfill)", false},
    {"pattern_extend", R"(<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceCMYK
   /Coords [140 140 0 140 140 50] /Extend [false true] /Function Ones >> >>
matrix makepattern setpattern 60 60 160 160 rectfill)", true},
    {"form", R"(<< /FormType 1 /BBox [0 0 140 140] /Matrix [1 0 0 1 70 70]
   /PaintProc { pop 0 0 140 140 rectclip
     << /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [70 70 0 70 70 70] /Extend [false true]
        /Function Ramp >> shfill } >> execform)", false},
};

void PrintTo(const GsShadingPage& page, std::ostream* os) {
    *os << page.name;
}

class GhostscriptShadings : public ::testing::TestWithParam<GsShadingPage> {};

} // namespace

// Each plate page of a Ghostscript-made smooth CMYK shading carries its own ink alone, equal to
// the composite's plate.
TEST_P(GhostscriptShadings, SeparatePlateForPlate) {
    const GsShadingPage& page = GetParam();
    fptest::TempDir dir;
    const std::string ps = std::string(kGsShadingHead) + page.body + "\nshowpage\n";
    const fs::path in = dir / "in.pdf";
    if (page.ps2pdf) {
        fptest::writeFile(dir / "in.ps", ps);
        const auto made = fptest::runProgram({"ps2pdf", (dir / "in.ps").string(), in.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    } else {
        ASSERT_TRUE(ghostscriptPdf(ps, in));
    }
    ASSERT_EQ(checkAll(in), "");
    const SepPlates composite = readTiffsepPlates(in, dir / "c", kDpi).at(0);
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
        ASSERT_TRUE(composite.count(ink)) << ink;
        EXPECT_FALSE(blank(composite.at(ink))) << ink;
    }
    ToolOnFile open(in);
    PDFToolX tool(*open.tool);
    ASSERT_EQ(tool.CompDocToSeps(nullptr, nullptr), 4) << messages(open.info);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    const fs::path out = dir / "seps.pdf";
    saveCopy(tool, out);
    EXPECT_EQ(checkAll(out), "");
    EXPECT_EQ(mutoolWords(out), "");
    const std::vector<SepPlates> pages = readTiffsepPlates(out, dir / "s", kDpi);
    ASSERT_EQ(pages.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        char plate[256] = "";
        ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
        // Ghostscript splits a one-ink shading into other patches than a four-ink one: a few
        // pixels on a steep ramp differ by 3 levels.
        expectPlates(composite, pages[p], {plate}, true, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(PDFToolXSeparations, GhostscriptShadings,
                         ::testing::ValuesIn(kGsShadingPages),
                         [](const ::testing::TestParamInfo<GsShadingPage>& info) {
                             return info.param.name;
                         });

// Keeping one colorant: its plate is the composite's, holes of what lay above included.
TEST(PDFToolXSeparations, GhostscriptPageFiltersToEachPlate) {
    fptest::TempDir dir;
    ASSERT_TRUE(ghostscriptPdf(kPlatesPage, dir / "in.pdf"));
    const SepPlates composite = readTiffsepPlates(dir / "in.pdf", dir / "c", kDpi).at(0);
    for (const std::string& ink : kInks) {
        SCOPED_TRACE(ink);
        ToolOnFile open(dir / "in.pdf");
        PageFilterParams params{0, true, false, nullptr, false, ink.c_str(), false};
        EXPECT_GT(open.tool->filterPageContents(params), 0) << messages(open.info);
        EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
        const fs::path out = dir / (ink + ".pdf");
        saveCopy(*open.tool, out);
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(mutoolWords(out), "");
        expectPlates(composite, readTiffsepPlates(out, dir / ink, kDpi).at(0), {ink}, false);
    }
}

// The base page of a version run without the version ink Gold: every other plate as before,
// Gold's blank; the version page (in the text mode too) carries the Gold plate alone.
TEST(PDFToolXSeparations, GhostscriptPageVersionsKeepTheirPlates) {
    fptest::TempDir dir;
    ASSERT_TRUE(ghostscriptPdf(kPlatesPage, dir / "in.pdf"));
    const SepPlates composite = readTiffsepPlates(dir / "in.pdf", dir / "c", kDpi).at(0);
    for (bool base : {true, false}) {
        SCOPED_TRACE(base ? "base" : "version");
        ToolOnFile open(dir / "in.pdf");
        PDFToolX tool(*open.tool);
        SColTable table;
        table.addProcessColors();
        for (const char* spot : {"Gold", "Teal", "Violet"}) {
            auto ink = std::make_unique<SColor>(spot, 0, 0, nullptr, -1.0);
            ink->setLayer(std::string(spot) == "Gold" ? 1 : 0);
            table.add(std::move(ink));
        }
        VersionOptions options(1, 0, 1.0);
        ASSERT_TRUE(
            tool.makeVersion(0, 0, options, table,
                             base ? PDFToolX::VersionRole::Base : PDFToolX::VersionRole::Version,
                             "Gold", -1, nullptr, nullptr))
            << messages(open.info);
        const fs::path out = dir / (base ? "base.pdf" : "version.pdf");
        saveCopy(tool, out);
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(mutoolWords(out), "");
        const SepPlates page = readTiffsepPlates(out, dir / (base ? "b" : "v"), kDpi).at(0);
        std::vector<std::string> kept = kInks;
        if (base)
            kept.erase(std::find(kept.begin(), kept.end(), "Gold"));
        else
            kept = {"Gold"};
        expectPlates(composite, page, kept, true);
    }
}

// A page the run must refuse (RGB paint) after two pages that it separated: the run answers
// failure with the reason alone and the document keeps its four pages, their content and their
// labels.
TEST(PDFToolXSeparations, ARefusedRunLeavesTheDocumentAsItWas) {
    fptest::TempDir dir;
    const std::string page = "20 20 60 60 rectfill showpage\n";
    ASSERT_TRUE(ghostscriptPdf(
        "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
        "/Gold [/Separation /Gold /DeviceCMYK {0 exch dup 0.3 mul exch 0.9 mul 0}] def\n"
        "[ /Label (A-1) /PAGELABEL pdfmark 0.5 0 0 0 setcmykcolor Gold setcolorspace 1 "
        "setcolor " +
            page + "[ /Label (A-2) /PAGELABEL pdfmark 0 0.5 0 0 setcmykcolor " + page +
            "[ /Label (B-1) /PAGELABEL pdfmark 1 0 0 setrgbcolor " + page +
            "[ /Label (B-2) /PAGELABEL pdfmark 0 0 0 1 setcmykcolor " + page,
        dir / "in.pdf"));
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    EXPECT_EQ(tool.CompDocToSeps(nullptr, nullptr), 0);
    EXPECT_TRUE(hasMessage(open.info, 229)) << messages(open.info);
    // The plate is made as a version of the page; the version's own failure note names
    // nothing the user asked for and is not said after the reason.
    EXPECT_FALSE(hasMessage(open.info, 1810)) << messages(open.info);
    EXPECT_EQ(tool.numPages(), 4);
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    EXPECT_EQ(labels(dir / "out.pdf"), labels(dir / "in.pdf"));
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(renderGray(dir / "out.pdf", p, 36).pixels,
                  renderGray(dir / "in.pdf", p, 36).pixels);
    }
}

// argv[1]: folder, argv[2]: the space of the one small object. Three pages of process squares;
// the last also paints a 1 x 1 pt square in that space.
const char* const kOneObjectPages = R"(import sys
folder, kind = sys.argv[1], sys.argv[2]
icc = "/usr/share/color/icc/ghostscript/"
spaces = {
    "DeviceRGB": (b"", b"1 0 0 rg"),
    "DeviceGray": (b"", b"0.5 g"),
    "Lab": (b"/ColorSpace << /CS0 [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>] >>",
            b"/CS0 cs 50 60 40 scn"),
    "ICCBased RGB": (b"/ColorSpace << /CS0 [/ICCBased 7 0 R] >>", b"/CS0 cs 1 0 0 scn"),
    "ICCBased CMYK": (b"/ColorSpace << /CS0 [/ICCBased 7 0 R] >>", b"/CS0 cs 0 1 1 0 scn"),
    "ICCBased Gray": (b"/ColorSpace << /CS0 [/ICCBased 7 0 R] >>", b"/CS0 cs 0.5 scn"),
    "CalGray": (b"/ColorSpace << /CS0 [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] >>",
                b"/CS0 cs 0.5 scn"),
    "CalRGB": (b"/ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>",
               b"/CS0 cs 1 0 0 scn"),
}
res, paint = spaces[kind]
profile = {"ICCBased RGB": ("default_rgb.icc", 3), "ICCBased CMYK": ("default_cmyk.icc", 4),
           "ICCBased Gray": ("default_gray.icc", 1)}.get(kind)
def stream(d, data):
    return d + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
square = b"0.6 0 0 0.1 k 20 20 100 100 re f"
objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"}
for n, r, content in ((3, b"", 6), (4, b"", 6), (5, res, 8)):
    objs[n] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + r + \
        b" >> /Contents %d 0 R >>" % content
objs[6] = stream(b"<<", square)
objs[8] = stream(b"<<", square + b" " + paint + b" 150 150 1 1 re f")
objs[7] = stream(b"<< /N %d" % profile[1], open(icc + profile[0], "rb").read()) if profile else \
    b"<< >>"
out, offs = b"%PDF-1.5\n", {}
for n in sorted(objs):
    offs[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
x, m = len(out), max(objs)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (m + 1)
for n in range(1, m + 1):
    out += b"%010d 00000 n \n" % offs[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (m + 1, x)
open(folder + "/in.pdf", "wb").write(out)
)";

// One 1 x 1 pt square in RGB, calibrated RGB, Lab or an ICC-based RGB or CMYK space on the last of
// three pages refuses the whole run (message 229): no page is separated, the document keeps its
// three pages as they were. A square in an ICC-based or calibrated gray is separated as gray is:
// every plate equals the one tiffsep separates from the same page painting the square in
// DeviceGray.
TEST(PDFToolXSeparations, OneSmallDeviceIndependentObjectRefusesTheWholeDocument) {
    struct Case {
        const char* space;
        bool refused;
    };
    const Case cases[] = {{"DeviceRGB", true},      {"Lab", true},
                          {"ICCBased RGB", true},   {"ICCBased CMYK", true},
                          {"ICCBased Gray", false}, {"CalGray", false},
                          {"CalRGB", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        fptest::TempDir dir;
        fptest::writeFile(dir / "pages.py", kOneObjectPages);
        const auto made = fptest::runProgram(
            {fptest::python3(), (dir / "pages.py").string(), dir.path().string(), c.space});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        ASSERT_EQ(checkAll(dir / "in.pdf"), "");
        ToolOnFile open(dir / "in.pdf");
        PDFToolX tool(*open.tool);
        const int plates = tool.CompDocToSeps(nullptr, nullptr);
        EXPECT_EQ(hasMessage(open.info, 229), c.refused) << messages(open.info);
        if (!c.refused) {
            // Each page's plates, the gray square on the last page's black plate, are the plates
            // tiffsep separates from the composite page.
            ASSERT_GT(plates, 0);
            saveCopy(tool, dir / "seps.pdf");
            // The same pages with the square in DeviceGray: a grey of any kind prints on the
            // black plate.
            const fs::path asGray = dir / "gray" / "in.pdf";
            fs::create_directories(asGray.parent_path());
            ASSERT_EQ(fptest::runProgram({fptest::python3(), (dir / "pages.py").string(),
                                          asGray.parent_path().string(), "DeviceGray"})
                          .exitCode,
                      0);
            const auto composite = readTiffsepPlates(asGray, dir / "c", kDpi);
            const auto pages = readTiffsepPlates(dir / "seps.pdf", dir / "s", kDpi);
            ASSERT_EQ(int(pages.size()), tool.numPages());
            size_t source = 0;
            std::vector<std::string> set;
            for (int p = 0; p < tool.numPages(); ++p) {
                char plate[256] = "";
                ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
                if (std::find(set.begin(), set.end(), plate) != set.end()) {
                    set.clear();
                    ++source;
                }
                set.push_back(plate);
                ASSERT_LT(source, composite.size());
                SCOPED_TRACE(std::to_string(source + 1) + " " + plate);
                expectPlates(composite[source], pages[size_t(p)], {plate}, true, 0);
            }
            EXPECT_EQ(source, 2u);
            continue;
        }
        EXPECT_EQ(plates, 0);
        EXPECT_EQ(tool.numPages(), 3);
        saveCopy(tool, dir / "out.pdf");
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(renderGray(dir / "out.pdf", p, 36).pixels,
                      renderGray(dir / "in.pdf", p, 36).pixels)
                << p;
    }
}

// A page whose Flate content is damaged part-way: the run ends with the page's error at once
// (the content is not read for ever) and leaves the page.
TEST(PDFToolXSeparations, DamagedFlatePageEndsTheRunWithItsError) {
    fptest::TempDir dir;
    std::string art = "%!PS\n<< /PageSize [400 400] >> setpagedevice\n";
    for (int i = 0; i < 300; ++i)
        art += std::to_string(i % 4 == 0 ? 1 : 0) + " " + std::to_string(i % 4 == 1 ? 1 : 0) +
               " 0.5 0 setcmykcolor " + std::to_string(i % 40 * 10) + " " +
               std::to_string(i / 40 * 40) + " 9 38 rectfill\n";
    ASSERT_TRUE(ghostscriptPdf(art + "showpage\n", dir / "in.pdf"));
    for (double at : {0.1, 0.5}) {
        SCOPED_TRACE(at);
        overwriteContentBytes(dir / "in.pdf", dir / "damaged.pdf", 0, at, 16, '\0');
        ToolOnFile open(dir / "damaged.pdf");
        PDFToolX tool(*open.tool);
        EXPECT_EQ(tool.CompDocToSeps(nullptr, nullptr), 0);
        EXPECT_TRUE(open.info.hasErrors());
        EXPECT_EQ(tool.numPages(), 1);
    }
}

namespace {

// One patch of the overprint table: painted by fill or stroke, in Gold or in process colours
// with or without cyan, under an ExtGState of fill and stroke overprint and overprint mode.
struct OverprintCase {
    bool stroke;
    const char* colour; // "gold", "cmyk0" (no cyan) or "cmyk" (some cyan)
    const char* state;  // ExtGState entries besides OPM
    int opm;
};

std::vector<OverprintCase> overprintCases() {
    std::vector<OverprintCase> cases;
    for (bool stroke : {false, true})
        for (const char* colour : {"gold", "cmyk0", "cmyk"})
            for (const char* state : {"", "/op true", "/OP true", "/OP true /op false"})
                for (int opm : {0, 1})
                    cases.push_back({stroke, colour, state, opm});
    return cases;
}

std::string caseName(const OverprintCase& c) {
    return std::string(c.stroke ? "stroke " : "fill ") + c.colour + " [" + c.state + "] OPM " +
           std::to_string(c.opm);
}

constexpr int kCell = 30, kColumns = 8;

// A 70 % cyan page with one patch per case over it, cell by cell; written object by object by
// the script, whose case list the test hands it.
const char* const kOverprintPage = R"(import sys
cases = [l.split("|") for l in sys.argv[2].split(";")]
cell, cols = int(sys.argv[3]), int(sys.argv[4])
rows = (len(cases) + cols - 1) // cols
w, h = cell * cols, cell * rows
body, gs = b"0.7 0 0 0 k 0 0 %d %d re f\n" % (w, h), b""
for i, (stroke, colour, state, opm) in enumerate(cases):
    x, y = i % cols * cell, h - (i // cols + 1) * cell
    gs += b"/G%d << /Type /ExtGState %s /OPM %s >> " % (i, state.encode(), opm.encode())
    op = b"SCN" if stroke == "1" else b"scn"
    paint = {"gold": b"/Gold %s 0.8 %s" % (b"CS" if stroke == "1" else b"cs", op),
             "cmyk0": b"0 0.6 0 0 %s" % (b"K" if stroke == "1" else b"k"),
             "cmyk": b"0.3 0.6 0 0 %s" % (b"K" if stroke == "1" else b"k")}[colour]
    shape = (b"6 w %d %d 14 14 re S" % (x + 8, y + 8)) if stroke == "1" else (b"%d %d 20 20 re f" % (x + 5, y + 5))
    body += b"q /G%d gs %s %s Q\n" % (i, paint, shape)
gold = b"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.3 0.9 0] /N 1 >>]"
res = b"<< /ColorSpace << /Gold " + gold + b" >> /ExtGState << " + gs + b">> >>"
objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s /Contents 4 0 R >>" % (w, h, res),
        4: b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"}
out, offs = b"%PDF-1.4\n", {}
for n in sorted(objs):
    offs[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
x = len(out)
out += b"xref\n0 5\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % offs[n] for n in range(1, 5))
out += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % x
open(sys.argv[1], "wb").write(out)
)";

} // namespace

// Keeping Cyan from a page of patches over 70 % cyan: under every patch the kept plate is the
// composite's (overprinting patches leave the cyan, knocking-out ones cut it), for fill and
// stroke, /op and /OP, both overprint modes, a spot colour and process colours with and without
// cyan; the page as written and as Ghostscript's pdfwrite rewrites it.
TEST(PDFToolXSeparations, FilteredPlateUnderOverprintAndKnockoutEqualsTheComposite) {
    fptest::TempDir dir;
    const std::vector<OverprintCase> cases = overprintCases();
    std::string list;
    for (const OverprintCase& c : cases)
        list += (list.empty() ? "" : ";") + std::string(c.stroke ? "1" : "0") + "|" + c.colour +
                "|" + c.state + "|" + std::to_string(c.opm);
    fptest::writeFile(dir / "page.py", kOverprintPage);
    const auto made = fptest::runProgram({fptest::python3(), (dir / "page.py").string(),
                                          (dir / "script.pdf").string(), list,
                                          std::to_string(kCell), std::to_string(kColumns)});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ASSERT_EQ(fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                  "-sDEVICE=pdfwrite", "-sOutputFile=" + (dir / "gs.pdf").string(),
                                  (dir / "script.pdf").string()})
                  .exitCode,
              0);
    const int width = kCell * kColumns;
    for (const char* source : {"script.pdf", "gs.pdf"}) {
        SCOPED_TRACE(source);
        const fs::path in = dir / source;
        ASSERT_EQ(checkAll(in), "");
        const auto composite = readTiffsepPlates(in, dir / (std::string("c_") + source), kDpi);
        ASSERT_EQ(composite.size(), 1u);
        ToolOnFile open(in);
        PageFilterParams params{0, true, false, nullptr, false, "Cyan", false};
        EXPECT_GT(open.tool->filterPageContents(params), 0) << messages(open.info);
        EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
        const fs::path out = dir / (std::string("cyan_") + source);
        saveCopy(*open.tool, out);
        EXPECT_EQ(checkAll(out), "");
        const auto filtered = readTiffsepPlates(out, dir / (std::string("f_") + source), kDpi);
        ASSERT_EQ(filtered.size(), 1u);
        const std::vector<unsigned char>& want = composite[0].at("Cyan");
        const std::vector<unsigned char>& got = filtered[0].at("Cyan");
        ASSERT_EQ(got.size(), want.size());
        ASSERT_EQ(want.size() % width, 0u);
        const int height = static_cast<int>(want.size() / width);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(caseName(cases[i]));
            const int x0 = static_cast<int>(i) % kColumns * kCell;
            const int y0 = static_cast<int>(i) / kColumns * kCell;
            int worst = 0, wantAt = 0, gotAt = 0;
            for (int y = y0; y < y0 + kCell && y < height; ++y)
                for (int x = x0; x < x0 + kCell; ++x) {
                    const size_t at = static_cast<size_t>(y) * width + x;
                    const int d = std::abs(want[at] - got[at]);
                    if (d > worst)
                        worst = d, wantAt = want[at], gotAt = got[at];
                }
            EXPECT_LE(worst, 2) << "composite " << wantAt << ", filtered " << gotAt;
        }
    }
}

namespace {

// A colour space of the shading-type pages: its PostScript, its component count and four
// colours (the corners of the meshes, the ends of the ramps).
struct MeshSpace {
    const char* name;
    const char* space;
    int components;
    std::vector<std::vector<double>> colours;
};

const MeshSpace kMeshRGB = {"rgb", "/DeviceRGB", 3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}}};
const MeshSpace kMeshSpaces[] = {
    {"cmyk", "/DeviceCMYK", 4, {{1, 0, 0.2, 0}, {0, 1, 0, 0.1}, {0, 0.3, 1, 0}, {0.2, 0, 0, 1}}},
    {"gray", "/DeviceGray", 1, {{0.9}, {0.1}, {0.5}, {0.3}}},
    {"separation",
     "[/Separation /Gold /DeviceCMYK {0 exch dup 0.3 mul exch 0.9 mul 0}]",
     1,
     {{0.2}, {1}, {0.6}, {0}}},
    {"devicen",
     "[/DeviceN [/Teal /Violet] /DeviceCMYK {0 0}]",
     2,
     {{1, 0}, {0, 1}, {0.5, 0.5}, {0.2, 0.8}}},
};

enum class MeshPaint { kSh, kPattern, kForm };
const char* meshPaintName(MeshPaint p) {
    return p == MeshPaint::kSh ? "sh" : p == MeshPaint::kPattern ? "pattern" : "form";
}

std::string numbers(const std::vector<double>& v) {
    std::string s;
    for (double d : v)
        s += (s.empty() ? "" : " ") + std::to_string(d);
    return s;
}

// The shading dictionary of type 1 to 7 in the space, filling the 80 x 80 cell at x, y.
std::string meshShading(int type, const MeshSpace& s, int x, int y) {
    const auto& c = s.colours;
    auto at = [&](int dx, int dy) { return std::to_string(x + dx) + " " + std::to_string(y + dy); };
    std::string d = "<< /ShadingType " + std::to_string(type) + " /ColorSpace " + s.space + " ";
    switch (type) {
    case 1: {
        std::string hex, range;
        for (int k = 0; k < 4; ++k)
            for (double v : c[k]) {
                char b[3];
                std::snprintf(b, sizeof b, "%02X", static_cast<int>(v * 255 + 0.5));
                hex += b;
            }
        for (int i = 0; i < s.components; ++i)
            range += "0 1 ";
        d += "/Domain [0 1 0 1] /Matrix [60 0 0 60 " + at(10, 10) +
             "] /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [" + range +
             "] /Size [2 2] /BitsPerSample 8 /DataSource <" + hex + "> >>";
        break;
    }
    case 2:
    case 3:
        d += std::string("/Coords [") +
             (type == 2 ? at(10, 0) + " " + at(70, 0) : at(40, 40) + " 0 " + at(40, 40) + " 35") +
             "] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [" +
             numbers(c[0]) + "] /C1 [" + numbers(c[1]) + "] /N 1 >>";
        break;
    case 4:
        d += "/DataSource [0 " + at(10, 10) + " " + numbers(c[0]) + " 0 " + at(70, 10) + " " +
             numbers(c[1]) + " 0 " + at(40, 70) + " " + numbers(c[2]) + "]";
        break;
    case 5:
        d += "/VerticesPerRow 2 /DataSource [" + at(10, 10) + " " + numbers(c[0]) + " " +
             at(70, 10) + " " + numbers(c[1]) + " " + at(10, 70) + " " + numbers(c[2]) + " " +
             at(70, 70) + " " + numbers(c[3]) + "]";
        break;
    default: {
        // A square patch: its boundary from the lower left corner up, then (tensor) the four
        // inner points.
        const int boundary[12][2] = {{0, 0},   {0, 20},  {0, 40},  {0, 60}, {20, 60}, {40, 60},
                                     {60, 60}, {60, 40}, {60, 20}, {60, 0}, {40, 0},  {20, 0}};
        const int inner[4][2] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
        d += "/DataSource [0 ";
        for (const auto& p : boundary)
            d += at(10 + p[0], 10 + p[1]) + " ";
        if (type == 7)
            for (const auto& p : inner)
                d += at(10 + p[0], 10 + p[1]) + " ";
        for (int k = 0; k < 4; ++k)
            d += numbers(c[k]) + " ";
        d += "]";
    }
    }
    return d + " >>";
}

// The painting of one shading into its cell: by shfill under a clip, as a shading pattern fill,
// or by shfill inside a form.
std::string meshPainted(const std::string& shading, MeshPaint paint, int x, int y) {
    const std::string cell = std::to_string(x) + " " + std::to_string(y) + " 80 80";
    switch (paint) {
    case MeshPaint::kSh:
        return "gsave " + cell + " rectclip " + shading + " shfill grestore\n";
    case MeshPaint::kPattern:
        return "<< /PatternType 2 /Shading " + shading + " >> matrix makepattern setpattern " +
               std::to_string(x + 5) + " " + std::to_string(y + 5) + " 70 70 rectfill\n";
    case MeshPaint::kForm:
        return "<< /FormType 1 /Matrix [1 0 0 1 0 0] /BBox [" + std::to_string(x) + " " +
               std::to_string(y) + " " + std::to_string(x + 80) + " " + std::to_string(y + 80) +
               "] /PaintProc { pop " + cell + " rectclip " + shading + " shfill } >> execform\n";
    }
    return "";
}

// A 240 x 240 page of the shading types (each in a cell of its own), painted one way, after the
// PostScript of `before`.
std::string meshPage(const MeshSpace& space, MeshPaint paint, const std::vector<int>& types,
                     const std::string& before = "") {
    std::string ps = "%!PS\n<< /PageSize [240 240] >> setpagedevice\n" + before;
    for (size_t i = 0; i < types.size(); ++i) {
        const int x = static_cast<int>(i % 3) * 80, y = static_cast<int>(i / 3) * 80;
        ps += meshPainted(meshShading(types[i], space, x, y), paint, x, y);
    }
    return ps + "showpage\n";
}

} // namespace

// Pages of one DeviceRGB shading of each type 1 to 7 painted by the sh operator, on the page
// ("sh<type>.pdf") and inside a form ("formsh<type>.pdf"), beside a process square; written
// object by object by the script (Ghostscript writes its shfill as a pattern fill).
const char* const kRGBShPages = R"(import sys, struct
def pdf(name, content, res, extra):
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 240] /Resources " + res + b" /Contents 4 0 R >>",
            4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"}
    objs.update(extra)
    out, offs = b"%PDF-1.5\n", {}
    for n in sorted(objs):
        offs[n] = len(out)
        out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
    x, m = len(out), max(objs)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (m + 1)
    for n in range(1, m + 1):
        out += b"%010d 00000 n \n" % offs[n]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (m + 1, x)
    open(sys.argv[1] + "/" + name, "wb").write(out)
def stream(d, data):
    return d + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
def point(x, y):
    return struct.pack(">HH", round(x / 240 * 65535), round(y / 240 * 65535))
def rgb(c):
    return bytes(colours[c])
mesh = b"/BitsPerCoordinate 16 /BitsPerComponent 8 /Decode [0 240 0 240 0 1 0 1 0 1]"
square = [(0, 0), (0, 20), (0, 40), (0, 60), (20, 60), (40, 60), (60, 60), (60, 40), (60, 20),
          (60, 0), (40, 0), (20, 0)]
inner = [(20, 20), (20, 40), (40, 40), (40, 20)]
def shading(t):
    head = b"/ShadingType %d /ColorSpace /DeviceRGB " % t
    if t == 1:
        return {5: b"<< " + head + b"/Domain [0 1 0 1] /Matrix [60 0 0 60 10 10] /Function 6 0 R >>",
                6: stream(b"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
                          b"".join(rgb(c) for c in range(4)))}
    if t in (2, 3):
        coords = b"[10 40 70 40]" if t == 2 else b"[40 40 0 40 40 35]"
        return {5: b"<< " + head + b"/Coords " + coords + b" /Extend [true true] /Function << /FunctionType 2 "
                   b"/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"}
    if t == 4:
        data = b"".join(b"\0" + point(x, y) + rgb(c) for c, (x, y) in enumerate([(10, 10), (70, 10), (40, 70)]))
        return {5: stream(b"<< " + head + mesh + b" /BitsPerFlag 8", data)}
    if t == 5:
        data = b"".join(point(x, y) + rgb(c) for c, (x, y) in enumerate([(10, 10), (70, 10), (10, 70), (70, 70)]))
        return {5: stream(b"<< " + head + mesh + b" /VerticesPerRow 2", data)}
    points = square + (inner if t == 7 else [])
    data = b"\0" + b"".join(point(10 + x, 10 + y) for x, y in points) + b"".join(rgb(c) for c in range(4))
    return {5: stream(b"<< " + head + mesh + b" /BitsPerFlag 8", data)}
process = b"0.5 0 0 0.2 k 170 170 60 60 re f\n"
for t in range(1, 8):
    pdf("sh%d.pdf" % t, process + b"q 0 0 80 80 re W n /Sh0 sh Q\n", b"<< /Shading << /Sh0 5 0 R >> >>", shading(t))
    extra = {k + 1: v for k, v in shading(t).items()}
    extra[6] = extra[6].replace(b"6 0 R", b"7 0 R")
    extra[5] = stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 80 80] /Resources << /Shading << /Sh0 6 0 R >> >>",
                      b"q 0 0 80 80 re W n /Sh0 sh Q")
    pdf("formsh%d.pdf" % t, process + b"q /Fm0 Do Q\n", b"<< /XObject << /Fm0 5 0 R >> >>", extra)
)";

// Every shading type in DeviceRGB, however painted (Ghostscript's shfill on the page and in a
// form, its shading pattern fill, the sh operator on the page and in a form), is refused as RGB
// fills are (message 229), and the document stays as it was.
TEST(PDFToolXSeparations, RGBShadingsAreRefusedAsRGBFillsAre) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "sh.py", kRGBShPages);
    const auto made =
        fptest::runProgram({fptest::python3(), (dir / "sh.py").string(), dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<std::string> names;
    for (MeshPaint paint : {MeshPaint::kSh, MeshPaint::kPattern, MeshPaint::kForm})
        for (int type = 1; type <= 7; ++type) {
            const std::string name =
                std::string("gs_") + meshPaintName(paint) + std::to_string(type);
            // A process square beside the shading: the run has plates to make.
            ASSERT_TRUE(
                ghostscriptPdf(meshPage(kMeshRGB, paint, {type},
                                        "0.5 0 0 0.2 setcmykcolor 170 170 60 60 rectfill\n"),
                               dir / (name + ".pdf")));
            names.push_back(name);
        }
    for (int type = 1; type <= 7; ++type)
        for (const char* stem : {"sh", "formsh"})
            names.push_back(stem + std::to_string(type));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path in = dir / (name + ".pdf");
        ASSERT_EQ(checkAll(in), "");
        ToolOnFile open(in);
        PDFToolX tool(*open.tool);
        EXPECT_EQ(tool.CompDocToSeps(nullptr, nullptr), 0);
        EXPECT_TRUE(hasMessage(open.info, 229)) << messages(open.info);
        EXPECT_EQ(tool.numPages(), 1);
        const fs::path out = dir / (name + "_out.pdf");
        saveCopy(tool, out);
        EXPECT_EQ(checkAll(out), "");
        EXPECT_EQ(renderGray(out, 1, 36).pixels, renderGray(in, 1, 36).pixels);
    }
}

namespace {

struct MeshCase {
    const MeshSpace* space;
    MeshPaint paint;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.space->name << "_" << meshPaintName(c.paint);
}

std::vector<MeshCase> meshCases() {
    std::vector<MeshCase> cases;
    for (const MeshSpace& s : kMeshSpaces)
        for (MeshPaint paint : {MeshPaint::kSh, MeshPaint::kPattern, MeshPaint::kForm})
            cases.push_back({&s, paint});
    return cases;
}

class GhostscriptShadingTypes : public ::testing::TestWithParam<MeshCase> {};

} // namespace

// The seven shading types in process, gray, Separation and DeviceN spaces, painted by shfill,
// as pattern fills and inside forms: each plate page equals the composite's plate, and carries
// no other ink.
TEST_P(GhostscriptShadingTypes, SeparatePlateForPlate) {
    const MeshCase& c = GetParam();
    fptest::TempDir dir;
    const fs::path in = dir / "in.pdf";
    ASSERT_TRUE(ghostscriptPdf(meshPage(*c.space, c.paint, {1, 2, 3, 4, 5, 6, 7}), in));
    ASSERT_EQ(checkAll(in), "");
    const SepPlates composite = readTiffsepPlates(in, dir / "c", kDpi).at(0);
    ToolOnFile open(in);
    PDFToolX tool(*open.tool);
    const int made = tool.CompDocToSeps(nullptr, nullptr);
    EXPECT_GT(made, 0) << messages(open.info);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    const fs::path out = dir / "seps.pdf";
    saveCopy(tool, out);
    EXPECT_EQ(checkAll(out), "");
    EXPECT_EQ(mutoolWords(out), "");
    const std::vector<SepPlates> pages = readTiffsepPlates(out, dir / "s", kDpi);
    ASSERT_EQ(static_cast<int>(pages.size()), made);
    for (int p = 0; p < made; ++p) {
        char plate[256] = "";
        ASSERT_TRUE(tool.getPageSeparation(p, plate, nullptr));
        // Ghostscript divides a mesh of one ink into other pieces than one of four: a few
        // pixels at the pieces' edges differ by 4 levels.
        expectPlates(composite, pages[p], {plate}, true, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(PDFToolXSeparations, GhostscriptShadingTypes,
                         ::testing::ValuesIn(meshCases()),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                             return std::string(info.param.space->name) + "_" +
                                    meshPaintName(info.param.paint);
                         });
