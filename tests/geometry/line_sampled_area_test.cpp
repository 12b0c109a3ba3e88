// Areas measured along horizontal lines: exact on rectangles when every unit row has its line,
// close to GEOS's areas on crossing stars, and blind to nothing a result lacks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "geometry/line_sampled_area.h"
#include "region_oracle.h"
#include "support/geos_oracle.h"

namespace {

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;

LC_PathSet* setOf(PoolHolder& ph, const std::vector<LC_Path*>& contours) {
    LC_PathSet* s = ph.newSet();
    for (LC_Path* p : contours)
        s->append(p);
    return s;
}

fptest::geos::Region regionOf(const IntPts& pts) {
    fptest::geos::Rings rings(1);
    for (const auto& q : pts)
        rings[0].push_back({double(q.first), double(q.second)});
    return fptest::geos::Region(rings);
}

} // namespace

// A frame (a square with a square hole, the hole's contour running either way) against a
// square across it: one line per unit row measures every kind exactly, each operand alone too.
TEST(LineSampledArea, RectanglesAreMeasuredExactly) {
    PoolHolder ph;
    for (bool holeCcw : {false, true}) {
        SCOPED_TRACE(holeCcw);
        LC_PathSet* frame =
            setOf(ph, {ph.rect(0, 0, 1000, 1000), ph.rect(200, 200, 800, 800, holeCcw)});
        LC_PathSet* square = setOf(ph, {ph.rect(500, 100, 1500, 1100)});
        // frame 640,000; square 1,000,000; their overlap: x 500..1000 over y 100..1000 less the
        // hole's x 500..800 over y 200..800
        const double overlap = 500.0 * 900 - 300.0 * 600;
        const double want[3] = {640000 + 1000000 - overlap, overlap, 640000 - overlap};
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kind);
            LineSampledAreas m;
            ASSERT_TRUE(sampleCombinedAreas(*frame, *square, kind, square, 1100, &m));
            EXPECT_DOUBLE_EQ(m.combined, want[kind]);
            EXPECT_DOUBLE_EQ(m.a, 640000);
            EXPECT_DOUBLE_EQ(m.b, 1000000);
            EXPECT_DOUBLE_EQ(m.result, 1000000);
        }
    }
}

// Two random stars of 2,000 vertices whose spikes cross all round: 1,024 lines give every
// kind's area within 2e-3 of GEOS's (what lies between two lines is judged from them alone;
// a result measured on the same lines shares that error), and a result that lacks a piece is
// found short by it.
TEST(LineSampledArea, CrossingStarsAgreeWithGeos) {
    std::mt19937 rng(5);
    const IntPts a = geo_fixture::star(rng, 0, 0, 200000, 1000000, 2000);
    const IntPts b = geo_fixture::star(rng, 3000, 2000, 200000, 1000000, 2000);
    PoolHolder ph(256 << 20);
    LC_PathSet* sa = setOf(ph, {ph.bpolygon(a)});
    LC_PathSet* sb = setOf(ph, {ph.bpolygon(b)});
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const double want = regionOf(a).combined(regionOf(b), fptest::geos::Op(kind)).area();
        LineSampledAreas m;
        ASSERT_TRUE(sampleCombinedAreas(*sa, *sb, kind, nullptr, 1024, &m));
        EXPECT_NEAR(m.combined, want, 2e-3 * want);
        EXPECT_NEAR(m.a, regionOf(a).area(), 2e-3 * m.a);
        EXPECT_NEAR(m.b, regionOf(b).area(), 2e-3 * m.b);
        EXPECT_EQ(m.result, 0);
    }
    // Star a as a result, with a square hole inside its innermost spikes: the result falls
    // short of a by the hole, within a line spacing of the hole's height (1 %).
    const IntPts hole = {{-100000, -100000},
                         {-100000, 100000},
                         {100000, 100000},
                         {100000, -100000},
                         {-100000, -100000}};
    LC_PathSet* withHole = setOf(ph, {ph.bpolygon(a), ph.bpolygon(hole)});
    LineSampledAreas m;
    ASSERT_TRUE(sampleCombinedAreas(*sa, *sb, 1, withHole, 1024, &m));
    EXPECT_NEAR(m.a - m.result, 4e10, 0.01 * 4e10);
}

// Curves and arcs are not read as their control polygons or chords: nothing is measured.
TEST(LineSampledArea, CurvedContoursAreNotMeasured) {
    PoolHolder ph;
    LC_PathSet* square = setOf(ph, {ph.rect(0, 0, 1000, 1000)});
    LineSampledAreas m;
    EXPECT_FALSE(sampleCombinedAreas(*setOf(ph, {ph.ellipse(0, 0, 800, 500, true)}), *square, 0,
                                     nullptr, 100, &m));
    EXPECT_FALSE(sampleCombinedAreas(*square, *setOf(ph, {ph.arcCircle(0, 0, 400, 8, true)}), 1,
                                     nullptr, 100, &m));
    EXPECT_FALSE(sampleCombinedAreas(*square, *square, 2,
                                     setOf(ph, {ph.ellipse(0, 0, 80, 50, true)}), 100, &m));
    EXPECT_TRUE(sampleCombinedAreas(*square, *square, 2, square, 100, &m));
}
