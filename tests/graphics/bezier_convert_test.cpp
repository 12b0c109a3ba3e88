#include "graphics/bezier_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/mask_tracer.h"
#include "graphics/obj_graphic.h"
#include "graphics/trace_mask.h"
#include "pdf/cos/support/cos_host.h"

namespace {

OutlinePoint point(double x, double y, int kind) {
    OutlinePoint p;
    p.x = x;
    p.y = y;
    p.kind = kind;
    return p;
}

// A closed smooth contour: kind 12 at angle 0, smooth points every `step` degrees, the last on
// the first (kind 14).
std::vector<OutlinePoint> circle(double r, double step, double cx = 0, double cy = 0) {
    std::vector<OutlinePoint> pts;
    for (double a = 0; a < 360 - 1e-9; a += step) {
        const double t = a * M_PI / 180;
        pts.push_back(point(cx + r * std::cos(t), cy + r * std::sin(t), pts.empty() ? 12 : 14));
    }
    pts.push_back(point(cx + r, cy, 14));
    return pts;
}

double angleBetween(double ax, double ay, double bx, double by) {
    return std::acos(std::clamp((ax * bx + ay * by) / std::hypot(ax, ay) / std::hypot(bx, by), -1.0,
                                1.0)) *
           180 / M_PI;
}

// Largest distance from the circle of points sampled on the cubic pieces.
double circleError(const std::vector<BezierPoint>& b, double r) {
    double worst = 0;
    for (size_t i = 1; i < b.size(); ++i) {
        if (b[i].kind != 14)
            continue;
        const BezierPoint &p0 = b[i - 1], &c1 = b[i], &c2 = b[i + 1], &p3 = b[i + 2];
        for (double t = 0; t <= 1; t += 0.05) {
            const double u = 1 - t;
            const double x =
                u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x;
            const double y =
                u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y;
            worst = std::max(worst, std::fabs(std::hypot(x, y) - r));
        }
        i += 2;
    }
    return worst;
}

} // namespace

TEST(BezierConvertTest, PolygonsPassThroughAsLines) {
    std::vector<OutlinePoint> pts = {point(0, 0, 12), point(100, 0, 13), point(100, 50, 13),
                                     point(0, 50, 13), point(0, 0, 13)};
    std::vector<BezierRecord> rec(pts.size() * 4);
    int32_t last = int32_t(pts.size()) - 1, lastRecord = -1;
    computeSplineTangents(0, last, pts.data());
    classifySplinePoints(0, last, pts.data());
    ASSERT_EQ(convertToBezier(int32_t(pts.size()), 0, last, 0, pts.data(), rec.data(),
                              int32_t(rec.size()), lastRecord),
              0);
    ASSERT_EQ(lastRecord, 4);
    EXPECT_EQ(rec[0].kind, 12);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(rec[size_t(i)].kind, 15);
    std::vector<BezierPoint> out;
    ASSERT_EQ(packBezierPoints(lastRecord + 1, rec.data(), out), 0);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].kind, 12);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(out[size_t(i)].kind, 13);
        EXPECT_EQ(out[size_t(i)].x, pts[size_t(i)].x);
        EXPECT_EQ(out[size_t(i)].y, pts[size_t(i)].y);
    }
    // Index checks.
    int32_t bad = -1;
    EXPECT_EQ(convertToBezier(5, 3, bad, 0, pts.data(), rec.data(), 20, lastRecord), 1);
    bad = 9;
    EXPECT_EQ(convertToBezier(5, 0, bad, 0, pts.data(), rec.data(), 20, lastRecord), 1);
}

TEST(BezierConvertTest, CirclesBecomeQuarterTurnsSplitOnTheAxes) {
    for (double step : {30.0, 20.0, 15.0}) {
        SCOPED_TRACE(step);
        const double r = 1000;
        std::vector<BezierPoint> b;
        ASSERT_EQ(bezierPathOfContour(circle(r, step).data(), int32_t(360 / step) + 1, b), 0);
        int pieces = 0;
        for (size_t i = 1; i + 2 < b.size(); ++i) {
            if (b[i].kind != 14)
                continue;
            ++pieces;
            const BezierPoint &p0 = b[i - 1], &c1 = b[i], &c2 = b[i + 1], &p3 = b[i + 2];
            EXPECT_EQ(c2.kind, 14);
            EXPECT_EQ(p3.kind, 15);
            // Each piece turns by at most a quarter and ends where the tangent is on an axis.
            EXPECT_LE(angleBetween(c1.x - p0.x, c1.y - p0.y, p3.x - c2.x, p3.y - c2.y), 90.5);
            EXPECT_TRUE(std::fabs(p3.x) < 1e-6 || std::fabs(p3.y) < 1e-6);
            i += 2;
        }
        EXPECT_EQ(pieces, 4);
        EXPECT_LT(circleError(b, r), 0.003 * r);
    }
}

TEST(BezierConvertTest, ShortChordsAndFlatPieces) {
    // A point 2 units beside another merges into it before the fit: one point fewer, the
    // curve still on the circle.
    std::vector<OutlinePoint> pts = circle(1000, 30);
    const double t = (30 * M_PI / 180) + 2.0 / 1000;
    pts.insert(pts.begin() + 2, point(1000 * std::cos(t), 1000 * std::sin(t), 14));
    computeSplineTangents(0, int32_t(pts.size()) - 1, pts.data());
    std::vector<BezierRecord> rec(pts.size() * 4);
    int32_t last = int32_t(pts.size()) - 1, lastRecord = -1;
    ASSERT_EQ(convertToBezier(int32_t(pts.size()), 0, last, 0, pts.data(), rec.data(),
                              int32_t(rec.size()), lastRecord),
              0);
    EXPECT_EQ(last, int32_t(pts.size()) - 2);
    std::vector<BezierPoint> merged;
    ASSERT_EQ(packBezierPoints(lastRecord + 1, rec.data(), merged), 0);
    EXPECT_LT(circleError(merged, 1000), 5);
    // Too little room for the records: 3.
    pts = circle(1000, 30);
    last = int32_t(pts.size()) - 1;
    lastRecord = -1;
    EXPECT_EQ(
        convertToBezier(int32_t(pts.size()), 0, last, 0, pts.data(), rec.data(), 4, lastRecord), 3);

    // A piece whose ends are within 2 units in y is written as a line.
    const BezierRecord flat[4] = {{0, 0, 12}, {50, 1, 13}, {0.41, 0, 14}, {100, 2, 15}};
    std::vector<BezierPoint> out;
    ASSERT_EQ(packBezierPoints(4, flat, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].kind, 13);
    // Malformed sequences.
    const BezierRecord broken[3] = {{0, 0, 12}, {50, 1, 13}, {100, 2, 15}};
    EXPECT_EQ(packBezierPoints(3, broken, out), 1);
    const BezierRecord odd[2] = {{0, 0, 12}, {50, 1, 14}};
    EXPECT_EQ(packBezierPoints(2, odd, out), 1);
}

TEST(BezierConvertTest, PieceHelpers) {
    const double s = std::sqrt(0.5);
    // A quarter circle of radius 100 from (100, 0) to (0, 100).
    PieceControl c = singleArcControl(100, 0, 0, 100, 0, 1, -1, 0);
    ASSERT_TRUE(c.corner);
    EXPECT_NEAR(c.kx, 100, 1e-9);
    EXPECT_NEAR(c.ky, 100, 1e-9);
    EXPECT_NEAR(c.ratio, std::sqrt(2.0) - 1, 1e-9);
    // Its middle point gives the circle's conic parameter: the same ratio.
    c = twoTangentControl(100, 0, 100 * s, 100 * s, 0, 100, 0, 1, -1, 0);
    ASSERT_TRUE(c.corner);
    EXPECT_LT(c.deviation, 1000);
    EXPECT_NEAR(c.ratio, std::sqrt(2.0) - 1, 0.02);
    // Points of the circle fit with a small deviation, a bulge does not.
    std::vector<double> xs, ys;
    for (int a = 0; a <= 90; a += 15) {
        xs.push_back(100 * std::cos(a * M_PI / 180));
        ys.push_back(100 * std::sin(a * M_PI / 180));
    }
    c = fitPieceDeviation(xs.data(), ys.data(), int32_t(xs.size()), 0, 1, -1, 0);
    ASSERT_TRUE(c.corner);
    EXPECT_LT(c.deviation, 10);
    xs[3] += 30;
    ys[3] += 30;
    c = fitPieceDeviation(xs.data(), ys.data(), int32_t(xs.size()), 0, 1, -1, 0);
    EXPECT_GT(c.deviation, 10);
    // Parallel end tangents: no corner.
    EXPECT_FALSE(singleArcControl(0, 0, 100, 0, 1, 0, 1, 0).corner);

    // Joins.
    JoinPoint j;
    EXPECT_EQ(bezierJoinPoint(0, 0, s, s, 100, 0, s, s, 100, 1, 0, j), -1);
    EXPECT_EQ(bezierJoinPoint(0, 0, s, -s, 100, 0, 1, 0.0005, 100, 1, 0, j), 1);
    EXPECT_EQ(j.tx, 1);
    // An arc over the top: the horizontal tangent lies between the points.
    EXPECT_EQ(bezierJoinPoint(0, 0, 0.6, 0.8, 100, 0, 0.6, -0.8, 100, 1, 0, j), 2);
    EXPECT_NEAR(j.q, 0.5, 1e-9);
    EXPECT_NEAR(j.x, 50, 1e-9);
    EXPECT_EQ(j.tx, 1);
    // A sharp turn whose tangents both run against the chord is snapped to the axes.
    EXPECT_EQ(bezierJoinPoint(0, 0, 0.99, -0.14, 10, 10, -0.14, 0.99, 14.1, s, s, j), 3);
    EXPECT_EQ(j.t0x, 1);
    EXPECT_EQ(j.t1y, 1);
    // turnSide: an S-turn or a tangent along a chord is a boundary.
    EXPECT_EQ(splineTurnSide(1, 0, 0, 1, s, s), 1);
    EXPECT_EQ(splineTurnSide(1, 0, 1, 0, 1, 0), 2);
}

TEST(BezierConvertTest, FittedTraceResultsBecomeBezierGraphics) {
    costest::bindHost();
    // A circle of radius 2000 µm as the fitting would hand it over: the graphic's area.
    std::vector<OutlinePoint> pts = circle(2000, 30, 5000, 5000);
    TraceResult r;
    TraceContourInfo info{0, int32_t(pts.size()), 0};
    r.contourCount = 1;
    r.contours = &info;
    r.points = pts.data();
    ObjGraphic* g = graphicFromTrace(r, TRACE_PRESET_FITTED);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->itemCount(), 1);
    // The kernel measures a Bezier circle's area 0.6 % low; the pieces themselves are checked
    // against the circle above.
    EXPECT_NEAR(g->area(Holes::Subtracted), M_PI * 4, 0.01 * M_PI * 4);
    Object::Release(g);
}
