/*
 * Checks the tangents given to fitted outline points and the line or biarc spanned between two of
 * them, against shapes whose answers follow from plain geometry. The tests share the one work area
 * behind traceWork(), so each fills the outline it needs before measuring. The tangent tests need
 * outline points only. The span tests first load a contour of integer steps, then tie the two
 * outline points to it by anchors, because spanDeviation compares the contour between those
 * anchors with the modelled span.
 */
#include "graphics/curve_tangents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

OutlinePoint point(double x, double y, int32_t kind) {
    OutlinePoint p;
    p.x = x;
    p.y = y;
    p.kind = kind;
    return p;
}

} // namespace

TEST(CurveTangents, ClosedCircleTangentsAreNormalToTheRadii) {
    TraceWork& w = traceWork();
    w.outline.clear();
    const double r = 50;
    for (int k = 0; k < 4; ++k)
        w.outline.push_back(point(r * std::cos(k * M_PI / 2), r * std::sin(k * M_PI / 2), 14));
    // Index 4 repeats index 0, so both ends of the run must get the tangent across the seam, not
    // one taken from a single neighbour.
    w.outline.push_back(w.outline[0]); // exactly on the first point: closed
    ASSERT_EQ(computeTangents(0, 4), 0);
    for (int k = 0; k <= 4; ++k) {
        const OutlinePoint& p = w.outline[k];
        SCOPED_TRACE(k);
        EXPECT_NEAR(p.tx * p.x + p.ty * p.y, 0, 1e-9);
        EXPECT_NEAR(std::hypot(p.tx, p.ty), 1, 1e-12);
        // Counter-clockwise travel.
        EXPECT_GT(p.x * p.ty - p.y * p.tx, 0);
    }
}

TEST(CurveTangents, TwoPointsAfterACornerFollowTheirChord) {
    TraceWork& w = traceWork();
    w.outline = {point(0, 0, 13), point(30, 40, 13)};
    ASSERT_EQ(computeTangents(0, 1), 0);
    for (const OutlinePoint& p : w.outline) {
        // The chord (30, 40) is 50 long, which gives the unit direction (0.6, 0.8).
        EXPECT_NEAR(p.tx, 0.6, 1e-12);
        EXPECT_NEAR(p.ty, 0.8, 1e-12);
    }
}

TEST(CurveTangents, StraightSpanMeasuresDistancesToTheChord) {
    // A bump: (0, 0) -> (4, 4) -> (8, 4) -> (12, 0), spanned from end to end.
    const int16_t dx[3] = {4, 4, 4}, dy[3] = {4, 0, -4};
    ASSERT_EQ(setTraceContour(0, 0, dx, dy, 3), 0);
    TraceWork& w = traceWork();
    OutlinePoint p = point(0, 0, 13), q = point(12, 0, 13);
    p.tx = q.tx = 1;
    w.outline = {p, q};
    w.outlineAnchors = {ContourAnchor{0, 0}, ContourAnchor{0, 3}};
    const SpanModel m = spanModel(p, q);
    EXPECT_FALSE(m.biarc);
    const SpanDeviation d = spanDeviation(0);
    EXPECT_DOUBLE_EQ(d.length, 12);
    EXPECT_NEAR(d.start, 0, 1e-12);
    EXPECT_NEAR(d.end, 0, 1e-12);
    EXPECT_NEAR(d.largest, 4, 1e-12);
    // Points 1 and 2 both lie 4 from the chord; the first one is reported.
    EXPECT_EQ(d.largestAt.point, 1);
    // Distances are summed along the contour's own steps, not along the chord: each slope is
    // sqrt(32) long at a mean distance of 2, the flat top 4 long at distance 4, about 38.6 in all.
    // Half of that over the chord of 12 gives a mean near 1.61.
    const double area = 2 * (0.5 * 4 * std::sqrt(32.0)) + 16;
    EXPECT_NEAR(d.mean, 0.5 * area / 12, 1e-9);
    EXPECT_DOUBLE_EQ(d.balance, 1.0);
    // The mirrored bump below the chord: the same sizes, negative.
    const int16_t dy2[3] = {-4, 0, 4};
    // Only the contour is replaced; the outline points and anchors set above still span it.
    ASSERT_EQ(setTraceContour(0, 0, dx, dy2, 3), 0);
    const SpanDeviation e = spanDeviation(0);
    EXPECT_NEAR(e.largest, -4, 1e-12);
    EXPECT_DOUBLE_EQ(e.balance, 1.0);
}

TEST(CurveTangents, CircularArcIsABiarcOfItsRadius) {
    // An arc of 90 degrees of radius 100 as a polyline, spanned with its true tangents.
    const double r = 100;
    std::vector<int16_t> dx, dy;
    double px = r, py = 0;
    const int steps = 30;
    std::vector<double> xs{px}, ys{py};
    for (int k = 1; k <= steps; ++k) {
        const double a = k * M_PI / 2 / steps;
        // Steps are taken between rounded positions, so rounding errors don't add up: the first
        // step is (0, 5), and the last one ends exactly on (0, 100), where q lies.
        const double nx = std::round(r * std::cos(a)), ny = std::round(r * std::sin(a));
        dx.push_back(static_cast<int16_t>(nx - px));
        dy.push_back(static_cast<int16_t>(ny - py));
        px = nx;
        py = ny;
    }
    ASSERT_EQ(setTraceContour(r, 0, dx.data(), dy.data(), steps), 0);
    TraceWork& w = traceWork();
    OutlinePoint p = point(r, 0, 14), q = point(0, r, 14);
    p.tx = 0;
    p.ty = 1;
    q.tx = -1;
    q.ty = 0;
    w.outline = {p, q};
    w.outlineAnchors = {ContourAnchor{0, 0}, ContourAnchor{0, steps}};
    const SpanModel m = spanModel(p, q);
    ASSERT_TRUE(m.biarc);
    EXPECT_NEAR(m.radiusP, r, 1e-9);
    EXPECT_NEAR(m.radiusQ, r, 1e-9);
    EXPECT_NEAR(m.centrePx, 0, 1e-9);
    EXPECT_NEAR(m.centreQy, 0, 1e-9);
    EXPECT_NEAR(m.length, r * M_PI / 2, 1e-9);
    const SpanDeviation d = spanDeviation(0);
    // Rounded vertices lie within a unit of the circle; chords cut inside it.
    EXPECT_LT(std::fabs(d.largest), 1.0);
    EXPECT_LT(d.mean, 0.5);
    // Tangents along the chord make the span straight.
    p.tx = q.tx = -std::sqrt(0.5);
    p.ty = q.ty = std::sqrt(0.5);
    EXPECT_FALSE(spanModel(p, q).biarc);
}
