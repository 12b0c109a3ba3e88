/*
 * Checks where Bezier curves meet lines and each other, first on hand-made shapes with known
 * answers, then on random arches compared with sympy roots and with GEOS on finely flattened
 * curves. A meeting search reports up to two points, each with a kind, and a kind of 0 marks an
 * empty slot. Further tests cover the parts around that search: merging the results of two halves,
 * neighbouring segments of a contour, point containment, overlap length and tangent relations. The
 * last test goes through a whole contour, whose cut table must be created before self-cuts are
 * searched and is deleted afterwards.
 */
#include "geometry/bezier_meet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "geometry/bezier_point.h"
#include "geometry/geo_predicates.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_bsegment.h"
#include "geometry/lc_cut_table.h"
#include "geometry/tangent_relations.h"
#include "oracles.h"
#include "support/geos_oracle.h"

namespace {

// The members start out uninitialised, so count() has a meaning only after a search has written
// both kinds. A single meeting may sit in either slot, which is why the tests look at k1 before
// they choose a point.
struct Meet {
    double x1, y1, x2, y2;
    // Kinds seen in these tests: 1 crossing, 2 touch, 3 overlap in opposite directions, 4 overlap
    // in the same direction.
    int k1, k2;
    int count() const { return (k1 != 0) + (k2 != 0); }
};

// p holds the four control points as x, y pairs, eight values in all; the line runs from a to b.
Meet bl(const double* p, double ax, double ay, double bx, double by, double tol = 0.0001) {
    Meet m;
    meetBezierLine(p, ax, ay, bx, by, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2, tol);
    return m;
}

Meet bb(const double* a, const double* b, double tol = 0.0001) {
    Meet m;
    meetBezierBezier(a, b, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2, tol);
    return m;
}

// Each entry is {x, y, kind}, and a curve takes its start anchor, two PT_CURVE controls and a
// PT_CURVE_END. Rectangle and area come last because they depend on the points.
std::unique_ptr<LC_BPath> bpath(const std::vector<std::array<int32_t, 3>>& pts) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()), nullptr);
    for (const auto& q : pts)
        p->addPoint(q[0], q[1], q[2], {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

} // namespace

TEST(BezierMeet, StraightCurveBehavesAsItsChord) {
    // The controls lie on the chord but are unevenly spaced, so the point at x = 500 is not at t =
    // 1/2.
    const double p[8] = {0, 0, 300, 0, 600, 0, 1000, 0};
    const Meet m = bl(p, 500, -100, 500, 100);
    EXPECT_EQ(m.count(), 1);
    EXPECT_NEAR(m.k1 ? m.x1 : m.x2, 500, 1e-9);
}

TEST(BezierMeet, CurveAndLineSharingBothEnds) {
    const double p[8] = {0, 0, 0, 500, 1000, 500, 1000, 0};
    const Meet m = bl(p, 1000, 0, 0, 0);
    EXPECT_EQ(m.k1, 1);
    EXPECT_EQ(m.k2, 1);
    // The slots follow the curve here, not the line, which starts at (1000, 0). The shared ends
    // come back exactly, without a tolerance.
    EXPECT_EQ(m.x1, 0);
    EXPECT_EQ(m.x2, 1000);
}

TEST(BezierMeet, IdenticalAndReversedCurves) {
    const double a[8] = {0, 0, 0, 500, 1000, 500, 1000, 0};
    const double r[8] = {1000, 0, 1000, 500, 0, 500, 0, 0};
    Meet m = bb(a, a);
    EXPECT_EQ(m.k1, 4);
    EXPECT_EQ(m.k2, 4);
    m = bb(a, r);
    EXPECT_EQ(m.k1, 3);
    EXPECT_EQ(m.k2, 3);
}

TEST(BezierMeet, LineThroughTheCurveMidpointIsOneCrossing) {
    // Symmetric arch: its midpoint at t = 1/2 is (500, 375); a vertical line through it
    const double p[8] = {0, 0, 0, 500, 1000, 500, 1000, 0};
    // Height at the midpoint: (3 x 500 + 3 x 500) / 8 = 375. This point ends one half of the curve
    // and starts the other, so counting it once per half would give two meetings or a touch
    // instead of one crossing.
    const Meet m = bl(p, 500, 0, 500, 1000);
    ASSERT_EQ(m.count(), 1);
    const bool first = m.k1 != 0;
    EXPECT_EQ(first ? m.k1 : m.k2, 1);
    EXPECT_NEAR(first ? m.x1 : m.x2, 500, 1e-6);
    EXPECT_NEAR(first ? m.y1 : m.y2, 375, 1e-6);
}

TEST(BezierMeet, AdjacentSegmentsMeetOnlyWhereTheCurveBendsBack) {
    // Closed contour: line (0,0)->(1000,0), then a curve back to (0,0) that dips below the
    // line and comes back up across it.
    auto p = bpath({{0, 0, PT_START},
                    {1000, 0, PT_CORNER},
                    {1000, -800, PT_CURVE},
                    {300, 600, PT_CURVE},
                    {0, 500, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    ASSERT_EQ(p->_number, 6);
    // A segment is named by the index of its first point: the line uses points 0 and 1, the curve
    // points 1 to 4.
    LC_BSegment line(p.get(), 0), curve(p.get(), 1);
    Meet m;
    line.intersectBezier(curve, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2);
    ASSERT_EQ(m.count(), 1);
    const double x = m.k1 ? m.x1 : m.x2;
    // On y = 0, apart from the shared vertex at t = 0, the curve satisfies 3700t² - 6600t + 2400 =
    // 0. The root inside the curve is t = 0.509, at x of about 601. The bounds merely keep clear
    // of both ends of the line.
    EXPECT_GT(x, 10);
    EXPECT_LT(x, 990);
    // a plain corner: no meeting at the shared vertex
    auto sq = bpath({{0, 0, PT_START},
                     {1000, 0, PT_CORNER},
                     {1000, 1000, PT_CORNER},
                     {0, 1000, PT_CORNER},
                     {0, 0, PT_CORNER}});
    LC_BSegment s0(sq.get(), 0), s1(sq.get(), 1), s3(sq.get(), 3);
    // m still holds the crossing found above, so a count of 0 also shows that the search resets
    // both kinds.
    s0.intersectBezier(s1, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2);
    EXPECT_EQ(m.count(), 0);
    // Segment 3 ends at (0, 0), where segment 0 starts, so this is the vertex that closes the
    // contour.
    s0.intersectBezier(s3, &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2);
    EXPECT_EQ(m.count(), 0);
    EXPECT_TRUE(sq->segmentsAdjacent(0, 3, LC_Path::Closure::Closed));
    // Taken as open, the contour does not join its last segment to its first, though their end
    // points coincide.
    EXPECT_FALSE(sq->segmentsAdjacent(0, 3, LC_Path::Closure::Open));
    EXPECT_TRUE(p->segmentsAdjacent(0, 1, LC_Path::Closure::Closed));
    EXPECT_TRUE(p->segmentsAdjacent(1, 0, LC_Path::Closure::Closed));
}

TEST(BezierMeet, RandomCurveLineMeetingsMatchSympyRoots) {
    // A fixed seed repeats the same cases from run to run with the same standard library.
    std::mt19937 rng(91551);
    std::uniform_int_distribution<int> c(-1000, 1000);
    std::ostringstream py;
    py << "import sympy\nt = sympy.symbols('t')\ncases = [\n";
    struct Case {
        double p[8], l[4];
        Meet m;
    };
    std::vector<Case> cases;
    while (cases.size() < 60) {
        Case k;
        // simple arches: ends apart, controls on one side
        k.p[0] = c(rng);
        k.p[1] = c(rng);
        k.p[6] = c(rng);
        k.p[7] = c(rng);
        const double dx = k.p[6] - k.p[0], dy = k.p[7] - k.p[1];
        if (std::hypot(dx, dy) < 500)
            continue;
        std::uniform_real_distribution<double> f(0.1, 0.9), h(0.2, 0.7);
        // The controls lie at 0.05 to 0.45 and 0.55 to 0.95 of the chord, pushed out to the same
        // side by 0.2 to 0.7 of its length. For a chord from (0, 0) to (1000, 0), f1 = 0.25 and h1
        // = 0.5 give (250, 500).
        const double f1 = f(rng) * 0.5, f2 = 0.5 + f(rng) * 0.5, h1 = h(rng), h2 = h(rng);
        k.p[2] = std::round(k.p[0] + f1 * dx - h1 * dy);
        k.p[3] = std::round(k.p[1] + f1 * dy + h1 * dx);
        k.p[4] = std::round(k.p[0] + f2 * dx - h2 * dy);
        k.p[5] = std::round(k.p[1] + f2 * dy + h2 * dx);
        if (!isBezierSimple(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], k.p[6], k.p[7], 0))
            continue;
        for (double& v : k.l)
            v = c(rng);
        // Computed now and compared later, so that one Python run can serve the whole batch.
        k.m = bl(k.p, k.l[0], k.l[1], k.l[2], k.l[3]);
        cases.push_back(k);
        py << " ([";
        // The coordinates are whole numbers of a few thousand at most, which the stream's default
        // six digits print exactly; sympy thus solves the very same curve.
        for (double v : k.p)
            py << v << ",";
        py << "],[";
        for (double v : k.l)
            py << v << ",";
        py << "]),\n";
    }
    // The script puts the curve's polynomials into the line's equation and solves for t. It keeps
    // roots with t and the position u along the line within 0 to 1, and prints for each case the
    // count, then x, y, u, t and the sine of the angle between curve and line.
    py << "]\n"
          "for p, l in cases:\n"
          "    x = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k] for k in range(4))\n"
          "    y = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k+1] for k in range(4))\n"
          "    e = sympy.expand((l[3]-l[1])*(x-l[0]) - (l[2]-l[0])*(y-l[1]))\n"
          "    pts = []\n"
          "    for r in sympy.Poly(e, t).real_roots():\n"
          "        r = float(r)\n"
          "        if r < -1e-9 or r > 1+1e-9: continue\n"
          "        px = float(x.subs(t, r)); py_ = float(y.subs(t, r))\n"
          "        d = (l[2]-l[0])**2 + (l[3]-l[1])**2\n"
          "        u = ((px-l[0])*(l[2]-l[0]) + (py_-l[1])*(l[3]-l[1])) / d\n"
          "        tx = float(sympy.diff(x, t).subs(t, r)); ty = float(sympy.diff(y, t).subs(t, "
          "r))\n"
          "        sin = abs(tx*(l[3]-l[1]) - ty*(l[2]-l[0])) / ((tx*tx+ty*ty)**0.5 * d**0.5)\n"
          "        if -1e-9 <= u <= 1+1e-9: pts.append((px, py_, u, r, sin))\n"
          "    print(len(pts), ' '.join('%r %r %r %r %r' % q for q in pts))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    int checked = 0;
    for (const Case& k : cases) {
        int n;
        // Stops at once if the script printed too little, before n is used as a size.
        ASSERT_TRUE(out >> n);
        std::vector<std::array<double, 5>> exact(n);
        bool nearEnd = false;
        for (auto& e : exact) {
            out >> e[0] >> e[1] >> e[2] >> e[3] >> e[4];
            // meetings within a few units of an end of either object depend on the tolerance
            nearEnd = nearEnd || e[2] < 0.02 || e[2] > 0.98 || e[3] < 0.02 || e[3] > 0.98;
        }
        // Skipped only after the case's numbers have been read, which keeps the stream in step
        // with the cases.
        if (nearEnd)
            continue;
        ++checked;
        ASSERT_EQ(k.m.count(), n) << "case " << checked;
        std::vector<std::pair<double, double>> got;
        if (k.m.k1)
            got.push_back({k.m.x1, k.m.y1});
        if (k.m.k2)
            got.push_back({k.m.x2, k.m.y2});
        for (const auto& g : got) {
            // Each point found is measured against its nearest exact root, so the order of the
            // slots does not matter. The allowance belongs to that root: 6 units at a right angle,
            // 12 at a sine of 0.5, and at most 6 / 0.05 = 120.
            double best = 1e18, allowed = 0;
            for (const auto& e : exact) {
                const double d = std::hypot(g.first - e[0], g.second - e[1]);
                if (d < best) {
                    best = d;
                    // flat pieces stand for the curve within about 5 units across it, which
                    // moves the meeting along a shallow line by 5 / sin(angle)
                    allowed = 6 / std::max(e[4], 0.05);
                }
            }
            EXPECT_LT(best, allowed)
                << k.p[0] << "," << k.p[1] << " " << k.p[2] << "," << k.p[3] << " " << k.p[4] << ","
                << k.p[5] << " " << k.p[6] << "," << k.p[7] << " L " << k.l[0] << "," << k.l[1]
                << " " << k.l[2] << "," << k.l[3] << " got " << g.first << "," << g.second;
        }
    }
    // Keeps the test from passing on nearly nothing, should the filters above reject most of the
    // 60 cases.
    EXPECT_GT(checked, 30);
}

TEST(BezierMeet, RandomCurveCurveMeetingsMatchGeosOnFlattenedCurves) {
    std::mt19937 rng(91552);
    std::uniform_int_distribution<int> c(-1000, 1000);
    // Turns a curve into 2001 points at even steps of t, fine enough for GEOS to intersect
    // polylines in its place.
    auto flatten = [](const double* p) {
        fptest::geos::Ring line;
        for (int i = 0; i <= 2000; ++i) {
            const double t = i / 2000.0, u = 1 - t;
            const double x =
                u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] + t * t * t * p[6];
            const double y =
                u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] + t * t * t * p[7];
            line.push_back({x, y});
        }
        return line;
    };
    // Draws until an arch is accepted: chord of at least 600, controls on one side of it, and
    // simple by isBezierSimple.
    auto arch = [&](double* p) {
        for (;;) {
            p[0] = c(rng);
            p[1] = c(rng);
            p[6] = c(rng);
            p[7] = c(rng);
            const double dx = p[6] - p[0], dy = p[7] - p[1];
            if (std::hypot(dx, dy) < 600)
                continue;
            std::uniform_real_distribution<double> f(0.1, 0.9), g(0.2, 0.6);
            const double f1 = f(rng) * 0.5, f2 = 0.5 + f(rng) * 0.5, h1 = g(rng), h2 = g(rng);
            p[2] = std::round(p[0] + f1 * dx - h1 * dy);
            p[3] = std::round(p[1] + f1 * dy + h1 * dx);
            p[4] = std::round(p[0] + f2 * dx - h2 * dy);
            p[5] = std::round(p[1] + f2 * dy + h2 * dx);
            if (isBezierSimple(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0))
                return;
        }
    };
    int checked = 0;
    for (int n = 0; n < 80; ++n) {
        double a[8], b[8];
        arch(a);
        arch(b);
        const fptest::geos::Ring pts = fptest::geos::lineMeetings(flatten(a), flatten(b));
        bool nearEnd = false;
        // The four pointers are the first and last points of both curves. Meetings within 30 units
        // of one are left out, as the tolerance may decide whether they count.
        for (const auto& q : pts)
            for (const double* e : {a, a + 6, b, b + 6})
                nearEnd = nearEnd || std::hypot(q.first - e[0], q.second - e[1]) < 30;
        // A result pair has two slots, so cases with more meetings cannot be compared by count.
        if (nearEnd || pts.size() > 2)
            continue;
        ++checked;
        const Meet m = bb(a, b);
        ASSERT_EQ(m.count(), int(pts.size())) << n;
        std::vector<std::pair<double, double>> got;
        if (m.k1)
            got.push_back({m.x1, m.y1});
        if (m.k2)
            got.push_back({m.x2, m.y2});
        for (const auto& g : got) {
            double best = 1e18;
            for (const auto& e : pts)
                best = std::min(best, std::hypot(g.first - e.first, g.second - e.second));
            // Looser than rounding alone would need; the count was matched above, so this checks
            // the places only.
            EXPECT_LT(best, 8.0) << n;
        }
    }
    EXPECT_GT(checked, 40);
}

TEST(BezierMeet, MergeHalfMeetingsFoldsTouchesAndKeepsTheFarthestPair) {
    const double first[4] = {0, 0, 100, 0}, second[4] = {50, -50, 50, 50};
    // The arrays run by slot, x then y then kind: a crossing at (10, 0) and an empty second slot.
    MeetPair pair{{10, 0}, {0, 0}, {1, 0}};
    MeetPair found{{10.00001, 0}, {0, 0}, {1, 0}};
    mergeHalfMeetings(first, second, found, &pair, 0.0001);
    EXPECT_EQ(pair.k[0], 2); // two crossings at one place make a touch
    // The merged point is the middle of the two: (10 + 10.00001) / 2. They are 0.00001 apart,
    // within the tolerance of 0.0001.
    EXPECT_NEAR(pair.x[0], 10.000005, 1e-9);
    MeetPair two{{10, 90}, {0, 0}, {1, 1}};
    MeetPair third{{50, 0}, {0, 0}, {2, 0}};
    mergeHalfMeetings(first, second, third, &two, 0.0001);
    // The points at 10 and 90 are 80 apart, while 50 is only 40 from either, so the outer pair
    // stays. Its kinds add up to 1 + 1 = 2; keeping the touch would give 3.
    EXPECT_EQ(two.k[0] + two.k[1], 2); // the middle touch point is discarded
}

TEST(BezierMeet, ContainsPointAndOverlapLength) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 552, PT_CURVE},
                    {448, 1000, PT_CURVE},
                    {1000, 1000, PT_CURVE_END},
                    {1000, 0, PT_CORNER}});
    LC_BSegment curve(p.get(), 0), line(p.get(), 3);
    // the curve is close to a quarter circle of radius 1000 about (1000, 0)
    const double s = 1000 / std::sqrt(2.0);
    // The point at 45 degrees on that circle, about (292.9, 707.1).
    EXPECT_TRUE(curve.containsPoint(1000 - s, s, 3));
    // This one is 707 from the centre, so it lies some 293 units inside the arc.
    EXPECT_FALSE(curve.containsPoint(500, 500, 3));
    EXPECT_TRUE(line.containsPoint(1000.5, 500, 1));
    EXPECT_FALSE(line.containsPoint(1002, 500, 1));
    // A curve overlaps itself over its whole length.
    EXPECT_NEAR(curve.overlapLength(curve, 2), bezierLength(0, 0, 0, 552, 448, 1000, 1000, 1000),
                1e-6);
    // Curve and line share just the vertex (1000, 1000), which has no length.
    EXPECT_EQ(curve.overlapLength(line, 2), 0);
}

TEST(TangentRelations, ContactKindsOfCrossingTouchAndOverlap) {
    // contactKind takes the arriving and leaving directions of contour 1, then those of contour 2.
    const Tangent east{1, 0, 0}, north{0, 1, 0}, west{-1, 0, 0}, south{0, -1, 0};
    // contour 1 runs east through the point; contour 2 runs north: crossing
    EXPECT_EQ(contactKind(east, east, north, north, 1e-7), 1);
    // contour 2 arrives from below and leaves back down: touch
    EXPECT_EQ(contactKind(east, east, north, south, 1e-7), 2);
    // contour 2 runs back along contour 1
    EXPECT_EQ(contactKind(east, east, west, west, 1e-7), 3);
    EXPECT_EQ(contactKind(east, east, east, east, 1e-7), 4);
    // Contour 2 arrives along contour 1 and then turns away from it, so the two overlap on one
    // side of the point only.
    EXPECT_EQ(contactKind(east, east, east, north, 1e-7), 5);
    // The sign tells the side of the turn, -1 from east to north and 1 from east to south.
    // Parallel directions give 2, opposite ones -2.
    EXPECT_EQ(turnRelation(east, north, 1e-7, 0.01), -1);
    EXPECT_EQ(turnRelation(east, south, 1e-7, 0.01), 1);
    EXPECT_EQ(turnRelation(east, west, 1e-7, 0.01), -2);
    EXPECT_EQ(turnRelation(east, east, 1e-7, 0.01), 2);
    // The direction is off by about 0.01, well under the tolerance of 0.0524.
    EXPECT_TRUE(tangentsAlign(east, Tangent{0.9999, -0.01, 0}, 0.0524));
    EXPECT_FALSE(tangentsAlign(east, north, 0.0524));
}

// Two curves of a cairo path that run close together and cross three times (at about
// (15.8, 135.5), (18.85, 143.2) and (22.8, 150.35) pt): the meeting pair tells two of them and
// says there were more; the self-crossing search of a contour made of the two halves the
// curves until it has found all three (it kept one, and the traced outlines overlapped by up
// to 39 um where the curves cross back).
TEST(BezierMeet, CurvesMeetingThreeTimesAreHalvedUntilEveryCrossingIsFound) {
    // Micrometres per point: 25400 to the inch over 72, about 352.78.
    const double um = 25400.0 / 72;
    // Rounds to whole units because the contour stores int32_t coordinates, so curves and contour
    // agree exactly: 14.74 pt is 5199.94 and becomes 5200.
    auto micro = [um](std::initializer_list<double> pt) {
        std::vector<double> v;
        for (double d : pt)
            v.push_back(std::round(d * um));
        return v;
    };
    const std::vector<double> a =
        micro({14.74, 132.165, 20.415, 151.313, 31.666, 167.78, 47.001, 157.082});
    const std::vector<double> b =
        micro({20.064, 126.822, 13.7, 132.494, 13.456, 134.456, 24.25, 152.906});
    Meet m;
    bool more = false;
    meetBezierBezier(a.data(), b.data(), &m.x1, &m.y1, &m.k1, &m.x2, &m.y2, &m.k2, 0.0001, &more);
    EXPECT_TRUE(more);
    EXPECT_LE(m.count(), 2);
    // Once across: no more to tell.
    meetBezierLine(a.data(), a[0] - 1000, a[1] + 3000, a[0] + 3000, a[1] + 1000, &m.x1, &m.y1,
                   &m.k1, &m.x2, &m.y2, &m.k2, 0.0001, &more);
    // The flag was still true from the curve search, so the line search must have cleared it.
    EXPECT_FALSE(more);
    EXPECT_EQ(m.count(), 1);

    // A closed contour: the first curve, across to the second one's end, the second one
    // backwards, and back to the start.
    auto pt = [](double x, double y, int kind) {
        return std::array<int32_t, 3>{int32_t(x), int32_t(y), kind};
    };
    auto p =
        bpath({pt(a[0], a[1], PT_START), pt(a[2], a[3], PT_CURVE), pt(a[4], a[5], PT_CURVE),
               pt(a[6], a[7], PT_CURVE_END), pt(b[6], b[7], PT_CORNER), pt(b[4], b[5], PT_CURVE),
               pt(b[2], b[3], PT_CURVE), pt(b[0], b[1], PT_CURVE_END), pt(a[0], a[1], PT_CORNER)});
    // The search records its cuts in this table, which is read below, so it has to exist first.
    ASSERT_TRUE(p->createCutTable());
    bool ok = false;
    const int32_t found = p->findSelfCuts({.findAll = true}, &ok, 1000);
    EXPECT_TRUE(ok);
    // Collects the cuts from the lists of the table, converted back to points. The result is only
    // searched, so a cut reached from more than one list does no harm.
    std::vector<std::pair<double, double>> at;
    for (int32_t i = 0; i < p->_table->count; ++i)
        for (LC_CutPt* q = p->_table->heads[i]; q; q = p->_table->successor(q, i))
            at.push_back({q->x / um, q->y / um});
    // A minimum, so that additional cuts, for instance on the straight joins, do not fail the
    // test.
    EXPECT_GE(found, 3);
    // Each expected crossing must have a cut within 0.12 pt, about 42 units, in x and in y.
    for (auto [x, y] : {std::pair{15.8, 135.5}, {18.85, 143.23}, {22.77, 150.35}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        bool seen = false;
        for (auto [cx, cy] : at)
            seen = seen || (std::fabs(cx - x) < 0.12 && std::fabs(cy - y) < 0.12);
        EXPECT_TRUE(seen);
    }
    // The curves are still where they were: every anchor of the contour lies on one of them.
    for (int32_t i = 0; i < p->_number; ++i) {
        if (p->typ[i] == PT_CURVE)
            continue;
        // distSqToBezier gives a squared distance, hence the roots. The nearer curve counts, as an
        // anchor belongs to one of the two.
        const double d = std::min(std::sqrt(distSqToBezier(a.data(), p->x[i], p->y[i])),
                                  std::sqrt(distSqToBezier(b.data(), p->x[i], p->y[i])));
        EXPECT_LT(d, 2) << "anchor " << i;
    }
    p->deleteCutTable();
}
