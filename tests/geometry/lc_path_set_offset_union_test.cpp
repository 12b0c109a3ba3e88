// Set offsets and strokes of many contours, whose pieces are united pairwise: on seeded random
// sets of arc and Bezier contours (overlapping islands, holes with islands in them) the result
// region must be GEOS's buffer of the same flattened region, and the code 0.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_fixture::directionOf;

using namespace geo_oracle;

namespace {

// Islands on a grid (gaps of 1000 to 6000 units, so that larger offsets merge neighbours) and
// a large outline with holes, one holding an island; arc circles or Bezier ellipses.
LC_PathSet* randomSet(PoolHolder& ph, std::mt19937& rng, bool bezier) {
    std::uniform_real_distribution<double> rad(2500, 5000);
    LC_PathSet* s = ph.newSet();
    auto shape = [&](double cx, double cy, double r, bool ccw) -> LC_Path* {
        if (bezier)
            return ph.ellipse(cx, cy, 2 * r, 1.4 * r, ccw);
        return ph.arcCircle(cx, cy, r, 8, ccw);
    };
    const int islands = 6 + int(rng() % 10);
    for (int k = 0; k < islands; ++k)
        s->append(shape(11000 * (k % 4), 11000 * (k / 4), rad(rng), true));
    // An outline far to the right with holes, one of them holding an island.
    s->append(shape(72000, 20000, 18000, true));
    const int holes = 1 + int(rng() % 3);
    for (int k = 0; k < holes; ++k) {
        const double cx = 64000 + 8000 * k, cy = 14000 + 6000 * (k % 2);
        s->append(shape(cx, cy, 3500, false));
        if (k == 0)
            s->append(shape(cx, cy, 1200, true));
    }
    return s;
}

} // namespace

TEST(LC_PathSetOffsetUnion, RandomSetsMatchGeosBuffers) {
    std::mt19937 rng(5150);
    for (int run = 0; run < 24; ++run) {
        const bool bezier = run % 2 == 1;
        const int what = (run / 2) % 3; // 0 outward, 1 inward, 2 stroke
        SCOPED_TRACE(testing::Message() << "run " << run << (bezier ? " bezier" : " arc")
                                        << (what == 0   ? " outward"
                                            : what == 1 ? " inward"
                                                        : " stroke"));
        PoolHolder ph(256 << 20);
        LC_PathSet* s = randomSet(ph, rng, bezier);
        const int32_t d = 100 + int32_t(rng() % 500);
        const Region region(flattenSet(*s));
        Region expected;
        if (what == 2) {
            s->forEach([&](LC_Path* p) {
                expected = expected.unite(strokedLine(flatten(*p), d / 2.0, 0));
            });
        } else {
            expected = region.buffered(what == 0 ? d : -d, Join::round);
        }
        double limit = 0.2;
        LC_PathSet* out = nullptr;
        int code = 0;
        if (what == 2) {
            code = s->stroke(d, d, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 0, 0,
                             &out, ph.get());
        } else {
            ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Allowed));
            code = s->offset(d, d, directionOf(what == 0), 0, &limit, &out, ph.get());
        }
        ASSERT_EQ(code, 0);
        ASSERT_NE(out, nullptr);
        const std::vector<Ring> rings = flattenSet(*out);
        const Region got(rings);
        ASSERT_TRUE(got.valid());
        // Integer coordinates: about a unit along the outline on top of the relative slack
        // (narrow stroke bands are mostly outline).
        const double slack = 0.003 * expected.area() + geo_fixture::perimeter(rings);
        EXPECT_NEAR(got.area(), expected.area(), slack);
        EXPECT_LT(differenceArea(got, expected), 2 * slack);
        EXPECT_EQ(got.pieces(), expected.pieces());
    }
}
