/*
 * Exercises the editing operations of LC_BPath, from collecting segment boxes and normalizing to
 * splitting, hull building, reducing and extracting a stretch. Contours start as literal lists of
 * coordinates with a point kind, become heap objects through bpath, and are then edited in place
 * or written into a PtrList or LC_PathSet backed by a Pool. Pool sizes matter: two tests choose
 * one too small for the work, to pin down what a failed allocation returns or leaves behind. Most
 * results are compared as end points, point counts and return values, so they depend on the point
 * order in the literals. The extraction tests compare geometry instead, with tolerances for
 * rounding. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/ptr_list.h"
#include "geometry/bezier_point.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

#include "contour_fixtures.h"

namespace {

using geo_fixture::Fill;
using geo_fixture::items;
using geo_fixture::Pool;
using Pts = geo_fixture::KindPts;

// Points stored as they stand, kinds unchecked.
std::unique_ptr<LC_BPath> bpath(const Pts& pts, int32_t spare = 16) {
    // Raw filling is what lets a test start from a repeated point or a crossed control polygon and
    // watch the operation itself deal with it.
    return geo_fixture::heapBezier(pts, spare, Fill::Raw);
}

// Returns a pair so that one comparison covers both coordinates and a failure prints them
// together.
std::pair<int32_t, int32_t> at(const LC_Path& p, int32_t i) {
    return {p.x[i], p.y[i]};
}

} // namespace

// A segment is collected when its box, widened by the margin, meets the clip grown by one unit.
// With margin 10 the single point (0, 0) reaches x = 10; a clip starting at 11 grows to 10 and
// touches it, while one starting at 12 grows to 11 and misses.
TEST(LC_BPathEdit, SegmentBoxesMeetTheClipGrownByOne) {
    struct Case {
        const char* name;
        Pts pts;
        GeoBox clip;
        int32_t margin;
        int32_t boxes;
    };
    // The curve peaks at y = 750, halfway between its ends, although its control points reach y =
    // 1000. The clip from y = 900 to 990 therefore meets the control polygon's box without
    // touching the curve, and still counts as a hit. The line that follows covers x from 1000 to
    // 3000, so a clip around x = 1000 meets both segments.
    const Pts curve{{0, 0, PT_START},
                    {0, 1000, PT_CURVE},
                    {1000, 1000, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {3000, 0, PT_CORNER}};
    const Case cases[] = {
        {"one point, margin 10", {{0, 0, PT_START}}, {11, -5, 20, 5}, 10, 1},
        {"one point just out of reach", {{0, 0, PT_START}}, {12, -5, 20, 5}, 10, 0},
        {"curve box is its control polygon's", curve, {400, 900, 600, 990}, 0, 1},
        {"both segments", curve, {900, -10, 1100, 10}, 0, 2},
        {"line only", curve, {2000, -10, 2100, 10}, 0, 1},
        {"no point", {}, {0, 0, 10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        Pool pool(4096);
        PtrList list(&pool.pool);
        EXPECT_TRUE(p->collectSegmentBoxes(c.clip, list, &pool.pool, c.margin));
        EXPECT_EQ(list.count, c.boxes);
        list.clear();
    }
    auto p = bpath(curve);
    // Sixteen bytes cannot hold the boxes of two segments, so the collection has to report failure
    // through its return value. The list is cleared afterwards because it may hold a partial
    // result.
    Pool tiny(16);
    PtrList list(nullptr);
    EXPECT_FALSE(p->collectSegmentBoxes(GeoBox{0, 0, 3000, 1000}, list, &tiny.pool, 0));
    list.clear();
}

TEST(LC_BPathEdit, NormalizeDropsDuplicatesAndKeepsTheContourWhenAnAppendFails) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 0, PT_CORNER},
                    {1000, 0, PT_CORNER},
                    {1000, 1000, PT_CORNER},
                    {0, 1000, PT_CORNER},
                    {0, 0, PT_CORNER}});
    p->normalizePoints();
    // Six points become five: the second (0, 0) directly follows the first and goes, while the
    // last (0, 0) repeats the start point too but has to stay, since it is what closes the
    // contour.
    EXPECT_EQ(p->_number, 5);
    EXPECT_TRUE(p->isClosed());

    // A curve whose control polygon crosses itself must be halved, which needs room the pool
    // no longer has: the contour stays exactly as it was.
    const Pts bow{{0, 0, PT_START},
                  {1000, 1000, PT_CURVE},
                  {0, 1000, PT_CURVE},
                  {1000, 0, PT_CURVE_END},
                  {0, 0, PT_CORNER}};
    {
        auto q = bpath(bow, 64);
        q->normalizePoints();
        EXPECT_GT(q->_number, 5); // halved when there is room
    }
    // Room for the object, five points of 10 bytes (two 32-bit coordinates and a 16-bit kind) and
    // 24 bytes more. Halving a cubic adds three points, so the arrays would have to grow to eight
    // points or 80 bytes, which the remainder cannot supply. Changing the point layout means
    // recomputing this size, or the append would no longer fail.
    Pool pool(int32_t(sizeof(LC_BPath)) + 5 * 10 + 24);
    bool ok = false;
    void* mem = pool.pool.take(sizeof(LC_BPath));
    ASSERT_NE(mem, nullptr);
    // The object is built inside pool memory, so its destructor is called by hand at the end of
    // the test; delete must not be used on it. The pool is declared earlier and so outlives it.
    LC_BPath* q = new (mem) LC_BPath(&ok, 5, &pool.pool);
    ASSERT_TRUE(ok);
    for (const auto& [x, y, k] : bow) {
        // All three arrays are written at the same index, and the count goes up in the last
        // statement, once the point is complete. Capacity is the 5 passed to the constructor,
        // exactly the size of bow.
        q->x[q->_number] = x;
        q->y[q->_number] = y;
        q->typ[q->_number++] = int16_t(k);
    }
    q->normalizePoints();
    ASSERT_EQ(q->_number, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(q->x[i], bow[i].x);
        EXPECT_EQ(q->y[i], bow[i].y);
        EXPECT_EQ(q->typ[i], bow[i].kind);
    }
    q->~LC_BPath();
}

// Under Corners a cut needs the contour to fold back on itself, so the right angles of the
// rectangle do not count; under All they do. Each expected piece is given by its first and last
// point, and neighbouring pieces share the point of the cut.
TEST(LC_BPathEdit, SplitAtCornersTable) {
    const Pts rect{{0, 0, PT_START},
                   {1000, 0, PT_CORNER},
                   {1000, 500, PT_CORNER},
                   {0, 500, PT_CORNER},
                   {0, 0, PT_CORNER}};
    const Pts open{{0, 0, PT_START},
                   {0, 500, PT_CURVE},
                   {500, 1000, PT_CURVE},
                   {1000, 1000, PT_CURVE_END},
                   {2000, 1000, PT_CORNER}};
    // A drop whose only cusp is its closing point at the tip (0, 0).
    const Pts drop{{0, 0, PT_START},           {1000, 0, PT_CURVE},    {1500, -800, PT_CURVE},
                   {2000, -800, PT_CURVE_END}, {2000, 800, PT_CORNER}, {1500, 800, PT_CURVE},
                   {1000, 0, PT_CURVE},        {0, 0, PT_CURVE_END}};
    // An open zigzag folding back on itself at (1000, 0).
    const Pts cusp{{0, 0, PT_START}, {1000, 0, PT_CORNER}, {200, 0, PT_CORNER}};
    struct Case {
        const char* name;
        Pts pts;
        LC_Path::CutVertices vertices;
        LC_Path::CutExtremes extremes;
        // One entry per piece, in contour order: the first point, then the last point.
        std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> pieces;
    };
    const Case cases[] = {
        {"rectangle stays whole",
         rect,
         LC_Path::CutVertices::Corners,
         LC_Path::CutExtremes::Skipped,
         {{{0, 0}, {0, 0}}}},
        {"rectangle at every corner",
         rect,
         LC_Path::CutVertices::All,
         LC_Path::CutExtremes::Skipped,
         {{{0, 0}, {1000, 0}},
          {{1000, 0}, {1000, 500}},
          {{1000, 500}, {0, 500}},
          {{0, 500}, {0, 0}}}},
        {"open contour without cusps stays whole",
         open,
         LC_Path::CutVertices::Corners,
         LC_Path::CutExtremes::Skipped,
         {{{0, 0}, {2000, 1000}}}},
        {"closing cusp splits at the first extreme",
         drop,
         LC_Path::CutVertices::Corners,
         LC_Path::CutExtremes::Skipped,
         {{{0, 0}, {2000, -800}}, {{2000, -800}, {0, 0}}}},
        {"cusp of an open contour",
         cusp,
         LC_Path::CutVertices::Corners,
         LC_Path::CutExtremes::Skipped,
         {{{0, 0}, {1000, 0}}, {{1000, 0}, {200, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        Pool pool(1 << 16);
        LC_PathSet set(&pool.pool);
        EXPECT_TRUE(p->splitAtCorners(set, c.vertices, c.extremes, LC_Path::PieceEnd::AtCut));
        const auto got = items(set);
        // Has to stop the test on a mismatch, because the loop below indexes the expected pieces
        // by the number of pieces found.
        ASSERT_EQ(got.size(), c.pieces.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(at(*got[k], 0), c.pieces[k].first) << k;
            EXPECT_EQ(at(*got[k], got[k]->_number - 1), c.pieces[k].second) << k;
        }
        set.clear(false);
    }
}

TEST(LC_BPathEdit, AppendToCutsLongContoursIntoSharedEndPieces) {
    Pts pts;
    // The x coordinate is ten times the point index, so the checks can read off which source point
    // a piece starts or ends at. The alternating y makes a zigzag, so no three neighbouring points
    // lie on one line.
    for (int i = 0; i < 250; ++i)
        pts.push_back({i * 10, (i % 2) * 10, i == 0 ? PT_START : PT_CORNER});
    auto p = bpath(pts);
    Pool pool(1 << 18);
    LC_PathSet set(&pool.pool);
    ASSERT_TRUE(p->appendTo(set, 100));
    const auto got = items(set);
    ASSERT_EQ(got.size(), 3u);
    // Indices of the first and last source point of each piece. The pieces hold 85, 85 and 82
    // points, 252 in all: the 250 of the source plus the two cut points that occur twice.
    const int32_t ends[][2] = {{0, 84}, {84, 168}, {168, 249}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k]->x[0], ends[k][0] * 10);
        EXPECT_EQ(got[k]->x[got[k]->_number - 1], ends[k][1] * 10);
    }
    set.clear(false);
    // A contour of 250 points does not exceed a limit of 250, so there is nothing to cut: the call
    // returns false and adds nothing to the set, leaving the whole contour to the caller.
    EXPECT_FALSE(p->appendTo(set, 250));
    EXPECT_EQ(set.count, 0);
}

TEST(LC_BPathEdit, HullKeepsOrientationAndNeedsMoreThanFivePoints) {
    auto square = bpath({{0, 0, PT_START},
                         {100, 0, PT_CORNER},
                         {100, 100, PT_CORNER},
                         {0, 100, PT_CORNER},
                         {0, 0, PT_CORNER}});
    // The closing point counts, so a square has five points and is refused; the ellipse below has
    // thirteen.
    EXPECT_FALSE(square->toConvexHull());
    bool ok = false;
    LC_BPath e(0, 0, 2000, 1000, &ok, nullptr); // clockwise
    // A negative area marks a clockwise contour. The sign is checked before and after, since a
    // hull built in a fixed direction would turn the contour round.
    ASSERT_LT(e._area, 0);
    ASSERT_TRUE(e.toConvexHull());
    EXPECT_LT(e._area, 0);
    EXPECT_TRUE(e.isClosed());
    for (int32_t i = 1; i < e._number; ++i)
        EXPECT_EQ(e.kindAt(i), PT_CORNER);
    EXPECT_LE(e._number, 9); // four anchors and four curve midpoints, closed
}

TEST(LC_BPathEdit, ReduceOutsideTable) {
    // Window (0, 0)-(1000, 1000), grown by 100.
    struct Case {
        const char* name;
        Pts pts;
        bool changed;
        int32_t number;
    };
    // The grown window runs from -100 to 1100 on both axes. The first curve has all four points
    // beyond x = 1100, so its two control points go and 7 points become 5. In the second a control
    // point at x = 1050 lies within the window, which is enough to keep the curve. In the third
    // (800, -900) lies between two points that are also below y = -100, so 6 points become 5.
    const Case cases[] = {
        {"curve far right becomes a line",
         {{0, 0, PT_START},
          {2000, 0, PT_CORNER},
          {3000, 500, PT_CURVE},
          {3000, 800, PT_CURVE},
          {2000, 1000, PT_CURVE_END},
          {0, 1000, PT_CORNER},
          {0, 0, PT_CORNER}},
         true,
         5},
        {"control polygon reaching into the window keeps the curve",
         {{0, 0, PT_START},
          {1200, 0, PT_CORNER},
          {1050, 500, PT_CURVE},
          {3000, 800, PT_CURVE},
          {1200, 1000, PT_CURVE_END},
          {0, 1000, PT_CORNER},
          {0, 0, PT_CORNER}},
         false,
         7},
        {"corner between two far points goes",
         {{0, 0, PT_START},
          {500, -500, PT_CORNER},
          {800, -900, PT_CORNER},
          {1000, -500, PT_CORNER},
          {1000, 1000, PT_CORNER},
          {0, 0, PT_CORNER}},
         true,
         5},
        {"inside stays", {{0, 0, PT_START}, {500, 500, PT_CORNER}, {0, 900, PT_CORNER}}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        EXPECT_EQ(p->reduceOutside(0, 0, 1000, 1000), c.changed);
        EXPECT_EQ(p->_number, c.number);
    }
}

TEST(LC_BPathEdit, ExtractBetweenKeepsTheCurvesItCuts) {
    // The cut curves follow the source curves: points along them lie on the source contour
    // (within the rounding of their control points), wherever on a curve the cut falls. The
    // straight segments stay clear of the curve, so that the points are found on it.
    struct Case {
        const char* name;
        Pts pts;
    };
    const Case cases[] = {
        {"arch",
         {{0, 0, PT_START},
          {0, 8000, PT_CURVE},
          {10000, 8000, PT_CURVE},
          {10000, 0, PT_CURVE_END},
          {0, 0, PT_CORNER}}},
        {"S-curve",
         {{0, 0, PT_START},
          {9000, -4000, PT_CURVE},
          {1000, 14000, PT_CURVE},
          {10000, 10000, PT_CURVE_END},
          {10000, 20000, PT_CORNER},
          {-20000, 20000, PT_CORNER},
          {-20000, 0, PT_CORNER},
          {0, 0, PT_CORNER}}},
        {"long flat curve",
         {{0, 0, PT_START},
          {300, 10, PT_CURVE},
          {59700, 10, PT_CURVE},
          {60000, 0, PT_CURVE_END},
          {60000, -100, PT_CORNER},
          {0, -100, PT_CORNER},
          {0, 0, PT_CORNER}}},
        // the boxes of its halves overlap widely: points in both are not its midpoint
        {"curve whose control points cross",
         {{0, 0, PT_START},
          {12000, 8000, PT_CURVE},
          {-2000, 8000, PT_CURVE},
          {10000, 0, PT_CURVE_END},
          {10000, -3000, PT_CORNER},
          {0, -3000, PT_CORNER},
          {0, 0, PT_CORNER}}},
    };
    for (const Case& c : cases) {
        auto p = bpath(c.pts);
        double src[8];
        for (int k = 0; k < 4; ++k) {
            // Copies the first curve as x, y pairs, the layout distSqToBezier is given below. In
            // each case the curve under test must therefore be the first segment.
            src[2 * k] = p->x[k];
            src[2 * k + 1] = p->y[k];
        }
        // Evaluates the cubic and rounds to whole units, as extractBetween takes integer
        // coordinates. On the arch, t = 0.5 gives (5000, 6000).
        auto onCurve = [&](double t) {
            const double u = 1 - t;
            return std::make_pair(
                int32_t(std::lround(u * u * u * src[0] + 3 * u * u * t * src[2] +
                                    3 * u * t * t * src[4] + t * t * t * src[6])),
                int32_t(std::lround(u * u * u * src[1] + 3 * u * u * t * src[3] +
                                    3 * u * t * t * src[5] + t * t * t * src[7])));
        };
        for (const auto& [ta, tb] : {std::pair{0.1, 0.8}, std::pair{0.3, 0.6},
                                     std::pair{0.45, 0.55}, std::pair{0.21, 0.97}}) {
            SCOPED_TRACE(testing::Message() << c.name << " from " << ta << " to " << tb);
            const auto a = onCurve(ta), b = onCurve(tb);
            // Two points on one curve are ordered by their distance from its start: where the
            // curve turns back towards it, the later point counts as the earlier one.
            if (std::hypot(b.first - src[0], b.second - src[1]) <
                std::hypot(a.first - src[0], a.second - src[1]))
                continue;
            std::unique_ptr<LC_BPath> piece(
                p->extractBetween(a.first, a.second, b.first, b.second));
            ASSERT_NE(piece, nullptr);
            // Four points mean a single curve: start, two control points and end. The sampling
            // below reads exactly these.
            ASSERT_EQ(piece->_number, 4);
            double worst = 0;
            for (int k = 0; k <= 64; ++k) {
                const double t = k / 64.0, u = 1 - t;
                const double qx = u * u * u * piece->x[0] + 3 * u * u * t * piece->x[1] +
                                  3 * u * t * t * piece->x[2] + t * t * t * piece->x[3];
                const double qy = u * u * u * piece->y[0] + 3 * u * u * t * piece->y[1] +
                                  3 * u * t * t * piece->y[2] + t * t * t * piece->y[3];
                // Measures from the piece to the source at 65 places. The distance comes back
                // squared, hence the root before it is compared with 2 units.
                worst = std::max(worst, std::sqrt(distSqToBezier(src, qx, qy)));
            }
            EXPECT_LT(worst, 2);
        }
    }
}

TEST(LC_BPathEdit, ExtractBetweenCutsAnArcOutOfACircle) {
    bool ok = false;
    LC_BPath c(0, 0, 20000, 20000, &ok, nullptr); // radius 10,000, clockwise from the top
    const double r = 10000;
    // Angles start at the top and grow clockwise, so sine gives x and cosine gives y: 30 degrees
    // is (5000, 8660).
    auto on = [&](double deg) {
        const double a = deg * M_PI / 180;
        return std::make_pair(int32_t(std::lround(r * std::sin(a))),
                              int32_t(std::lround(r * std::cos(a))));
    };
    // Clockwise from 30 to 120 degrees (measured from the top).
    const auto a = on(30), b = on(120);
    std::unique_ptr<LC_BPath> arc(c.extractBetween(a.first, a.second, b.first, b.second));
    ASSERT_NE(arc, nullptr);
    // The ends must be exactly the points asked for, although these lie on the true circle and the
    // contour only approximates it.
    EXPECT_EQ(at(*arc, 0), a);
    EXPECT_EQ(at(*arc, arc->_number - 1), b);
    EXPECT_NEAR(arc->length(0, arc->_number - 1), r * M_PI / 2, r * 0.002);
    // The same segment, the second point before the first: nearly the whole circle.
    const auto a2 = on(60), b2 = on(20);
    std::unique_ptr<LC_BPath> most(c.extractBetween(a2.first, a2.second, b2.first, b2.second));
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(at(*most, 0), a2);
    EXPECT_EQ(at(*most, most->_number - 1), b2);
    // From 60 degrees clockwise to 20 is 320 degrees, about 55,851 units. Taking the short way
    // would give 40 degrees.
    EXPECT_NEAR(most->length(0, most->_number - 1), r * 2 * M_PI * 320 / 360, r * 0.005);
    // A point near no segment.
    EXPECT_EQ(c.extractBetween(30000, 30000, b.first, b.second), nullptr);
}
