// What the versioning window shows of a page, over ReportLab leaflets (shared CMYK art, the
// language text in the spot ink "Text Black"): the display types' documents judged by their
// inks, pdftotext and mutool renders beside the source pages; the views of three versions in
// one file; the highlight page of what a version paints at 0 % (pdftoppm pixels); the version
// inks hidden from a renderer's table; the device-independent colour warning (pikepdf adds Lab,
// ICC and Indexed spaces with a Debian profile).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"
#include "support/test_support.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "toolui/tool_run_context.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

VersionOptions viewOptions() {
    return VersionOptions(0, 0, 1.0, 0, 0, 0, 0);
}

// The text of one page (1-based).
std::string viewText(const fs::path& file, int page = 1) {
    const std::string p = std::to_string(page);
    return fptest::runProgram({"pdftotext", "-f", p, "-l", p, "-layout", file.string(), "-"}).out;
}

// The largest gray difference of page a of one file and page b of another at 36 dpi.
int viewRenderDiff(const fs::path& a, int pageA, const fs::path& b, int pageB) {
    const doctest::Gray x = doctest::renderGray(a, pageA, 36);
    const doctest::Gray y = doctest::renderGray(b, pageB, 36);
    if (x.pixels.empty() || x.pixels.size() != y.pixels.size())
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < x.pixels.size(); ++i)
        worst = std::max(worst, std::abs(x.pixels[i] - y.pixels[i]));
    return worst;
}

std::vector<std::string> viewInks(PDFTool& tool, int page) {
    SColTable table(20);
    tool.getUsedColors(&table, page, page);
    return table.getNames(false);
}

bool viewHas(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

// Saves one page of a view document (all pages are saved; page is only checked).
fs::path viewSave(PDFTool& tool, const fs::path& file) {
    doctest::saveCopy(tool, file);
    return file;
}

struct ViewSetup {
    ViewSetup(const std::vector<verstest::LeafletSpec>& leaflets, const char* start) {
        costest::bindHost();
        made = verstest::makeLeaflets(folder, leaflets);
        prepared = made && engine.scanFolder(folder.string(), start) && engine.checkPageCounts() &&
                   engine.collectInks(&inks);
        engine.dropUnselected();
        engine.assignRoles();
    }
    int index(const std::string& name) const {
        for (int j = 0; j < engine.count(); ++j)
            if (engine.name(j) == name)
                return j;
        return -1;
    }
    fptest::TempDir dir;
    fs::path folder = dir / "set";
    AnyInfo info;
    VersEngine engine{&info, FilePath(dir.path().c_str())};
    SColTable inks{20};
    bool made = false, prepared = false;
};

const std::vector<verstest::LeafletSpec> kViewLeaflets = {
    {"Leaflet_EN.pdf", "EN"}, {"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true}};

// RGB pixels of a page (1-based) at 36 dpi through pdftoppm.
struct ViewRgb {
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    const unsigned char* at(int x, int y) const {
        return &bytes[(static_cast<size_t>(y) * width + x) * 3];
    }
};

ViewRgb viewRenderRgb(const fs::path& pdf, int page, const fs::path& dir) {
    ViewRgb out;
    const fs::path stem = dir / "rgb";
    const std::string p = std::to_string(page);
    if (fptest::runProgram({"pdftoppm", "-r", "36", "-f", p, "-l", p, "-singlefile", pdf.string(),
                            stem.string()})
            .exitCode != 0)
        return out;
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (magic != "P6" || out.width <= 0 || out.height <= 0)
        return ViewRgb{};
    out.bytes.resize(static_cast<size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
    return out;
}

} // namespace

TEST(VersViews, TheDisplayTypesShowTheMastersAndTheComparedVersionsParts) {
    ViewSetup s(kViewLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    const int en = s.index("Leaflet_EN.pdf"), de = s.index("Leaflet_DE.pdf");
    ASSERT_EQ(s.engine.masterIndex(), en);
    ASSERT_EQ(s.engine.comparedIndex(), de);
    const VersionOptions options = viewOptions();
    const fs::path enFile = s.folder / "Leaflet_EN.pdf", deFile = s.folder / "Leaflet_DE.pdf";
    // Once without parts (the views reduce their page themselves), once over built parts.
    for (bool withParts : {false, true}) {
        SCOPED_TRACE(withParts ? "over the parts" : "without parts");
        if (withParts)
            ASSERT_TRUE(s.engine.prepareAll(3, 1, &s.inks, options, nullptr, nullptr,
                                            VersEngine::VersionParts::Kept))
                << doctest::messages(s.info);
        ASSERT_TRUE(s.engine.buildViewPages(1, &s.inks, &options, VersEngine::kBothViews))
            << doctest::messages(s.info);
        const fs::path out = s.dir / (withParts ? "parts" : "plain");
        fs::create_directories(out);
        int page = 1;
        EXPECT_EQ(s.engine.getViewDocument(1, &page), s.engine.document(en));
        EXPECT_EQ(page, 1);
        page = 1;
        EXPECT_EQ(s.engine.getViewDocument(2, &page), s.engine.document(de));
        EXPECT_EQ(page, 1);
        // Each display type's plates: the version ink's as the source page that paints the
        // text (none: blank), the process inks' as the page whose art lies under it.
        const auto enPlates = doctest::readTiffsepPlates(enFile, out / "en");
        const auto dePlates = doctest::readTiffsepPlates(deFile, out / "de");
        ASSERT_EQ(enPlates.size(), 2u);
        ASSERT_EQ(dePlates.size(), 2u);
        const struct {
            int type;
            const doctest::SepPlates* text; // null: no version ink
            const doctest::SepPlates* art;
        } cases[] = {
            {3, &enPlates[1], &enPlates[1]},
            {4, &dePlates[1], &enPlates[1]},
            {5, nullptr, &enPlates[1]},
            {6, nullptr, &dePlates[1]},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.type);
            page = 1;
            PDFTool* doc = s.engine.getViewDocument(c.type, &page);
            ASSERT_NE(doc, nullptr) << doctest::messages(s.info);
            EXPECT_EQ(page, 0);
            EXPECT_EQ(viewHas(viewInks(*doc, page), "Text Black"), c.text != nullptr);
            const fs::path file = viewSave(*doc, out / ("type" + std::to_string(c.type) + ".pdf"));
            EXPECT_EQ(costest::qpdfCheck(file), "");
            const auto plates =
                doctest::readTiffsepPlates(file, out / ("plates" + std::to_string(c.type)));
            ASSERT_FALSE(plates.empty());
            const doctest::SepPlates& shown = plates[static_cast<size_t>(page)];
            auto text = shown.find("Text Black");
            if (c.text)
                EXPECT_LE(doctest::maxDiff(text->second, c.text->at("Text Black")), 2);
            else
                EXPECT_TRUE(text == shown.end() || doctest::blank(text->second));
            for (const char* process : {"Cyan", "Magenta", "Yellow"})
                EXPECT_LE(doctest::maxDiff(shown.at(process), c.art->at(process)), 2) << process;
            // Asked again for the same page, the overlay is the cached one.
            int again = 1;
            EXPECT_EQ(s.engine.getViewDocument(c.type, &again), doc);
        }
        // Type 3 renders like the master's page.
        page = 1;
        EXPECT_LE(viewRenderDiff(viewSave(*s.engine.getViewDocument(3, &page), out / "t3.pdf"), 1,
                                 enFile, 2),
                  2);
        // The base of DE's page 2 has the moved box, the master's has not.
        page = 1;
        const fs::path masterBase = viewSave(*s.engine.getViewDocument(5, &page), out / "m5.pdf");
        page = 1;
        const fs::path sideBase = viewSave(*s.engine.getViewDocument(6, &page), out / "s6.pdf");
        EXPECT_GT(viewRenderDiff(masterBase, 1, sideBase, 1), 50);
        // Another page: the views follow it.
        page = 0;
        PDFTool* first = s.engine.getViewDocument(3, &page);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(viewText(viewSave(*first, out / "p1.pdf")).find("EN 1"), std::string::npos);
        EXPECT_LE(viewRenderDiff(out / "p1.pdf", 1, enFile, 1), 2);
        s.engine.freeViews(VersEngine::kBothViews);
    }
}

TEST(VersViews, ThreeVersionsInOneFileShowTheVersionOverTheFirstVersionsBase) {
    costest::bindHost();
    fptest::TempDir dir;
    ASSERT_TRUE(verstest::makeLeaflets(dir.path(), {{"a.pdf", "EN"}, {"b.pdf", "FR"}, {"c.pdf", "DE"}}));
    fs::create_directories(dir / "set");
    ASSERT_EQ(fptest::runProgram({"qpdf", "--empty", "--pages", (dir / "a.pdf").string(),
                                  (dir / "b.pdf").string(), (dir / "c.pdf").string(), "--",
                                  (dir / "set" / "All.pdf").string()})
                  .exitCode,
              0);
    AnyInfo info;
    VersEngine engine(&info, FilePath(dir.path().c_str()));
    engine.setMode(VersEngine::kOneFile);
    engine.setPagesPerVersion(2);
    ASSERT_TRUE(engine.scanFolder((dir / "set").string(), "All.pdf"));
    SColTable inks(20);
    ASSERT_TRUE(engine.collectInks(&inks));
    engine.assignRoles();
    const VersionOptions options = viewOptions();
    // Page 4 is FR's second page: the master's view is of page 2, the compared one of page 4.
    ASSERT_TRUE(engine.buildViewPages(3, &inks, &options, VersEngine::kBothViews))
        << doctest::messages(info);
    const auto frPlates = doctest::readTiffsepPlates(dir / "b.pdf", dir / "fr");
    ASSERT_EQ(frPlates.size(), 2u);
    const struct {
        int type, page;
        const char* text;
    } cases[] = {{1, 1, "EN 2"}, {2, 3, "FR 2"}, {3, 0, "EN 2"}, {4, 0, "FR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        int page = 3;
        PDFTool* doc = engine.getViewDocument(c.type, &page);
        ASSERT_NE(doc, nullptr) << doctest::messages(info);
        EXPECT_EQ(page, c.page);
        const fs::path file = dir / ("one" + std::to_string(c.type) + ".pdf");
        doctest::saveCopy(*doc, file);
        const std::string text = fptest::runProgram({"pdftotext", "-f", std::to_string(page + 1),
                                                     "-l", std::to_string(page + 1),
                                                     file.string(), "-"})
                                     .out;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        if (c.type == 4) {
            // FR's text over the master's art (the base part keeps its text unpainted, so the
            // text layer alone tells little).
            const auto plates = doctest::readTiffsepPlates(file, dir / "one4");
            ASSERT_EQ(plates.size(), 1u);
            EXPECT_LE(doctest::maxDiff(plates[0].at("Text Black"), frPlates[1].at("Text Black")), 2);
        }
    }
    // The set's base file is missing in this layout: a base-file display has nothing to show.
    engine.setMode(VersEngine::kBaseAndOneFile);
    int page = 3;
    EXPECT_EQ(engine.getViewDocument(9, &page), nullptr);
}

TEST(VersViews, TheHighlightPageShowsWhatTheVersionPaintsAtZeroInTheHighlightColour) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path folder = dir / "set";
    fs::create_directories(folder);
    // EN: cyan art, the language text and a box in the version ink at 0 %; DE the plain leaflet.
    const char* script = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
c = canvas.Canvas(sys.argv[1], pagesize=(288, 288))
c.setFillColor(CMYKColor(0.8, 0.1, 0, 0))
c.rect(144, 144, 100, 100, fill=1, stroke=0)
c.setFillColor(CMYKColorSep(0, 0, 0, 1, spotName='Text Black', density=1))
c.setFont('Helvetica', 24)
c.drawString(20, 260, 'EN 1')
c.setFillColor(CMYKColorSep(0, 0, 0, 1, spotName='Text Black', density=0))
c.rect(20, 20, 80, 80, fill=1, stroke=0)
c.showPage()
c.save()
)PY";
    ASSERT_EQ(verstest::python(script, {(folder / "H_EN.pdf").string()}).exitCode, 0);
    ASSERT_TRUE(verstest::makeLeaflets(folder, {{"H_DE.pdf", "DE", 1, 288, 288}}));
    AnyInfo info;
    VersEngine engine(&info, FilePath(dir.path().c_str()));
    ASSERT_TRUE(engine.scanFolder(folder.string(), "H_EN.pdf"));
    SColTable inks(20);
    ASSERT_TRUE(engine.collectInks(&inks));
    engine.assignRoles();
    ASSERT_EQ(engine.name(engine.masterIndex()), "H_EN.pdf");
    const VersionOptions options = viewOptions();
    ASSERT_TRUE(engine.buildViewPages(0, &inks, &options, VersEngine::kBothViews));
    int page = 0;
    EXPECT_EQ(engine.getHighlightDocument(5, &page), nullptr) << "highlighting is off";
    const double red[3] = {1, 0, 0};
    engine.setHighlight(true, red);
    page = 0;
    PDFTool* view = engine.getHighlightDocument(5, &page);
    ASSERT_NE(view, nullptr) << doctest::messages(info);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(view->numPages(), 3);
    const fs::path file = dir / "highlight.pdf";
    doctest::saveCopy(*view, file);
    EXPECT_EQ(costest::qpdfCheck(file), "");
    const ViewRgb rgb = viewRenderRgb(file, 3, dir.path());
    ASSERT_EQ(rgb.width, 144);
    ASSERT_EQ(rgb.height, 144);
    // Pixels at 36 dpi (half a point each): the 0 % box is red, the cyan box and the text
    // white, as is what lies outside them.
    const struct {
        const char* what;
        int x, y;
        unsigned char r, g, b;
    } points[] = {
        {"0 % box", 30, 114, 255, 0, 0},
        {"cyan box", 97, 47, 255, 255, 255},
        {"text", 11, 10, 255, 255, 255},
        {"empty", 130, 130, 255, 255, 255},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        const unsigned char* px = rgb.at(p.x, p.y);
        EXPECT_NEAR(px[0], p.r, 3);
        EXPECT_NEAR(px[1], p.g, 3);
        EXPECT_NEAR(px[2], p.b, 3);
    }
    // Asked again, the view keeps its one highlight page.
    page = 0;
    EXPECT_EQ(engine.getHighlightDocument(5, &page), view);
    EXPECT_EQ(view->numPages(), 3);
    // A table without version inks gives no highlight page.
    SColTable noVersion(inks);
    for (int k = 0; k < noVersion.getCount(); ++k)
        noVersion.at(k)->setLayer(0);
    ASSERT_TRUE(engine.buildViewPages(0, &noVersion, &options, {.master = true}));
    page = 0;
    EXPECT_EQ(engine.getHighlightDocument(5, &page), nullptr);
}

TEST(VersViews, HiddenVersionInksAreIgnoredInTheRenderersTable) {
    ViewSetup s(kViewLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared);
    const VersionOptions options = viewOptions();
    ASSERT_TRUE(s.engine.buildViewPages(0, &s.inks, &options, {}));
    SColTable table(20);
    s.engine.addHiddenInks(&table);
    EXPECT_EQ(table.getCount(), 0) << "the version inks are shown";
    s.engine.setHideVersionInks(true);
    s.engine.addHiddenInks(&table);
    ASSERT_EQ(table.getCount(), s.inks.countLayer(1));
    ASSERT_NE(table.find("Text Black"), nullptr);
    EXPECT_EQ(table.find("Text Black")->getOutput(), kOutputIgnore);
    EXPECT_EQ(table.find("Cyan"), nullptr);
    // The set's own table is untouched.
    EXPECT_NE(s.inks.find("Text Black")->getOutput(), kOutputIgnore);
}

TEST(VersViews, DeviceIndependentColoursAreFoundAndWarnedAbout) {
    costest::bindHost();
    fptest::TempDir dir;
    ASSERT_TRUE(verstest::makeLeaflets(dir.path(), {{"plain.pdf", "EN", 1}}));
    // pikepdf adds one colour space (or an image in one) to a copy of the leaflet.
    const char* script = R"PY(
import sys, pikepdf
src, out, kind, profile = sys.argv[1:5]
pdf = pikepdf.open(src)
page = pdf.pages[0]
res = page.obj.Resources
icc = pdf.make_stream(open(profile, 'rb').read())
icc.N = 3
spaces = {
    'lab': pikepdf.Array([pikepdf.Name.Lab, pikepdf.Dictionary(WhitePoint=[0.9505, 1, 1.089])]),
    'icc': pikepdf.Array([pikepdf.Name.ICCBased, icc]),
    'indexed': pikepdf.Array([pikepdf.Name.Indexed, pikepdf.Array([pikepdf.Name.ICCBased, icc]), 1, pikepdf.String(b'\x00\x00\x00\xff\xff\xff')]),
    'separation': pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/Gold'), pikepdf.Array([pikepdf.Name.Lab, pikepdf.Dictionary(WhitePoint=[0.9505, 1, 1.089])]), pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[100, 0, 0], C1=[60, 20, 40], N=1))]),
}
if kind == 'image':
    image = pdf.make_stream(b'\x80\x40\x20', Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=1, Height=1, BitsPerComponent=8, ColorSpace=pikepdf.Array([pikepdf.Name.ICCBased, icc]))
    if '/XObject' not in res:
        res.XObject = pikepdf.Dictionary()
    res.XObject.Im9 = image
    page.obj.Contents = pdf.make_stream(page.obj.Contents.read_bytes() + b'\nq 10 0 0 10 5 5 cm /Im9 Do Q\n')
elif kind != 'none':
    if '/ColorSpace' not in res:
        res.ColorSpace = pikepdf.Dictionary()
    res.ColorSpace.CSX = spaces[kind]
    values = {'lab': b'50 0 0', 'icc': b'0.5 0.5 0.5', 'indexed': b'1', 'separation': b'0.5'}[kind]
    page.obj.Contents = pdf.make_stream(page.obj.Contents.read_bytes() + b'\n/CSX cs ' + values + b' sc 5 5 10 10 re f\n')
pdf.save(out)
)PY";
    const struct {
        const char* kind;
        bool found;
    } cases[] = {{"none", false}, {"lab", true}, {"icc", true}, {"indexed", true},
                 {"image", true}, {"separation", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path out = dir / (std::string(c.kind) + ".pdf");
        ASSERT_EQ(verstest::python(script, {(dir / "plain.pdf").string(), out.string(), c.kind,
                                            "/usr/share/color/icc/sRGB.icc"})
                      .exitCode,
                  0);
        AnyInfo info;
        PDFTool tool(FilePath(out.c_str()), &info);
        EXPECT_EQ(tool.usesDeviceIndependentColors(0, 0), c.found);
        EXPECT_FALSE(tool.usesDeviceIndependentColors(1, 1)) << "past the last page";
    }
    // The settings model warns once (229, severity 1) when a document of the set uses them.
    const fs::path folder = dir / "set";
    fs::create_directories(folder);
    fs::copy_file(dir / "plain.pdf", folder / "L_EN.pdf");
    fs::copy_file(dir / "lab.pdf", folder / "L_DE.pdf");
    fs::copy_file(dir / "icc.pdf", folder / "L_FR.pdf");
    ToolRunContext run(nullptr);
    VersionData model;
    model.InitSettings();
    model.documentFolder = folder.string();
    ASSERT_TRUE(model.AttachDocument(&run, nullptr));
    ASSERT_TRUE(model.engine()->openDocuments(VersEngine::Entries::All, nullptr, nullptr))
        << doctest::messages(*run.info());
    run.info()->clear();
    model.CheckColourWarnings(false);
    EXPECT_EQ(doctest::codes(*run.info()), std::vector<int>{229});
    model.DetachDocument();
}

TEST(VersViews, HandingOverInksAndOptionsKeepsTheRunsMessages) {
    ViewSetup s(kViewLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared);
    const VersionOptions options = viewOptions();
    s.info.addMessage(kInfoWarning, 225, nullptr, kInfoAddNew);
    ASSERT_TRUE(s.engine.buildViewPages(0, &s.inks, &options, {}));
    EXPECT_EQ(doctest::codes(s.info), std::vector<int>{225}) << "no view was built";
    // Building a view starts with an empty list.
    ASSERT_TRUE(s.engine.buildViewPages(0, &s.inks, &options, {.master = true}));
    EXPECT_EQ(s.info.count(), 0);
}
