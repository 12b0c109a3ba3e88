// Offsets of closed arc contours and strokes of open ones, judged by shapely's buffer of the
// flattened input, Clipper's mitre offset and GEOS areas of the flattened results.
#include <clipper.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer_oracle.h"
#include "contour_fixtures.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "region_oracle.h"

namespace {

using geo_fixture::directionOf;
using geo_fixture::kInward;
using geo_fixture::kOutward;
using geo_fixture::openLine;
using geo_fixture::regionArea;
using geo_fixture::ringDist;
using geo_fixture::TraceScope;
using geo_oracle::BufferRequest;
using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::pyPoints;
using geo_oracle::Region;
using geo_oracle::Ring;
using geo_oracle::shapelyArea;
using geo_oracle::shapelyAreas;

// Largest deviation of a result vertex from the distance d to the source outline.
double worstVertexError(const LC_PathSet* set, const Ring& source, double d) {
    // Vertices are measured, not the middle of edges or the bulge of arcs. An empty set gives 0,
    // so this figure cannot tell that a result is missing.
    double worst = 0;
    set->forEach([&](LC_Path* p) {
        for (int32_t i = 0; i < p->_number; ++i)
            worst = std::max(worst, std::fabs(ringDist(source, p->x[i], p->y[i]) - d));
    });
    return worst;
}

// The lists leave out the repeated first point. ph.polygon has to close them, because offset
// answers 5 to an open contour.
const IntPts kSquare{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
const IntPts kLShape{{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}};
const IntPts kStar{{0, 2000},  {600, 800},     {2000, 600},   {1000, -400}, {1200, -1800},
                   {0, -1100}, {-1200, -1800}, {-1000, -400}, {-2000, 600}, {-600, 800}};
// Three teeth and two slots, each 1000 wide. Outward by 400 the slots keep a gap of 200, by 600
// their walls meet and they fill; inward by 300 the teeth are still 400 wide.
const IntPts kComb{{0, 0},       {5000, 0},    {5000, 3000}, {4000, 3000},
                   {4000, 1000}, {3000, 1000}, {3000, 3000}, {2000, 3000},
                   {2000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}};

} // namespace

TEST(LC_PathOffset, ClosedRoundJoinsMatchShapelyBuffer) {
    struct Case {
        const char* name;
        IntPts pts; // empty: a circle of radius 1500 about the origin
        int32_t d;
        bool outward;
    };
    const std::vector<Case> cases{
        {"square out", kSquare, 100, true},
        {"square in", kSquare, 100, false},
        {"L out", kLShape, 250, true},
        {"L in", kLShape, 250, false},
        {"star out", kStar, 120, true},
        {"star in", kStar, 80, false},
        {"comb out 400", kComb, 400, true},
        {"comb in 300", kComb, 300, false},
        {"comb out 600 (slots fill)", kComb, 600, true},
        {"circle out", {}, 200, true},
        {"circle in", {}, 400, false},
    };
    // Lives outside the loops because the tolerance is applied once, to the cases gathered from
    // both directions of travel.
    geo_oracle::BufferComparison compare;
    for (const auto& c : cases) {
        for (bool ccw : {true, false}) {
            const std::string name = std::string(c.name) + (ccw ? " ccw" : " cw");
            SCOPED_TRACE(name);
            PoolHolder ph;
            LC_Path* src;
            if (c.pts.empty()) {
                src = ph.arcCircle(0, 0, 1500, 36, ccw);
            } else {
                IntPts pts = c.pts;
                if (!ccw)
                    std::reverse(pts.begin(), pts.end());
                src = ph.polygon(pts);
            }
            // The reference gets the flattened source, so for the arc circle both sides start from
            // the same curve and its flattening does not count as an error of the offset.
            const Ring ring = geo_oracle::flatten(*src);
            double limit = 0;
            LC_PathSet* set = nullptr;
            ASSERT_EQ(src->offset(c.d, c.d, directionOf(c.outward), 0, &limit, &set, ph.get()), 0);
            ASSERT_NE(set, nullptr);
            // Area alone could miss a small loop left over. Within a slot no point is more than
            // 500 from a wall, so after an offset of 600 a vertex left in there would be off by at
            // least 100 in the check below.
            compare.closedOffset(name, ring, c.d, c.outward, set, 50);
            // Round joins: every vertex at the distance from the source, within the flatness.
            EXPECT_LE(worstVertexError(set, ring, c.d), 2.0);
        }
    }
    compare.expectWithin(0.002);
}

TEST(LC_PathOffset, OpenStrokesWithCapsMatchShapelyBuffer) {
    struct Case {
        const char* name;
        IntPts pts;
        int32_t width;
    };
    // The width is that of the whole band. The hairpin's arms are 400 apart, so a width of 300
    // leaves a gap of 100 between them, while the self-crossing line must count its overlap once.
    const std::vector<Case> cases{
        {"segment", {{0, 0}, {1000, 0}}, 100},
        {"diagonal", {{0, 0}, {700, 900}}, 60},
        {"zigzag", {{0, 0}, {1000, 300}, {2000, 0}, {3000, 400}}, 200},
        {"right angles", {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}, 300},
        {"hairpin", {{0, 0}, {3000, 0}, {3000, 400}, {0, 400}}, 300},
        {"self-crossing", {{0, 0}, {2000, 2000}, {2000, 0}, {0, 2000}}, 150},
    };
    geo_oracle::BufferComparison compare;
    for (const auto& c : cases) {
        for (const auto& cap : geo_oracle::kStrokeCaps) {
            const std::string name = std::string(c.name) + " " + cap.name;
            SCOPED_TRACE(name);
            PoolHolder ph;
            LC_Path* src = openLine(ph, c.pts);
            double limit = 0;
            LC_PathSet* set = nullptr;
            // Both sides are on and the range runs from point 0 to the last one, so the entire
            // line is stroked.
            ASSERT_EQ(src->offsetOpen(c.width, c.width, LC_Path::LeftSide::On,
                                      LC_Path::RightSide::On, 0, &limit, cap.kernel, cap.kernel, 0,
                                      src->_number - 1, &set, ph.get(),
                                      LC_Path::StrokeRetries::Allowed),
                      0);
            ASSERT_NE(set, nullptr);
            // A Ring serves as a plain point list here; the first point is not repeated, since the
            // reference has to buffer an open line.
            Ring line;
            for (const auto& q : c.pts)
                line.push_back({double(q.first), double(q.second)});
            compare.stroke(name, line, c.width, cap.kernel, set, 50);
            // With other caps a vertex may rightly miss half the width: the corner of a square end
            // lies 1.41 times as far out, and a butt end can pass through the line's own end point
            // at distance 0.
            if (cap.kernel == 0) {
                EXPECT_LE(worstVertexError(set, line, c.width / 2.0), 2.0);
            }
        }
    }
    compare.expectWithin(0.003);
}

TEST(LC_PathOffset, MitreJoinsMatchClipper) {
    struct Case {
        const char* name;
        IntPts pts;
        int32_t d;
        bool outward;
        double mitreLimit;
    };
    // Right angles need a mitre of 1.41 times the distance and stay whole at limit 2. The star's
    // tips measure 51 to 54 degrees and need 2.2 to 2.3 times, so limit 3 (cut below about 39
    // degrees) keeps them and limit 1.5 (below about 84) cuts them.
    const std::vector<Case> cases{
        {"square out", kSquare, 100, true, 2},
        {"L out", kLShape, 200, true, 2},
        {"L in", kLShape, 200, false, 2},
        {"comb out", kComb, 300, true, 2},
        {"comb in", kComb, 200, false, 2},
        {"star out, limit 3", kStar, 100, true, 3},
        {"star out, limit 1.5", kStar, 100, true, 1.5},
    };
    // Clipper works on integers, so the input is enlarged to make its rounding finer. The distance
    // grows by the same factor and the area by its square, 256, which is divided out again.
    const double scale = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolHolder ph;
        LC_Path* src = ph.polygon(c.pts);
        // Same rule as the graphic object model: the angle below which the mitre is cut.
        double limit = 2 * std::asin(1 / c.mitreLimit);
        LC_PathSet* set = nullptr;
        ASSERT_EQ(src->offset(c.d, c.d, directionOf(c.outward), 2, &limit, &set, ph.get()), 0);
        ASSERT_NE(set, nullptr);
        ClipperLib::Path path;
        for (const auto& q : c.pts)
            path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(q.first * scale),
                                                ClipperLib::cInt(q.second * scale)));
        ClipperLib::ClipperOffset co(c.mitreLimit);
        co.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths out;
        // A negative delta shrinks. Clipper orients a closed path itself, so the sign means the
        // same whichever way the points are listed.
        co.Execute(out, (c.outward ? 1 : -1) * c.d * scale);
        double expected = 0;
        // Clipper's areas are signed, holes counting negative, so the plain sum is the net area.
        for (const auto& p : out)
            expected += ClipperLib::Area(p);
        expected /= scale * scale;
        const double got = regionArea(set);
        // Mitres cut off differ in shape (ours at the distance along each edge, Clipper's
        // square across the bisector): a small share of the corner area.
        const double tol = c.mitreLimit >= 2 ? 0.001 : 0.01;
        // The 20 square units on top leave room for integer rounding, which does not shrink along
        // with the area.
        EXPECT_NEAR(got, expected, tol * expected + 20);
    }
}

TEST(LC_PathOffset, AnisotropicOffsetOfRectangleGrowsByEachDistance) {
    struct Case {
        int32_t a, b;
        int join;
        bool outward;
    };
    // The first distance acts along x and the second along y: 100 and 300 outward turn the 3000 by
    // 1500 rectangle into 3200 by 2100, 300 and 120 inward turn it into 2400 by 1260.
    const Case cases[] = {{100, 300, 2, true}, {300, 100, 2, true},  {50, 400, 0, true},
                          {400, 50, 1, true},  {100, 300, 2, false}, {300, 120, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a << "," << c.b << " join " << c.join << (c.outward ? " out" : " in"));
        PoolHolder ph;
        LC_Path* src = ph.rect(1000, 2000, 4000, 3500);
        // The limit of 45 degrees lies below the rectangle's right angles, so no mitre is cut and
        // the corners stay full.
        double limit = M_PI / 4;
        LC_PathSet* set = nullptr;
        ASSERT_EQ(src->offset(c.a, c.b, directionOf(c.outward), c.join, &limit, &set, ph.get()), 0);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->count, 1);
        int32_t x0, y0, x1, y1;
        set->bounds(&x0, &y0, &x1, &y1);
        const int32_t sa = c.outward ? c.a : -c.a, sb = c.outward ? c.b : -c.b;
        EXPECT_EQ(x0, 1000 - sa);
        EXPECT_EQ(x1, 4000 + sa);
        EXPECT_EQ(y0, 2000 - sb);
        EXPECT_EQ(y1, 3500 + sb);
        // Round joins shave the corners when growing, so the full product holds for the other
        // joins. Shrinking leaves a convex corner sharp with any join.
        if (c.join != 0 || !c.outward) {
            const double w = 3000 + 2 * sa, h = 1500 + 2 * sb;
            EXPECT_NEAR(regionArea(set), w * h, 1e-6 * w * h);
        }
    }
}

TEST(LC_PathOffset, EdgeCases) {
    PoolHolder ph;
    double limit = 0;
    // Starts as an invalid non-null pointer, so that finding null after the failed call proves the
    // output was written. It must not be dereferenced before that.
    LC_PathSet* set = reinterpret_cast<LC_PathSet*>(1);
    // Open contour: 5 and no set.
    LC_Path* open = openLine(ph, {{0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(open->offset(10, 10, kOutward, 0, &limit, &set, ph.get()), 5);
    EXPECT_EQ(set, nullptr);
    // Clean outward offset: one contour of rank 1 containing the grown rectangle.
    LC_Path* sq = ph.polygon(kSquare);
    ASSERT_EQ(sq->offset(100, 100, kOutward, 0, &limit, &set, ph.get()), 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    LC_Path* r = static_cast<LC_Path*>(set->first->item);
    EXPECT_EQ(r->_rank, 1);
    EXPECT_TRUE(boxContains(r->_encl_area, GeoBox{-100, -100, 1100, 1100}, 1));
    // Small contour inward by more than its size: 0 and nothing.
    LC_Path* small = ph.polygon({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
    // A contour that vanishes is a success. Callers therefore have to expect code 0 together with
    // a null or empty set, and both are accepted here.
    EXPECT_EQ(small->offset(100, 100, kInward, 0, &limit, &set, ph.get()), 0);
    EXPECT_TRUE(set == nullptr || set->count == 0);
    // Two-point line, round caps, width 100: one stadium with half circles of radius 50.
    LC_Path* seg = openLine(ph, {{0, 0}, {1000, 0}});
    ASSERT_EQ(seg->offsetOpen(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 0,
                              0, 0, 1, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
              0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    r = static_cast<LC_Path*>(set->first->item);
    EXPECT_EQ(r->_encl_area.xmin, -50);
    EXPECT_EQ(r->_encl_area.xmax, 1050);
    EXPECT_EQ(r->_encl_area.ymin, -50);
    EXPECT_EQ(r->_encl_area.ymax, 50);
    // In millions of square units: 100,000 for the rectangle and 7,854 for the two half circles
    // give about 0.1079. The sign depends on the direction of the contour, so the magnitude is
    // compared.
    EXPECT_NEAR(std::fabs(r->_area), (1000 * 100 + M_PI * 50 * 50) / 1e6, 0.0005);
    int radii = 0;
    for (int32_t i = 1; i < r->_number; ++i)
        if (r->r[i] != 0) {
            EXPECT_EQ(std::abs(r->r[i]), 50);
            ++radii;
        }
    // Pins how finely the two caps are divided; a different subdivision shows up here even when
    // area and box still agree.
    EXPECT_EQ(radii, 24);
    // One side: the region between the contour and its offset, closed by the caps.
    ASSERT_EQ(seg->offsetOpen(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::Off, 0, &limit,
                              2, 2, 0, 1, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
              0);
    ASSERT_NE(set, nullptr);
    // With one side on, the distance is not halved: the band reaches 100 to that side, where the
    // two-sided stroke above reached 50 to each.
    EXPECT_NEAR(regionArea(set), 1000 * 100, 1);
    int32_t x0, y0, x1, y1;
    set->bounds(&x0, &y0, &x1, &y1);
    EXPECT_EQ(y0, -100); // the side flag set offsets to the right of the travel
    EXPECT_EQ(y1, 0);
}

TEST(LC_PathOffset, WideStrokeIsThinOutlineGrown) {
    PoolHolder ph;
    const IntPts pts{{0, 0}, {5000, 0}, {5000, 5000}, {10000, 5000}};
    LC_Path* src = openLine(ph, pts);
    double limit = 0;
    LC_PathSet* set = nullptr;
    ASSERT_EQ(src->offsetOpen(1000, 1000, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                              0, 0, 0, src->_number - 1, &set, ph.get(),
                              LC_Path::StrokeRetries::Allowed),
              0);
    ASSERT_NE(set, nullptr);
    // The buffer distance is half the stroke width. Style 1 means round for joins and caps alike,
    // and 256 segments to a quarter circle keep the reference's own error far below the tolerance.
    const double expected = shapelyArea("LineString(" + pyPoints(pts) + ")", 500,
                                        "resolution=256, join_style=1, cap_style=1");
    // The band covers about 15.68 million square units, so the tolerance is about 47,000.
    EXPECT_NEAR(regionArea(set), expected, 0.003 * expected);
    int32_t x0, y0, x1, y1;
    set->bounds(&x0, &y0, &x1, &y1);
    EXPECT_NEAR(x0, -500, 2);
    EXPECT_NEAR(x1, 10500, 2);
    EXPECT_NEAR(y0, -500, 2);
    EXPECT_NEAR(y1, 5500, 2);
}

TEST(LC_PathOffset, BadInputGivesCodes) {
    double limit = 0;
    LC_PathSet* set = nullptr;
    {
        PoolHolder ph;
        LC_Path* sq = ph.polygon(kSquare);
        EXPECT_EQ(sq->offset(-5, 10, kOutward, 0, &limit, &set, ph.get()), 1);
        EXPECT_EQ(sq->offset(10, 10, kOutward, 0, &limit, &set, nullptr), 1);
        EXPECT_EQ(set, nullptr);
        LC_Path* dot = openLine(ph, {{5, 5}});
        EXPECT_EQ(dot->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                  0, 0, 0, 0, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        LC_Path* seg = openLine(ph, {{0, 0}, {100, 0}});
        // The range runs backwards, from point 1 to point 0.
        EXPECT_EQ(seg->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                  0, 0, 1, 0, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        // The range ends at point 7 of a line whose last index is 1.
        EXPECT_EQ(seg->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                  0, 0, 0, 7, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
    }
    {
        // A pool too small for the work: 1 and no set.
        PoolHolder ph(1 << 12);
        // The line comes from the same 4096 bytes and still fits; it is the stroking that must run
        // out and report it.
        LC_Path* line = openLine(ph, {{0, 0}, {1000, 0}, {1000, 1000}});
        EXPECT_EQ(line->offsetOpen(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0,
                                   &limit, 0, 0, 0, 2, &set, ph.get(),
                                   LC_Path::StrokeRetries::Allowed),
                  1);
        EXPECT_EQ(set, nullptr);
    }
    {
        // Coordinates near the limit, distances far beyond the contour.
        PoolHolder ph;
        // The sides are 3,999,998,000 long, more than a signed 32-bit integer holds, although the
        // coordinates and the outline grown by 500 still fit.
        LC_Path* big = ph.polygon({{-1999999000, -1999999000},
                                   {1999999000, -1999999000},
                                   {1999999000, 1999999000},
                                   {-1999999000, 1999999000}});
        // What matters here is that the call returns one of its codes; success is not required at
        // this size.
        const int c1 = big->offset(500, 500, kOutward, 0, &limit, &set, ph.get());
        EXPECT_TRUE(c1 >= 0 && c1 <= 6);
        LC_Path* sq = ph.polygon(kSquare);
        // Shrinking by far more than the size of the square must end like any vanished contour,
        // with 0 and no arithmetic trouble on the way.
        EXPECT_EQ(sq->offset(2000000000, 2000000000, kInward, 0, &limit, &set, ph.get()), 0);
        const int c2 = sq->offset(1000000000, 1000000000, kOutward, 0, &limit, &set, ph.get());
        EXPECT_TRUE(c2 >= 0 && c2 <= 6);
    }
}

TEST(LC_PathOffset, SeededRandomRunsEndWithACode) {
    std::mt19937 rng(4711);
    for (int run = 0; run < 120; ++run) {
        SCOPED_TRACE(run);
        PoolHolder ph(16 << 20);
        std::uniform_int_distribution<int> count(2, 14);
        std::uniform_int_distribution<int32_t> coord(-3000, 3000);
        IntPts pts;
        const int n = count(rng);
        for (int i = 0; i < n; ++i)
            pts.push_back({coord(rng), coord(rng)});
        // Two points make no polygon, so an even run that draws n = 2 is stroked as an open line.
        const bool closed = run % 2 == 0 && n >= 3;
        LC_Path* src = closed ? ph.polygon(pts) : openLine(ph, pts);
        const int32_t d = std::uniform_int_distribution<int32_t>(1, 800)(rng);
        const int join = run % 3;
        double limit = 0.5;
        LC_PathSet* set = nullptr;
        int code;
        // Closed runs are even, so run % 4 is 0 or 2 and picks outward or inward. For open ones
        // run % 3 sets both sides, the right one or the left one, so at least one is on, and run /
        // 3 varies the end cap independently of the start cap.
        if (closed)
            code = src->offset(d, d + (run % 5) * 10, directionOf(run % 4 < 2), join, &limit, &set,
                               ph.get());
        else
            code = src->offsetOpen(
                d, d, (run % 3 != 1) ? LC_Path::LeftSide::On : LC_Path::LeftSide::Off,
                (run % 3 != 2) ? LC_Path::RightSide::On : LC_Path::RightSide::Off, join, &limit,
                run % 3, (run / 3) % 3, 0, src->_number - 1, &set, ph.get(),
                LC_Path::StrokeRetries::Allowed);
        EXPECT_TRUE(code >= 0 && code <= 6) << code;
        // A failure must not hand out a half-built set, so callers may rely on null whenever the
        // code is not 0.
        if (code != 0) {
            EXPECT_EQ(set, nullptr);
        }
    }
}

TEST(LC_PathOffset, EachRetryRescuesItsCase) {
    // Scribbles found by seeded search; each ended well only through the named rung. Since each
    // tracing walk knows its own cut points they reach it by themselves no more: their first
    // attempt fails on purpose.
    struct Case {
        const char* name;
        IntPts pts;
        bool closed;
        // For a closed contour the offset distance, for an open one the full width of the band.
        int32_t d;
        bool outward; // closed: direction; open: two sides when set
        int join;
        int startCap, endCap;
        // The rung that has to fire may come later than the one the failure is injected at: the L
        // fails before the redo, has nothing to simplify, and goes on to the two smaller steps.
        SetOpStep rung;
        SetOpStep failRung; // the first attempt before this rung fails
    };
    const std::vector<Case> cases{
        {"closed, simplified and normalised",
         {{2810, 3952},
          {2458, 2513},
          {350, 3685},
          {1402, 3910},
          {2267, 2677},
          {2152, 3848},
          {2405, 3909},
          {103, 1102},
          {229, 1225}},
         true,
         82,
         true,
         1,
         0,
         0,
         STEP_OFFSET_REDONE,
         STEP_OFFSET_REDONE},
        // an L without crossings: simplifying and normalising change nothing
        {"closed, two steps",
         {{0, 0}, {4000, 0}, {4000, 1500}, {2000, 1500}, {2000, 4000}, {0, 4000}},
         true,
         278,
         false,
         2,
         0,
         0,
         STEP_OFFSET_HALVED,
         STEP_OFFSET_REDONE},
        {"one side, stroked as a band instead",
         {{2863, 2826},
          {2702, 853},
          {1619, 2261},
          {2505, 1418},
          {589, 850},
          {3095, 269},
          {2111, 3133},
          {2612, 289},
          {790, 1486},
          {3545, 3535},
          {3485, 1960},
          {1873, 808}},
         false,
         389,
         false,
         2,
         1,
         0,
         STEP_STROKE_TWO_SIDED,
         STEP_STROKE_TWO_SIDED},
        {"one side with round joins, stroked as a band instead",
         {{1625, 2623},
          {3162, 999},
          {174, 1681},
          {3165, 3632},
          {1486, 2797},
          {3027, 3407},
          {1953, 1353},
          {2019, 3385}},
         false,
         65,
         false,
         0,
         0,
         2,
         STEP_STROKE_TWO_SIDED,
         STEP_STROKE_TWO_SIDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scope for each case keeps the step counts and the injected failure of one case out
        // of the next.
        TraceScope trace;
        trace.trace.failRung = c.failRung;
        trace.trace.failCode = 2;
        trace.trace.failCount = 1;
        PoolHolder ph;
        LC_Path* src = c.closed ? ph.polygon(c.pts) : openLine(ph, c.pts);
        double limit = 0.5;
        LC_PathSet* set = nullptr;
        if (c.closed)
            ASSERT_EQ(src->offset(c.d, c.d, directionOf(c.outward), c.join, &limit, &set, ph.get()),
                      0);
        else
            ASSERT_EQ(
                src->offsetOpen(c.d, c.d, LC_Path::LeftSide::On,
                                (c.outward) ? LC_Path::RightSide::On : LC_Path::RightSide::Off,
                                c.join, &limit, c.startCap, c.endCap, 0, src->_number - 1, &set,
                                ph.get(), LC_Path::StrokeRetries::Allowed),
                0);
        // Zero means that the injected failure was used up; otherwise the rung's count below would
        // not show a rescue from it.
        EXPECT_EQ(trace.trace.failCount, 0);
        EXPECT_GT(trace.trace.steps[c.rung], 0);
        ASSERT_NE(set, nullptr);
        EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*set)));
        const Ring ring = geo_oracle::flatten(*src);
        if (c.closed) {
            // Every vertex keeps the distance from the source as the retry left it (spikes
            // removed); two steps of round joins cut their corners by a little.
            const double least = c.rung == STEP_OFFSET_HALVED ? 0.98 * c.d : c.d - 2.0;
            // A lower bound, because a mitred corner lies farther out: the L's inner corner moves
            // 278 along both axes, 393 away. The least distance is 80 for the redone case (82 - 2)
            // and about 272 for the halved one (0.98 * 278).
            set->forEach([&](LC_Path* p) {
                for (int32_t i = 0; i < p->_number; ++i)
                    EXPECT_GE(ringDist(ring, p->x[i], p->y[i]), least);
            });
        } else {
            // A band: no vertex beyond half the width, or the mitre's reach at the limit
            // (butt ends lie across the contour's own end points, so nothing is said inside).
            const double reach = c.join == 0 ? c.d / 2.0 + 2 : c.d / 2.0 / std::sin(limit / 2) + 2;
            // The round case of width 65 may reach 34.5. The mitred one of width 389 may reach
            // 194.5 / sin(0.25) + 2, about 788.
            set->forEach([&](LC_Path* p) {
                for (int32_t i = 0; i < p->_number; ++i)
                    EXPECT_LE(ringDist(ring, p->x[i], p->y[i]), reach);
            });
        }
    }
}

TEST(LC_PathOffset, TwentyTimesTheScaleRescuesWhatTheRetriesCannot) {
    // The caller's last rung: code 2 at the given size, a result at 20 times the scale. The
    // scribble failed at its size until each tracing walk knew its own cut points; now every
    // attempt at its size fails on purpose, and the region it gives unforced is the one at 20
    // times the scale.
    const IntPts pts{{1594, 1796}, {2084, 2402}, {846, 3578}, {1166, 2389}, {2248, 2839},
                     {3324, 975},  {2010, 970},  {150, 2258}, {2067, 1024}};
    PoolHolder ph;
    LC_Path* src = ph.polygon(pts);
    double limit = 0.5;
    LC_PathSet* set = nullptr;
    {
        // The block ends the injection before the enlarged contour is offset, which would
        // otherwise fail on purpose as well.
        TraceScope trace;
        trace.trace.failRung = STEP_OFFSET_REDONE;
        trace.trace.failCode = 2;
        // Far more than the attempts one call makes, so the retries fail too and the code comes
        // back to the caller.
        trace.trace.failCount = 1000;
        EXPECT_EQ(src->offset(24, 24, kInward, 2, &limit, &set, ph.get()), 2);
        EXPECT_EQ(set, nullptr);
        // Some of the failures were used, so the code 2 comes from the injection.
        EXPECT_LT(trace.trace.failCount, 1000);
    }
    LC_Path* big = ph.polygon(pts);
    big->scale(20);
    // Scaling moves the points; the box and the area are then computed again so that offset does
    // not start from those of the small contour.
    big->computeEnclosing();
    big->computeArea();
    // 480 is 24 at 20 times the scale. The mitre limit is an angle and stays as it is.
    ASSERT_EQ(big->offset(480, 480, kInward, 2, &limit, &set, ph.get()), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_GT(set->count, 0);
    LC_PathSet* small = nullptr;
    ASSERT_EQ(src->offset(24, 24, kInward, 2, &limit, &small, ph.get()), 0);
    ASSERT_NE(small, nullptr);
    // Scales the result in place by 1/20, back to the size of the source, so that the two regions
    // can be laid over each other.
    set->scale(0.05);
    const Region scaledBack(geo_oracle::flattenSet(*set));
    const Region atSize(geo_oracle::flattenSet(*small));
    // An empty region would reduce the bound below to zero and leave nothing to compare.
    ASSERT_GT(atSize.area(), 0);
    EXPECT_LT(geo_oracle::differenceArea(scaledBack, atSize), 0.01 * atSize.area());
}
