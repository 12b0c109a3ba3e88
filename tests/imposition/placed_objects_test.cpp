// Objects and sheets entering surfaces and signatures (dry pass, variants, layers, colorants,
// print ranges, names, view transforms), master pages of cells, and the corner and collating
// marks of a cell with the geometry checked by shapely.
#include "imposition/impo_allocate_scheme.h"

#include <gtest/gtest.h>

#include <sstream>

#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"
#include "support/test_support.h"

namespace {

PagesMetaDataRec pagesOf(int n) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 100, 100};
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

PlacedObjectRec contentAt(int ord, const std::wstring& variant = L"", int layer = -1) {
    PlacedObjectRec po;
    po.ord = ord;
    po.Details.variantName = variant;
    po.Details.selectable = 1;
    po.layerID = layer;
    const double r[4] = {0, 0, 100, 100};
    std::copy(r, r + 4, po.rect);
    return po;
}

ImpoColorant colorant(const wchar_t* name, int outputMode = 0) {
    ImpoColorant c;
    c.name = name;
    c.outputMode = outputMode;
    return c;
}

} // namespace

TEST(PlacedObjects, DryPassVariantsAndLayers) {
    RIRI::ImpoAllocateScheme s;
    const PagesMetaDataRec pages = pagesOf(4);
    ImpoSheetRec sheet;
    s.produce = false;
    PlacedObjectRec po = contentAt(0);
    EXPECT_FALSE(s.PushBackPo(sheet, po, pages, 0, L"Body"));
    EXPECT_TRUE(sheet.Front.vPlacedObjects.empty());
    s.produce = true;

    jttest::TraceCapture trace;
    po = contentAt(0, L"A", 3);
    ASSERT_TRUE(s.PushBackPo(sheet, po, pages, 0, L""));
    EXPECT_EQ(sheet.Front.variantName, L"A");
    EXPECT_EQ(sheet.Front.vVariantNames, std::vector<std::wstring>{L"A"});
    EXPECT_EQ(sheet.Front.vLayerIds, std::vector<int32_t>{3});
    EXPECT_TRUE(sheet.Front.used);
    EXPECT_TRUE(trace.has(L"Added selectable Layer ID: 3 to FRONT Surface"));
    EXPECT_EQ(sheet.Front.vPlacedObjects[0].objectNumber, s.cellNumber);
    // Another variant on the same surface is rejected, but listed.
    po = contentAt(1, L"B");
    EXPECT_FALSE(s.PushBackPo(sheet, po, pages, 0, L""));
    EXPECT_TRUE(trace.has(L"--- F: Ord 1 not in Variant 'A' , skipping..."));
    EXPECT_EQ(sheet.Front.vVariantNames.size(), 2u);

    // The variant map: "ALL" takes every variant, a name only its own.
    struct Case {
        const wchar_t* selected;
        const wchar_t* variant;
        bool added;
    };
    const Case cases[] = {{L"ALL", L"B", true}, {L"A", L"B", false}, {L"B", L"B", true}};
    for (const Case& c : cases) {
        ImpoSheetRec fresh;
        s.variantMap[s.subJobSheetNumber] = c.selected;
        po = contentAt(1, c.variant);
        EXPECT_EQ(s.PushBackPo(fresh, po, pages, 1, L""), c.added) << c.selected;
    }
    // A mark takes the mark counter, its ordinal as its page and its rectangle as its clip.
    s.variantMap.clear();
    PlacedObjectRec mark;
    mark.markFlag = 1;
    mark.ord = 7;
    mark.rect[0] = 5;
    const int32_t counter = s.markCounter;
    ASSERT_TRUE(s.PushBackPo(sheet, mark, pages, 1, L""));
    const PlacedObjectRec& added = sheet.Back.vPlacedObjects.back();
    EXPECT_EQ(added.objectNumber, counter);
    EXPECT_EQ(s.markCounter, counter - 1);
    EXPECT_EQ(added.Details.resolvedPage, 7);
    EXPECT_EQ(added.clipRect[0], 5);
    EXPECT_EQ(added.Details.placedPageNumber, -1);
}

TEST(PlacedObjects, ColorantsEnterTheSurfaceOnce) {
    RIRI::ImpoAllocateScheme s;
    s.runPhase = 2;
    PagesMetaDataRec pages = pagesOf(2);
    pages.vPages[0].vColorants = {colorant(L"Cyan"), colorant(L"Gold"), colorant(L"Proof", 2)};
    pages.vPages[1].vColorants = {colorant(L"Gold"), colorant(L"Proof", 2)};
    ImpoSheetRec sheet;
    for (int ord : {0, 1}) {
        PlacedObjectRec po = contentAt(ord);
        ASSERT_TRUE(s.PushBackPo(sheet, po, pages, 0, L""));
    }
    std::vector<std::wstring> names;
    for (const ImpoColorant& c : sheet.Front.vColorants)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Cyan", L"Gold", L"Proof", L"Proof"}));

    std::vector<ImpoColorant> l1 = {colorant(L"Cyan")}, l2, l3, l4 = {colorant(L"Gold")};
    EXPECT_EQ(RIRI::ImpoAllocateScheme::MergeColorInformation(pages.vPages[0].vColorants, l1, l2,
                                                              l3, l4),
              3);
    EXPECT_EQ(l1.size(), 3u);
    EXPECT_EQ(l2.size(), 3u);
}

TEST(PlacedObjects, PrintRangesNamesAndEmptySheets) {
    RIRI::ImpoAllocateScheme s;
    s.runPhase = 2;
    s.outputScope = 2;
    s.printRange.mode = 2;
    s.printRange.ranges = {{3, -1}};
    s.printRange.surfaces = 0;
    const PagesMetaDataRec pages = pagesOf(8);
    ImpoSignatureRec sig;
    std::vector<bool> accepted;
    for (int k = 0; k < 4; ++k) {
        ImpoSheetRec sheet;
        sheet.sheetNumber = k + 1;
        PlacedObjectRec front = contentAt(2 * k), back = contentAt(2 * k + 1);
        s.PushBackPo(sheet, front, pages, 0, L"");
        s.PushBackPo(sheet, back, pages, 1, L"");
        // Sheet-number ranges are the signature calculation's check, by the sheet counter.
        s.sheetCounter = k + 1;
        const bool in = s.CheckPrintRange(sheet, s.printRange);
        accepted.push_back(in);
        s.sheetCounter = k;
        if (in) {
            EXPECT_TRUE(s.PushBackSheet(sig, sheet));
        }
    }
    EXPECT_EQ(accepted, (std::vector<bool>{false, false, true, true}));
    ASSERT_EQ(sig.vSheets.size(), 2u);
    EXPECT_TRUE(sig.vSheets[0].Back.vPlacedObjects.empty());
    EXPECT_EQ(sig.vSheets[0].Info.sheetName, makeSheetName(2, 0));
    EXPECT_EQ(sig.vSheets[0].Front.surfaceName, L"Front");
    EXPECT_EQ(sig.numSheets, 2);
    EXPECT_EQ(sig.numSurfaces, 2);
    EXPECT_EQ(sig.vSheets[1].sheetIndex, 4);

    // Page ranges go by the content ordinals; a sheet without a selectable object is dropped
    // unless the work is cut.
    RIRI::ImpoAllocateScheme t;
    ImpoSheetRec sheet;
    PlacedObjectRec po = contentAt(4);
    t.PushBackPo(sheet, po, pages, 0, L"");
    RIRI::PrintRange pagesRange;
    pagesRange.mode = 0;
    pagesRange.ranges = {{5, 5}};
    EXPECT_TRUE(t.CheckPrintRange(sheet, pagesRange));
    pagesRange.ranges = {{1, 4}};
    EXPECT_FALSE(t.CheckPrintRange(sheet, pagesRange));
    sheet.Front.vPlacedObjects[0].Details.selectable = 0;
    ImpoSignatureRec sig2;
    EXPECT_FALSE(t.PushBackSheet(sig2, sheet));
    t.pageDistributionType = PageDistribution::kCutAndStackPiled;
    EXPECT_TRUE(t.PushBackSheet(sig2, sheet));
    ImpoSheetRec unused;
    EXPECT_FALSE(t.PushBackSheet(sig2, unused));
}

TEST(PlacedObjects, MirroredViewPutsTheBackBesideTheFront) {
    RIRI::ImpoAllocateScheme s;
    s.viewMode = 1;
    s.viewScale = 0.5;
    const double flip[6] = {0.5, 0, 0, -0.5, 0, 0};
    std::copy(flip, flip + 6, s.viewMatrix[0]);
    std::copy(flip, flip + 6, s.viewMatrix[1]);
    s.runPhase = 3;
    s.viewGap = 36;
    const PagesMetaDataRec pages = pagesOf(2);
    ImpoSheetRec sheet;
    const double sheetBox[4] = {0, 0, 400, 300};
    std::copy(sheetBox, sheetBox + 4, sheet.Front.surfaceRect);
    std::copy(sheetBox, sheetBox + 4, sheet.Back.surfaceRect);
    PlacedObjectRec front = contentAt(0), back = contentAt(1);
    ASSERT_TRUE(s.PushBackPo(sheet, front, pages, 0, L"Body"));
    ASSERT_TRUE(s.PushBackPo(sheet, back, pages, 1, L""));
    const PlacedObjectRec& f = sheet.Front.vPlacedObjects[0];
    const PlacedObjectRec& b = sheet.Back.vPlacedObjects[0];
    // Front at x 200 (its own width), the back a width and the gap further; y turned down.
    EXPECT_DOUBLE_EQ(f.rect[0], 200);
    EXPECT_DOUBLE_EQ(f.rect[1], 100);
    EXPECT_DOUBLE_EQ(f.rect[3], 150);
    EXPECT_DOUBLE_EQ(b.rect[0], 236);
    EXPECT_EQ(f.Details.labelText, L"Body");
    EXPECT_EQ(b.Details.labelText, L"Body");
}

TEST(PlacedObjects, MasterPageOfTheCell) {
    RIRI::ImpoAllocateScheme s;
    ImpoDataRec params;
    ImpoMasterPage mp;
    mp.pagePositionMode = 2;
    const double extra[4] = {1, 2, 3, 4}; // left, right, top, bottom
    std::copy(extra, extra + 4, mp.extraSpace);
    mp.bleed = 3;
    mp.size[0] = 500;
    mp.size[1] = 700;
    params.PrintLayout.vMasterPages = {mp};
    RIRI::SchemaCell cell;
    cell.masterPageIndex = 0;
    cell.matrix[0] = cell.matrix[3] = -1; // a turned cell: top and bottom change places
    s.cellMap[1] = cell;
    s.cellsPerMapSheet = 1;
    s.HandleMasterPageIndex(params);
    EXPECT_EQ(s.pagePositionMode, 2);
    EXPECT_EQ(s.gaps[0], 1);
    EXPECT_EQ(s.gaps[2], 3); // bottom: the top's space on a turned cell
    EXPECT_EQ(s.gaps[3], 4);
    EXPECT_EQ(s.clipOverlap, 3);
    EXPECT_EQ(s.pageWidth, 500);

    s.cellMap[1].masterPageIndex = 5;
    jttest::TraceCapture trace;
    s.HandleMasterPageIndex(params);
    EXPECT_EQ(s.masterPageIndex, 0);
    EXPECT_EQ(trace.count(L"Ignoring invalid Master Page Index: 5", L"ERROR"), 1);
}

namespace {

// Four corner-mark templates against a 100 x 100 reference page: kinds 0 and 1 at its lower
// left corner, 2 and 3 at its upper right, each a 1 x 1 box about its point.
std::vector<PlacedObjectRec> cornerTemplates() {
    std::vector<PlacedObjectRec> out;
    for (int k = 0; k < 4; ++k) {
        PlacedObjectRec m;
        m.markFlag = 1;
        m.Details.markKind = k;
        const double at = k <= 1 ? 0 : 100;
        m.ctm[4] = m.ctm[5] = at;
        const double r[4] = {at - 0.5, at - 0.5, at + 0.5, at + 0.5};
        std::copy(r, r + 4, m.rect);
        out.push_back(m);
    }
    return out;
}

// Marks of a cell of the grid, as "kind x y" lines of their matrix translation.
std::vector<std::array<double, 3>> cellMarks(int nx, int ny, int c, int r, int options) {
    RIRI::ImpoAllocateScheme s;
    s.gridX = nx;
    s.gridY = ny;
    s.markOptions = options;
    s.referenceRect[2] = s.referenceRect[3] = 100;
    s.cellPageSize[0] = 200;
    s.cellPageSize[1] = 300;
    s.gridRect[2] = nx * 200.0;
    s.gridRect[3] = ny * 300.0;
    ImpoDataRec params;
    params.PrintLayout.Marks.cutMarkOWL[0] = 3;
    JobDataRec job;
    ImpoSheetRec sheet;
    // The cell rectangles accumulate along the rows: walk the grid up to the cell.
    for (s.row = 0; s.row <= r; ++s.row)
        for (s.column = 0; s.column < (s.row == r ? c + 1 : nx); ++s.column)
            s.CalculateCellGridRectangle(params, job, sheet);
    s.row = r;
    s.column = c;
    s.CreateSurfaceMarkObjects(cornerTemplates(), params, pagesOf(1), sheet, 0);
    std::vector<std::array<double, 3>> out;
    for (const PlacedObjectRec& m : sheet.Front.vPlacedObjects)
        out.push_back({double(m.Details.markKind), m.ctm[4], m.ctm[5]});
    return out;
}

} // namespace

TEST(SurfaceMarks, OuterCornerMarksStandAtTheCellCorners) {
    // One cell alone: both corners of each edge, 3 points outward.
    const std::vector<std::array<double, 3>> want = {
        {0, -3, 0}, {0, -3, 300}, {1, 0, -3}, {1, 200, -3},
        {2, 203, 0}, {2, 203, 300}, {3, 0, 303}, {3, 200, 303}};
    EXPECT_EQ(cellMarks(1, 1, 0, 0, 1), want);
    // Inner corners only: none on a single cell.
    EXPECT_TRUE(cellMarks(1, 1, 0, 0, 2).empty());
    // The left cell of two has no marks on its right edge.
    for (const auto& m : cellMarks(2, 1, 0, 0, 1))
        EXPECT_NE(m[0], 2);
    // Neighbours on all four sides: no corner mark.
    EXPECT_TRUE(cellMarks(3, 3, 1, 1, 3).empty());

    // The marks of a 3 x 2 grid, checked by shapely: every mark touches the outline of the
    // grid's cells and none lies inside a cell.
    std::ostringstream lines;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (const auto& m : cellMarks(3, 2, c, r, 1))
                lines << m[1] << ' ' << m[2] << '\n';
    fptest::TempDir dir;
    fptest::writeFile(dir / "marks.txt", lines.str());
    const fptest::RunResult check = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\n"
         "from shapely.geometry import Point, box\n"
         "from shapely.ops import unary_union\n"
         "cells = [box(c*200, r*300, c*200+200, r*300+300) for r in range(2) for c in range(3)]\n"
         "outline = unary_union(cells)\n"
         "bad = 0\n"
         "for line in open(sys.argv[1]):\n"
         "    x, y = map(float, line.split())\n"
         "    p = Point(x, y)\n"
         "    if outline.buffer(-0.01).contains(p) or outline.exterior.distance(p) > 3.01:\n"
         "        bad += 1; print('mark at', x, y)\n"
         "sys.exit(1 if bad else 0)\n",
         (dir / "marks.txt").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST(SurfaceMarks, CollatingMarkStepsAlongTheSpine) {
    RIRI::ImpoAllocateScheme s;
    s.pageCount = 40;
    s.cellsPerMapSheet = 4;
    s.cellPageSize[0] = 800;
    s.cellPageSize[1] = 800;
    s.sheetIndex = 12;
    PlacedObjectRec mark;
    mark.markFlag = 1;
    mark.Details.markKind = 1;
    const double r[4] = {0, 0, 10, 5};
    std::copy(r, r + 4, mark.rect);
    const double automatic[3] = {1, 30, 4};
    ASSERT_TRUE(s.SetupCollatingMark(mark, automatic, 1));
    EXPECT_DOUBLE_EQ(s.collatingStep, 80);
    EXPECT_DOUBLE_EQ(s.collatingOffset, -240);
    // Moved 240 up the edge, not turned, grown by 80 - 30 on every side.
    EXPECT_DOUBLE_EQ(mark.rect[0], -50);
    EXPECT_DOUBLE_EQ(mark.rect[1], 240 - 50);
    EXPECT_DOUBLE_EQ(mark.rect[2], 60);
    EXPECT_DOUBLE_EQ(mark.rect[3], 245 + 50);
    EXPECT_DOUBLE_EQ(mark.ctm[0], 1);
    EXPECT_EQ(mark.Details.markKind, 10);
    EXPECT_EQ(s.lastCollatingSheet, 12);

    // A fixed step longer than the side leaves no position: no mark.
    PlacedObjectRec other;
    other.Details.markKind = 1;
    const double tooLong[3] = {0, 900, 4};
    EXPECT_FALSE(s.SetupCollatingMark(other, tooLong, 1));
    const double none[3] = {0, 0, 4};
    EXPECT_FALSE(s.SetupCollatingMark(other, none, 1));
}

TEST(SurfaceMarks, OneCollatingMarkPerSheet) {
    RIRI::ImpoAllocateScheme s;
    s.gridX = 2;
    s.column = 0; // the right neighbour makes the bottom edge's second corner shared
    s.markOptions = 1 | 8;
    s.collatingFlag = true;
    s.pageCount = 8;
    s.cellsPerMapSheet = 4;
    s.referenceRect[2] = s.referenceRect[3] = 100;
    s.cellPageSize[0] = 200;
    s.cellPageSize[1] = 300;
    s.gridRect[2] = 400;
    s.gridRect[3] = 300;
    std::vector<PlacedObjectRec> templates = cornerTemplates();
    templates.insert(templates.end(), templates.begin(), templates.begin() + 4); // collating group
    ImpoDataRec params;
    params.PrintLayout.Marks.collatingMarkOWL[1] = 20;
    params.PrintLayout.Marks.collatingMarkOWL[2] = 4;
    JobDataRec job;
    ImpoSheetRec sheet;
    s.CalculateCellGridRectangle(params, job, sheet);
    s.neighbourCode = 1; // a left neighbour: the bottom edge's first corner is shared
    auto collating = [&] {
        int n = 0;
        for (const PlacedObjectRec& m : sheet.Front.vPlacedObjects)
            n += m.Details.markKind == 10;
        return n;
    };
    s.CreateSurfaceMarkObjects(templates, params, pagesOf(1), sheet, 0);
    EXPECT_EQ(collating(), 1);
    s.collatingFlag = true; // flagged again on the same sheet: no second mark
    s.CreateSurfaceMarkObjects(templates, params, pagesOf(1), sheet, 0);
    EXPECT_EQ(collating(), 1);
}
