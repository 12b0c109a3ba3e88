#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts) {
    return geo_fixture::heapBezier(pts, 4, geo_fixture::Fill::Add);
}

Pt at(double x, double y, int kind = PT_CORNER) {
    return {int32_t(std::lround(x)), int32_t(std::lround(y)), kind};
}

// Control points come in pairs followed by a curve end.
bool wellFormed(const LC_Path& p) {
    for (int32_t i = 1; i < p._number; ++i) {
        if (p.typ[i] == PT_CURVE) {
            if (i + 2 >= p._number || p.typ[i + 1] != PT_CURVE || p.typ[i + 2] == PT_CURVE)
                return false;
            i += 2;
        }
    }
    return true;
}

} // namespace

TEST(BezierSimplifyAt, TipTable) {
    struct Case {
        const char* name;
        double angleDeg, armL, armN;
        int32_t tol;
        bool changed;
    };
    const Case cases[] = {
        {"30-degree tip between long legs", 30, 3000, 3000, 100000, false},
        {"12 degrees, short leg 60, tol 1000", 12, 2000, 60, 1000, true},
        {"12 degrees, short leg 100, tol 1000", 12, 2000, 100, 1000, false},
        {"12 degrees, short leg 60, tol 0", 12, 2000, 60, 0, false},
        {"4 degrees, short leg 150 (deviation 10.5)", 4, 2000, 150, 0, true},
        {"4 degrees, legs 2000 (deviation 140)", 4, 2000, 2000, 0, false},
    };
    for (const Case& c : cases) {
        const double a = c.angleDeg * M_PI / 180;
        auto p = bpath(
            {at(c.armL, 0, PT_START), at(0, 0), at(c.armN * std::cos(a), c.armN * std::sin(a))});
        ASSERT_EQ(p->_number, 3) << c.name;
        EXPECT_EQ(p->simplifyAt(1, c.tol, nullptr, LC_Path::CollectCuts::WhenRemoved), c.changed)
            << c.name;
        if (c.changed) {
            // The tip is cut back to the level of the nearer neighbour.
            EXPECT_FALSE(p->x[1] == 0 && p->y[1] == 0) << c.name;
            EXPECT_NEAR(std::hypot(p->x[1] - c.armL, double(p->y[1])),
                        std::hypot(c.armN * std::cos(a) - c.armL, c.armN * std::sin(a)), 1.5)
                << c.name;
        }
    }
}

TEST(BezierSimplifyAt, StraightOutAndBackLosesTheTip) {
    auto p = bpath({{0, 0, PT_START}, {1000, 0, PT_CORNER}, {0, 0, PT_CORNER}});
    // addPoint keeps the return to the start as its own point.
    ASSERT_EQ(p->_number, 3);
    EXPECT_TRUE(p->simplifyAt(1, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_EQ(p->_number, 1);
}

TEST(BezierSimplifyAt, NoSpikeCases) {
    // Between its neighbours in both coordinates.
    auto between = bpath({{0, 0, PT_START}, {500, 2, PT_CORNER}, {1000, 0, PT_CORNER}});
    EXPECT_FALSE(between->simplifyAt(1, 1000, nullptr, LC_Path::CollectCuts::WhenRemoved));
    // First and last vertices of an open contour are never tested.
    auto open = bpath({{1000, 0, PT_START}, {0, 0, PT_CORNER}, {1000, 5, PT_CORNER}});
    EXPECT_FALSE(open->simplifyAt(0, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_FALSE(open->simplifyAt(2, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_TRUE(open->simplifyAt(1, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
}

TEST(BezierSimplifyAt, CollectedPiecesAboveTwentyOnce) {
    LC_PathSet pieces;
    // A 15 x 15 piece is not collected.
    auto small = bpath({{0, 0, PT_START}, {15, 15, PT_CORNER}, {1, 0, PT_CORNER}});
    EXPECT_TRUE(small->simplifyAt(1, 0, &pieces, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_EQ(pieces.count, 0);
    // A 25-unit piece is collected once, even when a second spike produces the same piece.
    for (int k = 0; k < 2; ++k) {
        auto big = bpath({{0, 0, PT_START}, {25, 0, PT_CORNER}, {0, 1, PT_CORNER}});
        EXPECT_TRUE(big->simplifyAt(1, 0, &pieces, LC_Path::CollectCuts::WhenRemoved));
    }
    EXPECT_EQ(pieces.count, 1);
    pieces.clear(true);
}

TEST(BezierSimplifyAt, CurvedLegIsCutBackAtItsNearestPoint) {
    // A long curve out to the tip at (0, 0) and a short straight leg back.
    auto p = bpath({{4000, 300, PT_START},
                    {2700, 180, PT_CURVE},
                    {1300, 60, PT_CURVE},
                    {0, 0, PT_CURVE_END},
                    {120, 0, PT_CORNER}});
    ASSERT_EQ(p->_number, 5);
    LC_PathSet pieces;
    ASSERT_TRUE(p->simplifyAt(3, 0, &pieces, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_TRUE(wellFormed(*p));
    // The tip is gone; the contour now ends near (120, 0) coming along the old curve.
    for (int32_t i = 0; i < p->_number; ++i)
        EXPECT_FALSE(p->x[i] == 0 && p->y[i] == 0) << i;
    EXPECT_GE(p->x[p->_number - 1], 110);
    pieces.clear(true);
}

TEST(BezierSimplify, ClosedOutlineLosesItsSpike) {
    // A square with a thin spike out of its bottom edge, and a curved corner.
    auto p = bpath({{0, 0, PT_START},
                    {5000, 0, PT_CORNER},
                    {5003, -4000, PT_CORNER},
                    {5006, 0, PT_CORNER},
                    {10000, 0, PT_CORNER},
                    {10000, 5000, PT_CORNER},
                    {10000, 7761, PT_CURVE},
                    {7761, 10000, PT_CURVE},
                    {5000, 10000, PT_CURVE_END},
                    {0, 10000, PT_CORNER},
                    {0, 0, PT_CORNER}});
    ASSERT_TRUE(p->isClosed());
    const double before = p->_area;
    LC_PathSet pieces;
    ASSERT_TRUE(p->simplify(0, &pieces, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_TRUE(p->isClosed());
    EXPECT_TRUE(wellFormed(*p));
    EXPECT_EQ(p->kindAt(0), PT_START);
    EXPECT_EQ(p->_encl_area.ymin, 0);
    EXPECT_NEAR(p->_area, before, 0.05);
    EXPECT_GE(pieces.count, 1);
    pieces.clear(true);
    EXPECT_FALSE(p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
}

// The end of a band 16 units wide along a curve that turns (the stroke of a self-crossing path
// of a cairo page of random fills): the sides leave the small cap nearly parallel, and the
// point where the upper side's curve ends lies within 10 units of the cap's tip. The leg past
// that point was read as the chord of the curve, which runs almost along the other side, so the
// tip looked like a spike and the curved side was cut back to its chord: the contour gained a
// face of 16 million square units (16 mm² at micrometre units) that the band never held. GEOS
// compares the flattened contour before and after.
TEST(BezierSimplify, TheEndOfAThinBandKeepsItsCurvedSide) {
    auto p = bpath({{42076, 24675, PT_START},
                    {41616, 20509, PT_CURVE},
                    {42376, 17498, PT_CURVE},
                    {47700, 18166, PT_CURVE_END},
                    {47706, 18171, PT_CORNER},
                    {47697, 18180, PT_CORNER},
                    {42390, 17516, PT_CURVE},
                    {41632, 20511, PT_CURVE},
                    {42092, 24673, PT_CURVE_END},
                    {42076, 24675, PT_CORNER}});
    ASSERT_TRUE(p->isClosed());
    // A cut-back side may cross the other one: each ring is read as its even-odd region.
    const auto form = fptest::geos::RingForm::repaired;
    const geo_oracle::Region before({geo_oracle::flatten(*p)}, form);
    ASSERT_TRUE(before.valid());
    p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
    EXPECT_TRUE(p->isClosed());
    EXPECT_TRUE(wellFormed(*p));
    const geo_oracle::Region after({geo_oracle::flatten(*p)}, form);
    ASSERT_TRUE(after.valid());
    // The band holds about 16 x 9,000 square units; a cut tip takes a few hundred.
    EXPECT_LT(geo_oracle::differenceArea(before, after), 1000) << "area " << before.area();
}

TEST(BezierSimplify, SpikeThroughTheSeam) {
    auto p = bpath(geo_fixture::seamSpikeSquare());
    ASSERT_TRUE(p->isClosed());
    ASSERT_TRUE(p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->kindAt(0), PT_START);
    EXPECT_GE(p->_encl_area.ymin, -10);
    EXPECT_NEAR(p->_area, 100, 0.1);
}

// A square 10000 on a side with a tip below the middle of its bottom edge, reached in the ways
// the spike test tells apart: a needle between two lines, a short tip whose feet lie within 10
// of each other whatever its angle, a tip reached past a point lying on top of it, a curved leg
// whose control point sits on the tip, and tips too wide to go. The tip is gone exactly when the
// outline no longer reaches below the square; a contour left alone keeps every point.
TEST(BezierSimplify, TipsBelowASquareGoOrStayAsTheSpikeTestSays) {
    constexpr int K = PT_CORNER;
    struct Case {
        const char* name;
        std::vector<Pt> tip; // from the foot on the left to the foot on the right
        bool gone;
    };
    const Case cases[] = {
        {"needle of 2 degrees between lines", {{4993, 0, K}, {5000, -400, K}, {5007, 0, K}}, true},
        {"tip of 11 degrees stays", {{4960, 0, K}, {5000, -400, K}, {5040, 0, K}}, false},
        {"tip of 7 degrees stays", {{4975, 0, K}, {5000, -400, K}, {5025, 0, K}}, false},
        {"feet 8 apart under a tip of 15 degrees",
         {{4996, 0, K}, {5000, -30, K}, {5004, 0, K}},
         true},
        {"needle reached past a point on top of its tip",
         {{4993, 0, K}, {5000, -400, K}, {5003, -395, K}, {5007, 0, K}},
         true},
        {"curved leg whose control point is the tip",
         {{4993, 0, K},
          {4996, -200, PT_CURVE},
          {5000, -400, PT_CURVE},
          {5000, -400, PT_CURVE_END},
          {5007, 0, K}},
         true},
        {"curved legs of a wide tip stay",
         {{4900, 0, K},
          {4950, -200, PT_CURVE},
          {4990, -400, PT_CURVE},
          {5000, -400, PT_CURVE_END},
          {5010, -400, PT_CURVE},
          {5050, -200, PT_CURVE},
          {5100, 0, PT_CURVE_END}},
         false},
    };
    for (const Case& c : cases) {
        std::vector<Pt> pts = {{0, 0, PT_START}};
        for (const Pt& q : c.tip)
            pts.push_back(q);
        for (const Pt& q :
             std::vector<Pt>{{10000, 0, K}, {10000, 10000, K}, {0, 10000, K}, {0, 0, K}})
            pts.push_back(q);
        auto p = bpath(pts);
        ASSERT_TRUE(p->isClosed()) << c.name;
        const std::vector<int32_t> xs(p->x, p->x + p->_number), ys(p->y, p->y + p->_number);
        EXPECT_EQ(p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved), c.gone) << c.name;
        EXPECT_TRUE(p->isClosed()) << c.name;
        EXPECT_TRUE(wellFormed(*p)) << c.name;
        int32_t lowest = 0;
        for (int32_t i = 0; i < p->_number; ++i)
            lowest = std::min(lowest, p->y[i]);
        if (c.gone) {
            EXPECT_GE(lowest, -5) << c.name;
        } else {
            EXPECT_EQ(std::vector<int32_t>(p->x, p->x + p->_number), xs) << c.name;
            EXPECT_EQ(std::vector<int32_t>(p->y, p->y + p->_number), ys) << c.name;
        }
    }
}

TEST(BezierSimplify, SeededRandomOutlinesEndCleanly) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> coord(-2000000000, 2000000000);
    std::uniform_int_distribution<int32_t> small(-40, 40);
    std::uniform_int_distribution<int> pick(0, 4);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<Pt> pts;
        const bool tiny = trial % 3 == 0;
        auto c = [&]() { return tiny ? small(rng) : coord(rng); };
        pts.push_back({c(), c(), PT_START});
        const int n = 2 + trial % 25;
        for (int k = 0; k < n; ++k) {
            if (pick(rng) < 2) {
                pts.push_back({c(), c(), PT_CURVE});
                pts.push_back({c(), c(), PT_CURVE});
                pts.push_back({c(), c(), PT_CURVE_END});
            } else {
                pts.push_back({c(), c(), pick(rng) == 0 ? PT_MARKED : PT_CORNER});
            }
        }
        pts.push_back({pts[0].x, pts[0].y, PT_CORNER});
        auto p = bpath(pts);
        LC_PathSet pieces;
        p->simplify(trial % 4 * 300, &pieces,
                    trial % 7 == 0 ? LC_Path::CollectCuts::Always
                                   : LC_Path::CollectCuts::WhenRemoved);
        EXPECT_TRUE(wellFormed(*p)) << trial;
        EXPECT_LE(p->_number, p->_max);
        pieces.clear(true);
    }
}
