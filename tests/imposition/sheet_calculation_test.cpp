// Whole sheets: N-up sheets filled cell by cell on both sides (pages, cut blocks, covers, the
// signature rectangle, a back with marks only), template sheets reiterated, and the sheet marks
// (register marks, colour bars and pickers with their repeats, PDF marks, sheet and pull lays).
#include "imposition/impo_allocate_scheme.h"

#include <gtest/gtest.h>

#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

namespace {

// The three boxes are equal, and at 200 x 280 a page is smaller than the 210 x 297 cell, so a
// page's rectangle can be told from its cell's.
PagesMetaDataRec croppedPages(int n) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 200, 280};
        std::copy(b, b + 4, p.mediaBox);
        std::copy(b, b + 4, p.cropBox);
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

// A saddle-stitched 2-up job on sheets of 440 x 317 with cells of 210 x 297 and margins 10.
void saddleJob(RIRI::ImpoAllocateScheme& s, ImpoDataRec& params, int pages, int sides) {
    s.impoMethod = 1;
    s.runPhase = 3;
    s.pageDistributionType = PageDistribution::kSaddleStitched;
    s.unpopulatedEmbeddedLayout = true;
    s.gridX = 2;
    s.gridY = 1;
    s.sides = sides;
    // As many cells are to be filled as there are pages. The sheet count rounds up for two cells a
    // side: 8 pages on two sides give 7 / 4 + 1 = 2 sheets, 2 pages on one side give 1 / 2 + 1 =
    // 1. Tests that change the grid or need more sheets set their own values afterwards.
    s.pageCount = s.cellsToFill = pages;
    s.sheetCount = (pages - 1) / (2 * sides) + 1;
    s.cellWidth = 210;
    s.cellHeight = 297;
    // The margins complete the sheet: 2 * 210 + 20 = 440 and 297 + 20 = 317, the box set below.
    std::fill(s.margins, s.margins + 4, 10.0);
    const double box[4] = {0, 0, 440, 317};
    std::copy(box, box + 4, s.gridRect);
    std::copy(box, box + 4, params.PrintLayout.spreadBox);
    ImpoMasterPage mp;
    mp.pagePositionMode = 3;
    params.PrintLayout.vMasterPages = {mp};
}

// Marks are left out, and the 0-based ord becomes a page number from 1. The order is that of
// placement, so the expected lists also check which cell was filled first.
std::vector<int> pagesOn(const ImpoSurfaceRec& s) {
    std::vector<int> out;
    for (const PlacedObjectRec& po : s.vPlacedObjects)
        if (po.markFlag == 0)
            out.push_back(po.ord + 1);
    return out;
}

} // namespace

TEST(SheetCalculation, SaddleSheetsCellByCell) {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    saddleJob(s, params, 8, 2);
    params.PrintLayout.Media.theMAssign[0] = 0;
    params.PrintLayout.Media.theMAssign[3] = 1; // the first sheet is the cover
    JobDataRec job;
    const PagesMetaDataRec pages = croppedPages(8);
    // Fronts stand at 2 * k and backs at 2 * k + 1. The two pages of a side add up to 9, as in a
    // folded booklet of 8 pages, with the outermost sheet first.
    const std::vector<std::vector<int>> want = {{8, 1}, {2, 7}, {6, 3}, {4, 5}};
    for (int k = 0; k < 2; ++k) {
        ImpoSheetRec sheet;
        s.sheetIndex = k;
        // A sheet holds four pages, so the second one has to start with four already placed; the
        // loop sets this count itself before each call.
        s.placedPages[1] = 4 * k;
        s.CalculateSheet(params, job, pages, sheet);
        EXPECT_EQ(pagesOn(sheet.Front), want[2 * k]) << k;
        EXPECT_EQ(pagesOn(sheet.Back), want[2 * k + 1]) << k;
        ASSERT_EQ(sheet.Front.vCutBlocks.size(), 1u);
        // The cut block is the sheet less its margins of 10: 440 - 10 = 430 and 317 - 10 = 307.
        EXPECT_EQ(sheet.Front.vCutBlocks[0], (ImpoRect{10, 10, 430, 307}));
        EXPECT_EQ(sheet.Info.mediaName, k == 0 ? L"Cover" : L"Body");
        // The lowest flag bit goes with the cover medium, so the two must change together.
        EXPECT_EQ(sheet.Info.flags & 1, k == 0 ? 1 : 0);
        // Page rectangles: the crop box placed in its cell.
        EXPECT_DOUBLE_EQ(sheet.Front.vPlacedObjects[1].rect[0], 220);
        EXPECT_DOUBLE_EQ(sheet.Front.contentBox[2], 420);
    }
    // Two sheets with two sides of two cells make eight steps, so the counter ends one past the
    // last cell used.
    EXPECT_EQ(s.cellNumber, 9);
    EXPECT_EQ(s.placedPages[0], 8);
    const double sig[4] = {0, 0, 440, 317};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(s.signatureRect[0][i], sig[i]);
}

// In phase 3 the width comes from the cells: 4 * 210 = 840, plus the gaps 3 and 5 and the margins
// 10 and 10, gives 868, with the gaps counted once and not per cell. In phase 2 the same four
// cells leave it at 440, the width of the box saddleJob sets.
TEST(SheetCalculation, SignatureRectangleCoversCellsGapsAndMargins) {
    struct Case {
        int nx, phase;
        double gapL, gapR, width;
    };
    const Case cases[] = {{2, 3, 0, 0, 440}, {4, 3, 3, 5, 868}, {4, 2, 3, 5, 440}};
    for (const Case& c : cases) {
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        saddleJob(s, params, 4, 1);
        s.gridX = c.nx;
        s.runPhase = c.phase;
        s.gaps[0] = c.gapL;
        s.gaps[1] = c.gapR;
        // The master page gets the same gaps as the scheme, because HandleMasterPageIndex takes
        // the scheme's gaps from extraSpace; different values would make the expected width depend
        // on which is used.
        params.PrintLayout.vMasterPages[0].extraSpace[0] = c.gapL;
        params.PrintLayout.vMasterPages[0].extraSpace[1] = c.gapR;
        s.pageDistributionType = PageDistribution::kConsecutive;
        JobDataRec job;
        ImpoSheetRec sheet;
        s.CalculateSheet(params, job, croppedPages(4), sheet);
        EXPECT_DOUBLE_EQ(s.signatureRect[0][2], c.width) << c.nx << " phase " << c.phase;
    }
}

TEST(SheetCalculation, EmptyCellsOneSidedWorkAndCovers) {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    saddleJob(s, params, 2, 1);
    s.pageDistributionType =
        PageDistribution::kConsecutive; // consecutive: the second sheet's cells are past the job
    // Two pages fill one sheet, so saddleJob has set a count of 1. Four sheets are asked for to
    // get empty ones and a last sheet that differs from the first.
    s.sheetCount = 4;
    // With 3 both the first and the last sheet take the cover medium, where the value 1 in the
    // saddle test gives it to the first alone.
    params.PrintLayout.Media.theMAssign[3] = 3;
    JobDataRec job;
    const PagesMetaDataRec pages = croppedPages(2);
    std::vector<std::wstring> media;
    for (int k = 0; k < 4; ++k) {
        ImpoSheetRec sheet;
        s.sheetIndex = k;
        const int before = s.cellNumber;
        s.CalculateSheet(params, job, pages, sheet);
        // The counter moves on by two for empty cells as well, so cell numbers stay tied to the
        // position in the job and not to the pages placed.
        EXPECT_EQ(s.cellNumber, before + 2);
        EXPECT_TRUE(sheet.Back.vPlacedObjects.empty());
        // The back's rectangle is set even for one-sided work: it lies one sheet width to the left
        // of the front, from -440.
        EXPECT_DOUBLE_EQ(sheet.Back.surfaceRect[0], -440);
        if (k == 1) {
            EXPECT_TRUE(sheet.Front.vPlacedObjects.empty());
        }
        media.push_back(sheet.Info.mediaName);
    }
    EXPECT_EQ(media, (std::vector<std::wstring>{L"Cover", L"Body", L"Body", L"Cover"}));
}

// The front's two cells use up both pages, so the back's cells are past the end of the job. Its
// marks must not depend on a page having been placed there.
TEST(SheetCalculation, BackWithoutPagesStillGetsItsMarks) {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    saddleJob(s, params, 2, 2);
    s.pageDistributionType = PageDistribution::kConsecutive;
    s.cellsToFill = 2;
    s.markOptions = 1;
    ImpoSheetRec marks;
    PlacedObjectRec cut;
    cut.markFlag = 1;
    cut.Details.markKind = 0;
    marks.Front.vPlacedObjects = {cut};
    // The template mark is on the front of the layout's sheet, yet it serves the back of the
    // calculated sheet too.
    params.PrintLayout.Sig.vSheets = {marks};
    JobDataRec job;
    ImpoSheetRec sheet;
    s.CalculateSheet(params, job, croppedPages(2), sheet);
    EXPECT_EQ(pagesOn(sheet.Front), (std::vector<int>{1, 2}));
    EXPECT_TRUE(pagesOn(sheet.Back).empty());
    EXPECT_FALSE(sheet.Back.vPlacedObjects.empty()); // the left edge's corner marks
}

TEST(SheetCalculation, ReiteratedTemplateSheets) {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    JobDataRec job;
    ImpoSheetRec sheet;
    jttest::TraceCapture trace;
    s.impoMethod = 1;
    // The wrong method is reported by a false return and a trace line, not by an exception, unlike
    // the missing template sheet at the end.
    EXPECT_FALSE(s.ReiterateSheet(0, params, job, croppedPages(2), sheet));
    EXPECT_TRUE(trace.has(L"Wrong Imposition Method: 1Use CalculateSheet()!"));

    s.impoMethod = 2;
    s.pageCount = 2;
    s.pagesPerReiteration = 2;
    ImpoSheetRec t;
    PlacedObjectRec slot;
    // The first slot keeps its default ord and the second gets 1, the highest ord of the template,
    // so one reiteration takes the job's two pages.
    t.Front.vPlacedObjects = {slot};
    slot.ord = 1;
    t.Front.vPlacedObjects.push_back(slot);
    params.Template.Data.Sig.vSheets = {t};
    params.Template.Data.maxOrd = 1;
    params.Template.Data.templateType = L"FromT";
    ASSERT_TRUE(s.ReiterateSheet(0, params, job, croppedPages(2), sheet));
    // The template sheet sets no boxes, and the surface then reaches out to 999999, with the back
    // the same distance to the left of the front.
    EXPECT_DOUBLE_EQ(sheet.Front.surfaceRect[2], 999999.0);
    EXPECT_DOUBLE_EQ(sheet.Back.surfaceRect[0], -999999.0);
    EXPECT_EQ(pagesOn(sheet.Front), (std::vector<int>{1, 2}));
    // There is a single template sheet, so asking for index 1 throws, and a caller has to keep the
    // index in range.
    EXPECT_THROW(s.ReiterateSheet(1, params, job, croppedPages(2), sheet), std::out_of_range);
}

namespace {

// The marks sheet of a layout with one mark object of each kind given.
struct MarkSheet {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    ImpoSheetRec sheet;

    explicit MarkSheet(std::initializer_list<int> kinds, int sides = 2, int phase = 3) {
        s.runPhase = phase;
        s.sides = sides;
        ImpoSheetRec marks;
        for (int k : kinds) {
            PlacedObjectRec m;
            m.markFlag = 1;
            m.Details.markKind = k;
            const double r[4] = {0, 0, 10, 10};
            std::copy(r, r + 4, m.rect);
            marks.Front.vPlacedObjects.push_back(m);
        }
        params.PrintLayout.Sig.vSheets = {marks};
        const double box[4] = {0, 0, 1000, 700};
        std::copy(box, box + 4, sheet.Front.mediaBox);
        sheet.Front.vCutBlocks = {{100, 100, 500, 700}};
        sheet.outputSheetNumber = 1;
    }
    // Returns a copy of everything on that surface, not just what this call added, so the counts
    // in the tests hold for the first call on a side.
    std::vector<PlacedObjectRec> place(int side) {
        s.CreateSheetMarks(params, PagesMetaDataRec(), sheet, side);
        const ImpoSurfaceRec& surface = side == 0 ? sheet.Front : sheet.Back;
        return surface.vPlacedObjects;
    }
};

} // namespace

TEST(SheetMarks, RegisterMarksAroundTheGrid) {
    MarkSheet lr({8});
    lr.params.PrintLayout.Marks.registerMarkPlacement = L"LR";
    lr.params.PrintLayout.Marks.registerMarkMode = 1;
    lr.params.PrintLayout.Marks.registerMarkValues[0] = 14;
    lr.params.PrintLayout.Marks.registerMarkValues[1] = 14;
    const auto two = lr.place(0);
    ASSERT_EQ(two.size(), 2u);
    // The right mark starts 14 past the grid, at 500 + 14 = 514. The left one starts 33.84 before
    // 100, which leaves room for the same 14 and its own width. Its lower edge is 14.17 under the
    // middle of the grid, y 400.
    EXPECT_NEAR(two[0].rect[0], 66.16, 0.005);
    EXPECT_NEAR(two[0].rect[1], 385.83, 0.005);
    EXPECT_EQ(two[0].ord, 1);
    EXPECT_NEAR(two[1].rect[0], 514, 1e-9);
    EXPECT_EQ(two[1].ord, 0);

    MarkSheet all({8});
    all.params.PrintLayout.Marks.registerMarkPlacement = L"LRTB";
    all.params.PrintLayout.Marks.registerMarkMode = 2;
    std::vector<int> ords;
    std::vector<bool> turned;
    for (const PlacedObjectRec& m : all.place(0)) {
        ords.push_back(m.ord);
        // A mark counts as turned when it is wider than high. The first four, for left and right,
        // stand upright; the four for top and bottom lie along their edge.
        turned.push_back(m.rect[2] - m.rect[0] > m.rect[3] - m.rect[1]);
    }
    EXPECT_EQ(ords, (std::vector<int>{1, 1, 0, 0, 3, 2, 2, 3}));
    EXPECT_EQ(turned, (std::vector<bool>{false, false, false, false, true, true, true, true}));

    MarkSheet none({8});
    // Letters other than those of the four sides give no marks and no error.
    none.params.PrintLayout.Marks.registerMarkPlacement = L"XY";
    EXPECT_TRUE(none.place(0).empty());
    MarkSheet embedded({8});
    embedded.params.PrintLayout.Marks.registerMarkPlacement = L"LR";
    // The placement is valid here, so it is this flag alone that suppresses the register marks.
    embedded.s.unpopulatedEmbeddedLayout = true;
    EXPECT_TRUE(embedded.place(0).empty());
}

// A repeated strip continues along its own edge: every copy on the first strip's row, one
// step further each. A strip of a type (density rows or a tint ramp, made as long as the
// surface) already runs the whole edge and takes no copies that would print over it.
TEST(SheetMarks, ColourBarsRepeatAlongTheEdgeAndPickersStackTheirLines) {
    MarkSheet bar({5});
    ColorBarParams& cb = bar.params.PrintLayout.Marks.ColorBar;
    bar.params.PrintLayout.Marks.InfoText.infoTextMethod = L"InfoLine"; // sheet marks wanted
    const double area[4] = {0, 0, 1000, 700}; // the press images the whole medium
    std::copy(area, area + 4, bar.params.PrintLayout.Media.ImagingArea.rect);
    cb.Bar.secondName = L"ZUD_DensityStrip";
    cb.Bar.fieldSize[0] = 30;
    cb.Bar.fieldSize[1] = 5;
    cb.flags[0] = 1;
    const auto strips = bar.place(0);
    // 1000 / 30 is cut to 33, and one more makes 34; the last strip therefore lies 33 * 30 = 990
    // beyond the first.
    ASSERT_EQ(strips.size(), 34u); // trunc(1000 / 30) + 1 strips
    for (std::size_t i = 1; i < strips.size(); ++i) {
        SCOPED_TRACE(i);
        // The distance is taken from the first strip and not from the one before, so a small error
        // in the step would add up and show.
        EXPECT_NEAR(strips[i].ctm[4], strips[0].ctm[4] + 30.0 * i, 1e-9);
        EXPECT_DOUBLE_EQ(strips[i].ctm[5], strips[0].ctm[5]);
        EXPECT_DOUBLE_EQ(strips[i].rect[1], strips[0].rect[1]);
        EXPECT_DOUBLE_EQ(strips[i].rect[3], strips[0].rect[3]);
    }

    MarkSheet typed({5});
    typed.params.PrintLayout.Marks.ColorBar = cb;
    // The settings are those of the repeated bar; the name alone turns its 34 strips into one.
    typed.params.PrintLayout.Marks.ColorBar.name = L"dstrip";
    EXPECT_EQ(typed.place(0).size(), 1u);

    MarkSheet zero({5});
    zero.params.PrintLayout.Marks.ColorBar = cb;
    zero.params.PrintLayout.Marks.ColorBar.name = L"dstrip";
    // The field width is the step that divides the surface width. Zero is refused with an
    // exception, even for a strip that takes no copies.
    zero.params.PrintLayout.Marks.ColorBar.Bar.fieldSize[0] = 0;
    EXPECT_THROW(zero.place(0), RIRI::UPException);

    MarkSheet picker({7});
    picker.params.PrintLayout.Marks.ColorBar.Bar.secondName = L"x";
    ColorPickerStripParams& cp = picker.params.PrintLayout.Marks.ColorPickerStrip;
    cp.name = L"cpstrip";
    cp.fieldTexts[0] = L"C";
    // Text 1 stays empty between two filled ones, and still there is one object. Its height of
    // 28.35 replaces the 10 of the template rectangle.
    cp.fieldTexts[2] = L"Gold";
    const auto placed = picker.place(0);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed[0].rect[3] - placed[0].rect[1], 28.35, 0.005);
}

TEST(SheetMarks, PdfMarksSheetLaysAndPullLays) {
    MarkSheet pdf({6});
    ImpoMarkRec m;
    m.positionFront[0] = m.positionFront[1] = 10;
    m.positionBack[0] = 30;
    m.positionBack[1] = 10;
    m.PieceInfo.vRects = {{0, 0, 50, 20}, {0, 0, 50, 20}};
    pdf.params.PrintLayout.Marks.vPDFMarks = {m};
    const auto front = pdf.place(0);
    const auto back = pdf.place(1);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    // The same template mark serves both sides, each with its own position: 30 on the back less 10
    // on the front.
    EXPECT_DOUBLE_EQ(back[0].ctm[4] - front[0].ctm[4], 20);
    // Two mark objects share one PDF mark record. The second finds none of its own and throws, so
    // the list needs a record for each object of this kind.
    MarkSheet missing({6, 6});
    missing.params.PrintLayout.Marks.vPDFMarks = {m};
    EXPECT_THROW(missing.place(0), std::out_of_range);

    MarkSheet oneSided({9}, 1, 2);
    oneSided.params.PrintLayout.Marks.markMode = 0x10;
    oneSided.params.PrintLayout.Marks.sheetLayOWL[1] = 6;
    const auto lay = oneSided.place(0);
    ASSERT_EQ(lay.size(), 1u);
    EXPECT_EQ(lay[0].ord, 0);
    EXPECT_GT(lay[0].rect[0], 490); // at the lower right of the grid
    // Work on two sides carries its lay on the back alone, with ord 1 and near the grid's left
    // edge at 100; one-sided work has it on the front with ord 0.
    MarkSheet twoSided({9}, 2, 2);
    twoSided.params.PrintLayout.Marks.markMode = 0x10;
    EXPECT_TRUE(twoSided.place(0).empty());
    const auto backLay = twoSided.place(1);
    ASSERT_EQ(backLay.size(), 1u);
    EXPECT_EQ(backLay[0].ord, 1);
    EXPECT_LT(backLay[0].rect[0], 110);

    struct Case {
        int sides, position, side;
        std::vector<double> centres;
    };
    // A value of 2 for sides leaves the front empty and 1 leaves the back empty, while 3 marks the
    // front. Position 3 puts a mark at both ends of the medium, 2 just at the right one.
    const Case cases[] = {{3, 3, 0, {0, 1000}}, {2, 1, 0, {}}, {1, 1, 1, {}}, {3, 2, 0, {1000}}};
    for (const Case& c : cases) {
        MarkSheet pull({11});
        PullLayParams& pl = pull.params.PrintLayout.Marks.PullLay;
        pl.type = L"2";
        pl.sides = c.sides;
        pl.frontPosition = pl.backPosition = c.position;
        std::vector<double> centres;
        for (const PlacedObjectRec& p : pull.place(c.side)) {
            // The marks are centred on the edge of the medium, 0 or 1000, so half of each hangs
            // over it. The centres are compared exactly and in order of placement.
            centres.push_back((p.rect[0] + p.rect[2]) / 2);
            EXPECT_NEAR(p.rect[3] - p.rect[1], 102.047, 0.001);
        }
        EXPECT_EQ(centres, c.centres) << "sides " << c.sides << " side " << c.side;
    }
}
