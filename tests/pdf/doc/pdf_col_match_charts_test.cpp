// Test charts and colour sheets: layout by the Testchart records and mutool renders, texts by
// pdftotext, measurement files by Little CMS's IT8 parser, documents by qpdf, mutool and
// Ghostscript.
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/chart_page.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// An inch is 25.4 mm or 72 points, so 20 * mm is about 56.7. Sizes in these tests are written in
// millimetres and multiplied by this wherever PDF units are wanted.
constexpr double mm = 72.0 / 25.4;

std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

// A generated X.pdf in its own temporary folder with a tool opened on it. The document has one
// page unless told otherwise, so the charts appended to it start at page index 1, and the files
// written beside it land in the same folder.
struct Chart {
    explicit Chart(int pages = 1) {
        bindHost();
        makePdf(dir / "X.pdf", pages);
        tool = std::make_unique<PDFColMatch>(FilePath((dir / "X.pdf").c_str()), FilePath(),
                                             FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                                             FilePath());
    }
    // Takes a zero-based index. The page handle is released before the return; the dictionary
    // belongs to the document, so callers have nothing to release.
    CosObj page(int n) {
        PDPage p = PDDocAcquirePage(tool->getPDDoc(), n);
        CosObj obj = PDPageGetCosObj(p);
        PDPageRelease(p);
        return obj;
    }
    CosObj record(int n) { return pdfDictGet(pdfDictGet(page(n), "KRVS_Tools"), "Testchart"); }
    int recordInt(int n, const char* key) { return CosIntegerValue(pdfDictGet(record(n), key)); }
    double pageWidth(int n) {
        double box[4];
        tool->getPageBox(n, "MediaBox", box);
        return box[2] - box[0];
    }
    double pageHeight(int n) {
        double box[4];
        tool->getPageBox(n, "MediaBox", box);
        return box[3] - box[1];
    }
    // External programs read a file, not the open document, so the checks of drawing and text work
    // on this copy. Those programs count pages from 1: the chart at index 1 here is page 2 for
    // them.
    fs::path saved() {
        const fs::path file = dir / "saved.pdf";
        saveCopy(*tool, file);
        return file;
    }
    fptest::TempDir dir;
    AnyInfo info;
    // Declared last, so it is destroyed first, while the message list it points to and the folder
    // with its file still exist.
    std::unique_ptr<PDFColMatch> tool;
};

std::unique_ptr<SColor> cmyk(const char* name, double c, double m, double y, double k) {
    const double v[4] = {c, m, y, k};
    return std::make_unique<SColor>(name, 0, 4, v, -1.0);
}

// Only the first colour has ink, full black; the others are blank. A render then shows where the
// layout puts its first patch and that the neighbour is another one.
SColTable colours(int n) {
    SColTable t(n + 2);
    for (int i = 0; i < n; ++i) {
        const std::string name = "Spot " + std::to_string(i + 1);
        t.add(i == 0 ? cmyk(name.c_str(), 0, 0, 0, 1) : cmyk(name.c_str(), 0, 0, 0, 0));
    }
    return t;
}

// The size of the first text set in the font (from "/F 1 Tf\n<size> 0 0 <size> ...").
double firstSize(const std::string& content, const char* font) {
    const std::string key = std::string("/") + font + " 1 Tf\n";
    const size_t at = content.find(key);
    if (at == std::string::npos)
        return -1;
    // atof reads the number right behind the key and stops at the next space, so "12 0 0 12" gives
    // 12. A font that does not occur gives -1, which no expected size comes near.
    return std::atof(content.c_str() + at + key.size());
}

} // namespace

TEST(ChartPages, ColourSheetRowsColumnsAndPages) {
    Chart c;
    // The width leaves nothing over: a 10 mm margin on each side, four patches of 20 mm and three
    // gaps of 5 mm make exactly 115 mm.
    const SColTable list = colours(10);
    // Four columns and two rows fit; ten colours make two pages, the last of one row.
    ASSERT_TRUE(c.tool->createColorSheet(
        list, "Sheet", 115 * mm, 80 * mm, 20 * mm, 5 * mm, 0, 0,
        PDFColMatch::PatchValues::AsDefined, PDFColMatch::PatchSpaces::Shared,
        PDFColMatch::NameLabels::Omitted, PDFColMatch::ValueLabels::Omitted))
        << messages(c.info);
    ASSERT_EQ(c.tool->numPages(), 3);
    struct Page {
        int n;
        int rows;
        int patches;
    };
    for (const Page& p : {Page{1, 2, 8}, Page{2, 1, 2}}) {
        SCOPED_TRACE(p.n);
        // The short last page keeps the full width and the four columns; only its row and patch
        // counts drop.
        EXPECT_NEAR(c.pageWidth(p.n), 115 * mm, 1e-3);
        EXPECT_EQ(c.recordInt(p.n, "NCol"), 4);
        EXPECT_EQ(c.recordInt(p.n, "NRow"), p.rows);
        EXPECT_EQ(c.recordInt(p.n, "NPatch"), p.patches);
        EXPECT_EQ(stringValue(pdfDictGet(c.record(p.n), "Version")), "21.00.018");
        EXPECT_NEAR(CosFloatValue(pdfDictGet(c.record(p.n), "PDist")), 5 * mm, 1e-3);
        // PDist and iSis tell the two kinds of chart apart: a colour sheet records its gap and no
        // iSis, a test chart the reverse.
        EXPECT_FALSE(CosDictKnown(c.record(p.n), ASAtomFromString("iSis")));
    }
    const fs::path file = c.saved();
    EXPECT_EQ(checkAll(file), "");
    // The first patch (black) sits at x 10 mm, y 40 mm; the second (no ink) beside it.
    Gray g = renderGray(file, 2, 72);
    // At 72 dpi one pixel is one point, so millimetres times mm give pixel positions. An empty
    // image ends the test before any pixel is read.
    ASSERT_GT(g.width, 0);
    const int h = g.height;
    // Image rows run down from the top while the layout is measured from the bottom, hence h minus
    // the height. The patch spans 10 to 30 mm across and 40 to 60 mm up, so this samples its
    // centre; the next patch starts at 35 mm and has its centre at 45.
    EXPECT_LT(g.at(int(20 * mm), h - int(50 * mm)), 40);
    EXPECT_GT(g.at(int(45 * mm), h - int(50 * mm)), 240);
    // No room for one cell after three gaps: one column, the sheet 4 gaps + a patch wide.
    Chart narrow;
    ASSERT_TRUE(narrow.tool->createColorSheet(
        list, "Narrow", 10 * mm, 200 * mm, 20 * mm, 5 * mm, 0, 0,
        PDFColMatch::PatchValues::AsDefined, PDFColMatch::PatchSpaces::Shared,
        PDFColMatch::NameLabels::Omitted, PDFColMatch::ValueLabels::Omitted));
    EXPECT_NEAR(narrow.pageWidth(1), 40 * mm, 1e-3);
    EXPECT_EQ(narrow.recordInt(1, "NCol"), 1);
}

TEST(ChartPages, LabelsTitlesAndNotices) {
    Chart c;
    SColTable list;
    list.add(cmyk("PANTONE 485 C", 0, 0.95, 1, 0));
    auto aliased = cmyk("Spot B", 0.2, 0.4, 0.6, 0.8);
    aliased->setAlias("Bronze");
    list.add(std::move(aliased));
    const double lab[3] = {48, 72, 42};
    list.add(std::make_unique<SColor>("Lab Red", nullptr, lab, 0, -1.0, nullptr, nullptr));
    ASSERT_TRUE(c.tool->createColorSheet(
        list, "Labels", 200 * mm, 120 * mm, 20 * mm, 5 * mm, 8, 0,
        PDFColMatch::PatchValues::AsDefined, PDFColMatch::PatchSpaces::Shared,
        PDFColMatch::NameLabels::Written, PDFColMatch::ValueLabels::Written))
        << messages(c.info);
    const fs::path file = c.saved();
    EXPECT_EQ(checkAll(file), "");
    auto text = fptest::runProgram({"pdftotext", "-f", "2", "-l", "2", file.string(), "-"});
    // CMYK fractions are labelled as percentages, 0.95 as 95, and Lab values as given. The two
    // PANTONE sentences go with a list that has such a name; the second sheet, with plain names,
    // must not carry them.
    for (const char* t : {"Tovanex Testchart - Labels", "CMYK 0,95,100,0", "PANTONE 485 C",
                          "CMYK 20,40,60,80", "Bronze", "Lab 48,72,42", "Lab Red",
                          "PANTONE Colors displayed here may not match PANTONE-identified "
                          "standards.",
                          "Consult current PANTONE Color Publications for accurate color.",
                          "1/1 200.0 x 120.0 mm #3"})
        EXPECT_NE(text.out.find(t), std::string::npos) << t << "\n" << text.out;
    // The footer is drawn with two spaces between its parts, which the extracted text above shows
    // as one, so the exact string is looked up in the page content.
    EXPECT_NE(contentText(c.page(1)).find("(1/1  200.0 x 120.0 mm  #3)Tj"), std::string::npos);
    // A title wider than the page less 23 mm is set smaller, the small texts in the same ratio.
    Chart wide;
    const std::string longTitle(60, 'W');
    SColTable plain = colours(2);
    ASSERT_TRUE(wide.tool->createColorSheet(
        plain, longTitle.c_str(), 100 * mm, 120 * mm, 20 * mm, 5 * mm, 0, 3,
        PDFColMatch::PatchValues::AsDefined, PDFColMatch::PatchSpaces::Shared,
        PDFColMatch::NameLabels::Omitted, PDFColMatch::ValueLabels::Omitted));
    const std::string content = contentText(wide.page(1));
    const double titleSize = firstSize(content, "F1");
    const double footer = firstSize(content, "F2");
    // Measures the whole title, prefix included, at its normal 12 points. The free width, 77 mm or
    // about 218 points, divided by this is the factor for both fonts: 12 times it for the title,
    // 10 times it for the footer.
    const double width = static_cast<double>(
        PDFTool::getTextWidth("Helvetica-Bold", PDFTool::TextEncoding::WinAnsi, 12,
                              ("Tovanex Testchart - " + longTitle).c_str()));
    const double scale = (100 * mm - 23 * mm) / width;
    EXPECT_NEAR(titleSize, 12 * scale, 0.06);
    EXPECT_NEAR(footer, 10 * scale, 0.06);
    EXPECT_EQ(content.find("PANTONE Colors"), std::string::npos);
}

TEST(ChartPages, TestChartGeometryAndFiles) {
    Chart c;
    const SColTable list = colours(10);
    // 50 mm is raised to 60 mm; one column of 20 mm gives 43 mm, so two columns and 63 mm.
    ASSERT_TRUE(c.tool->createTestChart(list, "Chart", fogra().c_str(), 50 * mm, 100 * mm, 20 * mm,
                                        0, PDFColMatch::PatchValues::AsDefined,
                                        PDFColMatch::PatchSpaces::Shared,
                                        PDFColMatch::ChartWidth::Standard))
        << messages(c.info);
    ASSERT_EQ(c.tool->numPages(), 3);
    struct Page {
        int n;
        int rows;
        int patches;
    };
    for (const Page& p : {Page{1, 3, 6}, Page{2, 2, 4}}) {
        SCOPED_TRACE(p.n);
        EXPECT_NEAR(c.pageWidth(p.n), 63 * mm, 1e-3);
        // Three rows of 20 mm plus 84 mm make 144 mm, more than the 100 mm asked for. The second
        // chart has only two rows but the same page height.
        EXPECT_NEAR(c.pageHeight(p.n), (3 * 20 + 84) * mm, 1e-3);
        EXPECT_EQ(c.recordInt(p.n, "NCol"), 2);
        EXPECT_EQ(c.recordInt(p.n, "NRow"), p.rows);
        EXPECT_EQ(c.recordInt(p.n, "NPatch"), p.patches);
        EXPECT_TRUE(CosBooleanValue(pdfDictGet(c.record(p.n), "iSis")));
        EXPECT_FALSE(CosDictKnown(c.record(p.n), ASAtomFromString("PDist")));
        // The measurement files beside the document load in Little CMS.
        const std::string txt = (c.dir / ("X_" + std::to_string(p.n) + ".txt")).string();
        // The parser returns null for a file it cannot read, so the assertion comes before the
        // handle is used. The handle has to be freed again; one data set per patch is expected.
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, txt.c_str());
        ASSERT_NE(it8, nullptr) << txt;
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), p.patches);
        cmsIT8Free(it8);
        EXPECT_TRUE(fs::exists(c.dir / ("X_" + std::to_string(p.n) + ".ini")));
    }
    // Compared character for character, trailing tabs included. The numbers depend on each other:
    // the diamond centres lie 6 mm from each edge, so their distance is 63 - 12 = 51; the bar is
    // as wide as the two columns, 40; the first patch centre is 11.5 + 10 - 6 = 15.5 mm from the
    // left diamond.
    EXPECT_EQ(fptest::readFile(c.dir / "X_1.ini"),
              "[Version]\nISIS_CHART_DEFINITION=1\n\n[Parameter]\n"
              "# number of test chart columns\nISIS_PATCH_COLUMNS=2\n"
              "# number of test chart rows\t\nISIS_PATCH_ROWS=3\n"
              "# patch width [mm]\t\nISIS_PATCH_SIZE_X=20.0\n"
              "# patch height [mm]\nISIS_PATCH_SIZE_Y=20.0\n"
              "# test chart width [mm]\nISIS_CHART_SIZE_X=63.0\n"
              "# width of positioning bar [mm]\nISIS_LARGE_BAR_SIZE_X=40.0\n"
              "# height of positioning bar [mm]\nISIS_LARGE_BAR_SIZE_Y=6.0\n"
              "# distance in x between center of left diamond and center of right diamond "
              "[mm]\nISIS_MARKER_DISTANCE=51.0\n"
              "# distance in y bewteen upper paper border and center of positioning bar [mm]\n"
              "ISIS_DIST_TO_LARGE_BAR=35.5\n"
              "# distance in y bewteen center of positioning bar and center of first patch row "
              "[mm]\nISIS_DIST_TO_FIRST_LINE_Y=23.0\n"
              "# distance in X between center of left diamond and center of leftmost patch "
              "[mm]\nISIS_DIST_TO_FIRST_FIELD=15.5\n");
    const fs::path file = c.saved();
    EXPECT_EQ(checkAll(file), "");
    // Bar, diamonds and the black first patch where the definition says.
    Gray g = renderGray(file, 2, 72);
    ASSERT_GT(g.width, 0);
    const int top = 0;
    auto at = [&](double xmm, double ymmFromTop) {
        return g.at(int(xmm * mm), top + int(ymmFromTop * mm));
    };
    EXPECT_LT(at(11.5 + 20, 35.5), 40);       // positioning bar centre
    EXPECT_LT(at(6, 35.5 + 23), 40);          // left diamond of the first row
    EXPECT_LT(at(6 + 51, 35.5 + 23), 40);     // right diamond
    EXPECT_LT(at(11.5 + 10, 35.5 + 23), 40);  // first patch, black
    EXPECT_GT(at(11.5 + 30, 35.5 + 23), 240); // second patch, no ink
    // This point is 41.5 mm down. The bar, 6 mm high, ends at 38.5 mm and the first row starts at
    // 58.5 - 10 = 48.5 mm.
    EXPECT_GT(at(11.5 + 20, 35.5 + 6), 240);  // between bar and patches
}

TEST(ChartPages, TestChartColoursAndOnePageFiles) {
    Chart c;
    SColTable list;
    const double red[3] = {48, 72, 42};
    list.add(std::make_unique<SColor>("Lab Red", nullptr, red, 0, -1.0, nullptr, nullptr));
    list.add(cmyk("Process Blue", 1, 0.6, 0, 0));
    ASSERT_TRUE(c.tool->createTestChart(list, "One", fogra().c_str(), 200 * mm, 200 * mm, 10 * mm,
                                        0, PDFColMatch::PatchValues::AsDefined,
                                        PDFColMatch::PatchSpaces::PerColour,
                                        PDFColMatch::ChartWidth::Standard))
        << messages(c.info);
    // Two colours fit on one chart, so the files take the document's name without a number; with
    // several charts they end in _1, _2 and so on.
    EXPECT_TRUE(fs::exists(c.dir / "X.txt"));
    EXPECT_TRUE(fs::exists(c.dir / "X.ini"));
    EXPECT_FALSE(fs::exists(c.dir / "X_1.txt"));
    // Own colour spaces: each patch paints its CS entry at full tint.
    const std::string content = contentText(c.page(1));
    // The colour values sit in the numbered space, not in the operator, which gives just the tint
    // 1.
    EXPECT_NE(content.find("/CS1 cs 1 scn "), std::string::npos);
    EXPECT_NE(content.find("/CS2 cs 1 scn "), std::string::npos);
    // The CMYK colour got its Lab value through the output profile: in the measurement file.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, (c.dir / "X.txt").string().c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 2);
    cmsIT8Free(it8);
    const fs::path file = c.saved();
    EXPECT_EQ(checkAll(file), "");
    // Without own spaces the Lab colour is drawn in the chart's Lab space, an n-channel colour
    // in "CM", the alternate of its own space.
    SColTable inks;
    inks.add(cmyk("Cyan", 1, 0, 0, 0));
    inks.add(cmyk("Magenta", 0, 1, 0, 0));
    inks.add(cmyk("Rubine", 0, 1, 0.3, 0));
    // The tints follow the order of the inks: 20 % Cyan, no Magenta, full Rubine.
    const double tints[3] = {0.2, 0, 1};
    list.add(std::make_unique<SColor>("Rubine mix", 0, tints, &inks, -1.0));
    Chart plain;
    ASSERT_TRUE(plain.tool->createTestChart(list, "Two", fogra().c_str(), 200 * mm, 200 * mm,
                                            10 * mm, 0, PDFColMatch::PatchValues::AsDefined,
                                            PDFColMatch::PatchSpaces::Shared,
                                            PDFColMatch::ChartWidth::Standard));
    const std::string drawn = contentText(plain.page(1));
    // These strings are exact: Lab values have two decimals and sc, tints have three decimals and
    // scn, the operator a DeviceN space needs.
    EXPECT_NE(drawn.find("/CL cs 48.00 72.00 42.00 sc "), std::string::npos);
    EXPECT_NE(drawn.find("/CM cs 0.200 0.000 1.000 scn "), std::string::npos);
    CosObj spaces = pdfDictGet(pdfDictGet(plain.page(1), "Resources"), "ColorSpace");
    EXPECT_EQ(CosObjGetType(pdfDictGet(spaces, "CM")), CosArray);
    EXPECT_EQ(CosObjGetType(pdfDictGet(spaces, "CL")), CosArray);
    EXPECT_EQ(checkAll(plain.saved()), "");
}

TEST(ChartPages, ChartFilesThatCannotBeWritten) {
    // The files go beside the target, whose folder does not exist.
    Chart c;
    const fs::path target = c.dir / "missing" / "Out.pdf";
    // The target has to be set before the chart is made, because the measurement files follow the
    // target's folder and name instead of those of X.pdf.
    c.tool->setTargetPath(FilePath(target.c_str()));
    const SColTable list = colours(2);
    EXPECT_FALSE(c.tool->createTestChart(list, "Chart", fogra().c_str(), 100 * mm, 200 * mm,
                                         20 * mm, 0, PDFColMatch::PatchValues::AsDefined,
                                         PDFColMatch::PatchSpaces::Shared,
                                         PDFColMatch::ChartWidth::Standard));
    // Exactly one message, naming the .txt file; no second one follows for the .ini file.
    EXPECT_EQ(codes(c.info), std::vector<int>{57});
    EXPECT_EQ(std::string(c.info.getMessage(0, nullptr, nullptr)),
              (c.dir / "missing" / "Out.txt").string());
}
