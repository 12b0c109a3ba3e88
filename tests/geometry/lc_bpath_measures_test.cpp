/*
 * Checks the measuring side of LC_BPath: point location, lengths, nearest segments, points beside
 * the contour and tangents. Expected values come from independent sources: a GEOS polygon test on
 * a flattened copy, numerical integration in a Python process, or closed formulas for circles and
 * simple arches. Random contours and curves use fixed seeds, so a failing case can be repeated.
 * The location tests share one result code: 0 is inside, 1 outside and 2 on the contour.
 */
#include "geometry/lc_bpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/geo_predicates.h"
#include "oracles.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts) {
    return geo_fixture::heapBezier(pts, 0, geo_fixture::Fill::Add);
}

// A closed flower: around the origin, alternating curves and lines at random radii.
std::unique_ptr<LC_BPath> randomFlower(std::mt19937& rng, int petals) {
    // A bulge is a fraction of the chord length. The offset is subtracted from the outward
    // normal's side, so a positive value pulls the curve inwards by moving both control points
    // left of travel, and a negative one pushes it out. A chord from (0, 0) to (300, 0) with bulge
    // 0.5 gets control points (100, 150) and (200, 150).
    std::uniform_real_distribution<double> rad(20000, 60000), bulge(-0.3, 0.5);
    std::vector<Pt> pts;
    const int n = petals * 2;
    std::vector<std::pair<double, double>> anchors;
    for (int i = 0; i < n; ++i) {
        // Angles rise evenly with the index, so the flower runs counterclockwise; the location
        // test reverses some to cover the other direction.
        const double a = 2 * M_PI * i / n, r = rad(rng);
        anchors.push_back({r * std::cos(a), r * std::sin(a)});
    }
    pts.push_back({int32_t(anchors[0].first), int32_t(anchors[0].second), PT_START});
    for (int i = 0; i < n; ++i) {
        const auto [ax, ay] = anchors[i];
        const auto [bx, by] = anchors[(i + 1) % n];
        if (i % 2 == 0) {
            const double b = bulge(rng);
            const double nx = (by - ay), ny = -(bx - ax); // right of travel (outwards for ccw)
            pts.push_back({int32_t(ax + (bx - ax) / 3 - b * nx),
                           int32_t(ay + (by - ay) / 3 - b * ny), PT_CURVE});
            pts.push_back({int32_t(ax + 2 * (bx - ax) / 3 - b * nx),
                           int32_t(ay + 2 * (by - ay) / 3 - b * ny), PT_CURVE});
            pts.push_back({int32_t(bx), int32_t(by), PT_CURVE_END});
        } else {
            pts.push_back({int32_t(bx), int32_t(by), PT_CORNER});
        }
    }
    // Makes the last point match the start exactly, so the contour is closed, and keeps the kind
    // of the segment that ends there.
    pts.back() = {pts[0].x, pts[0].y, pts.back().kind};
    return bpath(pts);
}

// Curves sampled 200 times each.
geo_oracle::Ring flattened(const LC_BPath& p) {
    return geo_oracle::flatten(p, 200);
}

// Projects the point on each edge and clamps to the edge's ends. An edge of zero length uses its
// start point, which avoids dividing by zero. No edge is added from the last point to the first,
// so a closed ring has to repeat its first point; with fewer than two points the result stays
// 1e18.
double distanceToRing(const geo_oracle::Ring& r, double x, double y) {
    double best = 1e18;
    for (size_t i = 1; i < r.size(); ++i) {
        const double ax = r[i - 1].first, ay = r[i - 1].second, bx = r[i].first, by = r[i].second;
        const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
        double t = l > 0 ? ((x - ax) * dx + (y - ay) * dy) / l : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

} // namespace

TEST(LC_BPathMeasures, RandomLocatePointAgreesWithGeosOnAFlattenedCopy) {
    std::mt19937 rng(91231);
    std::uniform_int_distribution<int32_t> coord(-70000, 70000);
    int tested = 0;
    for (int run = 0; run < 12; ++run) {
        auto p = randomFlower(rng, 3 + run);
        // Runs 1, 4, 7 and 10 go clockwise, so the result must not depend on orientation.
        if (run % 3 == 1)
            p->reverse();
        const geo_oracle::Ring ring = flattened(*p);
        for (int k = 0; k < 150; ++k) {
            const int32_t x = coord(rng), y = coord(rng);
            // points more than 3 units from the finely flattened outline
            if (distanceToRing(ring, x, y) <= 3)
                continue;
            ++tested;
            ASSERT_EQ(p->locatePoint(x, y), fptest::geos::polygonLocate(ring, x, y))
                << "run " << run << " at " << x << "," << y;
        }
        for (int32_t i = 0; i < p->_number; ++i)
            if (p->typ[i] != PT_CURVE) {
                // Points of kind PT_CURVE are control points and usually lie off the contour; the
                // others lie on it and must give 2.
                EXPECT_EQ(p->locatePoint(p->x[i], p->y[i]), 2);
            }
    }
    // Guards against a test that passes by skipping: of 12 * 150 = 1800 random points, more than
    // 1500 must be far enough from the outline to be compared.
    EXPECT_GT(tested, 1500);
}

TEST(LC_BPathMeasures, LocatePointThroughVerticesOnTheRay) {
    // The ray y = 0 from x = 5000 passes vertex (0, 0) of a diamond whose contour crosses
    // there, and touches vertex (2000, 0)... of a V whose sides both lie above.
    auto diamond = bpath({{-1000, 0, PT_START},
                          {0, -1000, PT_CORNER},
                          {1000, 0, PT_CORNER},
                          {0, 1000, PT_CORNER},
                          {-1000, 0, PT_CORNER}});
    EXPECT_EQ(diamond->locatePoint(0, 0), 0);
    EXPECT_EQ(diamond->locatePoint(500, 0), 0);
    auto vee = bpath(
        {{0, 1000, PT_START}, {500, 0, PT_CORNER}, {1000, 1000, PT_CORNER}, {0, 1000, PT_CORNER}});
    // The line y = 0 meets the V just at its tip, where both sides rise. Counting that touch as a
    // single crossing would turn an outside point into an inside one.
    EXPECT_EQ(vee->locatePoint(800, 0), 1);
    EXPECT_EQ(vee->locatePoint(500, 500), 0);
    // a curve leaving a vertex on the ray downwards, arriving from above: one crossing
    auto lens = bpath({{0, 0, PT_START},
                       {300, -600, PT_CURVE},
                       {700, -600, PT_CURVE},
                       {1000, 0, PT_CURVE_END},
                       {700, 600, PT_CURVE},
                       {300, 600, PT_CURVE},
                       {0, 0, PT_CURVE_END}});
    EXPECT_EQ(lens->locatePoint(500, 0), 0);
    // The upper curve's control points are at y = 600, so its middle is at 3/4 of that, y = 450.
    // The points at 440 and 460 fall on either side of the curve itself, both well inside the
    // control polygon.
    EXPECT_EQ(lens->locatePoint(500, 440), 0);
    EXPECT_EQ(lens->locatePoint(500, 460), 1);
    EXPECT_EQ(lens->locatePoint(1000, 0), 2);
}

TEST(LC_BPathMeasures, LengthsAgreeWithQuadrature) {
    std::mt19937 rng(91232);
    std::uniform_int_distribution<int32_t> coord(-5000, 5000);
    std::ostringstream py;
    py << "from scipy.integrate import quad\nimport math\ncases = [\n";
    std::vector<std::array<int32_t, 8>> curves;
    // Runs until 30 curves are accepted, since rejected ones add nothing. Curves and script lines
    // are added together, which keeps the Python output in the order of the curves.
    while (curves.size() < 30) {
        std::array<int32_t, 8> c;
        for (auto& v : c)
            v = coord(rng);
        if (std::abs(c[6] - c[0]) + std::abs(c[7] - c[1]) < 1000 ||
            !isBezierSimple(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 0))
            continue; // loops and cusps hide zigzags inside pieces that count as flat
        curves.push_back(c);
        py << " [";
        for (int32_t v : c)
            py << v << ",";
        py << "],\n";
    }
    py << "]\nfor p in cases:\n"
          "    def speed(t):\n"
          "        u = 1 - t\n"
          "        dx = 3*u*u*(p[2]-p[0]) + 6*u*t*(p[4]-p[2]) + 3*t*t*(p[6]-p[4])\n"
          "        dy = 3*u*u*(p[3]-p[1]) + 6*u*t*(p[5]-p[3]) + 3*t*t*(p[7]-p[5])\n"
          "        return math.hypot(dx, dy)\n"
          "    print(repr(quad(speed, 0, 1, limit=200)[0]))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    for (const auto& c : curves) {
        double exact;
        // One number is read per curve, in order. If Python fails or prints too little, the test
        // stops here instead of comparing with a value that was not read.
        ASSERT_TRUE(out >> exact);
        auto p = bpath({{c[0], c[1], PT_START},
                        {c[2], c[3], PT_CURVE},
                        {c[4], c[5], PT_CURVE},
                        {c[6], c[7], PT_CURVE_END}});
        ASSERT_EQ(p->_number, 4);
        EXPECT_NEAR(p->length(0, 3), exact, exact * 0.005);
    }
}

TEST(LC_BPathMeasures, LengthFromAVertexToItselfIsThePerimeter) {
    bool ok = false;
    LC_BPath e(0, 0, 20000, 20000, &ok, nullptr);
    // The circle has 13 points with its anchors at 0, 3, 6, 9 and 12, the last repeating the
    // first. Equal indices mean a full turn and not zero, and 3 to 6 is one quarter.
    const double perimeter = e.length(0, 12);
    EXPECT_NEAR(perimeter, 2 * M_PI * 10000, 2 * M_PI * 10000 * 0.01);
    EXPECT_NEAR(e.length(6, 6), perimeter, 1e-6);
    EXPECT_NEAR(e.length(3, 6), perimeter / 4, perimeter * 0.001);
}

TEST(LC_BPathMeasures, PointBesideACircleLiesTenUnitsInsideACurveMiddle) {
    bool ok = false;
    LC_BPath e(0, 0, 20000, 20000, &ok, nullptr);
    int32_t x, y;
    e.pointBeside(0, &x, &y);
    const double r = std::hypot(x, y);
    // the curve midpoints lie sqrt(2) * 10000 * (4 + 3k) / 8 from the centre
    EXPECT_NEAR(r, std::sqrt(2.0) * 10000 * (4 + 3 * 0.5485837) / 8 - 10, 2);
    EXPECT_EQ(e.locatePoint(x, y), 0);
    auto open = bpath({{0, 0, PT_START}, {100, 0, PT_CORNER}, {100, 100, PT_CORNER}});
    // On this open contour the result is point 1 itself, with no step to the side.
    open->pointBeside(1, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
}

TEST(LC_BPathMeasures, NearestSegmentMeasuresCurves) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 1000, PT_CURVE},
                    {1000, 1000, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    int32_t idx = -1;
    // The distance comes back squared, and the index is that of the segment's first point. The
    // arch peaks at y = 750, so (500, 800) is 50 away; (500, -30) is 30 from the bottom line,
    // giving 900.
    const double d = p->nearestSegment(500, 800, &idx);
    EXPECT_EQ(idx, 0);
    EXPECT_NEAR(std::sqrt(d), 50, 5);
    EXPECT_NEAR(p->nearestSegment(500, -30, &idx), 900, 1e-9);
    EXPECT_EQ(idx, 3);
    EXPECT_TRUE(p->isOnSegment(0, 500, 750, 2));
    EXPECT_FALSE(p->isOnSegment(0, 500, 790, 2));
    EXPECT_TRUE(p->isOnSegment(3, 500, 0.5, 1));
}

TEST(LC_BPathMeasures, TangentsAroundAVertexBetweenALineAndACurve) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 1000, PT_CURVE},
                    {1000, 1000, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    double t[6];
    // Two triples come back, each a direction and a radius. With 0 as the fourth argument they
    // describe the segments arriving at and leaving the point. With 1, as below, they are the
    // segment leaving it and the next one, which from point 3 wraps past the closing point to the
    // curve. A straight line has radius 0.
    p->tangentsAt(0, 0, 0, 0, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    EXPECT_NEAR(t[0], -1, 1e-9); // arriving along the bottom line, westwards
    EXPECT_NEAR(t[1], 0, 1e-9);
    EXPECT_EQ(t[2], 0);
    // leaving up the curve: the chord of its first flat piece (no end-point rule here)
    EXPECT_NEAR(t[3], 0, 0.1);
    EXPECT_NEAR(t[4], 1, 0.01);
    EXPECT_GT(t[5], 0); // clockwise arch: positive radius
    p->tangentsAt(3, 1000, 0, 1, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    EXPECT_NEAR(t[0], -1, 1e-9); // the line leaving point 3
    EXPECT_NEAR(t[3], 0, 0.1);   // then the curve leaving point 0 (evaluated at the point)
}
