/*
 * Checks the Bezier contour class against hand-computed values and against exact results from
 * Python scripts. Most tests build a contour from a point list through one helper, which appends
 * the points and then has the box and the area computed, so the tests read finished fields. For
 * the random and curved cases a test writes its contours into a script, runs it, and reads the
 * answers back in the order written. Curves take three entries after their starting anchor (two
 * controls, then the end), and index arithmetic throughout relies on that. Areas are signed and
 * counted in units of 1e6 square units.
 */
#include "geometry/lc_bpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "oracles.h"
#include "region_oracle.h"
#include "support/test_support.h"

namespace {

// The kind tells how the contour arrives at the point: straight for a corner, or as a control or
// end of a curve. The first point has nothing before it and carries PT_START.
struct Pt {
    int32_t x, y;
    int kind;
};

// A closed contour from a random start through segs random segments: a curve where curveAt(s)
// says so, a corner elsewhere.
template <class CurveAt>
std::vector<Pt> randomContour(std::mt19937& rng, std::uniform_int_distribution<int32_t>& coord,
                              int segs, CurveAt curveAt) {
    std::vector<Pt> pts{{coord(rng), coord(rng), PT_START}};
    for (int s = 0; s < segs; ++s) {
        // Each curve adds three points and each corner one, so with the start and the closing
        // point a contour of 2 segments, one of them a curve, has 1 + 3 + 1 + 1 = 6 points.
        if (curveAt(s)) {
            pts.push_back({coord(rng), coord(rng), PT_CURVE});
            pts.push_back({coord(rng), coord(rng), PT_CURVE});
            pts.push_back({coord(rng), coord(rng), PT_CURVE_END});
        } else {
            pts.push_back({coord(rng), coord(rng), PT_CORNER});
        }
    }
    // Repeating the start closes the contour by one more straight side, on top of the segs random
    // ones, even after a final curve.
    pts.push_back({pts[0].x, pts[0].y, PT_CORNER});
    return pts;
}

// Room is reserved for exactly pts.size() points, without a pool. The finished path may hold fewer
// points than pts, because a closing vertex in the middle of a straight edge is dropped while it
// is built; read _number rather than pts.size() afterwards.
std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts, bool reduce = false) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()), nullptr);
    EXPECT_TRUE(ok);
    for (const Pt& q : pts)
        EXPECT_TRUE(p->addPoint(q.x, q.y, q.kind, {.reduce = reduce}));
    // Box and area depend on the whole contour, so they are computed once the last point is in.
    // Tests that read _encl_area or _area rely on both calls.
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// Pieces count as flat while their controls lie within about 16.5 units (factor 33) of the
// chord, so the area may miss up to 2/3 of chord x deviation per piece: bounded by the
// perimeter times 25 square units, in the area unit of 1e6 square units.
double flatnessAreaTolerance(double perimeter) {
    // A perimeter of 100000 units, for example, allows 100000 * 25 / 1e6 = 2.5 area units.
    return perimeter * 25 / 1e6;
}

// Walks through control points as if they were vertices. The result is the length of the control
// polygon, which is never shorter than the curves themselves, so a tolerance derived from it is
// not too tight.
double perimeter(const LC_Path& p) {
    double sum = 0;
    for (int32_t i = 1; i < p._number; ++i)
        sum += std::hypot(double(p.x[i]) - p.x[i - 1], double(p.y[i]) - p.y[i - 1]);
    return sum;
}

} // namespace

TEST(LC_BPath, EllipseHasThirteenPointsAndNegativeArea) {
    bool ok = false;
    LC_BPath e(0, 0, 2000, 2000, &ok, nullptr);
    ASSERT_TRUE(ok);
    // One start plus four quarter curves of three points gives 13. The walk begins at the top and
    // goes clockwise with y upwards, hence the negative area below. The controls sit at 0.5485837
    // of the radius: 548.58 rounds to 549.
    const int32_t expected[13][2] = {{0, 1000},     {549, 1000},  {1000, 549},  {1000, 0},
                                     {1000, -549},  {549, -1000}, {0, -1000},   {-549, -1000},
                                     {-1000, -549}, {-1000, 0},   {-1000, 549}, {-549, 1000},
                                     {0, 1000}};
    ASSERT_EQ(e._number, 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(e.x[i], expected[i][0]) << i;
        EXPECT_EQ(e.y[i], expected[i][1]) << i;
    }
    EXPECT_EQ(e._encl_area.xmin, -1000);
    EXPECT_EQ(e._encl_area.ymin, -1000);
    EXPECT_EQ(e._encl_area.xmax, 1000);
    EXPECT_EQ(e._encl_area.ymax, 1000);
    EXPECT_LT(e._area, 0);
    // With the centre on half units, x[0] is the centre's 0.5 and y[3] its -0.5. They become 1 and
    // -1, so halves are rounded away from zero.
    LC_BPath h(0.5, -0.5, 10, 10, &ok, nullptr);
    EXPECT_EQ(h.x[0], 1);
    EXPECT_EQ(h.y[3], -1);
}

TEST(LC_BPath, EllipseAreaIsThatOfItsFourCubicsNotPi) {
    const double k = 0.5485837;
    // The area of four such cubics over the product of the half axes. It comes to about 3.1360
    // where a true ellipse has 3.1416, some 0.18 percent less.
    const double factor = 2 + 12 * k / 5 - 3 * k * k / 5;
    struct Case {
        double w, h;
    };
    for (const Case& c : {Case{2e6, 2e6}, Case{4e6, 1e6}, Case{30000, 20000}}) {
        bool ok = false;
        // The centre lies off the origin because the area must not depend on the position.
        LC_BPath e(123, -456, c.w, c.h, &ok, nullptr);
        const double expected = -(c.w / 2) * (c.h / 2) * factor / 1e6;
        // Exact for a circle and slightly below the true length for other ellipses, which makes
        // the tolerance a little stricter there.
        const double perimeter = M_PI * (c.w + c.h) / 2;
        EXPECT_NEAR(e._area, expected, flatnessAreaTolerance(perimeter)) << c.w;
        // For the 30000 by 20000 ellipse the tolerance above is about 1.96 while the gap to the pi
        // formula is only about 0.83. This second check is what tells the two formulas apart
        // there.
        EXPECT_GT(std::fabs(e._area - (-(c.w / 2) * (c.h / 2) * M_PI / 1e6)),
                  std::fabs(expected) * 1e-3);
    }
}

TEST(LC_BPath, LensOfTwoCurvesGetsItsTrueArea) {
    auto lens = bpath({{0, 0, PT_START},
                       {30, 20, PT_CURVE},
                       {70, 20, PT_CURVE},
                       {100, 0, PT_CURVE_END},
                       {70, -20, PT_CURVE},
                       {30, -20, PT_CURVE},
                       {0, 0, PT_CURVE_END}});
    // exact: each cubic encloses 3/5 * 100 * 20 * (3/4)... computed by sympy below
    const std::string out = geo_oracle::runPython(
        "import sympy\n"
        "t = sympy.symbols('t')\n"
        "def term(p):\n"
        "    x = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k] for k in range(4))\n"
        "    y = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k+1] for k in range(4))\n"
        "    return sympy.integrate(x*sympy.diff(y,t) - y*sympy.diff(x,t), (t, 0, 1))\n"
        "s = term([0,0,30,20,70,20,100,0]) + term([100,0,70,-20,30,-20,0,0])\n"
        "print(repr(float(s / 2000000)))\n");
    // Each curve and its chord enclose 1020 square units and the lens is walked clockwise, so this
    // is about -0.00204.
    const double exact = std::stod(out);
    ASSERT_LT(exact, 0);
    EXPECT_LT(lens->_area, 0);
    // Each half of the lens is only 15 units high, comparable to the flatness limit of about 16.5,
    // so the flattened area is allowed to be off by a tenth.
    EXPECT_NEAR(lens->_area, exact, std::fabs(exact) * 0.1);
}

TEST(LC_BPath, RandomContourAreasMatchTheExactIntegral) {
    // The fixed seed repeats the same contours on each run, so a failure can be reproduced.
    std::mt19937 rng(9111);
    std::uniform_int_distribution<int32_t> coord(-200000, 200000);
    std::ostringstream py;
    // The integral of x dy - y dx gives twice the signed area. Dividing by 2000000 therefore
    // halves it and converts it to units of 1e6 square units in one step.
    py << "import sympy\nt = sympy.symbols('t')\n"
          "def term(p):\n"
          "    x = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k] for k in range(4))\n"
          "    y = sum(sympy.binomial(3,k)*(1-t)**(3-k)*t**k*p[2*k+1] for k in range(4))\n"
          "    return sympy.integrate(x*sympy.diff(y,t) - y*sympy.diff(x,t), (t, 0, 1))\n"
          "paths = [\n";
    std::vector<std::unique_ptr<LC_BPath>> paths;
    for (int n = 0; n < 10; ++n) {
        // Between 2 and 5 segments with curves at even positions, so each contour mixes at least
        // one curve with one straight segment.
        const std::vector<Pt> pts =
            randomContour(rng, coord, 2 + n % 4, [](int s) { return s % 2 == 0; });
        paths.push_back(bpath(pts));
        py << " [";
        for (const Pt& q : pts)
            py << "(" << q.x << "," << q.y << "," << q.kind << "),";
        py << "],\n";
    }
    // The branch on 14 picks out the first control of a curve, so that number has to equal
    // PT_CURVE. Otherwise the controls would be summed as plain vertices. After a curve the index
    // moves on by 3, past both controls and the end.
    py << "]\n"
          "for p in paths:\n"
          "    s = 0; i = 1\n"
          "    while i < len(p):\n"
          "        if p[i][2] == 14:\n"
          "            s += term([p[i-1][0],p[i-1][1],p[i][0],p[i][1],p[i+1][0],p[i+1][1],"
          "p[i+2][0],p[i+2][1]]); i += 3\n"
          "        else:\n"
          "            s += p[i-1][0]*p[i][1] - p[i-1][1]*p[i][0]; i += 1\n"
          "    print(repr(float(s / 2000000)))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    for (const auto& p : paths) {
        double exact;
        // The script prints one number per contour in the order of paths. Stopping at a failed
        // read keeps later contours from being compared with the wrong value.
        ASSERT_TRUE(out >> exact);
        EXPECT_NEAR(p->_area, exact, flatnessAreaTolerance(perimeter(*p)));
    }
}

TEST(LC_BPath, TightRectangleFollowsTheCurves) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 1000, PT_CURVE},
                    {1000, 1000, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    // The controls reach y = 1000 but the curve does not: at t = 0.5 it is 3/4 * 1000 = 750. A box
    // around the control points would fail here.
    EXPECT_NEAR(p->_encl_area.ymax, 750, 1);
    EXPECT_EQ(p->_encl_area.ymin, 0);
    double b[4];
    // The four results come in the order xmin, ymin, xmax, ymax, so b[3] is the top of the curve.
    // Index 3 below is the anchor where the straight side from (1000, 0) starts.
    p->segmentBounds(0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_NEAR(b[3], 750, 1);
    p->segmentBounds(3, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(b[2], 1000);
}

// The box against the curves' true extremes (numpy's roots of each coordinate's derivative):
// contours whose curves keep their controls within the anchors' box, and ones whose curves
// bulge past it on one side only, past an anchor of another curve, or everywhere.
TEST(LC_BPath, BoxHoldsEveryCurveAndNoMore) {
    std::vector<std::vector<Pt>> cases = {
        // A disc of four quarter curves, anchors at the extremes.
        {{1000, 0, PT_START}, {1000, 552, PT_CURVE}, {552, 1000, PT_CURVE},
         {0, 1000, PT_CURVE_END}, {-552, 1000, PT_CURVE}, {-1000, 552, PT_CURVE},
         {-1000, 0, PT_CURVE_END}, {-1000, -552, PT_CURVE}, {-552, -1000, PT_CURVE},
         {0, -1000, PT_CURVE_END}, {552, -1000, PT_CURVE}, {1000, -552, PT_CURVE},
         {1000, 0, PT_CURVE_END}},
        // A bump above a base line: the controls lie above every anchor.
        {{0, 0, PT_START}, {300, 2000, PT_CURVE}, {700, 2000, PT_CURVE},
         {1000, 0, PT_CURVE_END}, {0, 0, PT_CORNER}},
        // A curve whose controls lie within another corner's reach but past its own ends.
        {{0, 0, PT_START}, {0, 3000, PT_CORNER}, {500, 3000, PT_CORNER},
         {900, 2500, PT_CURVE}, {900, 500, PT_CURVE}, {500, 0, PT_CURVE_END},
         {0, 0, PT_CORNER}},
        // The same curve reaching out to the right of every anchor.
        {{0, 0, PT_START}, {0, 3000, PT_CORNER}, {500, 3000, PT_CORNER},
         {2900, 2500, PT_CURVE}, {2900, 500, PT_CURVE}, {500, 0, PT_CURVE_END},
         {0, 0, PT_CORNER}},
        // An S whose controls cross past both ends.
        {{0, 0, PT_START}, {4000, -1500, PT_CURVE}, {-3000, 2500, PT_CURVE},
         {1000, 1000, PT_CURVE_END}, {0, 0, PT_CORNER}},
    };
    std::mt19937 rng(4127);
    std::uniform_int_distribution<int32_t> coord(-50000, 50000);
    for (int n = 0; n < 12; ++n) {
        // Two out of three segments are curves, and adding n shifts the pattern so that contours
        // begin with different kinds. The segment count runs from 2 to 6.
        cases.push_back(
            randomContour(rng, coord, 2 + n % 5, [n](int s) { return (s + n) % 3 != 2; }));
    }
    std::ostringstream py;
    // Extremes of a cubic lie at its ends or where a coordinate's derivative vanishes, so t = 0, t
    // = 1 and the real roots strictly between them are evaluated. The common factor 3 in the
    // coefficients does not move the roots.
    py << "import numpy as np\n"
          "def box(c):\n"
          "    xs = [c[0][0]]; ys = [c[0][1]]; i = 1\n"
          "    while i < len(c):\n"
          "        if c[i][2] == " << PT_CURVE << " and i + 2 < len(c):\n"
          "            p = np.array([c[i - 1][:2], c[i][:2], c[i + 1][:2], c[i + 2][:2]], float)\n"
          "            ts = [0.0, 1.0]\n"
          "            for k in range(2):\n"
          "                a = -p[0][k] + 3 * p[1][k] - 3 * p[2][k] + p[3][k]\n"
          "                b = 2 * (p[0][k] - 2 * p[1][k] + p[2][k])\n"
          "                d = p[1][k] - p[0][k]\n"
          "                ts += [r.real for r in np.roots([3 * a, 3 * b, 3 * d])"
          " if abs(r.imag) < 1e-12 and 0 < r.real < 1]\n"
          "            for t in ts:\n"
          "                q = (1 - t) ** 3 * p[0] + 3 * (1 - t) ** 2 * t * p[1] + 3 * (1 - t) * t * t * p[2]"
          " + t ** 3 * p[3]\n"
          "                xs.append(q[0]); ys.append(q[1])\n"
          "            i += 3\n"
          "        else:\n"
          "            xs.append(c[i][0]); ys.append(c[i][1]); i += 1\n"
          "    return min(xs), min(ys), max(xs), max(ys)\n"
          "for c in [\n";
    std::vector<std::unique_ptr<LC_BPath>> paths;
    for (const auto& c : cases) {
        paths.push_back(bpath(c));
        py << " [";
        // Writes the points the path holds rather than those of c, since building may have dropped
        // one. Both sides then measure the same contour.
        for (int32_t i = 0; i < paths.back()->_number; ++i)
            py << "(" << paths.back()->x[i] << "," << paths.back()->y[i] << ","
               << paths.back()->typ[i] << "),";
        py << "],\n";
    }
    py << "]:\n    print(*box(c))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    for (size_t k = 0; k < paths.size(); ++k) {
        double b[4];
        ASSERT_TRUE(out >> b[0] >> b[1] >> b[2] >> b[3]) << k;
        const GeoBox& e = paths[k]->_encl_area;
        // The integer halving stops at pieces of a few units and cuts each average towards
        // zero: a few units off the true extreme, where a curve left out is hundreds off.
        EXPECT_NEAR(e.xmin, b[0], 8) << k;
        EXPECT_NEAR(e.ymin, b[1], 8) << k;
        EXPECT_NEAR(e.xmax, b[2], 8) << k;
        EXPECT_NEAR(e.ymax, b[3], 8) << k;
    }
}

TEST(LC_BPath, ClosingVertexInTheMiddleOfAStraightEdgeIsDropped) {
    auto mid = bpath({{50, 0, PT_START},
                      {100, 0, PT_CORNER},
                      {100, 100, PT_CORNER},
                      {0, 100, PT_CORNER},
                      {0, 0, PT_CORNER},
                      {50, 0, PT_CORNER}});
    // Six points went in. (50, 0) lies on the straight edge from (0, 0) to (100, 0), so it goes
    // both as start and as end, and (0, 0) becomes the new start and closing point.
    ASSERT_EQ(mid->_number, 5);
    EXPECT_EQ(mid->x[0], 0);
    EXPECT_EQ(mid->y[0], 0);
    EXPECT_TRUE(mid->isClosed());
    auto corner = bpath({{0, 0, PT_START},
                         {100, 0, PT_CORNER},
                         {100, 100, PT_CORNER},
                         {0, 100, PT_CORNER},
                         {0, 0, PT_CORNER}});
    // Here the edges meet at a right angle in the closing vertex, so it has to stay. The walk is
    // counter-clockwise, which makes the area positive: 100 * 100 / 1e6 = 0.01.
    EXPECT_EQ(corner->_number, 5);
    EXPECT_DOUBLE_EQ(corner->_area, 0.01);
}

TEST(LC_BPath, ReverseFixesCurveEndKindsAndTwiceRestores) {
    auto p = bpath({{0, 0, PT_START},
                    {100, 0, PT_CORNER},
                    {150, 50, PT_CURVE},
                    {150, 100, PT_CURVE},
                    {100, 150, PT_CURVE_END},
                    {0, 0, PT_MARKED}});
    bool ok = false;
    // The copy is taken before the reversal, which changes p in place, and serves as the reference
    // for both halves of the test.
    LC_BPath orig(*p, &ok, nullptr, 0);
    p->reverse();
    // 0 -> 100,150 (line; the former marked kind sits at the end) -> curve -> 100,0 -> 0,0
    EXPECT_EQ(p->typ[0], PT_START);
    EXPECT_EQ(p->x[1], 100);
    EXPECT_EQ(p->y[1], 150);
    // (100, 150) used to end the curve and is now reached by the straight side from (0, 0), so its
    // kind must change. Likewise (100, 0), now at index 4, was a corner and ends the curve after
    // the reversal.
    EXPECT_EQ(p->typ[1], PT_CORNER);
    EXPECT_EQ(p->typ[2], PT_CURVE);
    EXPECT_EQ(p->typ[4], PT_CURVE_END);
    EXPECT_EQ(p->typ[5], PT_MARKED); // the former first kind moved to the end
    EXPECT_DOUBLE_EQ(p->_area, -orig._area);
    p->reverse();
    for (int32_t i = 0; i < orig._number; ++i) {
        EXPECT_EQ(p->x[i], orig.x[i]);
        EXPECT_EQ(p->y[i], orig.y[i]);
        EXPECT_EQ(p->typ[i], orig.typ[i]) << i;
    }
    EXPECT_DOUBLE_EQ(p->_area, orig._area);
}

TEST(LC_BPath, SegmentStepping) {
    auto p = bpath({{0, 0, PT_START},
                    {0, 50, PT_CURVE},
                    {50, 100, PT_CURVE},
                    {100, 100, PT_CURVE_END},
                    {100, 0, PT_CORNER},
                    {60, -50, PT_CURVE},
                    {20, -50, PT_CURVE},
                    {0, 0, PT_CURVE_END}});
    ASSERT_EQ(p->_number, 8);
    // The anchors are 0, 3, 4 and 7, and 7 repeats 0. Stepping treats the two as one place:
    // forward from 7 leads to 3, and from 4 one step on is 0, not 7.
    EXPECT_EQ(p->next(7), 3);
    EXPECT_EQ(p->next(0), 3);
    EXPECT_EQ(p->next(3), 4);
    EXPECT_EQ(p->prev(0), 4);
    EXPECT_EQ(p->prev(3), 0);
    EXPECT_EQ(p->stepIndex(4, 1), 0);
    EXPECT_EQ(p->countControlPoints(), 4);
    // The answer is 0 for the segment's start, 1 for its end and 2 for neither. Segment 0 runs
    // from (0, 0) to (100, 100).
    EXPECT_EQ(p->endNear(0, 100, 99, 1), 1);
    // (1, 1) is 1.41 away from the end (0, 0) and still counts as near, so the limit of 1 is not a
    // straight-line distance.
    EXPECT_EQ(p->endNear(4, 1, 1, 1), 1);
    EXPECT_EQ(p->endNear(4, 100, 1, 1), 0);
    EXPECT_EQ(p->endNear(4, 50, 50, 1), 2);
    EXPECT_FALSE(p->isPolygonal());
    auto two = bpath({{0, 0, PT_START}, {10, 0, PT_CORNER}});
    EXPECT_EQ(two->countControlPoints(), 0);
    EXPECT_TRUE(two->isPolygonal());
}

TEST(LC_BPath, CopiesAndSubPaths) {
    bool ok = false;
    LC_Path arcs(LC_Path::Arcs::With, &ok, 8, nullptr);
    arcs.appendArcPoint(0, 0, PT_START, 0, 0, 0);
    arcs.appendArcPoint(100, 0, PT_CURVE, 50, -50, 70);
    arcs.appendArcPoint(200, 10, PT_ARC_JOIN, 150, -40, 71);
    arcs.appendArcPoint(300, 0, PT_CURVE, 250, -50, 70);
    // The last argument limits the copy to the first 3 of the 4 points. The source carries arc
    // data, which the Bezier copy must not take over.
    LC_BPath copy(arcs, &ok, nullptr, 3);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(copy.hasArcs());
    EXPECT_EQ(copy._number, 3);
    LC_BPath range(arcs, 1, 3, &ok, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(range.hasArcs());
    bool eok = false;
    LC_BPath e(0, 0, 1000, 1000, &eok, nullptr);
    // Both indices are included, so 0 to 6 gives 7 points: two quarter curves, the right half of
    // the ellipse. The caller owns the returned path.
    std::unique_ptr<LC_Path> sub(e.subPath(0, 6, nullptr));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isBezierPath());
    EXPECT_EQ(sub->_number, 7);
    EXPECT_LT(sub->_encl_area.xmax, 501);
    EXPECT_GT(sub->_encl_area.xmax, 498);
}

TEST(LC_BPath, FromArraysAdoptsOrComputes) {
    auto* t = new int16_t[5]{PT_START, PT_CORNER, PT_CORNER, PT_CORNER, PT_CORNER};
    auto* x = new int32_t[5]{0, 1000, 1000, 0, 0};
    auto* y = new int32_t[5]{0, 0, 1000, 1000, 0};
    // The box is passed inverted, with minimum 1 above maximum 0, which makes the constructor
    // compute box and area from the points: 1000 * 1000 / 1e6 = 1. The heap arrays now belong to
    // the path, so the test does not delete them.
    LC_BPath p(t, x, y, 5, 5, LC_Path::Arrays::Owned, 1, 1, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(p._encl_area.xmax, 1000);
    EXPECT_DOUBLE_EQ(p._area, 1.0);
    int16_t t2[5] = {PT_START, PT_CORNER, PT_CORNER, PT_CORNER, PT_CORNER};
    int32_t x2[5] = {0, 1000, 1000, 0, 0};
    int32_t y2[5] = {0, 0, 1000, 1000, 0};
    // A box in proper order is adopted with the area and rank as given, although the points reach
    // 1000. The borrowed arrays are declared before q and so outlive it.
    LC_BPath q(t2, x2, y2, 5, 5, LC_Path::Arrays::Borrowed, -5, -5, 5, 5, 42.0, 3, nullptr);
    EXPECT_EQ(q._encl_area.xmax, 5);
    EXPECT_EQ(q._area, 42.0);
    EXPECT_EQ(q._rank, 3);
}

// Arrays without kinds: every point but the first is a corner, as for a contour that keeps no
// kinds; the kinds array comes from the pool or, for owned heap arrays, from the heap. Borrowed
// heap arrays leave nowhere to keep one: the contour is empty instead of crashing later.
TEST(LC_BPath, FromArraysWithoutKindsTakesCorners) {
    // A figure eight: its one self-crossing is found through the Bezier search.
    const int32_t xs[5] = {0, 1000, 1000, 0, 0}, ys[5] = {0, 1000, 0, 1000, 0};
    auto check = [&](LC_BPath& p) {
        ASSERT_EQ(p._number, 5);
        // The lines below read through typ. A failed ASSERT leaves only this lambda, not the whole
        // test.
        ASSERT_NE(p.typ, nullptr);
        EXPECT_EQ(p.typ[0], PT_START);
        for (int32_t i = 1; i < 5; ++i)
            EXPECT_EQ(p.typ[i], PT_CORNER) << i;
        EXPECT_EQ(p._encl_area.xmin, 0);
        EXPECT_EQ(p._encl_area.ymax, 1000);
        // The two lobes are walked in opposite directions, so their signed areas cancel.
        EXPECT_DOUBLE_EQ(p._area, 0.0);
        EXPECT_TRUE(p.isPolygonal());
        bool ok = false;
        EXPECT_EQ(p.findSelfCuts({.findAll = true}, &ok, 100), 1);
        EXPECT_TRUE(ok);
        // With the owned arrays all 5 places are taken and the path has to find more room; the
        // arrays from the pool have 8 places.
        EXPECT_TRUE(p.appendPoint(500, -500, PT_CORNER));
    };
    {
        SCOPED_TRACE("owned heap arrays");
        auto* x = new int32_t[5];
        auto* y = new int32_t[5];
        std::copy(xs, xs + 5, x);
        std::copy(ys, ys + 5, y);
        LC_BPath p(nullptr, x, y, 5, 5, LC_Path::Arrays::Owned, 1, 1, 0, 0, 0, 0, nullptr);
        check(p);
    }
    {
        SCOPED_TRACE("arrays from a pool");
        // The pool must outlive the path whose arrays it supplies. Locals are destroyed in reverse
        // order, so it has to be declared before p.
        geo_oracle::PoolHolder ph(1 << 16);
        auto* x = static_cast<int32_t*>(ph.get()->take(8 * sizeof(int32_t)));
        auto* y = static_cast<int32_t*>(ph.get()->take(8 * sizeof(int32_t)));
        std::copy(xs, xs + 5, x);
        std::copy(ys, ys + 5, y);
        LC_BPath p(nullptr, x, y, 5, 8, LC_Path::Arrays::Borrowed, 1, 1, 0, 0, 0, 0, ph.get());
        EXPECT_EQ(p._max, 8);
        check(p);
    }
    {
        SCOPED_TRACE("borrowed heap arrays");
        int32_t x[5], y[5];
        std::copy(xs, xs + 5, x);
        std::copy(ys, ys + 5, y);
        LC_BPath p(nullptr, x, y, 5, 5, LC_Path::Arrays::Borrowed, 1, 1, 0, 0, 0, 0, nullptr);
        // With neither a pool nor ownership of the arrays the path drops to zero points. The calls
        // below must then answer 0 cuts and a refused append instead of reading a missing kinds
        // array.
        EXPECT_EQ(p._number, 0);
        bool ok = false;
        EXPECT_EQ(p.findSelfCuts({.findAll = true}, &ok, 100), 0);
        EXPECT_FALSE(p.appendPoint(1, 1, PT_CORNER));
        // the caller's points stay as they were
        EXPECT_EQ(x[1], 1000);
        EXPECT_EQ(y[3], 1000);
    }
}

TEST(LC_BPath, DumpWritesItsOwnHeaderFirst) {
    bool ok = false;
    LC_BPath e(0, 0, 100, 100, &ok, nullptr);
    fptest::TempDir dir;
    FILE* f = std::fopen((dir / "d.txt").c_str(), "w");
    e.dump(f);
    // Closing the file flushes the buffered text, so it has to happen before the file is read
    // back.
    std::fclose(f);
    const std::string text = fptest::readFile(dir / "d.txt");
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The
    // LC_Path header found by the next check must therefore come after it.
    EXPECT_EQ(text.rfind("============ LC_BPath ", 0), 0u);
    EXPECT_NE(text.find("============ LC_Path "), std::string::npos);
}
