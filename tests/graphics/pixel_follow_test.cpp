/*
 * Draws small bitmaps as rows of characters, turns them into run lists and checks what the pixel
 * follower and the mask tracer make of them. Tests of the follower mostly go through walk, which
 * prepares the list, extracts the contours and copies them out of the shared contour set before
 * freeing it. Tests of the tracer hand a list to traceMask and read contours and points from its
 * result. Expected values come from the bitmap, from plain geometry or from a distance transform
 * computed by scipy.
 */
#include "graphics/pixel_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/contour_smooth.h"
#include "graphics/extraction_dispatch.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"
#include "raster_oracle.h"
#include "support/test_support.h"

namespace {

using Bitmap = std::vector<std::string>; // '#' covered
using Pixel = std::pair<int, int>;       // row, column

// Turns each row into the columns where coverage changes: "..##." becomes 2 and 4, the start of
// the run and the column after its end. The width is that of the first row, so all rows need the
// same length. walk frees the list with freeSC, while the tests of traceMask pass it on without
// freeing it.
ScanlineList* listOf(const Bitmap& rows) {
    const int32_t w = rows.empty() ? 1 : int32_t(rows[0].size());
    ScanlineList* sc = nullptr;
    // The last column and the last row are inclusive, hence the two subtractions of 1. An empty
    // bitmap is given a width of 1.
    createSC(&sc, 0, 0, w - 1, int32_t(rows.size()) - 1, 4, ScanRows::Packed);
    EXPECT_NE(sc, nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<int32_t> xs;
        // Goes one column past the end, so a run that touches the right edge is closed as well:
        // "##" gives 0 and 2. The number of entries is therefore always even.
        for (int32_t c = 0; c <= w; ++c) {
            const bool on = c < w && rows[r][size_t(c)] == '#';
            const bool before = c > 0 && rows[r][size_t(c - 1)] == '#';
            if (on != before)
                xs.push_back(c);
        }
        // Rows without runs are set too, with a count of 0.
        EXPECT_EQ(setLineRuns(sc, int32_t(r), int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

// Holds copies only, so it stays valid after the contour set and the list are freed.
struct Walked {
    int32_t status = 0;
    std::vector<std::vector<Pixel>> paths; // pixel centres of each kept contour
    std::vector<ContourRecord> records;
    bool allTraced = true; // no untraced run value left
    double bounds[8] = {};
};

// A pixel is four units wide and the walk visits centres, so pixel n lies at 4n + 2: position 14
// is pixel 3. A position off this grid fails the test.
Pixel pixelOf(int64_t row, int64_t column) {
    EXPECT_EQ((row - 2) % 4, 0);
    EXPECT_EQ((column - 2) % 4, 0);
    return {int((row - 2) / 4), int((column - 2) / 4)};
}

// Collinear steps merged while tracing, or kept apart (smoothing follows).
enum class Steps : bool { Apart, Merged };

// The order matters: the list is validated, measured and framed before the extraction, and
// everything wanted from the shared contour set and the list is copied before both are freed.
Walked walk(const Bitmap& rows, Steps steps = Steps::Merged) {
    Walked w;
    ScanlineList* sc = listOf(rows);
    EXPECT_EQ(validateScanlineList(sc), 0);
    measureScanlineList(sc);
    // The contour set is shared by the whole process, so remains of an earlier test are cleared
    // first.
    freeContourSet();
    EXPECT_TRUE(frameScanlineList(sc));
    PixelFollowRequest request;
    // Comes back in the size field of the records as 159 for a short contour and 161 for a long
    // one.
    request.sizeValue = 160;
    request.mergeSteps = steps == Steps::Merged;
    w.status = extractContours(sc, request, nullptr);
    const ContourSet& s = contourSet();
    // The steps of all contours lie one after another in the same arrays, so this index runs on
    // from one contour to the next and is not reset.
    int32_t at = 0;
    for (int32_t i = 0; i < s.count; ++i) {
        const ContourRecord& r = s.records[i];
        w.records.push_back(r);
        std::vector<Pixel> path{pixelOf(r.startRow, r.startColumn)};
        int64_t x = r.startRow, y = r.startColumn;
        for (int32_t k = 0; k < r.deltaCount; ++k, ++at) {
            const int dx = s.rowDeltas[at], dy = s.columnDeltas[at];
            EXPECT_TRUE(dx || dy);
            // A merged step is split into moves of one pixel: a step of (8, -8) gives n = 2 and
            // two moves of (4, -4). The division is exact for steps along the eight directions.
            const int n = std::max(std::abs(dx), std::abs(dy)) / 4;
            for (int j = 0; j < n; ++j) {
                x += dx / n;
                y += dy / n;
                path.push_back(pixelOf(x, y));
            }
        }
        w.paths.push_back(path);
    }
    // Without a bounds record the zeros of the initialiser stay.
    if (s.bounds)
        std::copy(s.bounds, s.bounds + 8, w.bounds);
    // The run values of row r start at isczei[r], and there are iuebuf[r] of them. A value above 0
    // counts as not yet traced.
    for (int32_t r = 0; r < sc->sclnanz; ++r)
        for (int32_t k = 0; k < sc->iuebuf[r]; ++k)
            w.allTraced = w.allTraced && sc->isc[sc->isczei[r] + k] <= 0;
    freeContourSet();
    freeSC(sc);
    return w;
}

// The covered pixels read straight from the drawing, independent of the run list, as the reference
// for the walks.
std::set<Pixel> pixelsOf(const Bitmap& rows) {
    std::set<Pixel> on;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '#')
                on.emplace(int(r), int(c));
    return on;
}

Bitmap block(int h, int w) {
    return Bitmap(size_t(h), std::string(size_t(w), '#'));
}

} // namespace

// A walk has to mark the runs it passes as traced even when its contour is then dropped as too
// short, so allTraced is expected in the cases that keep nothing as well.
TEST(PixelFollow, WalksConsumeWhatTheyPass) {
    struct Case {
        const char* name;
        Bitmap rows;
        int32_t status;
        size_t contours;
        bool coversAll; // the kept walks pass every pixel
    };
    // Three pixels in a row take two steps of 4 units, a sum of 8, and are dropped. Four in a row
    // reach 12 and are kept, and so is the 2 x 2 block with its three steps.
    const Case cases[] = {
        {"isolated pixel", {"...", ".#.", "..."}, FOLLOW_NOTHING_KEPT, 0, false},
        {"2 x 2 block", {"##", "##"}, FOLLOW_OK, 1, true},
        {"three in a row: step sum 8", {"###"}, FOLLOW_NOTHING_KEPT, 0, false},
        {"four in a row", {"####"}, FOLLOW_OK, 1, true},
        {"rectangle 3 x 10", block(3, 10), FOLLOW_OK, 1, true},
        {"rectangle 5 x 12", block(5, 12), FOLLOW_OK, 1, true},
        {"rectangle 12 x 4", block(12, 4), FOLLOW_OK, 1, true},
        {"vertical line", {"#", "#", "#", "#", "#", "#"}, FOLLOW_OK, 1, true},
        {"diagonal",
         {"#.....", ".#....", "..#...", "...#..", "....#.", ".....#"},
         FOLLOW_OK,
         1,
         true},
        {"anti-diagonal",
         {".....#", "....#.", "...#..", "..#...", ".#....", "#....."},
         FOLLOW_OK,
         1,
         true},
        // The walk cuts the inner corner diagonally (eight neighbours).
        {"L", {"#.....", "#.....", "#.....", "######"}, FOLLOW_OK, 1, false},
        {"ring", {"#####", "#...#", "#...#", "#####"}, FOLLOW_OK, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walked w = walk(c.rows);
        EXPECT_EQ(w.status, c.status);
        EXPECT_EQ(w.paths.size(), c.contours);
        EXPECT_TRUE(w.allTraced);
        const std::set<Pixel> on = pixelsOf(c.rows);
        std::set<Pixel> seen;
        for (const auto& path : w.paths)
            for (size_t k = 0; k < path.size(); ++k) {
                // The walk may not leave the mask. Since merged steps are split into pixels, this
                // also covers the pixels in the middle of a long step.
                EXPECT_TRUE(on.count(path[k])) << path[k].first << ',' << path[k].second;
                seen.insert(path[k]);
                if (k > 0) {
                    // Consecutive pixels have to touch, at a side or at a corner.
                    EXPECT_LE(std::abs(path[k].first - path[k - 1].first), 1);
                    EXPECT_LE(std::abs(path[k].second - path[k - 1].second), 1);
                }
            }
        // The comparison of the sets works in both directions: no pixel is missed and none is
        // added. Cases that keep nothing go through neither branch.
        if (c.coversAll) {
            EXPECT_EQ(seen, on);
        } else if (!w.paths.empty()) {
            // Every pixel passed or beside a pixel passed.
            for (const Pixel& p : on) {
                // Looks at the 3 x 3 neighbourhood, so a corner that was cut is accepted while a
                // whole stretch left out is not.
                bool near = false;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        near = near || seen.count({p.first + dr, p.second + dc});
                EXPECT_TRUE(near) << p.first << ',' << p.second;
            }
        }
    }
}

TEST(PixelFollow, StepsStartAndSizeFollowTheChain) {
    // The 2 x 2 block: start at its first pixel's centre, east, south, west.
    Walked w = walk({"##", "##"});
    ASSERT_EQ(w.records.size(), 1u);
    // Refers into w.records, so it may not be used any more once w is assigned a new walk below.
    const ContourRecord& r = w.records[0];
    EXPECT_EQ(r.startRow, 2);
    EXPECT_EQ(r.startColumn, 2);
    // Four pixels are joined by three steps; the step back to the start is not stored.
    EXPECT_EQ(r.deltaCount, 3);
    EXPECT_EQ(r.orientation, 0);
    EXPECT_EQ(r.label, 0);
    EXPECT_EQ(r.area, 159); // short: size value - 1
    // A line from its west end to its east end is one merged step; long ones get size + 1.
    w = walk({std::string(40, '#')});
    // Forty pixels in one row are 39 moves of 4 units in the same direction, which merge into a
    // single step of 156 units.
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0].deltaCount, 1);
    EXPECT_EQ(w.records[0].area, 161);
    EXPECT_EQ(w.paths[0].front(), Pixel(0, 0));
    EXPECT_EQ(w.paths[0].back(), Pixel(0, 39));
    // Without merging (smoothing follows) every pixel is a step.
    w = walk({std::string(40, '#')}, Steps::Apart);
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0].deltaCount, 39);
    // The bounds record comes from the list's header: the first four words times 4.
    EXPECT_EQ(w.bounds[0], 4.0 * 39);
    EXPECT_EQ(w.bounds[4], 1.0);
    // Every reversal ends a line; a straight move is the table's own run action.
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(pixelFollowAction(c, (c + 3) % 8 + 1), 2) << c;
    // Directions are numbered from 1 to 8, so the formula in the loop above gives the opposite
    // one: 2 becomes 6 and 6 becomes 2.
    EXPECT_EQ(pixelFollowAction(2, 2), 4);
    EXPECT_EQ(pixelFollowAction(6, 6), 5);
    EXPECT_EQ(pixelFollowAction(4, 4), 11);
}

TEST(PixelFollow, SeededMasksEndWithAllRunsTraced) {
    // The seed is fixed, and the masks use the raw output of the generator, whose sequence the
    // standard defines, so a failing mask number can be reproduced anywhere.
    std::mt19937 rng(3011);
    for (int m = 0; m < 40; ++m) {
        const int h = 1 + int(rng() % 30), wd = 1 + int(rng() % 40);
        // From 1 to 9 pixels in ten are covered, which ranges from scattered dots to nearly solid
        // areas.
        const unsigned density = 1 + rng() % 9;
        Bitmap rows(size_t(h), std::string(size_t(wd), '.'));
        for (auto& row : rows)
            for (auto& ch : row)
                if (rng() % 10 < density)
                    ch = '#';
        SCOPED_TRACE(m);
        const Walked w = walk(rows);
        // A sparse mask may have nothing long enough to keep, so that status is as good as success
        // here. The runs must be used up in both cases.
        EXPECT_TRUE(w.status == FOLLOW_OK || w.status == FOLLOW_NOTHING_KEPT) << w.status;
        EXPECT_TRUE(w.allTraced);
        const std::set<Pixel> on = pixelsOf(rows);
        for (const auto& path : w.paths)
            for (const Pixel& p : path)
                EXPECT_TRUE(on.count(p));
    }
}

// Fills the shared contour set by hand and tries its helper functions one by one, without any
// extraction.
TEST(PixelFollow, ContourServices) {
    ContourSet& s = contourSet();
    freeContourSet();
    // Room for the steps has to be made before the arrays are written to.
    ASSERT_TRUE(growContourSteps(8));
    // A square of side 8 units, counter-clockwise in (row, column): area sum 64 units.
    const int16_t rows[4] = {8, 0, -8, 0}, columns[4] = {0, 8, 0, -8};
    std::copy(rows, rows + 4, s.rowDeltas);
    std::copy(columns, columns + 4, s.columnDeltas);
    // The square measures 8 x 8 = 64. The sign depends on the direction of travel, so the
    // magnitude is checked.
    EXPECT_EQ(std::llabs(contourArea(0, 3)), 64);
    EXPECT_EQ(contourArea(0, 3), -contourArea(0, 3) * -1);
    ContourRecord* r = newContourRecord();
    ASSERT_NE(r, nullptr);
    r->deltaCount = 3;
    // Unequal extents on purpose, 20 - 4 = 16 rows but 8 - (-4) = 12 columns, so that mixing them
    // up would show in the bounds below.
    r->minRow = 4, r->maxRow = 20, r->minColumn = -4, r->maxColumn = 8;
    ASSERT_EQ(resultBounds(), 0);
    EXPECT_EQ(s.bounds[0], 16.0);
    EXPECT_EQ(s.bounds[2], 16.0);
    EXPECT_EQ(s.bounds[6], -4.0);
    EXPECT_EQ(s.bounds[7], 8.0);
    // Steps from positions, and back.
    const int64_t xs[4] = {10, 14, 14, 22}, ys[4] = {2, 6, 2, 2};
    int16_t dx[3], dy[3];
    // Four positions give three steps: the last row step is 22 - 14 = 8 and the middle column step
    // is 2 - 6 = -4. The start goes into the record.
    contourSteps(*r, dx, dy, xs, ys);
    EXPECT_EQ(r->startRow, 10);
    EXPECT_EQ(r->startColumn, 2);
    EXPECT_EQ(dx[2], 8);
    EXPECT_EQ(dy[1], -4);
    std::vector<int64_t> px, py;
    // The inverse of contourSteps: adding the steps up from the start has to give back all four
    // positions.
    contourPoints(r->startRow, r->startColumn, dx, dy, 3, px, py);
    EXPECT_EQ(px, std::vector<int64_t>(xs, xs + 4));
    EXPECT_EQ(py, std::vector<int64_t>(ys, ys + 4));
    // Leaves the shared set empty for the tests that follow.
    freeContourSet();
    // The entry's codes of the followers' statuses.
    EXPECT_EQ(extractionCode(0), TRACE_OK);
    EXPECT_EQ(extractionCode(1), TRACE_NO_CONTOUR);
    // Different statuses may share one code, as 2 and 7002 do here, so the follower's exact status
    // cannot be recovered from the code.
    EXPECT_EQ(extractionCode(2), TRACE_INCONSISTENT);
    EXPECT_EQ(extractionCode(7002), TRACE_INCONSISTENT);
    EXPECT_EQ(extractionCode(3), TRACE_NO_MEMORY);
    EXPECT_EQ(extractionCode(1015), TRACE_ABORTED);
}

namespace {

// Records what the tracer reports and can be told to stop it at a chosen poll.
struct Calls {
    std::vector<int32_t> progress;
    int32_t polls = 0;
    // Polls are numbered from 0, so -1 matches none and the trace runs to its end.
    int32_t abortAt = -1; // poll number answered with 1015
};

// The callbacks keep the address of calls, so it has to outlive the trace. The lambdas capture
// nothing and reach the object only through the data pointer.
TraceCallbacks callbacksOf(Calls& calls) {
    TraceCallbacks cb;
    cb.data = &calls;
    cb.progress = [](void* d, int32_t v) { static_cast<Calls*>(d)->progress.push_back(v); };
    cb.abort = [](void* d) {
        auto* c = static_cast<Calls*>(d);
        // Compares the number before the increment, so an abort at poll k leaves polls at k + 1.
        return c->polls++ == c->abortAt ? TRACE_ABORTED : 0;
    };
    return cb;
}

// Frees the result at the end of the scope, also when an ASSERT leaves the test early. The pointer
// is null until a trace sets it.
struct Result {
    int32_t code = 0;
    TraceResult* result = nullptr;
    ~Result() { freeTraceResult(result); }
};

} // namespace

TEST(PixelFollow, CentreLinePresetGivesTheMiddleOfABar) {
    // A bar seven pixels high: one open path along row 3 (centres at 3.5).
    Bitmap rows(9, std::string(64, '.'));
    // Rows 1 to 7 and columns 2 to 61 are covered, so the middle of the bar is row 4, with its
    // centre at y = 4.5.
    for (int r = 1; r <= 7; ++r)
        for (int c = 2; c < 62; ++c)
            rows[size_t(r)][size_t(c)] = '#';
    Result t;
    t.code = traceMask(listOf(rows), 1, 1, TRACE_PRESET_CENTRE_LINES, 0, 0, 0, &t.result);
    ASSERT_EQ(t.code, TRACE_OK);
    ASSERT_EQ(traceResultContourCount(t.result), 1);
    const TraceContourInfo& info = t.result->contours[0];
    EXPECT_TRUE(info.open);
    double minX = 1e9, maxX = -1e9;
    for (int32_t k = 0; k < info.pointCount; ++k) {
        const OutlinePoint& p = t.result->points[info.firstPoint + k];
        // The first point opens the path and the others are plain corners, as this preset fits no
        // curves.
        EXPECT_EQ(p.kind, k ? TRACE_CORNER : TRACE_START);
        // Allows the path to lie one pixel off the middle row.
        EXPECT_NEAR(p.y, 4.5, 1.01);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The bar is 60 pixels long. The centre line may stop short of the ends, but more than 45 must
    // remain, and it may not reach beyond the bar.
    EXPECT_GT(maxX - minX, 45);
    EXPECT_GE(minX, 2);
    EXPECT_LE(maxX, 62);
    // Outline presets keep closed contours.
    Result o;
    // The same bar with an outline preset shows that open follows from the preset and not from the
    // shape.
    o.code = traceMask(listOf(rows), 1, 1, TRACE_PRESET_POLYGON, 0, 0, 0, &o.result);
    ASSERT_EQ(o.code, TRACE_OK);
    EXPECT_FALSE(o.result->contours[0].open);
    // A list without runs: 5101.
    Result e;
    e.code =
        traceMask(listOf({"....", "...."}), 1, 1, TRACE_PRESET_CENTRE_LINES, 0, 0, 0, &e.result);
    EXPECT_EQ(e.code, TRACE_INCONSISTENT);
}

TEST(PixelFollow, ProgressRisesAndAbortStopsTheTrace) {
    // Six bars four rows high with two empty rows between them, so there are several separate
    // contours for progress and polls to be counted over.
    Bitmap rows(40, std::string(60, '.'));
    for (int k = 0; k < 6; ++k)
        for (int r = 2 + 6 * k; r < 6 + 6 * k; ++r)
            for (int c = 3 + 5 * k; c < 40 + 3 * k; ++c)
                rows[size_t(r)][size_t(c)] = '#';
    for (const int16_t preset :
         {TRACE_PRESET_POLYGON, TRACE_PRESET_FITTED, TRACE_PRESET_CENTRE_LINES}) {
        SCOPED_TRACE(preset);
        Calls calls;
        Result t;
        t.code = traceMask(listOf(rows), 1, 1, preset, 0, 0, 0, &t.result, callbacksOf(calls));
        ASSERT_EQ(t.code, TRACE_OK);
        ASSERT_FALSE(calls.progress.empty());
        // The last report is 100, and no report is lower than the one before it.
        EXPECT_EQ(calls.progress.back(), 100);
        for (size_t k = 1; k < calls.progress.size(); ++k)
            EXPECT_GE(calls.progress[k], calls.progress[k - 1]);
        // The extraction's share ends at 30, each contour then adds its part of 70.
        EXPECT_LE(calls.progress.front(), 30);
        // At least one poll for each contour, so a long trace can be stopped between them.
        EXPECT_GE(calls.polls, traceResultContourCount(t.result));
        // Answering 1015 at the first, a middle or the last poll stops the trace.
        for (const int32_t at : {0, calls.polls / 2, calls.polls - 1}) {
            Calls stop;
            stop.abortAt = at;
            Result a;
            a.code = traceMask(listOf(rows), 1, 1, preset, 0, 0, 0, &a.result, callbacksOf(stop));
            EXPECT_EQ(a.code, TRACE_ABORTED) << at;
            // After the answer to abort there is no further poll.
            EXPECT_EQ(stop.polls, at + 1);
        }
    }
}

TEST(PixelFollow, CentreLinesRunAlongTheMiddleOfStrokes) {
    // Seeded strokes seven pixels wide; scipy's distance transform tells how far each centre
    // point lies from the background: all inside, most at the stroke's middle (3 or more), and
    // every stroke component has a path.
    fptest::TempDir dir;
    std::mt19937 rng(7030);
    const int w = 160, h = 120;
    std::ostringstream out;
    for (int m = 0; m < 6; ++m) {
        Bitmap rows(size_t(h), std::string(size_t(w), '.'));
        for (int k = 0; k < 4; ++k) {
            // Keeps the end points at least ten pixels from each edge, so the brush below always
            // fits into the frame.
            const double x0 = 10 + rng() % (w - 20), y0 = 10 + rng() % (h - 20);
            const double x1 = 10 + rng() % (w - 20), y1 = 10 + rng() % (h - 20);
            // The number of steps is at least the length, so the brush moves by at most one pixel
            // at a time and leaves no gaps.
            const int n = int(std::hypot(x1 - x0, y1 - y0)) + 1;
            for (int j = 0; j <= n; ++j) {
                const double x = x0 + (x1 - x0) * j / n, y = y0 + (y1 - y0) * j / n;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx) {
                        const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                        // Along an axis an offset of 3 gives 9 and is inside, while 4 gives 16 and
                        // is outside, so the brush reaches three pixels each way and is seven
                        // wide.
                        if (dx * dx + dy * dy <= 12 && px >= 0 && py >= 0 && px < w && py < h)
                            rows[size_t(py)][size_t(px)] = '#';
                    }
            }
        }
        Result t;
        t.code = traceMask(listOf(rows), 1, 1, TRACE_PRESET_CENTRE_LINES, 0, 0, 0, &t.result);
        ASSERT_EQ(t.code, TRACE_OK);
        for (const auto& row : rows)
            out << row << '\n';
        // Ends the mask rows for the script and starts the list of points, each written with the
        // number of its contour.
        out << "paths " << traceResultContourCount(t.result) << '\n';
        for (int32_t i = 0; i < traceResultContourCount(t.result); ++i) {
            const TraceContourInfo& info = t.result->contours[i];
            EXPECT_TRUE(info.open);
            for (int32_t k = 0; k < info.pointCount; ++k) {
                const OutlinePoint& p = t.result->points[info.firstPoint + k];
                out << i << ' ' << p.x << ' ' << p.y << '\n';
            }
        }
        out << "end\n";
    }
    fptest::writeFile(dir / "strokes.txt", out.str());
    // Prints one row per mask: the components, the components touched by a path, the points off
    // the mask and the share of points at a distance of 3 or more. The middle of a stroke seven
    // wide has distance 4, so 3 accepts points one pixel off. Components are joined over corners
    // as well.
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np, scipy.ndimage as nd
lines = open(sys.argv[1] + '/strokes.txt').read().split('\n')
i = 0
while i < len(lines) and lines[i]:
    rows = []
    while not lines[i].startswith('paths'):
        rows.append([c == '#' for c in lines[i]]); i += 1
    i += 1
    mask = np.array(rows)
    edt = nd.distance_transform_edt(mask)
    labels, count = nd.label(mask, np.ones((3, 3), dtype=int))
    pts = []
    while lines[i] != 'end':
        c, x, y = lines[i].split(); pts.append((int(c), float(x), float(y))); i += 1
    i += 1
    d = np.array([edt[int(np.floor(y)), int(np.floor(x))] for _, x, y in pts])
    touched = {labels[int(np.floor(y)), int(np.floor(x))] for _, x, y in pts}
    print(count, len(touched - {0}), int((d < 1).sum()), float((d >= 3).mean()))
)",
                                           {dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    // One row for each of the six masks; fewer would mean that the script stopped reading early.
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& v : rows) {
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], v[1]); // every stroke component has a path
        EXPECT_EQ(v[2], 0);    // no point outside the mask
        EXPECT_GE(v[3], 0.8);  // most points at the middle
    }
}

namespace {

// Points of a result's contours: open ones and closed ones apart.
struct Traced {
    std::vector<std::vector<OutlinePoint>> open, closed;
};

// The points of all contours lie in one array, and each contour names its first point and its
// count. They are copied, so the lists do not depend on the result staying alive.
Traced tracedOf(const TraceResult* result) {
    Traced t;
    for (int32_t i = 0; i < traceResultContourCount(result); ++i) {
        const TraceContourInfo& info = result->contours[i];
        std::vector<OutlinePoint> points(result->points + info.firstPoint,
                                         result->points + info.firstPoint + info.pointCount);
        (info.open ? t.open : t.closed).push_back(points);
    }
    return t;
}

} // namespace

TEST(PixelFollow, FittedCentreLinesFollowTheStrokesWithFewPoints) {
    // A ring seven pixels wide round the radius 30, and a straight bar.
    Bitmap rows(110, std::string(100, '.'));
    for (int r = 0; r < 110; ++r)
        for (int c = 0; c < 100; ++c) {
            // Distances are measured from pixel centres, hence the 0.5. The band from 26.5 to 33.5
            // is seven wide and has its middle at 30.
            const double d = std::hypot(r + 0.5 - 50, c + 0.5 - 50);
            if (d >= 26.5 && d <= 33.5)
                rows[size_t(r)][size_t(c)] = '#';
        }
    // The ring ends above row 84 and the bar starts at row 95, so y = 90 separates their points
    // below. Rows 95 to 101 have their middle at 98.5.
    for (int r = 95; r < 102; ++r)
        for (int c = 10; c < 90; ++c)
            rows[size_t(r)][size_t(c)] = '#';
    // The plain centre lines of the same bitmap give the number of paths and points to compare
    // with.
    Result poly, fitted;
    poly.code = traceMask(listOf(rows), 1, 1, TRACE_PRESET_CENTRE_LINES, 0, 0, 0, &poly.result);
    fitted.code =
        traceMask(listOf(rows), 1, 1, TRACE_PRESET_FITTED_CENTRE_LINES, 0, 0, 0, &fitted.result);
    ASSERT_EQ(poly.code, TRACE_OK);
    ASSERT_EQ(fitted.code, TRACE_OK);
    const Traced p = tracedOf(poly.result), f = tracedOf(fitted.result);
    EXPECT_TRUE(f.closed.empty());
    // Fitting may change the points of a path but not the number of paths.
    ASSERT_EQ(f.open.size(), p.open.size());
    size_t polyPoints = 0, fittedPoints = 0, curvePoints = 0;
    for (const auto& c : p.open)
        polyPoints += c.size();
    for (const auto& c : f.open) {
        fittedPoints += c.size();
        for (const OutlinePoint& q : c) {
            SCOPED_TRACE(testing::Message() << q.x << ',' << q.y);
            // Counts the points of the two curve kinds; a ring made of corners alone would fail
            // the check after the loop.
            curvePoints += q.kind == TRACE_SMOOTH || q.kind == TRACE_TANGENT;
            if (q.y < 90) // the ring's middle
                EXPECT_NEAR(std::hypot(q.x - 50, q.y - 50), 30, 1.6);
            else // the bar's middle row
                EXPECT_NEAR(q.y, 98.5, 1.1);
        }
    }
    EXPECT_GT(curvePoints, 3u);
    // The fitted paths must need fewer than a quarter of the points.
    EXPECT_LT(fittedPoints * 4, polyPoints);
}

TEST(PixelFollow, StrokePresetOutlinesThickPartsAndFollowsStrokes) {
    // A 30 x 30 square with a stroke three pixels high leaving it, and apart a stroke five
    // pixels wide: the square is one closed outline, the strokes open centre lines.
    Bitmap rows(62, std::string(80, '.'));
    // Columns come before rows, and the end values are exclusive.
    auto fill = [&](int c0, int r0, int c1, int r1) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                rows[size_t(r)][size_t(c)] = '#';
    };
    fill(10, 10, 40, 40);
    // Rows 24 to 26 have their middle at y = 25.5, and this stroke starts at the edge of the
    // square. The one below covers columns 60 to 64, with the middle at x = 62.5, and touches
    // nothing.
    fill(40, 24, 76, 27);
    fill(60, 42, 65, 59);
    Result t;
    t.code = traceMask(listOf(rows), 1, 1, TRACE_PRESET_STROKES, 0, 0, 0, &t.result);
    ASSERT_EQ(t.code, TRACE_OK);
    const Traced s = tracedOf(t.result);
    // The two strokes may not show up as closed outlines; only the square does.
    ASSERT_EQ(s.closed.size(), 1u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const OutlinePoint& q : s.closed[0]) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    EXPECT_NEAR(minX, 10, 0.6);
    EXPECT_NEAR(minY, 10, 0.6);
    EXPECT_NEAR(maxY, 40, 0.6);
    EXPECT_GE(maxX, 40 - 0.6);
    // The stroke leaves the square on this side, so this limit shows that it was cut off at the
    // edge instead of being drawn into the outline.
    EXPECT_NEAR(maxX, 40, 0.6);
    ASSERT_GE(s.open.size(), 2u);
    bool horizontal = false, vertical = false;
    for (const auto& c : s.open)
        for (const OutlinePoint& q : c) {
            SCOPED_TRACE(testing::Message() << q.x << ',' << q.y);
            const int col = int(std::floor(q.x)), row = int(std::floor(q.y));
            // Guards the lookup in the next line, so it has to stop the test.
            ASSERT_TRUE(row >= 0 && row < 62 && col >= 0 && col < 80);
            EXPECT_EQ(rows[size_t(row)][size_t(col)], '#');
            // No centre line may run through the inside of the square, which the closed outline
            // already covers. Three pixels along its edge are left free for the place where the
            // stroke joins.
            EXPECT_FALSE(q.x > 13 && q.x < 37 && q.y > 13 && q.y < 37);
            // The points must come close to the far ends, x = 76 here and y = 59 below, so a path
            // that covers only the start of a stroke is not enough.
            horizontal = horizontal || (q.x > 70 && std::fabs(q.y - 25.5) < 1.1);
            vertical = vertical || (q.y > 55 && std::fabs(q.x - 62.5) < 1.1);
        }
    EXPECT_TRUE(horizontal);
    EXPECT_TRUE(vertical);
}

TEST(PixelFollow, RandomMasksEndWithACodeInTheLinePresets) {
    // Noise of every density with blobs and strokes: the centre-line presets end with a code
    // and points inside the frame (the sanitizer build runs this too).
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 70);
        // The share of covered pixels lies between 0.02 and 0.911. The standard does not fix how
        // this distribution draws its values, so the masks may differ between libraries; the
        // checks hold for any mask.
        std::bernoulli_distribution on(0.02 + 0.9 * double(rng() % 100) / 100);
        Bitmap rows(size_t(h), std::string(size_t(w), '.'));
        for (auto& row : rows)
            for (char& v : row)
                v = on(rng) ? '#' : '.';
        for (int k = 0; k < 3; ++k) {
            // The corner lies inside the frame and the far edges are cut to it, so each block
            // covers at least one pixel even when the bitmap is a single pixel wide.
            const int x0 = int(rng() % uint32_t(w)), y0 = int(rng() % uint32_t(h));
            const int x1 = std::min(w, x0 + 1 + int(rng() % 20));
            const int y1 = std::min(h, y0 + 1 + int(rng() % 20));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    rows[size_t(y)][size_t(x)] = '#';
        }
        for (const int16_t preset :
             {TRACE_PRESET_CENTRE_LINES, TRACE_PRESET_FITTED_CENTRE_LINES, TRACE_PRESET_STROKES,
              TRACE_PRESET_BARS}) {
            SCOPED_TRACE(preset);
            Result t;
            t.code = traceMask(listOf(rows), 1, 1, preset, 0, 0, 0, &t.result);
            // Having nothing to trace is a regular outcome for such noise, so three codes are
            // accepted. Any other, such as the one for an abort, fails.
            EXPECT_TRUE(t.code == TRACE_OK || t.code == TRACE_NO_CONTOUR ||
                        t.code == TRACE_INCONSISTENT)
                << t.code;
            // A result is expected with each of these codes, so the loop below can read it without
            // looking at the code first.
            ASSERT_NE(t.result, nullptr);
            for (int32_t i = 0; i < traceResultContourCount(t.result); ++i) {
                const TraceContourInfo& c = t.result->contours[i];
                // A single point would not make a path.
                ASSERT_GE(c.pointCount, 2);
                for (int32_t k = 0; k < c.pointCount; ++k) {
                    const OutlinePoint& q = t.result->points[c.firstPoint + k];
                    // Fitted points may lie slightly outside the mask, so one pixel beyond the
                    // frame is allowed on each side.
                    EXPECT_TRUE(q.x >= -1 && q.x <= w + 1 && q.y >= -1 && q.y <= h + 1)
                        << q.x << ',' << q.y;
                }
            }
        }
    }
}
