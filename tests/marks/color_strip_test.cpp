// Colour strips: sizes from the inks and label settings, the settings stored with the placed
// form and read back, the page's ink table, and each patch printed on its own separation only
// (Ghostscript's tiffsep plates).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "marks/barcode_pdf_manager.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
const double kFiveMm = 14.173228;

// Cyan, Magenta, Yellow, Black and a spot colour.
std::unique_ptr<SColTable> fiveInks() {
    auto inks = std::make_unique<SColTable>(20);
    inks->addProcessColors();
    const double red[4] = {0, 0.8, 0.9, 0};
    inks->add(std::make_unique<SColor>("Spot Red", 0, 4, red, -1.0));
    return inks;
}

struct StripPage {
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc{1};
    PDFTool tool;
    StripPage()
        : tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        bindHost();
    }
};

CosObj stripOf(PDFXObject* form) {
    return pdfDictGet(pdfDictGet(form->object(), "KRVS_Tools"), "ColorStrip");
}

} // namespace

TEST(ColorStrip, Sizes) {
    const double helveticaCyan =
        PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, 4, "Cyan");
    const double widest =
        PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, 4, "Spot Red");
    ASSERT_GT(widest, helveticaCyan);
    struct Case {
        const char* what;
        bool vertical;
        const char* font;
        double fontSize;
        int content;
        double width, height;
    } cases[] = {
        {"row, no labels", false, "Helvetica", 4, 0, 5 * kFiveMm, kFiveMm},
        {"column, labels", true, "Helvetica", 4, 2, kFiveMm + widest + 0.8, 5 * kFiveMm},
        {"row, labels", false, "Helvetica", 4, 1, 5 * kFiveMm, kFiveMm + widest + 0.8},
        {"font size 0.1", true, "Helvetica", 0.1, 2, kFiveMm, 5 * kFiveMm},
        {"no font", true, "", 4, 2, kFiveMm, 5 * kFiveMm},
    };
    auto inks = fiveInks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColorStripStyle style;
        style.vertical = c.vertical;
        style.font = c.font;
        style.fontSize = c.fontSize;
        style.labelContent = c.content;
        double rect[4];
        FormsPDFManager::GetColorStripSize(*inks, style, rect);
        EXPECT_EQ(rect[0], 0);
        EXPECT_EQ(rect[1], 0);
        EXPECT_NEAR(rect[2], c.width, 1e-4);
        EXPECT_NEAR(rect[3], c.height, 1e-4);
    }
    // Inks printed as process or not at all get no patch.
    inks->at(4)->setOutput(kOutputProcess);
    inks->at(3)->setOutput(kOutputIgnore);
    ColorStripStyle style;
    style.vertical = false;
    style.labelContent = 0;
    double rect[4];
    FormsPDFManager::GetColorStripSize(*inks, style, rect);
    EXPECT_NEAR(rect[2], 3 * kFiveMm, 1e-4);
}

TEST(ColorStrip, SettingsStoredAndReadBack) {
    StripPage p;
    PagePDFManager m(p.tool, 0);
    auto inks = fiveInks();
    inks->at(4)->setAlias("Red");
    inks->at(2)->setOutput(kOutputProcess); // Yellow: no patch, no name
    ColorStripStyle style;
    style.vertical = false;
    style.fontSize = 5;
    style.labelPosition = 1;
    const double at[6] = {1, 0, 0, 1, 50, 60};
    const int index = m.AddColorStrip(*inks, at, style);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(m.IsColorStrip(index));
    CosObj strip = stripOf(m.list()->form(index));
    ASSERT_EQ(CosObjGetType(strip), CosDict);
    CosObj names = pdfDictGet(strip, "CS");
    std::string listed;
    for (int i = 0; i < CosArrayLength(names); ++i)
        listed += std::string(ASAtomGetString(CosNameValue(CosArrayGet(names, i)))) + ",";
    EXPECT_EQ(listed, "Cyan,Magenta,Black,Red,");
    EXPECT_EQ(CosObjGetType(pdfDictGet(strip, "W")), CosReal);

    // A new manager of the page finds the strip and its settings.
    PagePDFManager again(p.tool, 0);
    ASSERT_EQ(again.list()->count(), 1);
    ColorStripStyle read;
    SColTable* pageInks = again.GetColorStripSettings(0, read);
    ASSERT_NE(pageInks, nullptr);
    EXPECT_NEAR(read.patch, kFiveMm, 1e-4);
    EXPECT_FALSE(read.vertical);
    EXPECT_EQ(read.font, "Helvetica");
    EXPECT_NEAR(read.fontSize, 5, 1e-4);
    EXPECT_EQ(read.labelPosition, 1);
    EXPECT_EQ(read.labelContent, 2);
    // The page's inks: the process inks and the spot colour the strip paints, all knockout.
    EXPECT_TRUE(pageInks->contains("Cyan"));
    EXPECT_TRUE(pageInks->contains("Spot Red"));
    for (int i = 0; i < pageInks->getCount(); ++i)
        EXPECT_EQ(pageInks->at(i)->getOverprint(), 1) << pageInks->at(i)->getName();
    EXPECT_EQ(again.GetPageInks(), pageInks); // built once per page
    // The strip's inks are marked in the page's table: a field for each recorded label (the
    // short name "Red" given to the spot ink included), none for Yellow.
    std::map<std::string, int> outputs;
    for (int i = 0; i < pageInks->getCount(); ++i)
        outputs[pageInks->at(i)->getName()] = pageInks->at(i)->getOutput();
    EXPECT_EQ(outputs["Cyan"], kOutputSeparate);
    EXPECT_EQ(outputs["Magenta"], kOutputSeparate);
    EXPECT_EQ(outputs["Yellow"], kOutputProcess);
    EXPECT_EQ(outputs["Black"], kOutputSeparate);
    EXPECT_EQ(outputs["Spot Red"], kOutputSeparate);
    EXPECT_STREQ(pageInks->find("Spot Red")->getAlias(), "Red");

    // Without F the font reads back empty; without a strip the defaults stay.
    pdfDictRemove(stripOf(again.list()->form(0)), "F");
    again.GetColorStripSettings(0, read);
    EXPECT_EQ(read.font, "");
    EXPECT_FALSE(again.IsColorStrip(5));
    again.GetColorStripSettings(5, read);
    EXPECT_EQ(read.font, "Helvetica");
    EXPECT_TRUE(read.vertical);

    p.doc.save(p.dir / "strip.pdf");
    EXPECT_EQ(qpdfCheck(p.dir / "strip.pdf"), "");
}

TEST(ColorStrip, VarnishListSelectsTheInks) {
    StripPage p;
    PagePDFManager m(p.tool, 0);
    auto inks = fiveInks();
    ColorStripStyle style;
    const int index = m.AddColorStrip(*inks, kIdentity, style);
    ASSERT_GE(index, 0);
    CosDoc cos = p.doc.cos();
    CosObj tools = pdfDictGet(m.list()->form(index)->object(), "KRVS_Tools");
    CosObj varnish = CosNewDict(cos, false, 1);
    CosObj listed = CosNewArray(cos, false, 2);
    CosArrayPut(listed, 0, CosNewName(cos, false, ASAtomFromString("Spot Red")));
    CosArrayPut(listed, 1, CosNewName(cos, false, ASAtomFromString("Magenta")));
    pdfDictPut(varnish, "Inks", listed);
    pdfDictPut(tools, "Varnish", varnish);
    ColorStripStyle read;
    SColTable* table = m.GetColorStripSettings(index, read);
    ASSERT_NE(table, nullptr);
    std::map<std::string, int> outputs;
    for (int i = 0; i < table->getCount(); ++i)
        outputs[table->at(i)->getName()] = table->at(i)->getOutput();
    EXPECT_EQ(outputs["Spot Red"], kOutputSeparate);
    EXPECT_EQ(outputs["Magenta"], kOutputSeparate);
    EXPECT_EQ(outputs["Cyan"], kOutputProcess);
    EXPECT_EQ(outputs["Black"], kOutputProcess);
    // The strip's first recorded name becomes the alias of the first listed ink.
    EXPECT_STREQ(table->find("Spot Red")->getAlias(), "Cyan");
}

TEST(ColorStrip, NoPrintedInkNoStrip) {
    StripPage p;
    PagePDFManager m(p.tool, 0);
    auto inks = fiveInks();
    for (int i = 0; i < inks->getCount(); ++i)
        inks->at(i)->setOutput(kOutputProcess);
    EXPECT_EQ(m.AddColorStrip(*inks, kIdentity, ColorStripStyle()), -1);
    EXPECT_TRUE(m.info().hasErrors());
    EXPECT_EQ(m.list()->count(), 0);
}

// Each patch lands on its own plate, at its place in the row; labels in the darkest ink.
TEST(ColorStrip, PatchesOnTheirOwnPlates) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "ghostscript or poppler missing";
    StripPage p;
    PagePDFManager m(p.tool, 0);
    auto inks = fiveInks();
    ColorStripStyle style;
    style.vertical = false;
    style.patch = 20;
    style.fontSize = 6;
    style.labelPosition = 1; // below the row
    const double at[6] = {1, 0, 0, 1, 100, 100};
    ASSERT_GE(m.AddColorStrip(*inks, at, style), 0);
    // Twice on the page, from one ink table: nothing of the first scratch document stays.
    const double at2[6] = {1, 0, 0, 1, 100, 400};
    ASSERT_GE(m.AddColorStrip(*inks, at2, style), 0);
    const fs::path pdf = p.dir / "strip.pdf";
    p.doc.save(pdf);
    ASSERT_EQ(qpdfCheck(pdf), "");
    const std::string text = fptest::runProgram({"pdftotext", pdf.string(), "-"}).out;
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "Spot Red"})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;

    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                        "-sOutputFile=" + (p.dir / "sep.tif").string(), pdf.string()});
    // Per plate: the inked box (x0 y0 x1 y1 in pixels from the top left) of the upper strip.
    const std::string script =
        "import sys, glob, PIL.Image as I\n"
        "for f in sorted(glob.glob(sys.argv[1] + '/sep(*).tif')):\n"
        "    im = I.open(f).convert('L'); w, h = im.size; px = im.load()\n"
        "    pts = [(x, y) for y in range(0, h // 2) for x in range(w) if px[x, y] < 128]\n"
        "    name = f[f.index('(') + 1:f.rindex(')')]\n"
        "    if pts: print(name + '|', min(p[0] for p in pts), min(p[1] for p in pts),"
        " max(p[0] for p in pts), max(p[1] for p in pts))\n";
    const std::string out =
        fptest::runProgram({fptest::python3(), "-c", script, p.dir.path().string()}).out;
    std::map<std::string, std::string> boxes;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        const size_t split = line.find('|');
        if (split != std::string::npos)
            boxes[line.substr(0, split)] = line.substr(split + 1);
        start = end == std::string::npos ? out.size() : end + 1;
    }
    // The strip is 100 wide, patches at the top (labels below): page y 400 + label room.
    const double labelRoom =
        double(PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, 6, "Spot Red")) +
        0.2 * 6;
    const double top = 792 - (400 + labelRoom + 20);
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Spot Red"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(boxes.count(names[i])) << out;
        std::vector<std::vector<double>> rows = fptest::numberRows(boxes[names[i]]);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 4u) << boxes[names[i]];
        const double x0 = 100 + (i == 3 ? 4 : i) * 20;
        EXPECT_NEAR(rows[0][0], x0, 1.5);
        EXPECT_NEAR(rows[0][2], x0 + 20, 1.5);
        EXPECT_NEAR(rows[0][1], top, 1.5);
        EXPECT_NEAR(rows[0][3], top + 20, 1.5);
    }
    // Black holds its patch and every label, below the patches.
    ASSERT_TRUE(boxes.count("Black")) << out;
    std::vector<std::vector<double>> black = fptest::numberRows(boxes["Black"]);
    ASSERT_EQ(black.size(), 1u);
    EXPECT_NEAR(black[0][1], top, 1.5);
    EXPECT_GT(black[0][3], top + 20 + 5);
}
