#include "geometry/bezier_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(BezierPoint, NearestParamAtMidpointAndOnFlatCurves) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    EXPECT_EQ(bezierNearestParam(arch, 500, 750, false), 0.5);
    EXPECT_EQ(bezierNearestParam(arch, 0.5, 0.5, false), 0);
    EXPECT_EQ(bezierNearestParam(arch, 1000, 1, false), 1);
    const double line[8] = {0, 0, 10, 0, 20, 0, 30, 0};
    EXPECT_EQ(bezierNearestParam(line, 15, 0, false), 0);
    EXPECT_NEAR(bezierNearestParam(line, 15, 0, true), 0.5, 1e-12);
    // a point near the curve at t = 0.25 gives a parameter near it
    const double t = 0.25, u = 0.75;
    const double qx = 3 * u * t * t * 1000 + t * t * t * 1000;
    const double qy = 3 * u * u * t * 1000 + 3 * u * t * t * 1000;
    EXPECT_NEAR(bezierNearestParam(arch, qx, qy, false), 0.25, 0.03);
}

TEST(BezierPoint, SplitAtNearestKeepsTheCurve) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    double out[10];
    splitBezierAtNearest(arch, 500, 750, out, false);
    EXPECT_NEAR(out[4], 500, 1e-9); // S at t = 0.5
    EXPECT_NEAR(out[5], 750, 1e-9);
    EXPECT_NEAR(out[0], 0, 1e-9); // A = P0 + 0.5 (P1 - P0)
    EXPECT_NEAR(out[1], 500, 1e-9);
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
    EXPECT_NEAR(std::sqrt(distSqToBezier(arch, 500, 800)), 50, 5);
    EXPECT_NEAR(std::sqrt(distSqToBezier(arch, 500, 700)), 50, 5);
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
        EXPECT_NEAR(std::sqrt(distSqToBezier(arch, qx, qy)), best, 5) << qx << "," << qy;
    }
}

TEST(BezierPoint, TangentWithAndWithoutTheEndRule) {
    const double arch[8] = {0, 0, 0, 1000, 1000, 1000, 1000, 0};
    double dx, dy;
    bezierTangentAt(arch, 0, 0, &dx, &dy, true);
    EXPECT_NEAR(dx, 0, 1e-12);
    EXPECT_NEAR(dy, 1, 1e-12);
    bezierTangentAt(arch, 500, 750, &dx, &dy, false);
    EXPECT_NEAR(dx, 1, 1e-12);
    EXPECT_NEAR(dy, 0, 1e-12);
    // first control point within (|dx| + |dy|) / 8 of the start: the curve is halved instead
    const double close[8] = {0, 0, 0, 100, 900, 1000, 1000, 0};
    bezierTangentAt(close, 0, 0, &dx, &dy, true);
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
