// The imposition utilities: rectangles and matrices, file URLs, the job's trim size, creep,
// marks kept inside the exposing window, the master pages of a schema, signature margins,
// centring offsets and the automatic step-and-repeat grid.
#include "imposition/impo_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

namespace {

void utilExpectRect(const double* r, double a, double b, double c, double d) {
    EXPECT_DOUBLE_EQ(r[0], a);
    EXPECT_DOUBLE_EQ(r[1], b);
    EXPECT_DOUBLE_EQ(r[2], c);
    EXPECT_DOUBLE_EQ(r[3], d);
}

PageMetaData utilPage(int number, double w, double h, int rotation = 0) {
    PageMetaData p;
    p.pageNumber = number;
    const double trim[4] = {0, 0, w, h};
    std::copy(trim, trim + 4, p.trimBox);
    const double bleed[4] = {-3, -3, w + 3, h + 3};
    std::copy(bleed, bleed + 4, p.bleedBox);
    p.rotation = rotation;
    return p;
}

ImpoMasterPage utilMaster(double w, double h, double l, double r, double b, double t) {
    ImpoMasterPage mp;
    mp.size[0] = w;
    mp.size[1] = h;
    const double e[4] = {l, r, b, t};
    setMasterPageExtraSpace(mp, e);
    return mp;
}

} // namespace

TEST(ImpoUtil, RectanglesMatricesAndURLs) {
    double out[4];
    const double a[4] = {0, 0, 10, 10}, b[4] = {10, 0, 20, 10}, c[4] = {5, 5, 15, 15};
    EXPECT_FALSE(_intersectRects(out, a, b));
    utilExpectRect(out, 10, 0, 10, 10);
    EXPECT_TRUE(_intersectRects(out, a, c));
    utilExpectRect(out, 5, 5, 10, 10);

    const double mirror[6] = {-1, 0, 0, 1, 100, 0};
    double r[4] = {0, 0, 10, 5};
    _transRect(r, mirror, RectOrder::AsMapped);
    utilExpectRect(r, 100, 0, 90, 5);
    double n[4] = {0, 0, 10, 5};
    _transRect(n, mirror, RectOrder::Normalised);
    utilExpectRect(n, 90, 0, 100, 5);

    // m followed by n: a quarter turn then a shift.
    double m[6] = {0, 1, -1, 0, 0, 0};
    const double shift[6] = {1, 0, 0, 1, 50, 20};
    _concat(m, shift);
    const double expected[6] = {0, 1, -1, 0, 50, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(m[i], expected[i]);

    struct {
        const wchar_t* text;
        bool url;
    } urls[] = {{L"file:///a.pdf", true},
                {L"File://host/a.pdf", true},
                {L"FILE:///x", true},
                {L"fILE:///x", false},
                {L"http://x/a.pdf", false},
                {L"/tmp/file://", false},
                {L"", false}};
    for (const auto& u : urls)
        EXPECT_EQ(_isFileURL(u.text), u.url) << std::wstring(u.text).size();
}

TEST(ImpoUtil, TrimSizeGroupsOfAJob) {
    PagesMetaDataRec pages;
    pages.vPages = {utilPage(1, 595.3, 841.9), utilPage(2, 595.2, 842.0), utilPage(3, 842, 595)};
    TrimBoxGroupRec group;
    EXPECT_TRUE(_DeterminePredominatelyTrimBox(pages, 0, group));
    ASSERT_EQ(group.vPageNumbers.size(), 2u);
    EXPECT_EQ(group.vPageNumbers[0], 1);
    EXPECT_EQ(group.vPageNumbers[1], 2);
    utilExpectRect(group.trimBox, 0, 0, 595.3, 841.9);
    double largest[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(_DetermineLargestTrimBox(pages, 0, largest));
    utilExpectRect(largest, 0, 0, 842, 841.9);

    // A page whose trim box is its bleed box carries no bleed: the bleed comes off each side.
    PagesMetaDataRec flush;
    PageMetaData p = utilPage(1, 600, 800);
    std::copy(p.trimBox, p.trimBox + 4, p.bleedBox);
    flush.vPages = {p};
    EXPECT_FALSE(_DetermineLargestTrimBox(flush, 3, largest));
    utilExpectRect(largest, 3, 3, 597, 797);
    // A page with a bleed box of its own keeps its trim box; a quarter turn exchanges the axes.
    PagesMetaDataRec turned;
    turned.vPages = {utilPage(1, 600, 800, 90)};
    _DetermineLargestTrimBox(turned, 3, largest);
    utilExpectRect(largest, 0, 0, 800, 600);
    // Without pages (or only empty boxes) the result stays as it was.
    PagesMetaDataRec none;
    none.vPages = {utilPage(1, 0, 800)};
    double kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(_DetermineLargestTrimBox(none, 0, kept));
    utilExpectRect(kept, 1, 2, 3, 4);
}

TEST(ImpoUtil, CreepShiftOfASchemaPage) {
    struct {
        int32_t s, t, c, d;
        double shift;
    } cases[] = {
        {1, 2, 1, 16, 0},   {1, 2, 8, 16, -0.3}, {1, 2, 9, 16, 0.3},
        {2, 3, 1, 16, 0.4}, {2, 3, 8, 16, -0.7}, {2, 3, 9, 16, 0.7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(_CalculateCreepCompensationValue(0.1, c.s, c.t, c.c, c.d, PageTurn::Upright),
                    c.shift, 1e-12)
            << c.s << " " << c.t << " " << c.c;
    EXPECT_NEAR(_CalculateCreepCompensationValue(0.1, 1, 2, 8, 16, PageTurn::Reversed), 0.3, 1e-12);
    EXPECT_EQ(_CalculateCreepCompensationValue(0, 1, 2, 8, 16, PageTurn::Upright), 0);
    {
        jttest::TraceCapture trace;
        // d = 6 is repaired to 8: c = 4 gives l = 1, n = 2 - 1, even: -0.1.
        EXPECT_NEAR(_CalculateCreepCompensationValue(0.1, 1, 2, 4, 6, PageTurn::Upright), -0.1,
                    1e-12);
        EXPECT_EQ(trace.count(L"is too low.", L"WARNING"), 1);
        EXPECT_TRUE(trace.has(L"New Schema max. Ord: 8"));
    }
    {
        jttest::TraceCapture trace;
        EXPECT_EQ(_CalculateCreepCompensationValue(0.1, 1, 2, 4, 5, PageTurn::Upright), 0);
        EXPECT_TRUE(trace.has(L"Garbage in, garbage out..."));
        EXPECT_TRUE(trace.has(L"Ignoring creep value (0.1)"));
    }
}

TEST(ImpoUtil, MarksKeptInsideTheExposingWindow) {
    ExposingWindowRec w;
    w.x = w.y = 0;
    w.width = 500;
    w.height = 400;
    struct {
        int32_t rotation;
        double front[2];
        double expected[2];
        bool moved;
    } cases[] = {
        {0, {-50, 10}, {0, 10}, true},      {0, {450, 390}, {400, 380}, true},
        {0, {100, 100}, {100, 100}, false}, {1, {10, 10}, {20, 10}, true},
        {2, {600, 5}, {500, 20}, true},     {3, {10, 500}, {20, 400}, true},
        {7, {-50, -50}, {-50, -50}, false},
    };
    for (const auto& c : cases) {
        ImpoMarksParams marks;
        ImpoMarkRec m;
        m.rotation = c.rotation;
        m.PieceInfo.vRects = {{0, 0, 1, 1}, {0, 0, 100, 20}};
        std::copy(c.front, c.front + 2, m.positionFront);
        m.positionBack[0] = 100;
        m.positionBack[1] = 100;
        marks.vPDFMarks = {m};
        EXPECT_EQ(_FitMarksIntoExposingWindow(marks, w), c.moved) << c.rotation;
        EXPECT_DOUBLE_EQ(marks.vPDFMarks[0].positionFront[0], c.expected[0]) << c.rotation;
        EXPECT_DOUBLE_EQ(marks.vPDFMarks[0].positionFront[1], c.expected[1]) << c.rotation;
    }
    // The information text is as wide as ten characters of its size.
    ImpoMarksParams marks;
    marks.InfoText.infoTextMethod = L"InfoLine";
    marks.InfoText.fontSize = 10;
    marks.InfoText.rotation = 0;
    const double pos[4] = {450, 10, 36, 19};
    std::copy(pos, pos + 4, marks.InfoText.position);
    EXPECT_TRUE(_FitMarksIntoExposingWindow(marks, w));
    EXPECT_DOUBLE_EQ(marks.InfoText.position[0], 400);
    EXPECT_DOUBLE_EQ(marks.InfoText.position[2], 36);
    // Turned a quarter, the line's text stands right of its place (its box's lower left
    // corner): 5 pt in from the left edge it stays (it was pushed a line's height in), and it
    // stops a line's height short of the right edge.
    marks.InfoText.rotation = 1;
    const double turned[4] = {5, 10, 495, 10};
    std::copy(turned, turned + 4, marks.InfoText.position);
    EXPECT_TRUE(_FitMarksIntoExposingWindow(marks, w));
    EXPECT_DOUBLE_EQ(marks.InfoText.position[0], 5);
    EXPECT_DOUBLE_EQ(marks.InfoText.position[2], 490);
}

TEST(ImpoUtil, MasterPagesOfASchema) {
    std::map<int32_t, FoldingPagePos> cells;
    cells[1].masterPageIndex = 0;
    cells[2].masterPageIndex = 1;
    cells[3].masterPageIndex = 7; // no such master page: ignored
    ImpoSchemaPart schema;
    schema.cells = &cells;
    std::vector<ImpoMasterPage> masters = {utilMaster(100, 200, 1, 2, 3, 4),
                                           utilMaster(100, 200, 1, 2, 3, 4)};
    EXPECT_TRUE(_IEHasHomogeneousMasterPageSizes(schema, masters));
    masters[1] = utilMaster(300, 200, 3, 2, 3, 8);
    EXPECT_FALSE(_IEHasHomogeneousMasterPageSizes(schema, masters));
    double avg[6];
    IEMasterPagesAverageSizeAndExtraSpace(schema, masters, avg);
    const double expected[6] = {200, 200, 2, 2, 3, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(avg[i], expected[i]) << i;
    ImpoSchemaPart empty;
    EXPECT_TRUE(_IEHasHomogeneousMasterPageSizes(empty, masters));
}

TEST(ImpoUtil, SignatureMargins) {
    struct Case {
        const char* what;
        const wchar_t* mode;
        int32_t Nx;
        double marginL;
        bool allowNegative;
        int32_t gripper;
        int32_t rotation;
        double expectL, expectR;
    };
    const Case cases[] = {
        {"centred, four up", L"center", 4, 0, false, 0, 0, 80, 80},
        {"centred, five up: raised to 0", L"center", 5, 0, false, 0, 0, 0, 0},
        {"centred, five up, negative allowed", L"center", 5, 0, true, 0, 0, -25, -25},
        {"custom with a left margin", L"custom", 4, 30, false, 0, 0, 30, 130},
        {"a gripper takes 20 off the width", L"custom", 4, 30, false, 1, 0, 30, 110},
        {"a gripper of a turned sheet takes the height", L"custom", 4, 30, false, 1, 1, 30, 130},
    };
    for (const Case& c : cases) {
        std::vector<ImpoMasterPage> masters = {utilMaster(200, 100, 5, 5, 0, 0)};
        ImpoSchemaPart schema;
        schema.gripperMode = c.gripper;
        schema.gripperMargin = 20;
        schema.rotation = c.rotation;
        const double area[4] = {0, 0, 1000, 1000};
        double extra[4] = {0, 0, 0, 0};
        double mL = c.marginL, mB = 0, mR = -1, mT = -1;
        _IECalculateSignatureMargins(
            schema, masters, c.mode, area, c.Nx, 1, extra, 200, 100, mL, mB, mR, mT,
            FreeSpace::Kept, c.allowNegative ? NegativeMargins::Allowed : NegativeMargins::Raised,
            0, 1, 1, TurnedAxes::Exchanged, CustomMargins::Computed);
        EXPECT_DOUBLE_EQ(mL, c.expectL) << c.what;
        EXPECT_DOUBLE_EQ(mR, c.expectR) << c.what;
        EXPECT_DOUBLE_EQ(extra[0], 5) << c.what;
        EXPECT_DOUBLE_EQ(extra[1], 5) << c.what;
    }
    // Free space turned into extra space: 80 on each side of 4 columns becomes 40 to the right
    // of every page; the margins end at 0.
    std::vector<ImpoMasterPage> masters = {utilMaster(200, 100, 5, 5, 0, 0)};
    masters[0].swapLeftRightForEvenPages = 1;
    ImpoSchemaPart schema;
    const double area[4] = {0, 0, 1000, 1000};
    double extra[4] = {0, 0, 0, 0};
    double mL = 0, mB = 0, mR = 0, mT = 0;
    _IECalculateSignatureMargins(schema, masters, L"center", area, 4, 1, extra, 200, 100, mL, mB,
                                 mR, mT, FreeSpace::Distributed, NegativeMargins::Allowed, 0, 1, 1,
                                 TurnedAxes::Exchanged, CustomMargins::Computed);
    EXPECT_DOUBLE_EQ(mL, 0);
    EXPECT_DOUBLE_EQ(extra[1], 2 * ((1000 - 4 * 205) / 2.0) / 4);
    double written[4];
    masterPageExtraSpace(masters[0], written);
    EXPECT_DOUBLE_EQ(written[0], 5);
    EXPECT_DOUBLE_EQ(written[1], 45);

    // A master page without a size writes nothing; no master page is the list's own error; a
    // grid of no columns is a broken ticket.
    {
        std::vector<ImpoMasterPage> unsized = {ImpoMasterPage()};
        double e[4] = {9, 9, 9, 9}, l = 7, b = 7, r = 7, t = 7;
        jttest::TraceCapture trace;
        _IECalculateSignatureMargins(schema, unsized, L"center", area, 4, 1, e, 0, 0, l, b, r, t,
                                     FreeSpace::Kept, NegativeMargins::Raised, 0, 1, 1,
                                     TurnedAxes::Exchanged, CustomMargins::Computed);
        EXPECT_TRUE(trace.has(
            L"Master Page Size is not (yet) defined. Cannot calculate Signature margins..."));
        EXPECT_EQ(l, 7);
        EXPECT_EQ(e[0], 9);
    }
    std::vector<ImpoMasterPage> noMasters;
    double e[4] = {0, 0, 0, 0}, l = 0, b = 0, r = 0, t = 0;
    EXPECT_THROW(_IECalculateSignatureMargins(schema, noMasters, L"center", area, 4, 1, e, 0, 0, l,
                                              b, r, t, FreeSpace::Kept, NegativeMargins::Raised, 0,
                                              1, 1, TurnedAxes::Exchanged, CustomMargins::Computed),
                 std::out_of_range);
    try {
        _IECalculateSignatureMargins(schema, masters, L"center", area, 0, 1, e, 0, 0, l, b, r, t,
                                     FreeSpace::Kept, NegativeMargins::Raised, 0, 1, 1,
                                     TurnedAxes::Exchanged, CustomMargins::Computed);
        ADD_FAILURE() << "a grid of no columns was accepted";
    } catch (const RIRI::UPException& x) {
        EXPECT_STREQ(x.what(), "Job Ticket Parameter are invalid or incomplete");
        EXPECT_EQ(x.kind(), RIRI::UPException::VIZIVEZCL_ERROR);
    }
}

TEST(ImpoUtil, CentringOffsetsAndTheRepeatGrid) {
    ImpoSchemaPart schema;
    // A 100 x 100 page (extra space 0) in the first of 2 x 1 cells of a 1000 x 400 spread.
    std::vector<ImpoMasterPage> masters = {utilMaster(100, 100, 0, 0, 0, 0)};
    const double area[4] = {0, 0, 1000, 400};
    double ox = -1, oy = -1;
    _IECalculateCustomOffsetValues(schema, masters, L"center", area, 1, 1, 2, 1, FreeSpace::Kept, 0,
                                   ox, oy);
    EXPECT_DOUBLE_EQ(ox, 200);
    EXPECT_DOUBLE_EQ(oy, 150);
    ox = oy = -1;
    _IECalculateCustomOffsetValues(schema, masters, L"custom", area, 1, 1, 2, 1, FreeSpace::Kept, 0,
                                   ox, oy);
    EXPECT_EQ(ox, -1); // only the centred mode has offsets

    struct Case {
        const char* what;
        double spread[4];
        double gap;
        int32_t gridNx;
        int32_t columns, rows;
    };
    const Case cases[] = {
        {"room for five columns and two rows", {0, 0, 520, 230}, 0, -1, 5, 2},
        {"gaps between the cells", {0, 0, 520, 230}, 20, -1, 4, 2},
        {"a capped column count", {0, 0, 520, 230}, 0, 3, 3, 2},
        {"not one cell holds the page", {0, 0, 50, 50}, 0, -1, 1, 1},
        {"a negative gap counts as none", {0, 0, 520, 230}, -1e9, -1, 5, 2},
        {"a huge spread still ends", {0, 0, 1e7, 230}, 0, -1, 100000, 2},
    };
    for (const Case& c : cases) {
        ImpoStepPart step;
        step.gapX = step.gapY = c.gap;
        step.gridNx = c.gridNx;
        const double trim[2] = {100, 100};
        int32_t cols = 0, rows = 0;
        _IECalculateAutoRepeatMaxGrid(schema, masters, L"custom", c.spread, trim, step, 0, 1, 1,
                                      FreeSpace::Kept, 0, 0, cols, rows);
        EXPECT_EQ(cols, c.columns) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
    }
    std::vector<ImpoMasterPage> unsized = {ImpoMasterPage()};
    ImpoStepPart step;
    const double trim[2] = {0, 0};
    int32_t cols = 0, rows = 0;
    jttest::TraceCapture trace;
    _IECalculateAutoRepeatMaxGrid(schema, unsized, L"center", area, trim, step, 0, 1, 1,
                                  FreeSpace::Kept, 0, 0, cols, rows);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(trace.has(L"Cannot calculate AutoRepeat Max. Grid values..."));
    const double inf[4] = {0, 0, std::numeric_limits<double>::infinity(), 100};
    EXPECT_THROW(_IECalculateAutoRepeatMaxGrid(schema, masters, L"custom", inf, trim, step, 0, 1, 1,
                                               FreeSpace::Kept, 0, 0, cols, rows),
                 RIRI::UPException);
}
