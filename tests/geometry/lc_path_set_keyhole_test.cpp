// Keyhole contours: a hole joined to its outline by a bridge edge drawn twice, as many PDF
// producers write a glyph or a frame. Normalisation and combination drop both copies of the
// bridge and keep the outline and the hole; judged by GEOS on the same rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Region;
using geo_oracle::Ring;

namespace {

struct Keyhole {
    IntPts contour;     // outline, bridge, hole (reversed), bridge back
    Ring outline, hole; // for the oracle
};

// A star outline about (cx, cy) and a star hole inside it on the same n rays, joined along
// ray k, which meets each star only at its vertex.
Keyhole keyhole(std::mt19937& rng, int32_t cx, int32_t cy, double R, int n) {
    const int k = int(rng() % uint32_t(n));
    const IntPts o = geo_fixture::star(rng, cx, cy, 0.7 * R, R, n);
    const IntPts h = geo_fixture::star(rng, cx, cy, 0.2 * R, 0.5 * R, n);
    Keyhole kh;
    for (int i = 0; i <= n; ++i)
        kh.contour.push_back(o[(k + i) % n]);
    for (int i = 0; i <= n; ++i)
        kh.contour.push_back(h[(k - i + n) % n]);
    kh.contour.push_back(o[k]);
    for (int i = 0; i < n; ++i) {
        kh.outline.push_back({double(o[i].first), double(o[i].second)});
        kh.hole.push_back({double(h[i].first), double(h[i].second)});
    }
    return kh;
}

std::string stepsOf(const SetOpTrace& t) {
    std::string s;
    for (int k = 0; k < STEP_COUNT; ++k)
        if (t.steps[k])
            s += " " + std::to_string(k) + "x" + std::to_string(t.steps[k]);
    return s;
}

} // namespace

TEST(LC_PathSetKeyhole, NormaliseAndCombineLikeOutlineWithHole) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        // from glyph-sized to page-sized, straight and Bezier contours
        const double R = std::pow(10.0, 3 + (seed % 3));
        const bool bezier = seed % 2 == 0;
        const int n = 5 + int(rng() % 20);
        const Keyhole a = keyhole(rng, 0, 0, R, n);
        const Keyhole b = keyhole(rng, int32_t(0.6 * R), int32_t(0.3 * R), R, n + 3);
        const Region ra({a.outline, a.hole}), rb({b.outline, b.hole});
        SCOPED_TRACE("seed " + std::to_string(seed) + " R " + std::to_string(R));
        for (int op = -1; op < 3; ++op) {
            SCOPED_TRACE(op < 0 ? "normalise" : "combine " + std::to_string(op));
            PoolHolder ph;
            auto contour = [&](const IntPts& p) {
                return bezier ? static_cast<LC_Path*>(ph.bpolygon(p)) : ph.polygon(p);
            };
            LC_PathSet* sa = ph.newSet();
            sa->append(contour(a.contour));
            LC_PathSet* out = nullptr;
            geo_fixture::TraceScope ts;
            double want;
            int code;
            if (op < 0) {
                code = sa->normalize(&out, ph.get());
                want = ra.area();
            } else {
                LC_PathSet* sb = ph.newSet();
                sb->append(contour(b.contour));
                code = sa->combine(*sb, op, &out, ph.get());
                want = op == 0   ? ra.unite(rb).area()
                       : op == 1 ? ra.intersect(rb).area()
                                 : ra.subtract(rb).area();
            }
            ASSERT_EQ(code, 0) << stepsOf(ts.trace);
            ASSERT_NE(out, nullptr);
            // no retry of the ladder is needed for a bridge
            for (int step : {STEP_NORM_SCALE, STEP_OPERAND_CLEAN, STEP_SHIFTED})
                EXPECT_EQ(ts.trace.steps[step], 0) << stepsOf(ts.trace);
            // intersections of spiky stars cut many edges: 0.1 % of the operands
            EXPECT_NEAR(geo_fixture::regionArea(out), want, 1e-3 * (ra.area() + rb.area()));
            if (op < 0) {
                EXPECT_EQ(out->count, 2);
            }
        }
    }
}

// The square keyhole of a frame at 1, 5, 20 and 100 times its size normalises in one go, as
// its outline and its hole.
TEST(LC_PathSetKeyhole, SquareFrameAtEveryScale) {
    for (int s : {1, 5, 20, 100}) {
        for (bool bezier : {false, true}) {
            SCOPED_TRACE("scale " + std::to_string(s) + (bezier ? " Bezier" : ""));
            const IntPts k = {{0, 50 * s},        {0, 0},           {100 * s, 0},
                              {100 * s, 100 * s}, {0, 100 * s},     {0, 50 * s},
                              {30 * s, 50 * s},   {30 * s, 70 * s}, {70 * s, 70 * s},
                              {70 * s, 30 * s},   {30 * s, 30 * s}, {30 * s, 50 * s},
                              {0, 50 * s}};
            PoolHolder ph;
            LC_PathSet* set = ph.newSet();
            set->append(bezier ? static_cast<LC_Path*>(ph.bpolygon(k)) : ph.polygon(k));
            LC_PathSet* out = nullptr;
            geo_fixture::TraceScope ts;
            ASSERT_EQ(set->normalize(&out, ph.get()), 0);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(stepsOf(ts.trace), "");
            ASSERT_EQ(out->count, 2);
            out->resetNesting();
            ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
            double area = 0;
            out->forEach([&](LC_Path* p) {
                // the outline keeps its counter-clockwise turn, the hole its clockwise one
                EXPECT_EQ(p->_rank == 1, p->_area > 0);
                area += p->_area;
            });
            EXPECT_DOUBLE_EQ(area * 1e6, 8400.0 * s * s);
        }
    }
}

// A keyhole splits into its outline and its hole whether its contour is short enough to be
// searched pair by pair for the bridge or long enough to need the edge table (the search
// changes at 48 points): contours of 47, 49 and 101 points, straight and Bezier.
TEST(LC_PathSetKeyhole, BridgeFoundOnShortAndLongContours) {
    for (int n : {22, 23, 49}) {
        for (bool bezier : {false, true}) {
            SCOPED_TRACE(std::to_string(2 * n + 3) + " points" + (bezier ? ", Bezier" : ""));
            std::mt19937 rng(static_cast<uint32_t>(n));
            const Keyhole k = keyhole(rng, 5000, -3000, 20000, n);
            ASSERT_EQ(k.contour.size(), size_t(2 * n + 3));
            PoolHolder ph;
            LC_PathSet* set = ph.newSet();
            set->append(bezier ? static_cast<LC_Path*>(ph.bpolygon(k.contour))
                               : ph.polygon(k.contour));
            bool changed = false;
            ASSERT_TRUE(set->dropRetracedEdges(ph.get(), &changed));
            EXPECT_TRUE(changed);
            ASSERT_EQ(set->count, 2);
            std::vector<double> areas;
            set->forEach([&](LC_Path* p) { areas.push_back(std::fabs(p->_area) * 1e6); });
            std::sort(areas.begin(), areas.end());
            const double hole = Region({k.hole}).area(), outline = Region({k.outline}).area();
            EXPECT_NEAR(areas[0], hole, 1e-9 * outline);
            EXPECT_NEAR(areas[1], outline, 1e-9 * outline);
        }
    }
}
