// Which page goes into which grid cell: every distribution type on the usual grids, checked by
// a bindery's orders (support/page_order.py: folding, nesting, cutting, with shapely for the
// placed rectangles), the saddle order against psbook's on a numbered PostScript file, and the
// cell rules (blanks, implicit trim boxes, oversized pages, scale modes, repeats, bad values).
#include "imposition/impo_allocate_scheme.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "imposition/impo_util.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"
#include "support/test_support.h"

namespace {

// Both sizes stay below the 620 by 870 that prepare allows for each cell, so a default page has
// spare room on its cell.
constexpr double kPageW = 595, kPageH = 842;

// Page numbers count from 1 while the index in vPages counts from 0, so index 3 holds page 4. The
// three boxes are equal, so trim equals bleed unless the caller changes it afterwards, as
// ImplicitTrimBoxOversizedPagesAndScaleModes does.
PagesMetaDataRec numberedPages(int n, double w = kPageW, double h = kPageH) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, w, h};
        std::copy(b, b + 4, p.mediaBox);
        std::copy(b, b + 4, p.trimBox);
        std::copy(b, b + 4, p.bleedBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

// Selects how prepare describes the layout: Tables sets the two embedded layout flags and leaves
// cellMap alone, CellMap clears the flags and fills cellMap with the ordinals of one sheet.
enum class Form { Tables, CellMap };

// The tests fill this by position, as in {3, 2, 1, 2, 8, Form::Tables} for type 3 on 2 columns by
// 1 row, two sides, 8 pages. Reordering the int fields would still compile and quietly change the
// jobs.
struct Job {
    int type, nx, ny, sides, pages;
    Form form;
};

// The scheme as the run leaves it for a grid of cells a little larger than the pages, with
// uneven gaps and the pages centred, so that turned pages show where they land.
void prepare(RIRI::ImpoAllocateScheme& s, const Job& j) {
    s.pageDistributionType = j.type;
    s.gridX = j.nx;
    s.gridY = j.ny;
    s.sides = j.sides;
    s.pageCount = j.pages;
    s.cellsToFill = j.pages;
    s.quadGrid = j.nx == 2 && j.ny == 2;
    // Cells of one whole sheet, both sides included. It divides the page count below, so columns,
    // rows and sides must not be zero here.
    const int cells = j.nx * j.ny * j.sides;
    // Rounds up for one page or more: 8 pages on 4 cells give 7 / 4 + 1 = 2 sheets, 9 pages give
    // 3.
    s.sheetCount = (j.pages - 1) / cells + 1;
    s.unpopulatedEmbeddedLayout = j.form == Form::Tables;
    s.embeddedLayout = s.unpopulatedEmbeddedLayout;
    s.pagePositionMode = 5;
    const double g[4] = {6, 4, 5, 3};
    std::copy(g, g + 4, s.gaps);
    const double m[4] = {10, 10, 10, 10};
    std::copy(m, m + 4, s.margins);
    // The 20 covers the two margins of 10. The division is an integer one, so 2 columns get no
    // extra gap and 4 columns get one: 4 * 620 + 20 + 10 = 2510. The height follows the same
    // pattern with 8, the sum of the other two gaps.
    s.gridRect[2] = j.nx * 620.0 + 20 + 10 * ((j.nx - 1) / 2);
    s.gridRect[3] = j.ny * 870.0 + 20 + 8 * ((j.ny - 1) / 2);
    if (j.form == Form::CellMap) {
        s.cellsPerMapSheet = s.pagesPerMapSheet = cells;
        // Map keys start at 1, like cellNumber, and run through side, row and column in the same
        // nesting as imposeInto. The map describes a single sheet, while cellNumber goes on
        // counting over the following sheets.
        int n = 1;
        for (int side = 0; side < j.sides; ++side)
            for (int r = 0; r < j.ny; ++r)
                for (int c = 0; c < j.nx; ++c) {
                    RIRI::SchemaCell cell;
                    // With 4 cells this gives ordinals 3 and 0 in front and 1 and 2 behind, which
                    // are pages 4 1 and 2 3. The back values are fixed numbers, so the formula
                    // fits a grid of 2 by 1 and no larger one.
                    if (j.type == 3) // a folio: outer form N 1, inner form 2 N-1
                        cell.ord = side == 0 ? (c == 0 ? cells - 1 : 0) : (c == 0 ? 1 : 2);
                    else // reading order
                        cell.ord = side * j.nx * j.ny + (j.ny - 1 - r) * j.nx + c;
                    s.cellMap[n++] = cell;
                }
    }
}

// Imposes the job cell by cell as the sheet calculation walks it and writes the block that
// page_order.py reads.
void imposeInto(std::ostream& out, const Job& j) {
    RIRI::ImpoAllocateScheme s;
    prepare(s, j);
    ImpoDataRec params;
    JobDataRec job;
    const PagesMetaDataRec pages = numberedPages(j.pages);
    out << "job " << j.type << ' ' << j.nx << ' ' << j.ny << ' ' << j.sides << ' ' << j.pages
        << ' ' << s.sheetCount << ' ' << (j.form == Form::Tables ? "tables" : "cellmap") << '\n';
    try {
        // Counts on from sheet to sheet without a reset, so on a job of 4 cells per sheet the
        // second sheet starts at 5.
        int n = 1;
        for (int k = 0; k < s.sheetCount; ++k) {
            // A fresh record for each sheet. The scheme is handed this record, and it looks there
            // for pages already placed when repeats are not permitted, so pages of an earlier
            // sheet must not linger in it.
            ImpoSheetRec sheet;
            for (int side = 0; side < j.sides; ++side)
                for (int r = 0; r < j.ny; ++r)
                    for (int c = 0; c < j.nx; ++c) {
                        s.sheetIndex = k;
                        s.side = side;
                        s.row = r;
                        s.column = c;
                        s.cellNumber = n++;
                        PlacedObjectRec po;
                        const int ord =
                            s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet);
                        // The rectangle of an untouched page is sent through the cell's matrix in
                        // place, which leaves the position of the page on the sheet. The corners
                        // are put in order, so a turn has to be read from the turn and matrix
                        // values written beside them.
                        double placed[4] = {0, 0, kPageW, kPageH};
                        _transRect(placed, po.ctm, RectOrder::Normalised);
                        // The page is written counted from 1, with 0 for an empty cell. An empty
                        // cell still gets a full line, so the fields keep their places for the
                        // reader.
                        out << "cell " << k << ' ' << side << ' ' << r << ' ' << c << ' '
                            << (ord < 0 ? 0 : ord + 1) << ' ' << po.Cell.turn << ' ' << po.ctm[0]
                            << ' ' << po.ctm[3];
                        for (double v : placed)
                            out << ' ' << v;
                        for (double v : po.Cell.cellRect)
                            out << ' ' << v;
                        out << '\n';
                        // Filled cells are recorded after the call, on the side they belong to, so
                        // that the next cell sees what its side already holds. Empty cells are
                        // left out.
                        if (ord >= 0)
                            (side == 0 ? sheet.Front : sheet.Back).vPlacedObjects.push_back(po);
                    }
        }
    } catch (const std::exception& e) {
        // An exception ends this job but not the test: the lines written so far stay, followed by
        // the error line, and the next job starts a new block.
        out << "error " << e.what() << '\n';
    }
}

// Runs the script once over all the blocks given. The exit code is checked with EXPECT because
// ASSERT needs a void function, and the output is returned even after a failure so that the caller
// can print it.
std::string runOracle(const std::string& blocks) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "cells.txt", blocks);
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/imposition/support/page_order.py").string(),
         (dir / "cells.txt").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// The page of each cell (0 empty) of one sheet side, left to right, bottom row first.
std::vector<int> sidePages(const Job& j, int k, int side, RIRI::ImpoAllocateScheme* use = nullptr) {
    // A scheme passed in is used as it stands and must already be prepared for the same grid and
    // page count. Without one, a local scheme is prepared from the job.
    RIRI::ImpoAllocateScheme own;
    RIRI::ImpoAllocateScheme& s = use ? *use : own;
    if (!use)
        prepare(s, j);
    ImpoDataRec params;
    JobDataRec job;
    const PagesMetaDataRec pages = numberedPages(j.pages);
    // Nothing is pushed into this record, so each cell is asked as if its side were still empty.
    // Neither is cellNumber set, which matters for a cell map; the cases calling this use
    // Form::Tables.
    ImpoSheetRec sheet;
    std::vector<int> got;
    for (int r = 0; r < j.ny; ++r)
        for (int c = 0; c < j.nx; ++c) {
            s.sheetIndex = k;
            s.side = side;
            s.row = r;
            s.column = c;
            PlacedObjectRec po;
            const int ord = s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet);
            got.push_back(ord < 0 ? 0 : ord + 1);
        }
    return got;
}

} // namespace

TEST(PageDistribution, EveryTypeAndGridFollowsTheBinderysOrders) {
    std::ostringstream blocks;
    // Each pair is columns, then rows.
    const int grids[4][2] = {{1, 1}, {2, 1}, {2, 2}, {4, 2}};
    for (int type = 1; type <= 8; ++type)
        for (const auto& g : grids)
            for (int sides = 1; sides <= 2; ++sides)
                for (int pages : {4, 8, 16, 32, 64}) {
                    // The other types run with part-filled sheets as well: 4 pages on 4 by 2 cells
                    // with two sides leave 12 of 16 cells blank.
                    if (pages % (g[0] * g[1] * sides) != 0 && (type == 3 || type == 7))
                        continue; // a saddle job fills whole sheets
                    imposeInto(blocks, {type, g[0], g[1], sides, pages, Form::Tables});
                    if (type == 1 || (type == 3 && g[0] == 2 && g[1] == 1))
                        imposeInto(blocks, {type, g[0], g[1], sides, pages, Form::CellMap});
                }
    // The jobs are collected first and judged in a single run, which saves starting Python for
    // each of several hundred jobs.
    const std::string out = runOracle(blocks.str());
    // The leading comma and space matter: a plain "0 failed" would also be found in "10 failed".
    EXPECT_NE(out.find(", 0 failed"), std::string::npos) << out;
}

// Compares two independent sources of the order: the page numbers read back from a file sorted by
// psbook, and the engine's answers cell by cell in the sequence front left, front right, back
// left, back right.
TEST(PageDistribution, SaddleOrderOfTwoUpSheetsIsPsbooks) {
    if (!fptest::haveProgram("psbook") || !fptest::haveProgram("gs"))
        GTEST_SKIP() << "psutils or ghostscript missing";
    fptest::TempDir dir;
    for (int n : {4, 8, 16, 32}) {
        // A numbered PostScript file, normalised by Ghostscript into pages psbook can sort.
        std::ostringstream ps;
        ps << "%!PS\n/Helvetica findfont 40 scalefont setfont\n";
        // The number stands between P and X so that it can be cut out of the extracted text
        // without relying on spaces or line breaks.
        for (int i = 1; i <= n; ++i)
            ps << "100 400 moveto (P" << i << "X) show showpage\n";
        fptest::writeFile(dir / "raw.ps", ps.str());
        ASSERT_EQ(fptest::runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                      "-sDEVICE=ps2write", "-sOutputFile=" + (dir / "in.ps").string(),
                                      (dir / "raw.ps").string()})
                      .exitCode,
                  0);
        // The signature size equals the page count, so the whole book is one signature. For 8
        // pages that means 8 1 2 7 6 3 4 5.
        ASSERT_EQ(fptest::runProgram({"psbook", "-q", "-s" + std::to_string(n),
                                      (dir / "in.ps").string(), (dir / "book.ps").string()})
                      .exitCode,
                  0);
        const fptest::RunResult text = fptest::runProgram(
            {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=txtwrite",
             "-sOutputFile=-", (dir / "book.ps").string()});
        ASSERT_EQ(text.exitCode, 0) << text.out;
        std::vector<int> book;
        for (std::size_t at = text.out.find('P'); at != std::string::npos;
             at = text.out.find('P', at + 1)) {
            const std::size_t end = text.out.find('X', at);
            // A P without a following X, or with nothing between the two, is passed over;
            // std::stoi would throw on an empty string.
            if (end != std::string::npos && end > at + 1)
                book.push_back(std::stoi(text.out.substr(at + 1, end - at - 1)));
        }
        // A page lost or a stray match would shift the rest of the list, so the count must fit
        // before the orders are compared.
        ASSERT_EQ(book.size(), static_cast<std::size_t>(n)) << text.out;

        for (Form form : {Form::Tables, Form::CellMap}) {
            const Job j{3, 2, 1, 2, n, form};
            RIRI::ImpoAllocateScheme s;
            prepare(s, j);
            std::vector<int> engine;
            for (int k = 0; k < s.sheetCount; ++k)
                for (int side = 0; side < 2; ++side)
                    for (int c = 0; c < 2; ++c) {
                        ImpoDataRec params;
                        JobDataRec job;
                        const PagesMetaDataRec pages = numberedPages(n);
                        ImpoSheetRec sheet;
                        PlacedObjectRec po;
                        // Counts from 1 over the whole job, 4 cells to a sheet: sheet 1, back,
                        // right cell is 1 * 4 + 1 * 2 + 1 + 1 = 8.
                        s.cellNumber = k * 4 + side * 2 + c + 1;
                        s.sheetIndex = k;
                        s.side = side;
                        s.row = 0;
                        s.column = c;
                        // The ordinal counts from 0 and psbook's numbers from 1. An empty cell,
                        // -1, becomes 0 and so can match no page.
                        engine.push_back(
                            s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet) +
                            1);
                    }
            EXPECT_EQ(engine, book) << n << " pages";
        }
    }
}

// The cases of a folio and of a 1-up sheet by hand.
TEST(PageDistribution, FolioAndOneUpOrders) {
    struct Case {
        Job job;
        int sheet, side;
        std::vector<int> pages;
    };
    // With 8 pages, type 2 makes a folio of each sheet: sheet 1 is sheet 0 with 4 added, 8 5 and 6
    // 7, where a saddle job would pair 8 with 1 on its first sheet. Type 7 has the front of type 3
    // mirrored. On a 1-up sheet the page is sheet * sides + side + 1, so sheet 2 with two sides
    // carries page 5 in front and 6 behind.
    const Case cases[] = {
        {{3, 2, 1, 2, 4, Form::Tables}, 0, 0, {4, 1}},
        {{3, 2, 1, 2, 4, Form::Tables}, 0, 1, {2, 3}},
        {{7, 2, 1, 2, 4, Form::Tables}, 0, 0, {1, 4}},
        {{2, 2, 1, 2, 8, Form::Tables}, 0, 0, {4, 1}},
        {{2, 2, 1, 2, 8, Form::Tables}, 0, 1, {2, 3}},
        {{2, 2, 1, 2, 8, Form::Tables}, 1, 0, {8, 5}},
        {{2, 2, 1, 2, 8, Form::Tables}, 1, 1, {6, 7}},
        {{2, 1, 1, 1, 8, Form::Tables}, 3, 0, {4}},
        {{6, 1, 1, 1, 8, Form::Tables}, 5, 0, {6}},
        {{2, 1, 1, 2, 8, Form::Tables}, 2, 0, {5}},
        {{6, 1, 1, 2, 8, Form::Tables}, 2, 1, {6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sidePages(c.job, c.sheet, c.side), c.pages)
            << "type " << c.job.type << " sheet " << c.sheet << " side " << c.side;
}

TEST(PageDistribution, BlankPagesAndRepeatsLeaveTheCellEmpty) {
    RIRI::ImpoAllocateScheme s;
    prepare(s, {1, 2, 1, 1, 4, Form::Tables});
    ImpoDataRec params;
    JobDataRec job;
    const PagesMetaDataRec pages = numberedPages(4);
    ImpoSheetRec sheet;
    // A virtual blank page: -1 at once, the object keeps its matrix.
    s.pageMap = {0, -1, 1, 2};
    // Sheet 0, column 1 is ordinal 1, where the map holds -1.
    s.column = 1;
    PlacedObjectRec po;
    // A marker value: it survives only if the call returns before it writes the matrix.
    po.ctm[4] = 77;
    jttest::TraceCapture trace;
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), -1);
    EXPECT_EQ(po.ctm[4], 77);
    EXPECT_TRUE(trace.has(L"references a 'virtual' blank page."));
    // Through the map: ordinal 2 is page 2 of the job.
    s.column = 0;
    // Ordinal 1 * 2 + 0 = 2 finds 1 in the map, and that index, counted from 0, is what the call
    // returns and what resolvedPage holds.
    s.sheetIndex = 1;
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), 1);
    EXPECT_EQ(po.Details.resolvedPage, 1);
    // Without the repeat permission a page appears once per side.
    s.pageMap.clear();
    // With the map empty, the ordinal is taken as the page index again.
    s.sheetIndex = 0;
    s.repeatPermission = false;
    s.column = 0;
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), 0);
    // The caller records the placed page, as imposeInto does. The same cell asked again then finds
    // page index 0 on the front and comes back empty, until the permission is restored below.
    sheet.Front.vPlacedObjects.push_back(po);
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), -1);
    s.repeatPermission = true;
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), 0);
    // Beyond the job's pages.
    s.sheetIndex = 5;
    // Ordinal 5 * 2 + 0 = 10 lies past the last index, 3, which is the number the trace message
    // names.
    EXPECT_EQ(s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet), -1);
    EXPECT_TRUE(trace.has(L"is out of document page range (3)"));
}

TEST(PageDistribution, ImplicitTrimBoxOversizedPagesAndScaleModes) {
    ImpoDataRec params;
    // This is the 9 expected in box0 wherever the trim box equals the bleed box.
    params.PrintLayout.signatureBleed = 9;
    JobDataRec job;
    ImpoSheetRec sheet;
    struct Case {
        const char* what;
        double inset;  // the trim box inside the bleed box on every side
        double size;   // the page's width and height
        int mode;
        double box0;   // expected x1 of the page box used
        int modeAfter; // the scheme's position mode afterwards
        double scale;
    };
    // The oversized page has 20 points above a million, so it is still over after losing 9 on each
    // side: 1000002. The fit case divides the cell less its gaps, 300 - 5 - 5 = 290, by the trim
    // width 999.96, about 0.29.
    const Case cases[] = {
        {"trim equals bleed: shrunk by the bleed", 0, 500, 3, 9, 3, 1},
        {"trim inside the bleed by 0.02: kept", 0.02, 500, 3, 0.02, 3, 1},
        {"a page of a million points is clipped", 0, 1000020, 3, 9, 1, 1},
        {"mode 7 has no scale", 0.02, 500, 7, 0.02, 7, 0},
        {"fit shrinks to the cell", 0.02, 1000, 2, 0.02, 2, (300.0 - 10) / (1000 - 0.04)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call can change pagePositionMode, as the clipped page shows with 3 becoming 1, so
        // each case needs its own scheme.
        RIRI::ImpoAllocateScheme s;
        prepare(s, {1, 1, 1, 1, 1, Form::Tables});
        // 320 less the two margins of 10. This and the gaps below replace values set by prepare
        // and have to come after it.
        s.gridRect[2] = s.gridRect[3] = 320; // a 300-point cell
        s.pageSizeDriven = true;
        s.pageWidth = s.pageHeight = 290;
        std::fill(s.gaps, s.gaps + 4, 5.0);
        s.pagePositionMode = c.mode;
        PagesMetaDataRec pages = numberedPages(1, c.size, c.size);
        PageMetaData& p = pages.vPages[0];
        // An inset of 0 leaves the trim box equal to the bleed box; 0.02 is enough to make it
        // count as a real one.
        const double trim[4] = {c.inset, c.inset, c.size - c.inset, c.size - c.inset};
        std::copy(trim, trim + 4, p.trimBox);
        PlacedObjectRec po;
        jttest::TraceCapture trace;
        s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet);
        EXPECT_NEAR(po.Cell.pageBox[0], c.box0, 1e-9);
        EXPECT_EQ(s.pagePositionMode, c.modeAfter);
        EXPECT_NEAR(po.Cell.scale, c.scale, 1e-9);
        // Checks both directions: the message must appear for mode 7 and must be absent for the
        // other modes. The capture is made anew for each case, so an earlier message cannot
        // satisfy it.
        EXPECT_EQ(trace.has(L"Unsupported Page Position ModePage: 7"), c.mode == 7);
    }
}

TEST(PageDistribution, CellWidthSharesTheWholeRemainder) {
    RIRI::ImpoAllocateScheme s;
    prepare(s, {1, 2, 1, 1, 2, Form::Tables});
    std::fill(s.gaps, s.gaps + 4, 0.0);
    s.gridRect[2] = 440;
    ImpoDataRec params;
    JobDataRec job;
    ImpoSheetRec sheet;
    s.CalculateCellGridRectangle(params, job, sheet);
    // (440 - 10 - 10) / 2 = 210, with the gaps set to 0.
    EXPECT_DOUBLE_EQ(s.cellWidth, 210);
    s.column = 1;
    s.CalculateCellGridRectangle(params, job, sheet);
    // Left margin 10 plus one cell of 210; the right edge is 210 further, at 430.
    EXPECT_DOUBLE_EQ(s.cellRect[0][0], 220);
    EXPECT_DOUBLE_EQ(s.cellRect[0][2], 430);
    EXPECT_EQ(s.neighbourCode, 1); // a left neighbour only
}

TEST(PageDistribution, ValuesThatDivideOrIndexAreChecked) {
    // Named strings because Case keeps a reference to one of them, and because the check at the
    // end tells the two kinds of error apart by the address of the string.
    const std::string badTicket = "Job Ticket Parameter are invalid or incomplete";
    const std::string badIndex = "invalid vector<T> subscript";
    struct Case {
        const char* what;
        Form form;
        void (*spoil)(RIRI::ImpoAllocateScheme&);
        const std::string& error;
    };
    const Case cases[] = {
        {"a grid of no columns", Form::Tables, [](RIRI::ImpoAllocateScheme& s) { s.gridX = 0; },
         badTicket},
        {"a map sheet of no cells", Form::CellMap,
         [](RIRI::ImpoAllocateScheme& s) { s.cellsPerMapSheet = 0; }, badTicket},
        {"three sides", Form::Tables, [](RIRI::ImpoAllocateScheme& s) { s.sides = 3; }, badTicket},
        {"a sub-job offset past the pages", Form::Tables,
         [](RIRI::ImpoAllocateScheme& s) { s.absoluteOrd = 100; }, badIndex},
    };
    ImpoDataRec params;
    JobDataRec job;
    ImpoSheetRec sheet;
    const PagesMetaDataRec pages = numberedPages(8);
    for (const Case& c : cases) {
        RIRI::ImpoAllocateScheme s;
        prepare(s, {1, 2, 1, 1, 8, c.form});
        // Spoiled after prepare, which itself divides by the number of cells and would fail on a
        // grid of no columns before the scheme is ever asked.
        c.spoil(s);
        PlacedObjectRec po;
        try {
            s.CalculateNUpPageDistributionScheme(params, job, pages, po, sheet);
            // ADD_FAILURE records the failure without throwing, so the handler below does not run
            // for it.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.what;
            // A bad ticket must arrive as a UPException, and a bad index as some other
            // std::exception.
            EXPECT_EQ(dynamic_cast<const RIRI::UPException*>(&e) != nullptr, &c.error == &badTicket)
                << c.what;
        }
    }
}

TEST(ImpoUtil, CreepCompensationAndMatrixProduct) {
    struct Case {
        double x;
        int s, t, c, d;
        double want;
    };
    // With 16, the values 8 and 9 give the same size with opposite signs, 3 * 0.1 = 0.3. Raising s
    // from 1 to 2 adds 4 steps of 0.1: 0 becomes 0.4 and 0.3 becomes 0.7.
    const Case cases[] = {
        {0.1, 1, 2, 1, 16, 0},    {0.1, 1, 2, 8, 16, -0.3}, {0.1, 1, 2, 9, 16, 0.3},
        {0.1, 2, 3, 1, 16, 0.4},  {0.1, 2, 3, 8, 16, -0.7}, {0.1, 2, 3, 9, 16, 0.7},
        {0.1, 1, 2, 1, 5, 0},     {0, 1, 2, 8, 16, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(_CalculateCreepCompensationValue(c.x, c.s, c.t, c.c, c.d, PageTurn::Upright),
                    c.want, 1e-12)
            << c.c << " of " << c.d;
    // Made after the loop, so a message from the case with 5 cannot be mistaken for the one
    // expected from the next call.
    jttest::TraceCapture trace;
    // 6 is not a multiple of 4, and the message names the next one, 8. The returned value is not
    // looked at here.
    _CalculateCreepCompensationValue(0.1, 1, 2, 3, 6, PageTurn::Upright);
    EXPECT_TRUE(trace.has(L"New Schema max. Ord: 8"));
    double m[6] = {0, 1, -1, 0, 10, 20}; // a quarter turn, then moved
    const double n[6] = {2, 0, 0, 2, 1, 1};
    // The product replaces m and applies m first, then n: the offset 10, 20 is doubled and moved
    // by 1 to 21, 41. The opposite order would give 9, 21, so the test also fixes the order of the
    // factors.
    _concat(m, n);
    const double want[6] = {0, 2, -2, 0, 21, 41};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(m[i], want[i]);
}
