#include "geometry/segment_meet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "geometry/geometry_helpers.h"
#include "oracles.h"

namespace {

struct Meet {
    double x1, y1, x2, y2;
    int k1, k2;
};

Meet lineLine(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x,
              double b2y, double tol = 0.01) {
    Meet m;
    meetLineLine(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2,
                 tol);
    return m;
}

} // namespace

TEST(SegmentMeet, LineLineCasesGiveTheRightKinds) {
    // Shared end point, not collinear: that point, crossing
    Meet m = lineLine(0, 0, 100, 0, 100, 0, 100, 100);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.x1, 100);
    EXPECT_EQ(m.k2, 0);
    // Proper crossing
    m = lineLine(0, 0, 100, 100, 0, 100, 100, 0);
    EXPECT_EQ(m.k1, 1);
    EXPECT_NEAR(m.x1, 50, 1e-9);
    // Lines that cross outside the segments
    m = lineLine(0, 0, 10, 10, 0, 100, 100, 90);
    EXPECT_EQ(m.k1, 0);
    // Collinear partial overlap, same and opposite direction
    m = lineLine(0, 0, 100, 0, 50, 0, 150, 0);
    EXPECT_EQ(m.k1, 4);
    EXPECT_EQ(m.k2, 4);
    EXPECT_EQ(m.x1, 100);
    EXPECT_EQ(m.x2, 50);
    m = lineLine(0, 0, 100, 0, 150, 0, 50, 0);
    EXPECT_EQ(m.k1, 3);
    EXPECT_EQ(m.k2, 3);
    // Collinear, touching only at an end: one point, crossing
    m = lineLine(0, 0, 100, 0, 100, 0, 200, 0);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.k2, 0);
    EXPECT_EQ(m.x1, 100);
    // Parallel apart
    m = lineLine(0, 0, 100, 0, 0, 5, 100, 5);
    EXPECT_EQ(m.k1, 0);
}

TEST(SegmentMeet, RandomLineMeetingsAreTheExactRationalPoints) {
    std::mt19937 rng(91541);
    std::uniform_int_distribution<int64_t> coord(-100000, 100000);
    int crossings = 0;
    for (int n = 0; n < 2000; ++n) {
        int64_t p[8];
        for (auto& v : p)
            v = coord(rng);
        const __int128 d =
            __int128(p[2] - p[0]) * (p[7] - p[5]) - __int128(p[3] - p[1]) * (p[6] - p[4]);
        if (d == 0)
            continue;
        const __int128 tn =
            __int128(p[4] - p[0]) * (p[7] - p[5]) - __int128(p[5] - p[1]) * (p[6] - p[4]);
        const __int128 un =
            __int128(p[4] - p[0]) * (p[3] - p[1]) - __int128(p[5] - p[1]) * (p[2] - p[0]);
        const long double t = (long double)tn / (long double)d,
                          u = (long double)un / (long double)d;
        const Meet m = lineLine(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        const bool inside = t > 1e-6 && t < 1 - 1e-6 && u > 1e-6 && u < 1 - 1e-6;
        const bool outside = t < -1e-3 || t > 1 + 1e-3 || u < -1e-3 || u > 1 + 1e-3;
        if (inside) {
            ++crossings;
            ASSERT_EQ(m.k1, 1) << n;
            EXPECT_NEAR(m.x1, double(p[0] + (p[2] - p[0]) * t), 0.01);
            EXPECT_NEAR(m.y1, double(p[1] + (p[3] - p[1]) * t), 0.01);
        } else if (outside) {
            const long double ex = p[0] + (p[2] - p[0]) * t, ey = p[1] + (p[3] - p[1]) * t;
            // outside the segments and farther than the tolerance from both boxes
            const bool inA = ex >= std::min(p[0], p[2]) - 0.01 &&
                             ex <= std::max(p[0], p[2]) + 0.01 &&
                             ey >= std::min(p[1], p[3]) - 0.01 && ey <= std::max(p[1], p[3]) + 0.01;
            const bool inB = ex >= std::min(p[4], p[6]) - 0.01 &&
                             ex <= std::max(p[4], p[6]) + 0.01 &&
                             ey >= std::min(p[5], p[7]) - 0.01 && ey <= std::max(p[5], p[7]) + 0.01;
            if (!(inA && inB)) {
                EXPECT_EQ(m.k1, 0) << n;
            }
        }
    }
    EXPECT_GT(crossings, 200);
}

TEST(SegmentMeet, ArcLineCases) {
    Meet m;
    // Arc: upper half of the circle of radius 100 about the origin, clockwise from (-100,0)
    // to (100,0) through (0,100): r > 0. A line at distance 99.995 crosses twice, ~2 apart.
    meetArcLine(-100, 0, 100, 0, 0, 0, 100, -50, 99.995, 50, 99.995, &m.x1, &m.y1, &m.k1, &m.x2,
                &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.k2, 1);
    EXPECT_NEAR(std::fabs(m.x1 - m.x2), 2 * std::sqrt(100.0 * 100 - 99.995 * 99.995), 1e-6);
    // the same with a tolerance larger than their distance: one touch at the midpoint
    meetArcLine(-100, 0, 100, 0, 0, 0, 100, -50, 99.995, 50, 99.995, &m.x1, &m.y1, &m.k1, &m.x2,
                &m.y2, &m.k2, 2);
    EXPECT_EQ(m.k1, 2);
    EXPECT_EQ(m.k2, 0);
    EXPECT_NEAR(m.x1, 0, 1e-9);
    // A tangent line
    meetArcLine(-100, 0, 100, 0, 0, 0, 100, -50, 100, 50, 100, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2,
                &m.k2, 0.01);
    EXPECT_EQ(m.k1, 2);
    EXPECT_NEAR(m.x1, 0, 1e-9);
    EXPECT_NEAR(m.y1, 100, 1e-9);
    // A segment whose ends both lie well inside the circle never meets the arc
    meetArcLine(-100, 0, 100, 0, 0, 0, 100, -50, 10, 50, 10, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2,
                &m.k2, 0.01);
    EXPECT_EQ(m.k1, 0);
    EXPECT_EQ(m.k2, 0);
    // A chord from arc end to arc end: both ends, crossings
    meetArcLine(-100, 0, 100, 0, 0, 0, 100, 100, 0, -100, 0, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2,
                &m.k2, 0.01);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.k2, 1);
}

TEST(SegmentMeet, ArcArcCases) {
    Meet m;
    // Same circle, same sense, overlapping quarter arcs (counter-clockwise, r < 0)
    // A: (100,0) -> (0,100); B: (71,71) -> (-71,71) approximately on the circle
    const double s = 100 / std::sqrt(2.0);
    meetArcArc(100, 0, 0, 100, 0, 0, -100, s, s, -s, s, 0, 0, -100, &m.x1, &m.y1, &m.k1, &m.x2,
               &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1, 4);
    EXPECT_EQ(m.k2, 4);
    EXPECT_NEAR(m.x1, 0, 1e-9); // A's end lies on B
    EXPECT_NEAR(m.x2, s, 1e-9); // B's start lies on A
    // opposite sense: kind 3
    meetArcArc(100, 0, 0, 100, 0, 0, -100, -s, s, s, s, 0, 0, 100, &m.x1, &m.y1, &m.k1, &m.x2,
               &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1, 3);
    EXPECT_EQ(m.k2, 3);
    // Same circle, only a shared end point
    meetArcArc(100, 0, 0, 100, 0, 0, -100, 0, 100, -100, 0, 0, 0, -100, &m.x1, &m.y1, &m.k1, &m.x2,
               &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.k2, 0);
    EXPECT_NEAR(m.y1, 100, 1e-9);
    // Two circles crossing: radius 100 at the origin and radius 100 at (100, 0); upper arcs
    meetArcArc(-100, 0, 100, 0, 0, 0, 100, 0, 0, 200, 0, 100, 0, 100, &m.x1, &m.y1, &m.k1, &m.x2,
               &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1 + m.k2, 1);
    const double cy = std::sqrt(100.0 * 100 - 50 * 50);
    EXPECT_NEAR(m.k1 ? m.y1 : m.y2, cy, 1e-9);
    // Touching circles, outside each other
    meetArcArc(-100, 0, 100, 0, 0, 0, 100, 100, 200, 300, 200, 200, 200, -100, &m.x1, &m.y1, &m.k1,
               &m.x2, &m.y2, &m.k2, 0.01);
    EXPECT_EQ(m.k1, 0); // the touching point (70.7, 70.7) is outside B's box
}

TEST(SegmentMeet, RelationsAndBoxes) {
    EXPECT_EQ(circleRelation(0, 0, 10, 0, 0, -10, 1e-7), 3);
    EXPECT_EQ(circleRelation(0, 0, 10, 0, 0, 10, 1e-7), 4);
    EXPECT_EQ(circleRelation(0, 0, 10, 30, 0, 10, 1e-7), 0);
    EXPECT_EQ(circleRelation(0, 0, 10, 20, 0, 10, 1e-7), 2);
    EXPECT_EQ(circleRelation(0, 0, 10, 5, 0, 5, 1e-7), 2);
    EXPECT_EQ(circleRelation(0, 0, 10, 15, 0, 10, 1e-7), 1);
    EXPECT_EQ(circleRelation(0, 0, 10, 1, 0, 2, 1e-7), 0);
    EXPECT_EQ(lineCircleRelation(0, 0, 10, -5, 10, 5, 10, 1e-7), 2);
    EXPECT_EQ(lineCircleRelation(0, 0, 10, -5, 9, 5, 9, 1e-7), 1);
    EXPECT_EQ(lineCircleRelation(0, 0, 10, -5, 11, 5, 11, 1e-7), 0);
    EXPECT_EQ(overlapDirection(0, 0, 10, 1, 5, 0, 6, 100), 4);
    EXPECT_EQ(overlapDirection(0, 0, 10, 1, 5, 0, 4, 100), 3);
    // quarter arc (100,0) -> (0,100) ccw about the origin: box [0,100] x [0,100]
    EXPECT_TRUE(inArcBox(100, 0, 0, 100, 0, 0, -100, 50, 50, 0));
    EXPECT_FALSE(inArcBox(100, 0, 0, 100, 0, 0, -100, -1, 50, 0.5));
    // half arc (-100,0) -> (100,0) clockwise over the top: box reaches y = 100
    EXPECT_TRUE(inArcBox(-100, 0, 100, 0, 0, 0, 100, 0, 100, 0));
    EXPECT_FALSE(inArcBox(-100, 0, 100, 0, 0, 0, 100, 0, -1, 0.5));
}

TEST(SegmentMeet, RandomArcMeetingsAgreeWithSympy) {
    // Arcs under a half circle (quarter arcs) against lines and arcs; sympy gives the exact
    // points of the circles and lines, which must contain every reported crossing.
    std::mt19937 rng(91542);
    std::uniform_int_distribution<int> c(-500, 500);
    std::uniform_int_distribution<int> rad(100, 400);
    std::uniform_int_distribution<int> quarter(0, 3);
    struct Arc {
        double sx, sy, ex, ey, cx, cy, r;
    };
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    std::uniform_real_distribution<double> jitter(-40, 40);
    auto arcAt = [&](double cx, double cy, double rr, double a0) {
        Arc a;
        a.cx = cx;
        a.cy = cy;
        const double a1 = a0 + 1.2;
        a.sx = cx + rr * std::cos(a0);
        a.sy = cy + rr * std::sin(a0);
        a.ex = cx + rr * std::cos(a1);
        a.ey = cy + rr * std::sin(a1);
        a.r = -rr; // counter-clockwise from a0 to a1
        return a;
    };
    auto makeArc = [&]() { return arcAt(c(rng), c(rng), rad(rng), quarter(rng) * M_PI / 2 + 0.2); };
    std::ostringstream py;
    py << "import sympy\nx, y = sympy.symbols('x y')\n";
    struct Found {
        double x, y;
    };
    std::vector<std::vector<Found>> found;
    std::vector<std::string> equations;
    for (int n = 0; n < 40; ++n) {
        const Arc a = makeArc();
        // a point near the middle of the arc, so that most cases meet
        const double ma = std::atan2(a.sy + a.ey - 2 * a.cy, a.sx + a.ex - 2 * a.cx);
        const double px = std::round(a.cx - a.r * std::cos(ma) + jitter(rng));
        const double py = std::round(a.cy - a.r * std::sin(ma) + jitter(rng));
        Meet m;
        std::ostringstream eq;
        eq.precision(12);
        if (n % 2 == 0) {
            const double d = angle(rng);
            const double l1x = std::round(px - 600 * std::cos(d)),
                         l1y = std::round(py - 600 * std::sin(d));
            const double l2x = std::round(px + 600 * std::cos(d)),
                         l2y = std::round(py + 600 * std::sin(d));
            meetArcLine(a.sx, a.sy, a.ex, a.ey, a.cx, a.cy, a.r, l1x, l1y, l2x, l2y, &m.x1, &m.y1,
                        &m.k1, &m.x2, &m.y2, &m.k2, 0.01);
            eq << "[(x-(" << a.cx << "))**2+(y-(" << a.cy << "))**2-(" << a.r * a.r << "), ("
               << l2y - l1y << ")*(x-(" << l1x << "))-(" << l2x - l1x << ")*(y-(" << l1y << "))]";
        } else {
            const double phi = angle(rng);
            const double rb = rad(rng);
            const Arc b = arcAt(std::round(px + rb * std::cos(phi)),
                                std::round(py + rb * std::sin(phi)), rb, phi + M_PI - 0.6);
            meetArcArc(a.sx, a.sy, a.ex, a.ey, a.cx, a.cy, a.r, b.sx, b.sy, b.ex, b.ey, b.cx, b.cy,
                       b.r, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2, 0.01);
            eq << "[(x-(" << a.cx << "))**2+(y-(" << a.cy << "))**2-(" << a.r * a.r << "), (x-("
               << b.cx << "))**2+(y-(" << b.cy << "))**2-(" << b.r * b.r << ")]";
        }
        std::vector<Found> f;
        if (m.k1 == 1)
            f.push_back({m.x1, m.y1});
        if (m.k2 == 1)
            f.push_back({m.x2, m.y2});
        found.push_back(f);
        equations.push_back(eq.str());
    }
    py << "cases = [\n";
    for (const std::string& e : equations)
        py << "  " << e << ",\n";
    py << "]\nfor e in cases:\n"
          "    e = [sympy.expand(v) for v in e]\n"
          "    if e[1].has(x**2):\n"
          "        e = [e[0], sympy.expand(e[0] - e[1])]\n"
          "    sols = sympy.solve(e, [x, y], dict=True)\n"
          "    pts = [(float(s[x]), float(s[y])) for s in sols if s[x].is_real and s[y].is_real]\n"
          "    print(len(pts), ' '.join('%r %r' % p for p in pts))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    int reported = 0;
    for (const auto& f : found) {
        int count = 0;
        ASSERT_TRUE(out >> count);
        std::vector<Found> exact(count);
        for (auto& e : exact)
            out >> e.x >> e.y;
        for (const Found& p : f) {
            ++reported;
            bool match = false;
            for (const Found& e : exact)
                match = match || (std::fabs(e.x - p.x) < 0.01 && std::fabs(e.y - p.y) < 0.01);
            EXPECT_TRUE(match) << p.x << "," << p.y;
        }
    }
    EXPECT_GT(reported, 20);
}
