#include "graphics/trace_tolerance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A closed polygon through the rounded points of a circle of radius r units, 4-unit steps.
void setCircle(double r, int points) {
    std::vector<int16_t> dx, dy;
    long px = std::lround(r), py = 0;
    for (int k = 1; k <= points; ++k) {
        const long nx = std::lround(r * std::cos(k * 2 * M_PI / points));
        const long ny = std::lround(r * std::sin(k * 2 * M_PI / points));
        dx.push_back(static_cast<int16_t>(nx - px));
        dy.push_back(static_cast<int16_t>(ny - py));
        px = nx;
        py = ny;
    }
    ASSERT_EQ(setTraceContour(std::lround(r), 0, dx.data(), dy.data(), points), 0);
}

} // namespace

TEST(TraceTolerance, SquareTurnsAQuarterAtItsSide) {
    // A square of side 40: steps of 40 turn by pi/2 every time.
    const int16_t dx[4] = {40, 0, -40, 0}, dy[4] = {0, 40, 0, -40};
    ASSERT_EQ(setTraceContour(0, 0, dx, dy, 4), 0);
    TurningScale s;
    s.step = 40;
    meanTurningAngle(s);
    EXPECT_NEAR(s.turning, kTraceHalfPi, 1e-9);
    // Steps of 20 turn at every other step.
    s.step = 20;
    meanTurningAngle(s);
    EXPECT_NEAR(s.turning, kTraceHalfPi * 3 / 7, 1e-9);
}

TEST(TraceTolerance, ShortContoursUseTheSmallestScale) {
    const int16_t dx[4] = {24, 0, -24, 0}, dy[4] = {0, 24, 0, -24};
    ASSERT_EQ(setTraceContour(0, 0, dx, dy, 4), 0);
    double deviation, noise, radius;
    estimateAutoTolerances(96, deviation, noise, radius);
    EXPECT_DOUBLE_EQ(noise, 7.5);
    setAutoTolerances(96);
    const TraceWork& w = traceWork();
    EXPECT_DOUBLE_EQ(w.minLength, 7.5);
    EXPECT_GE(w.tolerance, 4.0);
    EXPECT_GE(w.lineLength, w.tolerance);
    EXPECT_DOUBLE_EQ(w.cornerAngle, 0.7853881850000001);
}

TEST(TraceTolerance, CircleRadiusIsFound) {
    // A large smooth circle: the radius estimate comes from the turning at the larger scales.
    const double r = 2000;
    setCircle(r, 2000);
    const double length = sumStepLengths(1, 2000);
    double deviation, noise, radius;
    estimateAutoTolerances(length, deviation, noise, radius);
    EXPECT_NEAR(radius, r, 0.1 * r);
    EXPECT_GT(noise, 0);
    EXPECT_LT(std::fabs(deviation), 10);
}

TEST(TraceTolerance, OutputTransformExchangesOrRotates) {
    TraceResultFrame f;
    f.originX = 10;
    f.originY = 20;
    OutlinePoint p;
    p.x = 3;
    p.y = 5;
    transformOutlinePoints(f, &p, 1, 1, 1, 0);
    EXPECT_DOUBLE_EQ(p.x, 15);
    EXPECT_DOUBLE_EQ(p.y, 23);
    // The first contour's extent, then a later one widens it.
    EXPECT_DOUBLE_EQ(f.bounds[4], 15);
    EXPECT_DOUBLE_EQ(f.bounds[5], 15);
    OutlinePoint q[2];
    q[0].x = 0;
    q[0].y = 0;
    q[1].x = 1;
    q[1].y = 100;
    transformOutlinePoints(f, q, 2, 1, 1, 1);
    EXPECT_DOUBLE_EQ(f.bounds[0], 110 - 10);
    EXPECT_DOUBLE_EQ(f.bounds[4], 10);
    EXPECT_DOUBLE_EQ(f.bounds[5], 110);
    EXPECT_DOUBLE_EQ(f.bounds[6], 20);
    EXPECT_DOUBLE_EQ(f.bounds[7], 23);
    EXPECT_EQ(f.bounds[1], 0);
    EXPECT_EQ(f.bounds[3], 0);
    // A new result starts again; a rotation of 90 degrees turns by 360 (the 270 added).
    TraceResultFrame g;
    g.angle = 90;
    OutlinePoint r;
    r.x = 3;
    r.y = 5;
    transformOutlinePoints(g, &r, 1, 2, 2, 0);
    EXPECT_NEAR(r.x, 3, 1e-6);
    EXPECT_NEAR(r.y, 5, 1e-6);
    EXPECT_NEAR(g.bounds[4], 3, 1e-6);
}
