#include "geometry/bezier_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/lc_bpath.h"
#include "oracles.h"

namespace {

struct Curve {
    const char* name;
    std::array<double, 8> p;
};

// Curves whose flat pieces lie off their chords: arches, S-curves, a cusp and near-cusps, long
// curves that are flat as a whole though they bulge by about 4 units, and short curves that
// count as flat with control points up to 40 units away.
const Curve kCurves[] = {
    {"arch", {0, 0, 0, 1000, 1000, 1000, 1000, 0}},
    {"lopsided arch", {0, 0, 100, 2400, 2900, 700, 3000, -200}},
    {"S-curve", {0, 0, 1500, -800, 500, 2800, 2000, 2000}},
    {"cusp", {0, 0, 1000, 1000, 0, 1000, 1000, 0}},
    {"near-cusp", {0, 0, 1000, 1000, 10, 1000, 1000, 0}},
    {"loop", {0, 0, 1200, 800, -200, 800, 1000, 0}},
    {"long flat bulge", {0, 0, 30000, 5, 60000, 5, 90000, 0}},
    {"long flat S", {-40000, 3, -20000, 9, 20000, -3, 40000, 4}},
    {"long shallow diagonal", {0, 0, 20000, 20011, 40000, 40011, 60000, 60000}},
    {"tiny bump", {0, 0, 5, 30, 15, 30, 20, 0}},
    {"tiny loop", {0, 0, 30, 30, -10, 30, 20, 0}},
    {"small quarter", {0, 0, 0, 22, 18, 40, 40, 40}},
    {"back and forth on a line", {0, 0, 1000, 0, -500, 0, 500, 0}},
    {"large circle quarter", {100000, 0, 100000, 55229, 55229, 100000, 0, 100000}},
};

void pointAt(const std::array<double, 8>& p, double t, double* x, double* y, double* dx,
             double* dy) {
    const double u = 1 - t;
    *x = u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] + t * t * t * p[6];
    *y = u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] + t * t * t * p[7];
    *dx = 3 * (u * u * (p[2] - p[0]) + 2 * u * t * (p[4] - p[2]) + t * t * (p[6] - p[4]));
    *dy = 3 * (u * u * (p[3] - p[1]) + 2 * u * t * (p[5] - p[3]) + t * t * (p[7] - p[5]));
}

// Points on each curve, beside it on both sides at a few distances, on its control points
// (the convex-hull side), beyond its ends, far away and at random around it; on a grid of
// 1/64 so that the oracle reads the same values.
std::vector<geo_oracle::CurvePoint> pointsAround(const Curve& c, std::mt19937& rng) {
    std::vector<geo_oracle::CurvePoint> out;
    auto add = [&](double x, double y) {
        out.push_back({c.p, std::round(x * 64) / 64, std::round(y * 64) / 64});
    };
    const auto& p = c.p;
    double x0 = p[0], y0 = p[1], x1 = p[0], y1 = p[1];
    for (int i = 0; i < 8; i += 2) {
        x0 = std::min(x0, p[i]);
        x1 = std::max(x1, p[i]);
        y0 = std::min(y0, p[i + 1]);
        y1 = std::max(y1, p[i + 1]);
    }
    const double size = std::max({x1 - x0, y1 - y0, 1.0});
    for (double t : {0.0, 0.13, 0.5, 0.71, 1.0}) {
        double x, y, dx, dy;
        pointAt(p, t, &x, &y, &dx, &dy);
        add(x, y);
        const double len = std::hypot(dx, dy);
        if (t == 0 || t == 1 || len < 1e-6)
            continue;
        for (double d : {1.5, 4.0, 60.0, -1.5, -4.0, -60.0})
            add(x - d * dy / len, y + d * dx / len);
    }
    add(p[2], p[3]);
    add(p[4], p[5]);
    add((p[0] + p[2] + p[4] + p[6]) / 4, (p[1] + p[3] + p[5] + p[7]) / 4);
    add(p[0] - 0.05 * (p[2] - p[0]) - 7, p[1] - 0.05 * (p[3] - p[1]) + 3);
    add(p[6] + 0.05 * (p[6] - p[4]) + 5, p[7] + 0.05 * (p[7] - p[5]) - 2);
    add((x0 + x1) / 2 + 20 * size, (y0 + y1) / 2 - 7 * size);
    add((x0 + x1) / 2 - 9 * size, (y0 + y1) / 2 + 30 * size);
    std::uniform_real_distribution<double> rx(x0 - size / 5, x1 + size / 5);
    std::uniform_real_distribution<double> ry(y0 - size / 5, y1 + size / 5);
    for (int k = 0; k < 8; ++k)
        add(rx(rng), ry(rng));
    return out;
}

} // namespace

TEST(BezierPoint, NearestParamAtMidpointAndOnFlatCurves) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    EXPECT_EQ(bezierNearestParam(arch, 500, 750, FlatCurve::AtStart), 0.5);
    EXPECT_EQ(bezierNearestParam(arch, 0.5, 0.5, FlatCurve::AtStart), 0);
    EXPECT_EQ(bezierNearestParam(arch, 1000, 1, FlatCurve::AtStart), 1);
    const double line[8] = {0, 0, 10, 0, 20, 0, 30, 0};
    EXPECT_EQ(bezierNearestParam(line, 15, 0, FlatCurve::AtStart), 0);
    EXPECT_NEAR(bezierNearestParam(line, 15, 0, FlatCurve::ChordFraction), 0.5, 1e-12);
    // a point near the curve at t = 0.25 gives a parameter near it
    const double t = 0.25, u = 0.75;
    const double qx = 3 * u * t * t * 1000 + t * t * t * 1000;
    const double qy = 3 * u * u * t * 1000 + 3 * u * t * t * 1000;
    EXPECT_NEAR(bezierNearestParam(arch, qx, qy, FlatCurve::AtStart), 0.25, 0.03);
}

TEST(BezierPoint, SplitAtNearestKeepsTheCurve) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    double out[10];
    splitBezierAtNearest(arch, 500, 750, out, FlatCurve::AtStart);
    EXPECT_NEAR(out[4], 500, 1e-9); // S at t = 0.5
    EXPECT_NEAR(out[5], 750, 1e-9);
    EXPECT_NEAR(out[0], 0, 1e-9); // A = P0 + 0.5 (P1 - P0)
    EXPECT_NEAR(out[1], 500, 1e-9);
}

// The editing code splits curves at the point nearest a given one: for points on the curve
// the split point is that point and both parts keep to the curve, also where both halves'
// boxes hold the point (there the halving search answers the midpoint).
TEST(BezierPoint, SplitAtClosestSplitsWhereThePointLies) {
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k <= 40; ++k) {
            const double t = k / 40.0;
            double qx, qy, dx, dy;
            pointAt(c.p, t, &qx, &qy, &dx, &dy);
            double out[10];
            splitBezierAtClosest(c.p.data(), qx, qy, out);
            EXPECT_LT(std::hypot(out[4] - qx, out[5] - qy), 1) << t;
            // the left part's control points are those of the exact split at the nearest
            // parameter: its point at 1/2 lies on the curve
            const double lx = (c.p[0] + 3 * out[0] + 3 * out[2] + out[4]) / 8;
            const double ly = (c.p[1] + 3 * out[1] + 3 * out[3] + out[5]) / 8;
            EXPECT_LT(distSqToBezier(c.p.data(), lx, ly), 1) << t;
            const double rx = (out[4] + 3 * out[6] + 3 * out[8] + c.p[6]) / 8;
            const double ry = (out[5] + 3 * out[7] + 3 * out[9] + c.p[7]) / 8;
            EXPECT_LT(distSqToBezier(c.p.data(), rx, ry), 1) << t;
        }
    }
    // a point of the loop inside both halves' boxes, far from the midpoint
    const double loop[8] = {0, 0, 12000, 8000, -2000, 8000, 10000, 0};
    double qx, qy, dx, dy;
    pointAt({0, 0, 12000, 8000, -2000, 8000, 10000, 0}, 0.25, &qx, &qy, &dx, &dy);
    EXPECT_EQ(bezierNearestParam(loop, qx, qy, FlatCurve::ChordFraction), 0.5);
    double out[10];
    splitBezierAtClosest(loop, qx, qy, out);
    EXPECT_NEAR(out[4], qx, 0.5);
    EXPECT_NEAR(out[5], qy, 0.5);
}

TEST(BezierPoint, SplitAtAParameterGivesTheTwoParts) {
    // Each part, evaluated at u, is the whole curve at t * u or t + (1 - t) * u.
    const double p[8] = {0, 0, 300, 2000, 1700, -900, 2000, 400};
    auto at = [](const double* c, double t, int axis) {
        const double u = 1 - t;
        return u * u * u * c[axis] + 3 * u * u * t * c[2 + axis] + 3 * u * t * t * c[4 + axis] +
               t * t * t * c[6 + axis];
    };
    for (double t : {0.0, 0.2, 0.5, 0.83, 1.0}) {
        double left[8], right[8];
        splitBezierAt(p, t, left, right);
        for (double u : {0.0, 0.3, 0.7, 1.0}) {
            for (int axis = 0; axis < 2; ++axis) {
                EXPECT_NEAR(at(left, u, axis), at(p, t * u, axis), 1e-9);
                EXPECT_NEAR(at(right, u, axis), at(p, t + (1 - t) * u, axis), 1e-9);
            }
        }
    }
}

TEST(BezierPoint, ParamAtLength) {
    const double line[8] = {0, 0, 100, 0, 200, 0, 300, 0};
    EXPECT_EQ(bezierParamAtLength(line, 0.5, 1), 0);
    EXPECT_NEAR(bezierParamAtLength(line, 150, 0.5), 0.5, 1e-12);
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    const double half = bezierParamAtLength(arch, 300, 0.5);
    EXPECT_GT(half, 0.1);
    EXPECT_LT(half, 0.4);
}

TEST(BezierPoint, DistanceToTheCurve) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    // the top of the arch is (500, 750), its radius of curvature there 375
    EXPECT_NEAR(std::sqrt(distSqToBezier(arch, 500, 800)), 50, 1e-6);
    EXPECT_NEAR(std::sqrt(distSqToBezier(arch, 500, 700)), 50, 1e-6);
    EXPECT_NEAR(distSqToBezier(arch, -30, -40), 2500, 1e-9);
    // sampled check on random points
    std::mt19937 rng(91431);
    std::uniform_real_distribution<double> c(-200, 1200);
    for (int n = 0; n < 200; ++n) {
        const double qx = c(rng), qy = c(rng);
        double best = 1e18;
        for (int i = 0; i <= 4000; ++i) {
            const double t = i / 4000.0, u = 1 - t;
            const double x = 3 * u * t * t * 1000 + t * t * t * 1000;
            const double y = 3 * u * u * t * 1000 + 3 * u * t * t * 1000;
            best = std::min(best, std::hypot(qx - x, qy - y));
        }
        // 4,001 samples lie at most about 0.6 apart: they overshoot by well under 0.01
        EXPECT_NEAR(std::sqrt(distSqToBezier(arch, qx, qy)), best, 0.01) << qx << "," << qy;
        EXPECT_LE(std::sqrt(distSqToBezier(arch, qx, qy)), best + 1e-9) << qx << "," << qy;
    }
}

TEST(BezierPoint, DistanceAgreesWithTheExactDistanceToTheCurve) {
    std::mt19937 rng(5153);
    std::vector<geo_oracle::CurvePoint> cases;
    std::vector<const char*> names;
    for (const Curve& c : kCurves) {
        for (const auto& q : pointsAround(c, rng)) {
            cases.push_back(q);
            names.push_back(c.name);
        }
    }
    const std::vector<double> exact = geo_oracle::curveDistances(cases);
    ASSERT_EQ(exact.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << names[i] << " from " << c.qx << ", " << c.qy);
        const double d = std::sqrt(distSqToBezier(c.curve.data(), c.qx, c.qy));
        EXPECT_NEAR(d, exact[i], 1e-3 + exact[i] * 1e-9);
        // the nearest parameter names a point at that distance
        double x, y, dx, dy;
        pointAt(c.curve, bezierClosestParam(c.curve.data(), c.qx, c.qy), &x, &y, &dx, &dy);
        EXPECT_NEAR(std::hypot(x - c.qx, y - c.qy), exact[i], 1e-3 + exact[i] * 1e-9);
    }
}

TEST(BezierPoint, DistanceFromAwkwardPlaces) {
    // The centre of a quarter circle is about equally far from every piece, the search's
    // hardest case; its distance is the radius (the curve bulges out by at most 2.8e-4 of it).
    for (double r : {1e4, 1e6, 2e9}) {
        SCOPED_TRACE(r);
        const double k = 0.5522847498 * r;
        const double quarter[8] = {r, 0, r, k, k, r, 0, r};
        const double d = std::sqrt(distSqToBezier(quarter, 0, 0));
        EXPECT_NEAR(d, r, r * 1e-10);
    }
    // An S across the whole coordinate range passes through its centre.
    const double s = 2147483647.0;
    const double across[8] = {-s, -s, s, -s, -s, s, s, s};
    EXPECT_LT(distSqToBezier(across, 0, 0), 1e-6);
    EXPECT_NEAR(bezierClosestParam(across, 0, 0), 0.5, 1e-9);
    // Values that are not finite give no distance rather than an endless search.
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    double broken[8] = {0, 0, std::nan(""), 1000, 1000, 1000, 1000, 0};
    EXPECT_EQ(distSqToBezier(broken, 3, 3), HUGE_VAL);
    broken[2] = HUGE_VAL;
    EXPECT_EQ(distSqToBezier(broken, 3, 3), HUGE_VAL);
    EXPECT_EQ(distSqToBezier(arch, std::nan(""), 3), HUGE_VAL);
    EXPECT_EQ(bezierClosestParam(broken, 3, 3), 0);
    // A curve that is one point.
    const double dot[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(distSqToBezier(dot, 8, 9), 25);
}

TEST(BezierPoint, RefiningTheNearestParamReachesTheCurvePoint) {
    struct Case {
        const char* name;
        std::array<double, 8> p;
        double t;     // the curve point looked for
        double start; // where the search begins
    };
    const Case cases[] = {
        {"arch from the flat-piece guess", {0, 0, 0, 1000, 1000, 1000, 1000, 0}, 0.3, 0.32},
        {"long flat bulge", {0, 0, 30000, 5, 60000, 5, 90000, 0}, 0.61, 0.5},
        {"start outside the range", {0, 0, 0, 1000, 1000, 1000, 1000, 0}, 0.97, 1.4},
        {"not a number", {0, 0, 0, 1000, 1000, 1000, 1000, 0}, 0.02, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x, y, dx, dy;
        pointAt(c.p, c.t, &x, &y, &dx, &dy);
        const double t = bezierRefineNearestParam(c.p.data(), x, y, c.start);
        EXPECT_NEAR(t, c.t, 1e-6);
    }
    // An end is kept when the point lies beyond it.
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    EXPECT_EQ(bezierRefineNearestParam(arch, -10, -50, 0.1), 0);
    // Started far from the nearest point, the steps never lead farther from Q; the whole-curve
    // search finds the point itself.
    const std::array<double, 8> loop = {0, 0, 1200, 800, -200, 800, 1000, 0};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 200; ++k) {
        const double t = unit(rng), start = unit(rng);
        double qx, qy, sx, sy, rx, ry, dx, dy;
        pointAt(loop, t, &qx, &qy, &dx, &dy);
        pointAt(loop, start, &sx, &sy, &dx, &dy);
        pointAt(loop, bezierRefineNearestParam(loop.data(), qx, qy, start), &rx, &ry, &dx, &dy);
        EXPECT_LE(std::hypot(rx - qx, ry - qy), std::hypot(sx - qx, sy - qy) + 1e-9);
        pointAt(loop, bezierClosestParam(loop.data(), qx, qy), &rx, &ry, &dx, &dy);
        EXPECT_LT(std::hypot(rx - qx, ry - qy), 1e-3) << t;
    }
}

TEST(BezierPoint, ContourDistanceQueriesMeasureTheCurveNotItsChord) {
    // The bottom curve is flat as a whole and bulges 3.75 units below its chord at x = 45000.
    auto contour = [](std::initializer_list<std::array<int32_t, 3>> pts) {
        bool ok = false;
        auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()) + 4, nullptr);
        for (const auto& q : pts)
            p->addPoint(q[0], q[1], q[2], {});
        p->computeEnclosing();
        p->computeArea();
        return p;
    };
    auto shape = contour({{0, 0, PT_START},
                          {30000, -5, PT_CURVE},
                          {60000, -5, PT_CURVE},
                          {90000, 0, PT_CURVE_END},
                          {90000, 20000, PT_CORNER},
                          {0, 20000, PT_CORNER},
                          {0, 0, PT_CORNER}});
    ASSERT_EQ(shape->_number, 7);
    const double huge = 1e12;
    int32_t nearest = -1;
    // beyond the chord, 0.75 from the curve
    EXPECT_NEAR(shape->distanceAlong(0, 4, LC_Path::Heading::Forward, &huge, 45000, -3, &nearest),
                0.5625, 1e-6);
    EXPECT_EQ(nearest, 0);
    EXPECT_NEAR(shape->distanceAlong(4, 0, LC_Path::Heading::Backward, &huge, 45000, -3, &nearest),
                0.5625, 1e-6);
    EXPECT_EQ(nearest, 0);
    // inside, 4.75 from the curve though 1 from the chord
    EXPECT_NEAR(shape->distanceAlong(0, 4, LC_Path::Heading::Forward, &huge, 45000, 1, &nearest),
                4.75 * 4.75, 1e-6);
    auto probe = contour({{45000, -3, PT_START}, {45000, -400, PT_CORNER}});
    const double tol = 5;
    int32_t x = 0, y = 0;
    EXPECT_NEAR(probe->closestApproach(*shape, 0, 4, LC_Path::Heading::Forward, &huge, &tol,
                                       &nearest, &x, &y),
                0.5625, 1e-6);
    EXPECT_EQ(nearest, 0);
    EXPECT_EQ(x, 45000);
    EXPECT_EQ(y, -3);
}

TEST(BezierPoint, TangentWithAndWithoutTheEndRule) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    double dx, dy;
    bezierTangentAt(arch, 0, 0, &dx, &dy, EndDirection::FromControlPolygon);
    EXPECT_NEAR(dx, 0, 1e-12);
    EXPECT_NEAR(dy, 1, 1e-12);
    bezierTangentAt(arch, 500, 750, &dx, &dy, EndDirection::FromCurve);
    EXPECT_NEAR(dx, 1, 1e-12);
    EXPECT_NEAR(dy, 0, 1e-12);
    // first control point within (|dx| + |dy|) / 8 of the start: the curve is halved instead
    const double close[8] = {0, 0, 0, 100, 900, 1000, 1000, 0};
    bezierTangentAt(close, 0, 0, &dx, &dy, EndDirection::FromControlPolygon);
    EXPECT_GT(dx, 0.1);
}

TEST(BezierPoint, RotateDirection) {
    double dx = 1, dy = 0;
    rotateDirection(&dx, &dy, M_PI / 2);
    EXPECT_NEAR(dx, 0, 1e-12);
    EXPECT_NEAR(dy, -1, 1e-12); // angles grow towards -y
    rotateDirection(&dx, &dy, 0);
    EXPECT_NEAR(dy, -1, 1e-12);
}
