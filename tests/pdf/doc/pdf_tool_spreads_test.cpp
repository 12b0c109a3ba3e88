#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// Page i of 300 x 400 draws a bar whose length and height tell it apart, and a frame.
void drawPages(Fixture& f) {
    for (int i = 0; i < f.tool.numPages(); ++i) {
        const double media[4] = {0, 0, 300, 400};
        f.tool.setPageBox(i, "MediaBox", media);
        char content[160];
        std::snprintf(content, sizeof content, "0 g 20 %d %d 30 re f 2 w 10 10 280 380 re S\n",
                      40 + 40 * i, 40 + 25 * i);
        setContents(f.doc, i, content);
    }
}

void setOrder(TestDoc& doc, int page, int order) {
    CosObj tools = dict(doc.cos());
    CosDictPutKeyString(tools, "SheetOrder", integer(doc.cos(), order));
    CosDictPutKeyString(doc.page(page), "KRVS_Tools", tools);
}

std::vector<double> box(PDFTool& tool, int32_t n, const char* name) {
    double r[4];
    tool.getPageBox(n, name, r);
    return {r[0], r[1], r[2], r[3]};
}

// Mean difference between page `a` at (x, y) and page `b` at (x + dx, y + dy) over the area
// w x h (pixels at 72 dpi, top-left origin).
double meanDiff(const Gray& a, int ax, int ay, const Gray& b, int bx, int by, int w, int h) {
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sum += std::abs(a.at(ax + x, ay + y) - b.at(bx + x, by + y));
    return sum / (w * h);
}

TEST(Spreads, PairsJoinOnlyFromAnOddOrder) {
    Fixture f(4);
    drawPages(f);
    for (int i = 0; i < 4; ++i)
        setOrder(f.doc, i, i);
    const fs::path before = f.dir / "before.pdf";
    saveCopy(f.tool, before);
    ASSERT_TRUE(f.tool.joinAllPagePairs()) << messages(f.info);
    ASSERT_EQ(f.tool.numPages(), 3);
    EXPECT_EQ(box(f.tool, 1, "MediaBox"), (std::vector<double>{0, 0, 600, 400}));
    EXPECT_EQ(box(f.tool, 1, "TrimBox"), (std::vector<double>{0, 0, 600, 400}));
    const fs::path after = f.dir / "after.pdf";
    saveCopy(f.tool, after);
    EXPECT_EQ(checkAll(after), "");
    const Gray o2 = renderGray(before, 2, 72), o3 = renderGray(before, 3, 72),
               spread = renderGray(after, 2, 72), o1 = renderGray(before, 1, 72),
               p1 = renderGray(after, 1, 72);
    ASSERT_EQ(spread.width, 600);
    EXPECT_LT(meanDiff(spread, 0, 0, o2, 0, 0, 300, 400), 1.0);
    EXPECT_LT(meanDiff(spread, 300, 0, o3, 0, 0, 300, 400), 1.0);
    EXPECT_LT(meanDiff(p1, 0, 0, o1, 0, 0, 300, 400), 1.0);
}

TEST(Spreads, BleedAcrossTheJoinIsEvenedOut) {
    Fixture f(2);
    drawPages(f);
    const double t1[4] = {0, 3, 300, 400}, t2[4] = {0, 9, 300, 400};
    f.tool.setPageBox(0, "TrimBox", t1);
    f.tool.setPageBox(1, "TrimBox", t2);
    ASSERT_TRUE(
        f.tool.joinPagePairs(0, 1, PDFTool::SheetOrders::Ignored, PDFTool::PairLayout::SideBySide));
    ASSERT_EQ(f.tool.numPages(), 1);
    EXPECT_EQ(box(f.tool, 0, "MediaBox"), (std::vector<double>{0, -6, 600, 400}));
    EXPECT_EQ(box(f.tool, 0, "TrimBox"), (std::vector<double>{0, 3, 600, 400}));
}

TEST(Spreads, VerticalJoinPutsTheFirstPageOnTop) {
    Fixture f(2);
    drawPages(f);
    const fs::path before = f.dir / "before.pdf";
    saveCopy(f.tool, before);
    ASSERT_TRUE(
        f.tool.joinPagePairs(0, 1, PDFTool::SheetOrders::Ignored, PDFTool::PairLayout::Stacked));
    EXPECT_EQ(box(f.tool, 0, "MediaBox"), (std::vector<double>{0, 0, 300, 800}));
    const fs::path after = f.dir / "after.pdf";
    saveCopy(f.tool, after);
    EXPECT_EQ(checkAll(after), "");
    const Gray o1 = renderGray(before, 1, 72), o2 = renderGray(before, 2, 72),
               spread = renderGray(after, 1, 72);
    EXPECT_LT(meanDiff(spread, 0, 0, o1, 0, 0, 300, 400), 1.0);
    EXPECT_LT(meanDiff(spread, 0, 400, o2, 0, 0, 300, 400), 1.0);
}

TEST(Spreads, RunsJoinOutsideInBySheetOrder) {
    Fixture f(4);
    drawPages(f);
    for (int i = 0; i < 4; ++i)
        setOrder(f.doc, i, i);
    const fs::path before = f.dir / "before.pdf";
    saveCopy(f.tool, before);
    ASSERT_TRUE(f.tool.joinPagesBySheetOrder(PDFTool::PairLayout::SideBySide,
                                             PDFTool::SheetUps::TwoUp, 4, 1))
        << messages(f.info);
    ASSERT_EQ(f.tool.numPages(), 2);
    int32_t a, b;
    ASSERT_TRUE(f.tool.getSheetOrder(0, &a, &b));
    const std::vector<std::vector<int>> expected = {{3, 0}, {1, 2}};
    for (int32_t p = 0; p < 2; ++p) {
        CosObj order = CosDictGetKeyString(
            CosDictGetKeyString(PDPageGetCosObj(PDDocAcquirePage(f.doc.pd(), p)), "KRVS_Tools"),
            "SheetOrder");
        ASSERT_EQ(CosArrayLength(order), 3);
        EXPECT_EQ(pdfGetInt(CosArrayGet(order, 0)), expected[p][0]);
        EXPECT_EQ(pdfGetInt(CosArrayGet(order, 1)), expected[p][1]);
        EXPECT_EQ(pdfGetInt(CosArrayGet(order, 2)), 1);
    }
    const fs::path after = f.dir / "after.pdf";
    saveCopy(f.tool, after);
    EXPECT_EQ(checkAll(after), "");
    for (int p = 0; p < 2; ++p) {
        const Gray spread = renderGray(after, p + 1, 72);
        const Gray left = renderGray(before, expected[p][0] + 1, 72),
                   right = renderGray(before, expected[p][1] + 1, 72);
        EXPECT_LT(meanDiff(spread, 0, 0, left, 0, 0, 300, 400), 1.0) << p;
        EXPECT_LT(meanDiff(spread, 300, 0, right, 0, 0, 300, 400), 1.0) << p;
    }
}

TEST(Spreads, SpreadCutsIntoTwoPagesWithTheirBleed) {
    for (bool r2l : {false, true}) {
        SCOPED_TRACE(r2l ? "R2L" : "L2R");
        Fixture f(1);
        const double media[4] = {0, 0, 420, 320}, trim[4] = {10, 10, 410, 310},
                     bleed[4] = {5, 5, 415, 315};
        f.tool.setPageBox(0, "MediaBox", media);
        f.tool.setPageBox(0, "TrimBox", trim);
        f.tool.setPageBox(0, "BleedBox", bleed);
        setContents(f.doc, 0, "0 g 50 50 100 100 re f 1 0 0 rg 260 60 100 200 re f\n");
        if (r2l) {
            CosObj prefs = dict(f.doc.cos());
            CosDictPutKeyString(prefs, "Direction", name(f.doc.cos(), "R2L"));
            CosDictPutKeyString(CosDocGetRoot(f.doc.cos()), "ViewerPreferences", prefs);
        }
        EXPECT_FALSE(f.tool.splitSpread(
            0, 396, PDFTool::SpreadCut::Vertical)); // 4 points short of the far edge
        EXPECT_EQ(f.tool.numPages(), 1);
        ASSERT_TRUE(f.tool.splitSpread(0, 200, PDFTool::SpreadCut::Vertical)) << messages(f.info);
        ASSERT_EQ(f.tool.numPages(), 2);
        const int32_t left = r2l ? 1 : 0, right = r2l ? 0 : 1;
        EXPECT_EQ(box(f.tool, left, "TrimBox"), (std::vector<double>{10, 10, 210, 310}));
        EXPECT_EQ(box(f.tool, right, "TrimBox"), (std::vector<double>{210, 10, 410, 310}));
        EXPECT_EQ(box(f.tool, left, "BleedBox"), (std::vector<double>{5, 5, 215, 315}));
        EXPECT_EQ(box(f.tool, right, "BleedBox"), (std::vector<double>{205, 5, 415, 315}));
        EXPECT_EQ(box(f.tool, left, "MediaBox"), (std::vector<double>{0, 0, 220, 320}));
        EXPECT_EQ(box(f.tool, right, "MediaBox"), (std::vector<double>{200, 0, 420, 320}));
        const fs::path after = f.dir / "cut.pdf";
        saveCopy(f.tool, after);
        EXPECT_EQ(checkAll(after), "");
        // Each half kept only what lies inside its MediaBox.
        EXPECT_EQ(contentText(f.doc.page(left)).find("rg"), std::string::npos);
        EXPECT_NE(contentText(f.doc.page(right)).find("rg"), std::string::npos);
    }
}

TEST(Spreads, BookletOrderBecomesReadingOrder) {
    struct Case {
        std::vector<int> labels; // page r carries label labels[r] (its width - 100)
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{8, 1, 2, 7, 6, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{0, 1, 2, 3, 4}, {1, 2, 4, 3, 0}}, // keys 4 0 1 3 2
    };
    for (const Case& k : cases) {
        Fixture f(static_cast<int>(k.labels.size()));
        for (size_t r = 0; r < k.labels.size(); ++r) {
            const double media[4] = {0, 0, 100.0 + k.labels[r], 200};
            f.tool.setPageBox(static_cast<int32_t>(r), "MediaBox", media);
        }
        ASSERT_TRUE(f.tool.reorderFromBooklet());
        std::vector<int> got;
        for (int32_t j = 0; j < f.tool.numPages(); ++j)
            got.push_back(static_cast<int>(box(f.tool, j, "MediaBox")[2]) - 100);
        EXPECT_EQ(got, k.expected);
    }
}

} // namespace
