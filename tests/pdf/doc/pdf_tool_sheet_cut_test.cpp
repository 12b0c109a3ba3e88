/*
 * Builds imposed sheets whose page placements are known exactly, cuts them with the sheet
 * functions of PDFTool and checks the boxes, orders, contents and rendering of the pages made. A
 * Job supplies the sheets: place() draws a source page and appends a matching entry to the sheet's
 * "Sheet" array. Tests that need unusual data change those entries after placing and before
 * cutting. A cut replaces the sheets in the same document, so a page number means a sheet before
 * the call and a cut page after it, while a refused cut must leave the sheets. Some later tests
 * call the geometry helpers directly on hand-made items.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sheet_item.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = ImposedJob::kPages;

// One placement of a source page (300 x 400) on a sheet.
struct Placement {
    int sheet;
    // Serves both as page number in the source document and as the Order written to the entry, so
    // it has to stay below kPages. Tests that need a larger order overwrite the entry afterwards.
    int order;
    double x, y; // lower left corner of the clip box on the sheet
    int rotate;  // the placed page is turned counter-clockwise; Rotate turns it back
    // 0 leaves FoldID out of the entry altogether.
    int fold = 0;
};

// A job of four distinct pages and sheets imposed from it with our own page placement, each
// placement described in the sheet's "Sheet" array.
struct Job : ImposedJob {
    // A sheet 1300 wide has room for four upright pages side by side, 4 x 300 = 1200.
    explicit Job(int sheetCount) : ImposedJob(sheetCount, 1300, 900, "") {}

    // Draws the page and then appends its entry, so the n-th placement on a sheet is entry n of
    // its array and tests can reach it by index. ASSERT_TRUE leaves only this function when it
    // fails: the entry is then not written and the calling test goes on.
    void place(const Placement& p) {
        // A quarter turn exchanges the sides: the 300 x 400 page takes up 400 x 300 on the sheet.
        const bool quarter = p.rotate == 90 || p.rotate == 270;
        const double w = quarter ? 400 : 300, h = quarter ? 300 : 400;
        const double clip[4] = {p.x, p.y, p.x + w, p.y + h};
        // The matrix maps a page point (u, v) to (m0 u + m2 v + m4, m1 u + m3 v + m5). Turning
        // about the origin moves the page to negative coordinates, and the offset brings it back
        // over the clip box. At 90 the point becomes (x + 400 - v, y + u), so corner (0, 0) lands
        // at (x + 400, y) and (300, 400) at (x, y + 300).
        double m[6] = {1, 0, 0, 1, p.x, p.y};
        if (p.rotate == 90)
            m[0] = 0, m[1] = 1, m[2] = -1, m[3] = 0, m[4] = p.x + 400;
        else if (p.rotate == 180)
            m[0] = -1, m[3] = -1, m[4] = p.x + 300, m[5] = p.y + 400;
        else if (p.rotate == 270)
            m[0] = 0, m[1] = -1, m[2] = 1, m[3] = 0, m[5] = p.y + 300;
        ASSERT_TRUE(tool.placePageDefault(p.sheet, &sourceTool, p.order, clip, m, nullptr, nullptr,
                                          nullptr, PDFTool::kCopyCacheAsIs, nullptr))
            << messages(info);
        CosDoc c = sheets.cos();
        CosObj e = dict(c);
        CosDictPutKeyString(e, "Mark", CosNewBoolean(c, false, false));
        CosDictPutKeyString(e, "File", CosNewString(c, false, "job.pdf", 7));
        CosDictPutKeyString(e, "Order", integer(c, p.order));
        // Clip and Trim are equal here, so the distance between the MediaBox and the TrimBox of a
        // cut page comes from the margins alone.
        CosDictPutKeyString(e, "Clip", numbers(c, {clip[0], clip[1], clip[2], clip[3]}));
        CosDictPutKeyString(e, "Trim", numbers(c, {clip[0], clip[1], clip[2], clip[3]}));
        CosDictPutKeyString(e, "Rotate", integer(c, p.rotate));
        if (p.fold)
            CosDictPutKeyString(e, "FoldID", integer(c, p.fold));
        CosObj a = entries[static_cast<size_t>(p.sheet)];
        CosArrayInsert(a, CosArrayLength(a), e);
    }

    std::string contents(int sheet) { return contentText(sheets.page(sheet)); }
};

// Mean difference of the page area w x h at (ax, ay) and (bx, by) (72 dpi pixels).
double meanDiff(const Gray& a, int ax, int ay, const Gray& b, int bx, int by, int w, int h) {
    // An empty rendering or an area reaching beyond either image yields 255, far above the limit
    // of the tests, so a page that came out too small fails the comparison instead of being read
    // past its end.
    if (a.pixels.empty() || b.pixels.empty() || ax + w > a.width || ay + h > a.height ||
        bx + w > b.width || by + h > b.height)
        return 255;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sum += std::abs(a.at(ax + x, ay + y) - b.at(bx + x, by + y));
    return sum / (w * h);
}

// Gives left, bottom, right and top as a vector, so that a test compares a whole box at once. The
// comparison is exact, which the whole-number boxes used here allow.
std::vector<double> box(PDFTool& tool, int32_t n, const char* name) {
    double r[4];
    tool.getPageBox(n, name, r);
    return {r[0], r[1], r[2], r[3]};
}

// Looks the page up by its number at the time of the call: after a cut this is the dictionary of a
// cut page, after a refused cut that of the sheet.
CosObj pageTools(PDFTool& tool, int32_t n) {
    return CosDictGetKeyString(PDPageGetCosObj(PDDocAcquirePage(tool.getPDDoc(), n)), "KRVS_Tools");
}

// The four pages are placed at the four turns, two on each sheet. Margins of 6 enlarge 300 x 400
// to a MediaBox of 312 x 412, with the TrimBox at 6, 6, 306, 406. The quarter-turned pages must
// reach the same upright size, which shows that the cut turned them back.
TEST(SheetCut, ByOrderRendersEveryPageInsideItsTrimBox) {
    Job job(2);
    job.place({0, 0, 50, 50, 0});
    job.place({0, 1, 400, 50, 90});
    job.place({1, 2, 50, 50, 180});
    job.place({1, 3, 400, 50, 270});
    // Sheet 0 gets a KRVS_CIP3 entry in its PieceInfo before the cut. The last check of the test
    // expects the first cut page to be without it.
    CosObj piece = dict(job.sheets.cos());
    CosDictPutKeyString(piece, "KRVS_CIP3", dict(job.sheets.cos()));
    CosDictPutKeyString(job.sheets.page(0), "PieceInfo", piece);
    ASSERT_TRUE(job.tool.splitSheetsByOrder(6, 6, 6, 6, PDFTool::MissingPages::Skipped,
                                            PDFTool::CutFrom::ClipBox, PDFTool::CutTrim::AsPlaced))
        << messages(job.info);
    ASSERT_EQ(job.tool.numPages(), kPages);
    const fs::path cut = job.dir / "cut.pdf";
    saveCopy(job.tool, cut);
    EXPECT_EQ(checkAll(cut), "");
    for (int k = 0; k < kPages; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(box(job.tool, k, "MediaBox"), (std::vector<double>{0, 0, 312, 412}));
        EXPECT_EQ(box(job.tool, k, "TrimBox"), (std::vector<double>{6, 6, 306, 406}));
        CosObj t = pageTools(job.tool, k);
        // Cut by order, a page records its order as a plain integer and has a SheetPage array,
        // while the Sheet array that described the whole sheet must be gone.
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(t, "SheetOrder")), k);
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(t, "SheetPage")), CosArray);
        EXPECT_FALSE(CosDictKnownKeyString(t, "Sheet"));
        // renderGray reads the saved file and counts pages from 1, the tool counts them from 0,
        // hence k + 1.
        const Gray page = renderGray(cut, k + 1, 72);
        const Gray original = renderGray(job.dir / "source.pdf", k + 1, 72);
        // The offset (6, 6) skips the margins. As they are equal on all sides, it holds whether
        // pixel rows are counted from the top or from the bottom.
        EXPECT_LT(meanDiff(page, 6, 6, original, 0, 0, 300, 400), 1.5);
    }
    EXPECT_FALSE(CosDictKnownKeyString(
        CosDictGetKeyString(PDPageGetCosObj(PDDocAcquirePage(job.tool.getPDDoc(), 0)), "PieceInfo"),
        "KRVS_CIP3"));
}

// Orders 0, 1, 2 and 4 give four pages when the gap is skipped and five when it is filled. The
// blank page then stands at index 3, the place of the missing order, and order 4 moves from index
// 3 to index 4.
TEST(SheetCut, ByOrderFillsMissingOrdersOnRequest) {
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "fill" : "no fill");
        Job job(1);
        job.place({0, 0, 0, 0, 0});
        job.place({0, 1, 300, 0, 0});
        job.place({0, 2, 600, 0, 0});
        // Order 4 placed, order 3 missing.
        job.place({0, 3, 900, 0, 0});
        // The page is drawn as source page 3, because the source has no page 4, and only its
        // recorded order is raised.
        CosDictPutKeyString(CosArrayGet(job.entries[0], 3), "Order", integer(job.sheets.cos(), 4));
        ASSERT_TRUE(job.tool.splitSheetsByOrder(
            3, 3, 3, 3, fill ? PDFTool::MissingPages::Blank : PDFTool::MissingPages::Skipped,
            PDFTool::CutFrom::ClipBox, PDFTool::CutTrim::AsPlaced))
            << messages(job.info);
        ASSERT_EQ(job.tool.numPages(), fill ? 5 : 4);
        if (fill) {
            // No placement belongs to the blank page, yet it has the size and margins of its
            // neighbours: 300 + 2 x 3 = 306 and 400 + 2 x 3 = 406.
            EXPECT_EQ(box(job.tool, 3, "MediaBox"), (std::vector<double>{0, 0, 306, 406}));
            EXPECT_EQ(box(job.tool, 3, "TrimBox"), (std::vector<double>{3, 3, 303, 403}));
            EXPECT_EQ(contentText(PDPageGetCosObj(PDDocAcquirePage(job.tool.getPDDoc(), 3))), "");
        }
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(pageTools(job.tool, fill ? 4 : 3), "SheetOrder")),
                  4);
    }
}

// Orders size the table of the cut: a span above 100,000 is refused before it is made (the sheet
// stays), while large orders close together cut as any others.
TEST(SheetCut, OrderSpansAreCheckedBeforeTheyMakeATable) {
    struct Case {
        const char* label;
        int32_t first, second;
        // Expected return value. When it is false, the one sheet must still be there with
        // unchanged contents.
        bool cut;
    };
    const Case cases[] = {
        {"span above the limit", 0, 200000, false},
        {"large orders close together", 20000000, 20000001, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Job job(1);
        job.place({0, 0, 0, 0, 0});
        job.place({0, 1, 300, 0, 0});
        CosDoc c = job.sheets.cos();
        CosDictPutKeyString(CosArrayGet(job.entries[0], 0), "Order", integer(c, k.first));
        CosDictPutKeyString(CosArrayGet(job.entries[0], 1), "Order", integer(c, k.second));
        const std::string before = job.contents(0);
        EXPECT_EQ(job.tool.splitSheetsByOrder(0, 0, 0, 0, PDFTool::MissingPages::Skipped,
                                              PDFTool::CutFrom::ClipBox,
                                              PDFTool::CutTrim::AsPlaced),
                  k.cut)
            << messages(job.info);
        if (!k.cut) {
            EXPECT_EQ(job.tool.numPages(), 1);
            EXPECT_EQ(job.contents(0), before);
            continue;
        }
        // 20000000 and 20000001 are only one apart. Their pages stand at index 0 and 1, not at
        // their orders, and SheetOrder keeps the full values.
        ASSERT_EQ(job.tool.numPages(), 2);
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(pageTools(job.tool, 0), "SheetOrder")), k.first);
        EXPECT_EQ(pdfGetInt(CosDictGetKeyString(pageTools(job.tool, 1), "SheetOrder")), k.second);
        const fs::path cut = job.dir / "cut.pdf";
        saveCopy(job.tool, cut);
        EXPECT_EQ(checkAll(cut), "");
    }
}

// Both cuts must join the same pairs. Pages 0 and 1 cover x from 50 to 650, pages 2 and 3 from 650
// to 1250, and 1 + k / 2 gives them the folds 1, 1, 2, 2. Pages 1 and 2 touch as well, so the
// spread cut must not be misled into joining those. Either way the result is two pages of 600 x
// 400 with their lower left corner at 0, 0.
TEST(SheetCut, SpreadsAndFoldsRenderAsTheirPages) {
    for (bool byFold : {false, true}) {
        SCOPED_TRACE(byFold ? "by fold" : "into spreads");
        Job job(1);
        for (int k = 0; k < kPages; ++k)
            job.place({0, k, 50.0 + 300 * k, 100, 0, 1 + k / 2});
        if (byFold) {
            ASSERT_TRUE(job.tool.splitSheetsByFold(SheetCutMargins{0, 0, 0, 0, false}))
                << messages(job.info);
        } else {
            ASSERT_TRUE(job.tool.splitSheetsIntoSpreads(0, 0, 0, 0, PDFTool::Sides::Single,
                                                        PDFTool::CutFrom::ClipBox))
                << messages(job.info);
        }
        ASSERT_EQ(job.tool.numPages(), 2);
        const fs::path cut = job.dir / "spreads.pdf";
        saveCopy(job.tool, cut);
        EXPECT_EQ(checkAll(cut), "");
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(box(job.tool, p, "TrimBox"), (std::vector<double>{0, 0, 600, 400}));
            CosObj t = pageTools(job.tool, p);
            if (byFold) {
                // After the fold cut a page has a Sheet array of its own, whose first entry names
                // the fold as FID: 1 on page 0 and 2 on page 1.
                CosObj first = CosArrayGet(CosDictGetKeyString(t, "Sheet"), 0);
                EXPECT_EQ(pdfGetInt(CosDictGetKeyString(first, "FID")), p + 1);
            } else {
                // Only the pair counts here, not which order is reported first: page 1 must hold 2
                // and 3 in either sequence.
                int32_t a = -1, b = -1;
                EXPECT_TRUE(job.tool.getSheetOrder(p, &a, &b));
                EXPECT_EQ(std::min(a, b), 2 * p);
                EXPECT_EQ(std::max(a, b), 2 * p + 1);
            }
            const Gray page = renderGray(cut, p + 1, 72);
            for (int half = 0; half < 2; ++half) {
                // The right half of page 1 is source page 2 x 1 + 1 + 1 = 4, counted from 1, and
                // is compared from x = 300 on.
                const Gray original = renderGray(job.dir / "source.pdf", 2 * p + half + 1, 72);
                EXPECT_LT(meanDiff(page, 300 * half, 0, original, 0, 0, 300, 400), 1.5) << half;
            }
        }
        // The sheet's own Sheet array stays as it was.
        EXPECT_EQ(CosArrayLength(job.entries[0]), kPages);
        // The fold cut writes FID into the entries of the new pages. If it shared the entries
        // instead of copying them, the key would turn up here in the sheet's own data.
        EXPECT_FALSE(CosDictKnownKeyString(CosArrayGet(job.entries[0], 0), "FID"));
    }
}

// One bad entry must make the cut refuse the whole sheet, even though the first entry is sound.
// Each combination of damage and operation starts from a new Job, so that a cut that wrongly
// succeeds cannot disturb the next combination.
TEST(SheetCut, MalformedSheetDataKeepsTheSheets) {
    struct Case {
        const char* label;
        const char* key; // removed from the second entry, or replaced by a name
        bool replace;
    };
    const Case cases[] = {
        {"entry without Mark", "Mark", false},
        {"Order not an integer", "Order", true},
        {"no Clip", "Clip", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // op chooses the cut: 0 into spreads, 1 by fold, 2 by order. The same damage must stop all
        // three.
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(op);
            Job job(1);
            job.place({0, 0, 0, 0, 0});
            job.place({0, 1, 300, 0, 0});
            CosObj e = CosArrayGet(job.entries[0], 1);
            if (k.replace)
                CosDictPutKeyString(e, k.key, name(job.sheets.cos(), "X"));
            else
                CosDictRemoveKeyString(e, k.key);
            const std::string before = job.contents(0);
            bool ok = true;
            if (op == 0)
                ok = job.tool.splitSheetsIntoSpreads(0, 0, 0, 0, PDFTool::Sides::Single,
                                                     PDFTool::CutFrom::ClipBox);
            else if (op == 1)
                ok = job.tool.splitSheetsByFold(SheetCutMargins{0, 0, 0, 0, false});
            else
                ok = job.tool.splitSheetsByOrder(0, 0, 0, 0, PDFTool::MissingPages::Skipped,
                                                 PDFTool::CutFrom::ClipBox,
                                                 PDFTool::CutTrim::AsPlaced);
            EXPECT_FALSE(ok);
            EXPECT_EQ(job.tool.numPages(), 1);
            EXPECT_EQ(job.contents(0), before);
        }
    }
}

// Sheet 0 is sound and sheet 1 is not, so a cut can already have made pages from the first when
// the second fails. Those pages must be gone afterwards: the count is back at 2, and exactly one
// message, with code 200, is reported.
TEST(SheetCut, AFailedCutDeletesThePagesItMade) {
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        Job job(2);
        job.place({0, 0, 0, 0, 0});
        job.place({0, 1, 300, 0, 0});
        job.place({1, 2, 0, 0, 0});
        job.place({1, 3, 300, 0, 0});
        // The second sheet's content does not parse: its pages cannot be filtered.
        const std::string bad = "BI /W 100 /H 100 /BPC 8 /CS /G ID ab EI\n";
        // The damage is appended to the valid content of the sheet. The inline image declares 100
        // x 100 samples of 8 bits, which is 10,000 bytes, but carries only two.
        CosObj broken =
            stream(job.sheets.cos(), contentText(job.sheets.page(1)) + bad, dict(job.sheets.cos()));
        CosDictPutKeyString(job.sheets.page(1), "Contents", broken);
        bool ok = true;
        if (op == 0)
            ok = job.tool.splitSheetsIntoSpreads(0, 0, 0, 0, PDFTool::Sides::Single,
                                                 PDFTool::CutFrom::ClipBox);
        else if (op == 1)
            ok = job.tool.splitSheetsByFold(SheetCutMargins{0, 0, 0, 0, false});
        else
            ok = job.tool.splitSheetsByOrder(0, 0, 0, 0, PDFTool::MissingPages::Skipped,
                                             PDFTool::CutFrom::ClipBox, PDFTool::CutTrim::AsPlaced);
        EXPECT_FALSE(ok);
        EXPECT_EQ(job.tool.numPages(), 2);
        EXPECT_EQ(codes(job.info), std::vector<int>{200});
        // Pages cut by order have no Sheet array, so for that operation the key proves that page 0
        // is the sheet and not a leftover cut page.
        EXPECT_TRUE(CosDictKnownKeyString(pageTools(job.tool, 0), "Sheet"));
    }
}

// Takes a corner and a size, where the item stores two corners: item(5, 300, 0, 300, 400) has the
// clip box 300, 0, 600, 400. The trim box is made equal to it, and both partners start as -1.
SheetItem item(int32_t order, double x, double y, double w, double h, int rotate = 0) {
    SheetItem it{};
    it.order = order;
    it.clip[0] = x, it.clip[1] = y, it.clip[2] = x + w, it.clip[3] = y + h;
    std::copy(it.clip, it.clip + 4, it.trim);
    it.rotate = static_cast<int16_t>(rotate);
    it.partner1 = it.partner2 = -1;
    it.use = 1;
    return it;
}

// A pair needs orders of different parity, boxes that touch, and equal turns unless half turns are
// allowed. The kind then sets the direction: in these cases 1 wants the even order on the left, 0
// the odd one, 4 wants order 4 above 5, and 2 accepts either side.
TEST(SheetCut, SpreadPairTest) {
    struct Case {
        const char* label;
        SheetItem a, b;
        int kind;
        bool halfTurn;
        bool expected;
    };
    // Left and right refer to the upright page and turn with it. At 90 the page's right side
    // points up on the sheet, so 5 above 4 means 5 to the right of 4 and fits kind 1, while 5
    // below 4 does not.
    const Case cases[] = {
        {"4 left of 5, kind 1", item(4, 0, 0, 300, 400), item(5, 300, 0, 300, 400), 1, false, true},
        {"5 left of 4, kind 1", item(4, 300, 0, 300, 400), item(5, 0, 0, 300, 400), 1, false,
         false},
        {"5 left of 4, kind 0", item(4, 300, 0, 300, 400), item(5, 0, 0, 300, 400), 0, false, true},
        {"3 left of 4, kind 0 (odd first)", item(3, 0, 0, 300, 400), item(4, 300, 0, 300, 400), 0,
         false, true},
        {"same parity", item(4, 0, 0, 300, 400), item(6, 300, 0, 300, 400), 1, false, false},
        {"apart", item(4, 0, 0, 300, 400), item(5, 700, 0, 300, 400), 1, false, false},
        {"5 below 4, kind 4", item(4, 0, 400, 300, 400), item(5, 0, 0, 300, 400), 4, false, true},
        {"5 above 4, kind 4", item(4, 0, 0, 300, 400), item(5, 0, 400, 300, 400), 4, false, false},
        {"turned 180: 4 right of 5", item(4, 300, 0, 300, 400, 180), item(5, 0, 0, 300, 400, 180),
         1, false, true},
        {"turned 90: 5 above 4", item(4, 0, 0, 400, 300, 90), item(5, 0, 300, 400, 300, 90), 1,
         false, true},
        {"turned 90: 5 below 4", item(4, 0, 300, 400, 300, 90), item(5, 0, 0, 400, 300, 90), 1,
         false, false},
        {"half turn refused", item(4, 0, 0, 300, 400, 0), item(5, 300, 0, 300, 400, 180), 1, false,
         false},
        {"half turn allowed", item(4, 0, 0, 300, 400, 0), item(5, 300, 0, 300, 400, 180), 1, true,
         true},
        {"kind 2: no direction", item(4, 300, 0, 300, 400), item(5, 0, 0, 300, 400), 2, false,
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        double clip[4], trim[4];
        EXPECT_EQ(testSpreadPair(k.a, k.b, clip, trim, 0, 0, k.kind,
                                 k.halfTurn ? PairTurns::HalfTurnToo : PairTurns::Equal),
                  k.expected);
        // The joint box is written even when the pair is refused: for the pages lying apart,
        // clip[0] is still min(0, 700) = 0.
        EXPECT_EQ(clip[0], std::min(k.a.clip[0], k.b.clip[0]));
        EXPECT_EQ(clip[3], std::max(k.a.clip[3], k.b.clip[3]));
    }
}

TEST(SheetCut, CoincidentAndDuplicatePlacements) {
    // The same page twice at one place on two layers: one item, files summed, higher layer.
    SheetItem same[2] = {item(3, 0, 0, 300, 400), item(3, 0.5, 0, 300, 400.5)};
    same[0].files = 1, same[0].layer = 1;
    same[1].files = 1, same[1].layer = 4, same[1].rotate = 90;
    // The boxes differ by half a unit and still count as coincident. The first item survives with
    // 1 + 1 = 2 files and takes layer and rotation from the second, which lies higher. Order -1
    // marks the second as dropped.
    EXPECT_EQ(mergeCoincidentItems(same, 2), 4);
    EXPECT_EQ(same[0].order, 3);
    EXPECT_EQ(same[0].files, 2);
    EXPECT_EQ(same[0].layer, 4);
    EXPECT_EQ(same[0].rotate, 90);
    EXPECT_EQ(same[1].order, -1);

    struct Case {
        const char* label;
        // Files decide before layers: in the first case layer 5 loses to layer 1, because only the
        // other placement has a file.
        int filesA, layerA, filesB, layerB;
        bool keepA, keepB;
    };
    const Case cases[] = {
        {"placement with a file wins", 0, 5, 1, 1, false, true},
        {"equal files: higher layer", 1, 2, 1, 1, true, false},
        {"equal files and layers: both stay", 1, 2, 1, 2, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        SheetItem a = item(5, 0, 0, 300, 400), b = item(5, 0, 0, 300, 400);
        a.files = static_cast<int16_t>(k.filesA), a.layer = static_cast<int16_t>(k.layerA);
        b.files = static_cast<int16_t>(k.filesB), b.layer = static_cast<int16_t>(k.layerB);
        dropDuplicateSheetItems(&a, 1, &b, 1);
        // A dropped item stays in its array with a negative order, so code that walks the array
        // afterwards has to test the order.
        EXPECT_EQ(a.order >= 0, k.keepA);
        EXPECT_EQ(b.order >= 0, k.keepB);
    }
}

// The margins 1, 2, 3, 4 are left, right, bottom and top of the upright page, all different so
// that a mix-up shows. Unturned, the box grows to 99, 197, 202, 304. At 90 the page's left side
// points down and its top to the left, which gives 100 - 4, 200 - 1, 200 + 3 and 300 + 2.
TEST(SheetCut, MarginsFollowTheRotation) {
    struct Case {
        int rotation;
        std::vector<double> expected;
    };
    // Angles count modulo 360, negative ones included: -270 must act like 90 and -90 like 270.
    const Case cases[] = {
        {0, {99, 197, 202, 304}},    {360, {99, 197, 202, 304}}, {90, {96, 199, 203, 302}},
        {-270, {96, 199, 203, 302}}, {180, {98, 196, 201, 303}}, {270, {97, 198, 204, 301}},
        {-90, {97, 198, 204, 301}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rotation);
        double b[4] = {100, 200, 200, 300};
        growBoxByMargins(b, k.rotation, 1, 2, 3, 4);
        EXPECT_EQ(std::vector<double>(b, b + 4), k.expected);
    }
}

// Synthetic sheets without content: the pairing heuristic decides the spreads.
TEST(SheetCut, PairingHeuristicOnSyntheticSheets) {
    struct Entry {
        int order;
        double x, y;
        int rotate;
        // Only the width can vary; the clip box is 400 high for every entry.
        double width = 300;
    };
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        // The third number agrees with the kind in SpreadPairTest: 1 for 4 left of 5, 0 for 5 left
        // of 4, and 4 for 5 below 4. A page standing alone repeats its order, as in 4, 4, 1, and
        // follows the pairs, so 3, 3, 0 comes after 4, 5, 0.
        std::vector<std::vector<int>> orders; // SheetOrder of the pages made, in page order
    };
    const Case cases[] = {
        {"4 left of 5", {{4, 0, 0, 0}, {5, 300, 0, 0}}, {{4, 5, 1}}},
        {"5 left of 4", {{4, 300, 0, 0}, {5, 0, 0, 0}}, {{4, 5, 0}}},
        {"5 below 4", {{4, 0, 400, 0}, {5, 0, 0, 0}}, {{4, 5, 4}}},
        {"two spreads, a third page alone",
         {{0, 0, 0, 0}, {1, 300, 0, 0}, {2, 600, 0, 0}, {3, 900, 0, 0}, {4, 0, 450, 0}},
         {{0, 1, 1}, {2, 3, 1}, {4, 4, 1}}},
        // 4 is the middle page of both 5 (narrower, first partner) and 3: the partner of 4's
        // size stays, 5 stands alone.
        {"two sizes around a middle page",
         {{4, 300, 0, 0}, {5, 100, 0, 0, 200}, {3, 0, 0, 0}},
         {{3, 4, 0}, {5, 5, 0}}},
        {"the same with both of the middle page's size: the lower order goes",
         {{4, 300, 0, 0}, {5, 0, 0, 0}, {3, 0, 0, 0}},
         {{4, 5, 0}, {3, 3, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        AnyInfo info;
        TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        const double media[4] = {0, 0, 1300, 900};
        tool.setPageBox(0, "MediaBox", media);
        setContents(doc, 0, "0 g 0 0 1 1 re f\n");
        CosDoc c = doc.cos();
        CosObj sheet = CosNewArray(c, false, 4);
        // Mark, Order, Clip and Rotate are enough for the spread cut; the entries have no Trim, no
        // File and no form.
        for (size_t i = 0; i < k.entries.size(); ++i) {
            const Entry& e = k.entries[i];
            CosObj d = dict(c);
            CosDictPutKeyString(d, "Mark", CosNewBoolean(c, false, false));
            CosDictPutKeyString(d, "Order", integer(c, e.order));
            CosDictPutKeyString(d, "Clip", numbers(c, {e.x, e.y, e.x + e.width, e.y + 400}));
            CosDictPutKeyString(d, "Rotate", integer(c, e.rotate));
            CosArrayInsert(sheet, static_cast<ASInt32>(i), d);
        }
        CosObj t = dict(c);
        CosDictPutKeyString(t, "Sheet", sheet);
        CosDictPutKeyString(doc.page(0), "KRVS_Tools", t);
        ASSERT_TRUE(tool.splitSheetsIntoSpreads(0, 0, 0, 0, PDFTool::Sides::Single,
                                                PDFTool::CutFrom::ClipBox))
            << messages(info);
        std::vector<std::vector<int>> got;
        for (int32_t p = 0; p < tool.numPages(); ++p) {
            CosObj order = CosDictGetKeyString(pageTools(tool, p), "SheetOrder");
            std::vector<int> v;
            // A SheetOrder that is not an array leaves v empty, which matches none of the expected
            // lists. Comparing the whole list also checks the number of pages made.
            for (int i = 0; CosObjGetType(order) == CosArray && i < CosArrayLength(order); ++i)
                v.push_back(pdfGetInt(CosArrayGet(order, i)));
            got.push_back(v);
        }
        EXPECT_EQ(got, k.orders);
    }
}

} // namespace
