#include "geometry/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/geo_predicates.h"

TEST(GeometryHelpers, DirectionAnglesGrowTowardsMinusY) {
    EXPECT_NEAR(segmentAngle(0, 0, 0, 1), 3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(segmentAngle(0, 0, -1, 0), M_PI, 1e-12);
    EXPECT_NEAR(segmentAngle(0, 0, 1, 0), 0, 1e-12);
}

TEST(GeometryHelpers, InterpolatedAnglesWrapAroundZero) {
    const double a = interpolateAngle(0.1, 6.0, SweepSense::Backwards, 0.5);
    EXPECT_NEAR(a, 0.1 - (0.1 - 6.0 + 2 * M_PI) / 2 + 2 * M_PI, 1e-12);
    EXPECT_NEAR(a, 6.1916, 1e-3);
    EXPECT_NEAR(interpolateAngle(6.0, 0.1, SweepSense::Forwards, 0.5),
                6.0 + (0.1 - 6.0 + 2 * M_PI) / 2, 1e-12);
    EXPECT_NEAR(interpolateAngle(6.0, 1.0, SweepSense::Forwards, 0.5),
                6.0 + (1.0 - 6.0 + 2 * M_PI) / 2 - 2 * M_PI, 1e-12);
}

TEST(GeometryHelpers, PointAtAngleMatchesCosineAndSineInEverySector) {
    for (int k = 0; k < 64; ++k) {
        const double a = k * 2 * M_PI / 64;
        double x, y;
        pointAtAngle(a, 10, 20, -5, &x, &y);
        EXPECT_NEAR(x, 10 + 5 * std::cos(a), 1e-9) << a;
        EXPECT_NEAR(y, 20 - 5 * std::sin(a), 1e-9) << a;
    }
}

TEST(GeometryHelpers, ArcPointFollowsTheSignOfTheRadius) {
    double x, y;
    // Quarter arcs from (10, 0) to (0, 10) about the origin: the short way is counter-clockwise
    arcPointAt(10, 0, 0, 10, 0, 0, -10, 0.5, &x, &y);
    EXPECT_NEAR(x, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(y, 10 / std::sqrt(2.0), 1e-9);
    arcPointAt(10, 0, 0, 10, 0, 0, 10, 0.5, &x, &y); // clockwise: the long way round
    EXPECT_NEAR(x, -10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(y, -10 / std::sqrt(2.0), 1e-9);
}

TEST(GeometryHelpers, CircleCentresLieRightThenLeftOfTheChord) {
    double x1, y1, x2, y2;
    circleCentres(0, 0, 10, 0, 13, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 5, 1e-12);
    EXPECT_NEAR(y1, -12, 1e-12); // right of +x with y up is -y
    EXPECT_NEAR(x2, 5, 1e-12);
    EXPECT_NEAR(y2, 12, 1e-12);
    // A radius below half the chord gives no NaN
    circleCentres(0, 0, 10, 0, 2, &x1, &y1, &x2, &y2);
    EXPECT_TRUE(std::isfinite(x1) && std::isfinite(y1));
    circleCentres(5, 5, 5, 5, 2, &x1, &y1, &x2, &y2);
    EXPECT_TRUE(std::isfinite(x1) && std::isfinite(y1));
}

TEST(GeometryHelpers, ConvexHullStartsAtTheLowestRightmostPointAndSkipsEdgePoints) {
    int32_t xs[7] = {0, 10, 10, 0, 5, 5, 0};
    int32_t ys[7] = {0, 0, 10, 10, 5, 0, 0};
    const int n = convexHull(xs, ys, 6);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(xs[0], 10);
    EXPECT_EQ(ys[0], 0);
    EXPECT_EQ(xs[1], 10);
    EXPECT_EQ(ys[1], 10);
    EXPECT_EQ(xs[2], 0);
    EXPECT_EQ(ys[2], 10);
    EXPECT_EQ(xs[3], 0);
    EXPECT_EQ(ys[3], 0);
    int32_t one[2] = {3, 0}, oney[2] = {4, 0};
    EXPECT_EQ(convexHull(one, oney, 1), 1);
    EXPECT_EQ(convexHull(one, oney, 0), 0);
}

TEST(GeometryHelpers, RandomConvexHullsContainEveryPointAndTurnCounterClockwise) {
    std::mt19937 rng(10133);
    std::uniform_int_distribution<int32_t> coord(-1000, 1000);
    for (int run = 0; run < 50; ++run) {
        const int n = 3 + run;
        std::vector<int32_t> xs(n + 1), ys(n + 1);
        for (int i = 0; i < n; ++i) {
            xs[i] = coord(rng);
            ys[i] = coord(rng);
        }
        const std::vector<int32_t> px(xs.begin(), xs.end() - 1), py(ys.begin(), ys.end() - 1);
        const int h = convexHull(xs.data(), ys.data(), n);
        ASSERT_GE(h, 3);
        for (int i = 0; i < h; ++i) {
            const int j = (i + 1) % h;
            for (int k = 0; k < n; ++k) {
                const int64_t cross = int64_t(xs[j] - xs[i]) * (py[k] - ys[i]) -
                                      int64_t(ys[j] - ys[i]) * (px[k] - xs[i]);
                EXPECT_GE(cross, 0) << "run " << run << " edge " << i << " point " << k;
            }
        }
    }
}

TEST(GeometryHelpers, ArcFitSignFollowsTheTurn) {
    double cx, cy, r;
    bezierArcFit(0, 0, 0, 5.5, 4.5, 10, 10, 10, &cx, &cy, &r, 1, 0.1);
    EXPECT_GT(r, 0);
    EXPECT_NEAR(std::hypot(cx - 10, cy - 10), r, 1e-9);
    bezierArcFit(0, 0, 0, -5.5, 4.5, -10, 10, -10, &cx, &cy, &r, 1, 0.1);
    EXPECT_LT(r, 0);
    bezierArcFit(0, 0, 1, 0, 2, 0, 3, 0, &cx, &cy, &r, 1, 0.1);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
}

TEST(GeometryHelpers, ArcFitAndArcPointAgreeOnTheCurveMidpoint) {
    const double p[8] = {0, 0, 0, 55, 45, 100, 100, 100};
    double cx, cy, r;
    bezierArcFit(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &cx, &cy, &r, 11, 40);
    ASSERT_NE(r, 0);
    double mx, my;
    arcPointAt(p[0], p[1], p[6], p[7], cx, cy, r, 0.5, &mx, &my);
    // The arc through P0, M and P3 passes M half way only for symmetric curves; it must pass
    // on M's side of the chord.
    const double side = (p[6] - p[0]) * (my - p[1]) - (p[7] - p[1]) * (mx - p[0]);
    const double mside = (p[6] - p[0]) * ((p[1] + 3 * p[3] + 3 * p[5] + p[7]) / 8 - p[1]) -
                         (p[7] - p[1]) * ((p[0] + 3 * p[2] + 3 * p[4] + p[6]) / 8 - p[0]);
    EXPECT_GT(side * mside, 0);
}

TEST(GeometryHelpers, LineRayCrossingCountsStrictlyBetweenEnds) {
    bool on = false;
    EXPECT_EQ(lineRayCrossing(0, 0, 10, 10, 5, 4, 1e-7, &on), 1);
    EXPECT_EQ(lineRayCrossing(0, 0, 10, 10, 3, 4, 1e-7, &on), 0);
    EXPECT_EQ(lineRayCrossing(0, 0, 10, 10, 3, 0, 1e-7, &on), 0);
    EXPECT_EQ(lineRayCrossing(0, 0, 10, 10, 5, 5, 0.5, &on), 0);
    EXPECT_TRUE(on);
}

TEST(GeometryHelpers, RayCrossingsOfCurvesCountAndFlagPointsOnThem) {
    bool on = false;
    // An arch from (0,0) up to y ~ 75 and down to (100,0): a ray at y = 30 from x = 200
    EXPECT_EQ(bezierRayCrossings(0, 0, 0, 100, 100, 100, 100, 0, 200, 30, 1e-3, &on), 2);
    EXPECT_FALSE(on);
    EXPECT_EQ(bezierRayCrossings(0, 0, 0, 100, 100, 100, 100, 0, 50, 30, 1e-3, &on), 1);
    EXPECT_EQ(bezierRayCrossings(0, 0, 0, 100, 100, 100, 100, 0, 50, 80, 1e-3, &on), 0);
    // A straight curve is its chord: the point on it sets the flag
    EXPECT_EQ(bezierRayCrossings(0, 0, 3, 3, 6, 6, 10, 10, 5, 5, 1, &on), 0);
    EXPECT_TRUE(on);
}

// The parity form halves less but must tell what the full count tells: its parity and the
// on-flag. Seeded integer curves (loops, arches, flat ones) against points at their ends'
// heights, at points on them and at random, where the shortcuts and the pulled-off halving
// points meet.
TEST(GeometryHelpers, RayCrossingParityAgreesWithTheFullCount) {
    std::mt19937 rng(64);
    int told = 0, onFlags = 0;
    for (int c = 0; c < 4000; ++c) {
        const int reach = c % 4 == 0 ? 40 : (c % 4 == 1 ? 2000 : 200000);
        std::uniform_int_distribution<int> coord(-reach, reach);
        double p[8];
        for (double& v : p)
            v = coord(rng);
        if (c % 7 == 0) {
            p[3] = p[1]; // a control point at the start's height
            p[5] = p[7];
        }
        const double ys[] = {p[1], p[7], p[3], p[5], (p[1] + 3 * p[3] + 3 * p[5] + p[7]) / 8};
        for (int k = 0; k < 24; ++k) {
            double px = coord(rng), py = coord(rng);
            if (k < 10) {
                py = std::round(ys[k % 5]);
            } else if (k < 14) {
                px = std::round((p[0] + 3 * p[2] + 3 * p[4] + p[6]) / 8);
                py = std::round(ys[4]);
            }
            bool onFull = false, onParity = false;
            const int full = bezierRayCrossings(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], px,
                                                py, 100, &onFull);
            const int parity = bezierRayCrossingParity(p, px, py, 100, &onParity);
            ASSERT_EQ(onParity, onFull) << c << " " << k;
            if (onFull) {
                ++onFlags;
                continue;
            }
            ASSERT_EQ(parity, full % 2) << c << " " << k;
            told += full > 0;
        }
    }
    EXPECT_GT(told, 10000); // the cases do reach the crossings
    EXPECT_GT(onFlags, 100);
}

TEST(GeometryHelpers, FirstFlatPointLiesOnTheCurveNearItsStart) {
    double x, y;
    firstFlatPoint(0, 0, 0, 1000, 1000, 1000, 1000, 0, &x, &y);
    EXPECT_GT(y, 0); // the curve leaves upwards
    EXPECT_LT(x, 100);
    firstFlatPoint(0, 0, 10, 0, 20, 0, 30, 0, &x, &y);
    EXPECT_EQ(x, 30);
}

TEST(GeometryHelpers, OffsetControlsOfAQuarterCapFollowACircle) {
    // Cap of a horizontal stroke end at V = (0, 0), radius 10: from (0, -10) to (10, 0).
    double c1x, c1y, c2x, c2y;
    offsetBezierControls(0, -10, 1, 0, 10, 0, 0, 1, 0, 0, 10, 10, OffsetSide::Left, &c1x, &c1y,
                         &c2x, &c2y);
    // The cubic passes through V + 10 * unit(1, 1) at t = 1/2.
    const double mx = (0 + 3 * c1x + 3 * c2x + 10) / 8, my = (-10 + 3 * c1y + 3 * c2y + 0) / 8;
    EXPECT_NEAR(std::hypot(mx, my), 10, 1e-9);
    EXPECT_NEAR(c1y, -10, 1e-9); // on the start tangent
    EXPECT_NEAR(c2x, 10, 1e-9);  // on the end tangent
}

TEST(GeometryHelpers, OffsetStepWithCoincidentEndsIsStraight) {
    double p1x, p1y, p2x, p2y, mx, my;
    bool acc = false;
    const int r =
        offsetBezierSegment(0, 0, 0, 100, 100, 100, 100, 0, 5, 5, 5.5, 5.5, 10, 10,
                            OffsetSide::Right, &p1x, &p1y, &p2x, &p2y, &mx, &my, &acc, 11, 40);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(acc);
}

TEST(GeometryHelpers, OffsetStepOfAnArchLandsAtTheOffsetDistance) {
    // Arch of a circle-like curve, clockwise with y up: side set (right of travel) is inside.
    double sx, sy, p1x, p1y, p2x, p2y, ex, ey, mx, my;
    bool acc = false;
    const int r = offsetBezierSegmentWhole(0, 0, 0, 550, 450, 1000, 1000, 1000, 50, 50,
                                           OffsetSide::Right, &sx, &sy, &p1x, &p1y, &p2x, &p2y, &ex,
                                           &ey, &mx, &my, &acc, 11, 40);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(acc);
    EXPECT_NEAR(sx, 50, 1e-9);
    EXPECT_NEAR(sy, 0, 1e-9);
    EXPECT_NEAR(ex, 1000, 1e-9);
    EXPECT_NEAR(ey, 950, 1e-9);
    // the fitted curve passes through the offset midpoint at t = 1/2
    EXPECT_NEAR((sx + 3 * p1x + 3 * p2x + ex) / 8, mx, 1e-6);
    EXPECT_NEAR((sy + 3 * p1y + 3 * p2y + ey) / 8, my, 1e-6);
}

TEST(GeometryHelpers, OffsetStepWithParallelEndTangentsAsksForHalving) {
    // Ends pointing in opposite directions (an arch) and the same direction (an S): no cubic
    // with those end tangents passes through the offset midpoint, so the step halves.
    const double curves[][8] = {{0, 0, 0, 2200, 3000, 2200, 3000, 0},
                                {0, 0, 2000, 0, 0, 2000, 2000, 2000}};
    for (const auto& c : curves) {
        double sx, sy, p1x, p1y, p2x, p2y, ex, ey, mx, my;
        bool acc = true;
        const int r = offsetBezierSegmentWhole(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 150,
                                               150, OffsetSide::Right, &sx, &sy, &p1x, &p1y, &p2x,
                                               &p2y, &ex, &ey, &mx, &my, &acc, 11, 40);
        EXPECT_EQ(r, 0);
        EXPECT_FALSE(acc);
    }
}

TEST(GeometryHelpers, AnisotropicWidthDependsOnTheDirection) {
    EXPECT_DOUBLE_EQ(directionalWidth(3, 7, 1, 0), 7);
    EXPECT_DOUBLE_EQ(directionalWidth(3, 7, 0, 1), 3);
    EXPECT_DOUBLE_EQ(directionalWidth(5, 5, 0.6, 0.8), 5);
}

TEST(GeometryHelpers, OptionsBlockIsMadeOnceWithItsInitialValues) {
    releaseGeometryOptions();
    ASSERT_NE(initGeometryOptions(), nullptr);
    EXPECT_EQ(initGeometryOptions(), nullptr);
    EXPECT_TRUE(geometryOption(1));
    EXPECT_FALSE(geometryOption(2));
    EXPECT_TRUE(geometryOption(3));
    EXPECT_FALSE(geometryOption(4));
    EXPECT_TRUE(geometryOption(5));
    releaseGeometryOptions();
    EXPECT_TRUE(geometryOption(5)); // made again on first use
}
