// Offsets of closed Bezier contours and strokes of open ones, judged by shapely's buffer of the
// flattened input and GEOS areas of the flattened results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bezier_fixture.h"
#include "buffer_oracle.h"
#include "contour_fixtures.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "region_oracle.h"

namespace {

using geo_fixture::directionOf;
using geo_fixture::kInward;
using geo_fixture::kOutward;
using geo_fixture::regionArea;
using geo_oracle::BufferRequest;
using geo_oracle::PoolHolder;
using geo_oracle::pyPoints;
using geo_oracle::Region;
using geo_oracle::Ring;
using geo_oracle::shapelyAreas;

using Pt = geo_oracle::KindPt;
// One-letter kinds keep the point tables below readable as outlines. A curve takes three entries,
// C, C, E: two control points and then its end; it starts at the entry before them.
constexpr int S = PT_START, L = PT_CORNER, C = PT_CURVE, E = PT_CURVE_END;

// The contour is built in the holder's pool, so each PoolHolder has to stay in scope for as long
// as its contours are used. The tests free neither contours nor result sets themselves.
LC_BPath* bezier(PoolHolder& ph, const std::vector<Pt>& pts) {
    return geo_oracle::makeBezier(ph.get(), pts);
}

// Turning the order round leaves the kinds on the wrong points, since a curve end would then come
// before its control points. They are derived again from position: S, C, C, E, L reads L, E, C, C,
// S after the reversal and becomes S, L, C, C, E.
std::vector<Pt> reversed(std::vector<Pt> pts) {
    std::reverse(pts.begin(), pts.end());
    for (size_t i = 0; i < pts.size(); ++i) {
        // Control points lie between the same two ends in either direction, so their kind stands.
        if (pts[i].kind == C)
            continue;
        // The previous entry may already have been rewritten, but C entries are left as they are,
        // so the test for C still tells whether a curve ends here.
        pts[i].kind = i == 0 ? S : (pts[i - 1].kind == C ? E : L);
    }
    return pts;
}

// A "D": a stem and a bowl of two curves, counter-clockwise (y up).
const std::vector<Pt> kGlyphD{{0, 0, S},       {1200, 0, L},    {2000, 0, C},    {2600, 700, C},
                              {2600, 1500, E}, {2600, 2300, C}, {2000, 3000, C}, {1200, 3000, E},
                              {0, 3000, L},    {0, 0, L}};
// An "S"-like closed outline: bowls turning opposite ways, split at their extremes as font
// outlines are, with straight stretches between.
const std::vector<Pt> kGlyphS{
    {0, 0, S},       {2000, 0, L},    {2440, 0, C},    {2800, 315, C}, {2800, 700, E},
    {2800, 1085, C}, {2440, 1400, C}, {2000, 1400, E}, {800, 1400, L}, {717, 1400, C},
    {650, 1535, C},  {650, 1700, E},  {650, 1865, C},  {717, 2000, C}, {800, 2000, E},
    {2400, 2000, L}, {2400, 2500, L}, {800, 2500, L},  {511, 2500, C}, {275, 2140, C},
    {275, 1700, E},  {275, 1260, C},  {511, 900, C},   {800, 900, E},  {2000, 900, L},
    {2124, 900, C},  {2225, 810, C},  {2225, 700, E},  {2225, 590, C}, {2124, 500, C},
    {2000, 500, E},  {0, 500, L},     {0, 0, L}};

// One curve that bends both ways: its control points lie on opposite sides of the chord, and it is
// symmetric about (2250, 0), where the bend changes sign.
const std::vector<Pt> kSCurve{{0, 0, S}, {1500, 2500, C}, {3000, -2500, C}, {4500, 0, E}};
// Two curves that join smoothly at the top, (1500, 1650). BadInputGivesCodes refers to these
// points by index: 1 is a control point, 3 the end of the first curve and 6 the last point, so
// adding or removing points here changes what that test checks.
const std::vector<Pt> kArch{{0, 0, S},       {0, 900, C},    {700, 1650, C}, {1500, 1650, E},
                            {2300, 1650, C}, {3000, 900, C}, {3000, 0, E}};
// The curve leaves along the first line and arrives along the second, so neither join has a
// corner.
const std::vector<Pt> kLineCurveLine{{0, 0, S},      {2000, 0, L},    {3000, 0, C},
                                     {3500, 500, C}, {3500, 1500, E}, {3500, 3000, L}};
// Two arcs bending opposite ways; at (3000, 0) both have the direction (1000, -1500), so the join
// is smooth.
const std::vector<Pt> kWave{{0, 0, S},        {1000, 1500, C},  {2000, 1500, C}, {3000, 0, E},
                            {4000, -1500, C}, {5000, -1500, C}, {6000, 0, E}};

} // namespace

// Each shape is offset in both windings, because outward has to mean away from the enclosed area
// and not to one fixed side of the path.
TEST(LC_BPathOffset, ClosedOffsetsMatchShapelyBuffer) {
    struct Case {
        const char* name;
        std::vector<Pt> pts; // empty: the ellipse of width w and height h about the origin
        double w, h;
        int32_t d;
        bool outward;
    };
    const std::vector<Case> cases{
        {"circle out", {}, 3000, 3000, 100, true},  {"circle in", {}, 3000, 3000, 400, false},
        {"ellipse out", {}, 5000, 2000, 300, true}, {"ellipse in", {}, 5000, 2000, 250, false},
        {"D out", kGlyphD, 0, 0, 150, true},        {"D in", kGlyphD, 0, 0, 120, false},
        {"S out", kGlyphS, 0, 0, 60, true},         {"S in", kGlyphS, 0, 0, 40, false},
    };
    // One comparison object takes all the cases, and the tolerance is applied to them once, after
    // the loops.
    geo_oracle::BufferComparison compare;
    for (const auto& c : cases) {
        for (bool ccw : {true, false}) {
            const std::string name = std::string(c.name) + (ccw ? " ccw" : " cw");
            SCOPED_TRACE(name);
            PoolHolder ph;
            // Both glyph tables are listed counter-clockwise, so only the clockwise run reverses
            // them; the ellipse gets its winding as an argument.
            LC_BPath* src = c.pts.empty() ? ph.ellipse(0, 0, c.w, c.h, ccw)
                                          : bezier(ph, ccw ? c.pts : reversed(c.pts));
            // The sign of the area gives the winding. Without this check a wrongly turned fixture
            // would test the same direction twice.
            ASSERT_EQ(src->_area > 0, ccw);
            const Ring ring = geo_oracle::flatten(*src);
            double limit = 0;
            LC_PathSet* set = nullptr;
            // Both distances are the same here, which makes the result comparable with a buffer of
            // a single distance.
            ASSERT_EQ(src->offset(c.d, c.d, directionOf(c.outward), 0, &limit, &set, ph.get()), 0);
            ASSERT_NE(set, nullptr);
            compare.closedOffset(name, ring, c.d, c.outward, set, 100);
        }
    }
    // The offset curves are fitted cubics: within 0.5 % of the exact buffer.
    compare.expectWithin(0.005);
}

TEST(LC_BPathOffset, OpenStrokesWithCapsMatchShapelyBuffer) {
    struct Case {
        const char* name;
        std::vector<Pt> pts;
        int32_t width;
    };
    const std::vector<Case> cases{
        {"S-curve", kSCurve, 200},
        {"arch", kArch, 300},
        {"line, curve, line", kLineCurveLine, 250},
        {"wave", kWave, 400},
        {"two-point line", {{0, 0, S}, {2000, 500, L}}, 100},
        // one curve whose ends lie 5 units apart (the length search takes it for a dot)
        {"one-curve loop", {{0, 0, S}, {12000, 9000, C}, {-12000, 9000, C}, {5, 0, E}}, 1000},
    };
    geo_oracle::BufferComparison compare;
    for (const auto& c : cases) {
        for (const auto& cap : geo_oracle::kStrokeCaps) {
            const std::string name = std::string(c.name) + " " + cap.name;
            SCOPED_TRACE(name);
            PoolHolder ph;
            LC_BPath* src = bezier(ph, c.pts);
            Ring line = geo_oracle::flatten(*src);
            // The length feeds the rounding allowance, which matters most for thin strokes. The
            // two-point line is about 2062 long, so it gets some 3092 square units on an area near
            // 206,000, more than the 1 % for the fit.
            double length = 0;
            for (size_t i = 1; i < line.size(); ++i)
                length += std::hypot(line[i].first - line[i - 1].first,
                                     line[i].second - line[i - 1].second);
            double limit = 0;
            LC_PathSet* set = nullptr;
            // Both sides are on and the range runs from the first point to the last, so the result
            // is the full stroke with a cap at each end.
            ASSERT_EQ(src->offsetOpen(c.width, c.width, LC_Path::LeftSide::On,
                                      LC_Path::RightSide::On, 0, &limit, cap.kernel, cap.kernel, 0,
                                      src->_number - 1, &set, ph.get(),
                                      LC_Path::StrokeRetries::Allowed),
                      0);
            ASSERT_NE(set, nullptr);
            // Fitted offset cubics within 1 %, plus the rounding of the sides to whole units
            // (up to 0.75 units each, along the whole length).
            compare.stroke(name, line, c.width, cap.kernel, set, 1.5 * length);
        }
    }
    compare.expectWithin(0.01);
}

TEST(LC_BPathOffset, WideStrokeIsGrownFromAThinOutline) {
    // 1200 wide, round caps: outlined at the cap size and grown by the rest.
    PoolHolder ph;
    LC_BPath* src = bezier(ph, kWave);
    const Ring line = geo_oracle::flatten(*src);
    double limit = 0;
    LC_PathSet* set = nullptr;
    ASSERT_EQ(src->offsetOpen(1200, 1200, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                              0, 0, 0, src->_number - 1, &set, ph.get(),
                              LC_Path::StrokeRetries::Allowed),
              0);
    ASSERT_NE(set, nullptr);
    // The buffer takes the distance to one side, so a stroke 1200 wide is compared with a buffer
    // of 600.
    const double expected = shapelyAreas({{"LineString(" + pyPoints(line) + ")", 600,
                                           "resolution=256, join_style=1, cap_style=1"}})[0];
    EXPECT_NEAR(regionArea(set), expected, 0.01 * expected);
}

TEST(LC_BPathOffset, EdgeCases) {
    double limit = 0;
    LC_PathSet* set = nullptr;
    PoolHolder ph;
    // An open contour cannot be offset.
    LC_BPath* open = bezier(ph, kArch);
    // The arch ends at (3000, 0), away from its start, so it counts as open: the call returns 5
    // and sets no result.
    EXPECT_EQ(open->offset(100, 100, kOutward, 0, &limit, &set, ph.get()), 5);
    EXPECT_EQ(set, nullptr);
    // A circle grows into one contour holding it, and vanishes inward past its radius.
    LC_BPath* circle = ph.ellipse(0, 0, 2000, 2000, true);
    ASSERT_EQ(circle->offset(100, 100, kOutward, 0, &limit, &set, ph.get()), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 1);
    // The check gets the same distances and direction as the offset that produced the set.
    EXPECT_TRUE(circle->checkOffsetBounds(100, 100, kOutward, 0, &limit, set));
    // The radius is 1000, so an inset of 1500 leaves nothing. That is a success with code 0, not a
    // failure.
    EXPECT_EQ(circle->offset(1500, 1500, kInward, 0, &limit, &set, ph.get()), 0);
    // The pointer still holds the grown circle when the call begins, so this passes only if the
    // call replaces or empties that result.
    EXPECT_TRUE(set == nullptr || set->count == 0);
    // The bounds check of an empty result: only inward passes.
    EXPECT_TRUE(circle->checkOffsetBounds(10, 10, kInward, 0, &limit, nullptr));
    // Growing a circle cannot leave nothing, so a missing set fails the check in this direction.
    EXPECT_FALSE(circle->checkOffsetBounds(10, 10, kOutward, 0, &limit, nullptr));
    // A stroke of a two-point line with round caps is one stadium with two curved caps.
    LC_BPath* seg = bezier(ph, {{0, 0, S}, {1000, 0, L}});
    ASSERT_EQ(seg->offsetOpen(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 0,
                              0, 0, 1, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
              0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    int32_t x0, y0, x1, y1;
    set->bounds(&x0, &y0, &x1, &y1);
    // The width counts across the whole stroke: 100 puts 50 on each side, and the round caps add
    // 50 past each end, which gives x from -50 to 1050 and y from -50 to 50.
    EXPECT_NEAR(x0, -50, 1);
    EXPECT_NEAR(x1, 1050, 1);
    EXPECT_NEAR(y0, -50, 1);
    EXPECT_NEAR(y1, 50, 1);
    // Curves are counted by their end points, as each has exactly one; counting control points
    // would give twice the number. The four found are two per cap.
    int curves = 0;
    set->forEach([&](LC_Path* p) {
        for (int32_t i = 0; i < p->_number; ++i)
            curves += p->typ[i] == PT_CURVE_END;
    });
    EXPECT_EQ(curves, 4);
}

TEST(LC_BPathOffset, SharpCorners) {
    PoolHolder ph;
    double limit = 0.1;
    LC_BPath* square = ph.bpolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    EXPECT_FALSE(square->hasSharpCorner(&limit));
    // The path turns back at (1000, 0), with only about 0.6 degrees between its two legs.
    LC_BPath* back = bezier(ph, {{0, 0, S}, {1000, 0, L}, {0, 10, L}});
    EXPECT_TRUE(back->hasSharpCorner(&limit));
    // The second control point lies on the curve's end, so the last control leg has no length and
    // gives no direction. The way the curve arrives can only be read from an earlier point.
    LC_BPath* curveBack =
        bezier(ph, {{0, 0, S}, {500, 0, C}, {1000, 0, C}, {1000, 0, E}, {0, 5, L}});
    EXPECT_TRUE(curveBack->hasSharpCorner(&limit));
    // Two points have no vertex between them, so there is no corner to test.
    LC_BPath* twoPoints = bezier(ph, {{0, 0, S}, {10, 0, L}});
    EXPECT_FALSE(twoPoints->hasSharpCorner(&limit));
}

TEST(LC_BPathOffset, BadInputGivesCodes) {
    double limit = 0;
    // The pointer is shared by all three blocks. The first two expect it to be null still, so a
    // refused call must not leave a partial result in it.
    LC_PathSet* set = nullptr;
    {
        PoolHolder ph;
        LC_BPath* circle = ph.ellipse(0, 0, 1000, 1000, true);
        EXPECT_EQ(circle->offset(-5, 10, kOutward, 0, &limit, &set, ph.get()), 1);
        EXPECT_EQ(circle->offset(10, 10, kOutward, 0, &limit, &set, nullptr), 1);
        EXPECT_EQ(set, nullptr);
        // A single point leaves no segment to stroke, even though the range 0 to 0 is inside the
        // contour.
        LC_BPath* dot = bezier(ph, {{5, 5, S}});
        EXPECT_EQ(dot->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                  0, 0, 0, 0, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        LC_BPath* arch = bezier(ph, kArch);
        // Ends on a control point, reversed or outside the contour.
        EXPECT_EQ(arch->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                   0, 0, 0, 1, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        EXPECT_EQ(arch->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                   0, 0, 3, 0, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        EXPECT_EQ(arch->offsetOpen(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit,
                                   0, 0, 0, 12, &set, ph.get(), LC_Path::StrokeRetries::Allowed),
                  1);
        EXPECT_EQ(set, nullptr);
    }
    {
        // A pool too small for the work: 1 and no set.
        PoolHolder ph(1 << 10);
        LC_BPath* arch = bezier(ph, kArch);
        // Any nonzero code passes here; the range 0 to 6 covers the whole arch.
        EXPECT_NE(arch->offsetOpen(100, 100, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0,
                                   &limit, 0, 0, 0, 6, &set, ph.get(),
                                   LC_Path::StrokeRetries::Allowed),
                  0);
        EXPECT_EQ(set, nullptr);
    }
    {
        // Coordinates near the limit, distances far beyond the contour.
        PoolHolder ph;
        // The radius is 1.95e9, so growing by 500 still fits in 32 signed bits, whose largest
        // value is 2147483647.
        LC_BPath* big = ph.ellipse(0, 0, 3.9e9, 3.9e9, true);
        const int c1 = big->offset(500, 500, kOutward, 0, &limit, &set, ph.get());
        // Success is not required at this size, only one of the codes 0 to 6.
        EXPECT_TRUE(c1 >= 0 && c1 <= 6) << c1;
        LC_BPath* small = ph.ellipse(0, 0, 1000, 1000, false);
        // Each distance fits in int32_t, but the two added together, 4e9, would not. The circle
        // has a radius of 500, so the result vanishes and the code is 0.
        EXPECT_EQ(small->offset(2000000000, 2000000000, kInward, 0, &limit, &set, ph.get()), 0);
        const int c2 = small->offset(1000000000, 1000000000, kOutward, 0, &limit, &set, ph.get());
        EXPECT_TRUE(c2 >= 0 && c2 <= 6) << c2;
    }
}

// A stroke that ends with 0 and no result must really have had no area: a lost outline is
// reported as 3 so that the caller can retry at another scale.
TEST(LC_BPathOffset, SeededRandomRunsEndWithACodeAndNeverLoseAnOutline) {
    // The fixed seed repeats the same runs, and draws inside braces are evaluated left to right.
    // Adding or moving a draw changes all the shapes after it.
    std::mt19937 rng(1913);
    // Strokes that came back empty are collected here and measured in one shapely call after the
    // loop. emptiedRuns is filled in step with it, so the same index names the run.
    std::vector<BufferRequest> emptied;
    std::vector<int> emptiedRuns;
    int withResult = 0;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE(run);
        PoolHolder ph(16 << 20);
        std::uniform_int_distribution<int32_t> coord(-3000, 3000);
        std::vector<Pt> pts{{coord(rng), coord(rng), S}};
        const int segments = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int s = 0; s < segments; ++s) {
            if (rng() % 2) {
                pts.push_back({coord(rng), coord(rng), C});
                pts.push_back({coord(rng), coord(rng), C});
                pts.push_back({coord(rng), coord(rng), E});
            } else {
                pts.push_back({coord(rng), coord(rng), L});
            }
        }
        const bool closed = run % 2 == 0;
        if (closed)
            pts.push_back({pts[0].x, pts[0].y, L});
        LC_BPath* src = bezier(ph, pts);
        const int32_t d = std::uniform_int_distribution<int32_t>(1, 900)(rng);
        // Joins cycle through 0, 1 and 2 with the run number. The options below come from the run
        // number too, so a failing run can be traced back to its settings.
        const int join = run % 3;
        double limit = 0.5;
        LC_PathSet* set = nullptr;
        int code;
        if (closed) {
            // The second distance exceeds the first by 0 to 40. Closed runs are the even ones,
            // where run % 4 is 0 or 2, so the direction alternates between them.
            code = src->offset(d, d + (run % 5) * 10, directionOf(run % 4 < 2), join, &limit, &set,
                               ph.get());
            EXPECT_TRUE(code >= 0 && code <= 6) << code;
        } else {
            // run % 3 picks the sides: 0 takes both, 1 only the right and 2 only the left, so at
            // least one side is on.
            const bool both = run % 3 == 0;
            code = src->offsetOpen(
                d, d, (run % 3 != 1) ? LC_Path::LeftSide::On : LC_Path::LeftSide::Off,
                (run % 3 != 2) ? LC_Path::RightSide::On : LC_Path::RightSide::Off, join, &limit,
                run % 3, (run / 3) % 3, 0, src->_number - 1, &set, ph.get(),
                LC_Path::StrokeRetries::Allowed);
            EXPECT_TRUE(code >= 0 && code <= 3) << code;
            // Only strokes with both sides can be held against shapely's buffer, which grows a
            // line to both sides. A one-sided stroke with no result is not judged.
            if (code == 0 && !set && both && src->_number > 1) {
                emptied.push_back({"LineString(" + pyPoints(geo_oracle::flatten(*src)) + ")",
                                   d / 2.0, "resolution=64"});
                emptiedRuns.push_back(run);
            }
        }
        if (code != 0) {
            EXPECT_EQ(set, nullptr);
        }
        // Counts runs that succeeded with at least one contour; a success with a null or empty set
        // adds nothing.
        withResult += code == 0 && set && set->count > 0;
    }
    // Most scribbles are outlined: the runs are no string of early failures.
    EXPECT_GT(withResult, 100);
    if (!emptied.empty()) {
        // Areas come back in the order of the requests. An empty result is accepted only where the
        // true stroke covers less than one square unit.
        const std::vector<double> areas = shapelyAreas(emptied);
        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_LT(areas[i], 1.0) << "run " << emptiedRuns[i];
    }
}
