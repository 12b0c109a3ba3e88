/*
 * Checks the geometry, regression and segment-list functions that mostly work on the one contour
 * held by traceWork(). A test loads the contour first, because anchors, step sums and segments all
 * refer to its numbered points. Segments are then taken from the pool with newSegment, filled in
 * by index and linked with insertSegment. Merging across the closing point and rotating both
 * renumber the points, so the tests compare positions and last-point numbers before and after. The
 * regressions need no contour and are compared with numpy through a script.
 */
#include "graphics/trace_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "graphics/raster_oracle.h"
#include "trace_fixture.h"

namespace {

// A square of side 4 cells (16 units) traced counter-clockwise from (0, 0) in unit steps of 4.
void setSquare(int cells = 4) {
    std::vector<int16_t> dx, dy;
    // Side order fixes the numbering the tests rely on: with 4 cells, point 4 is (16, 0), point 8
    // is (16, 16), point 12 is (0, 16) and point 16 is back at (0, 0).
    const int16_t sides[4][2] = {{4, 0}, {0, 4}, {-4, 0}, {0, -4}};
    for (const auto& s : sides)
        for (int k = 0; k < cells; ++k) {
            dx.push_back(s[0]);
            dy.push_back(s[1]);
        }
    // The steps sum to zero, which makes the contour closed. A failed ASSERT here leaves only this
    // helper, not the calling test.
    ASSERT_EQ(setTraceContour(0, 0, dx.data(), dy.data(), static_cast<int32_t>(dx.size())), 0);
}

} // namespace

TEST(TraceWork, AnglesFoldOnceAndDirectionsAvoidAtan2) {
    // The difference 6 exceeds pi, so one turn is taken off, giving about -0.283. The expected
    // value uses the ten-digit turn constant, because 2 * M_PI would differ by more than
    // EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(angleDiff(3, -3), 6 - 6.283185308);
    EXPECT_DOUBLE_EQ(angleDiff(-3, 3), -6 + 6.283185308);
    // Exactly pi is the edge of the range and stays unfolded.
    EXPECT_DOUBLE_EQ(angleDiff(kTracePi, 0), kTracePi);
    EXPECT_DOUBLE_EQ(angleDiff(1, 0.5), 0.5);
    struct Case {
        double dy, dx, expected;
    } cases[] = {{0, 0, 0},
                 {0, 2, 0},
                 {0, -2, kTracePi},
                 {3, 0, kTraceHalfPi},
                 {-3, 0, -kTraceHalfPi},
                 {1, 1, std::atan2(1, 1)}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(safeDirection(c.dy, c.dx), c.expected) << c.dy << " " << c.dx;
    double ux, uy;
    // A chord of 0.05 counts as having no length: the result is 0 and the unit vector falls back
    // on the x direction. The next chord, (3, 4), has length 5 and so ux 3/5.
    EXPECT_EQ(chordUnit(0, 0, 0.05, 0, ux, uy), 0);
    EXPECT_EQ(ux, 1);
    EXPECT_DOUBLE_EQ(chordUnit(1, 1, 4, 5, ux, uy), 5);
    EXPECT_DOUBLE_EQ(ux, 0.6);
}

TEST(TraceWork, ClosedContourHoldsTwoLaps) {
    setSquare();
    const TraceWork& w = traceWork();
    EXPECT_TRUE(w.closed);
    // One lap is 16 steps, so point k + 16 repeats point k. With the start point that makes 33
    // points, which lets a run cross the closing point without wrapping its index.
    EXPECT_EQ(w.wrap, 16);
    ASSERT_EQ(w.points.size(), 2u * 16 + 1);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(w.points[k].x, w.points[k + 16].x);
        EXPECT_EQ(w.points[k].direction, w.points[k + 16].direction);
    }
    // Both ends of the range count: 16 steps of 4 units. A first index beyond the last gives an
    // empty run, not an error.
    EXPECT_DOUBLE_EQ(sumStepLengths(1, 16), 64);
    EXPECT_EQ(sumStepLengths(5, 4), 0);
    // An open contour has one lap.
    const int16_t dx[3] = {4, 4, 0}, dy[3] = {0, 0, 4};
    // These steps end at (8, 4), away from the start, so no second lap is added: the start and
    // three points.
    ASSERT_EQ(setTraceContour(0, 0, dx, dy, 3), 0);
    EXPECT_FALSE(traceWork().closed);
    EXPECT_EQ(traceWork().points.size(), 4u);
}

TEST(TraceWork, StepsAlongTheContour) {
    // An anchor's first value is a distance back from its point: {2, 5} lies 2 units before point
    // 5 at (16, 4), hence at (16, 2). Mode 0 measures along the contour, mode 1 in a straight
    // line. The returned fraction is the share of the requested distance that was covered before
    // the limit.
    setSquare();
    struct Case {
        int mode;
        ContourAnchor start;
        double distance;
        ContourAnchor limit;
        double x, y, fraction;
    } cases[] = {
        {0, {0, 0}, 6, {0, 32}, 6, 0, 1},          // along the first side
        {0, {0, 0}, 20, {0, 32}, 16, 4, 1},        // around the corner
        {0, {0, 0}, 20, {0, 3}, 12, 0, 12.0 / 20}, // stopped at the limit
        {0, {2, 5}, -5, {0, 0}, 13, 0, 1},         // backward from (16, 2) round the corner
        {1, {0, 0}, 20, {0, 32}, 16, 12, 1},       // straight-line distance 20 from the origin
        {0, {0, 4}, -30, {0, 0}, 0, 0, 16.0 / 30}, // backward to the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.start.point << " " << c.distance);
        ContourAnchor a = c.start;
        double x, y;
        anchorPosition(a, x, y);
        const double f = stepAlongContour(c.mode, c.limit, a, x, y, c.distance);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        EXPECT_NEAR(f, c.fraction, 1e-9);
        // The anchor has to move together with x and y; recomputing the position from it shows the
        // two agree.
        double ax, ay;
        anchorPosition(a, ax, ay);
        EXPECT_NEAR(ax, x, 1e-9);
        EXPECT_NEAR(ay, y, 1e-9);
    }
}

TEST(TraceWork, RegressionsNeedEnoughSamplesAndAgreeWithNumpy) {
    double c0, c1, c2, mean, residual = 5;
    const double u3[3] = {0, 1, 2}, v3[3] = {1, 2, 5};
    // Three samples fix a parabola exactly and leave nothing for the residual's divisor n - 3, so
    // they are refused. The residual is reset to 0 even then, overwriting the 5 set above.
    EXPECT_FALSE(regressParabola(u3, v3, 3, c0, c1, c2, mean, residual));
    EXPECT_EQ(residual, 0);
    EXPECT_FALSE(regressLine(u3, v3, 2, c0, c1, mean, residual));
    // Without any spread in u the coefficients are undetermined, however many samples there are.
    const double same[4] = {2, 2, 2, 2}, v4[4] = {1, 2, 5, 7};
    EXPECT_FALSE(regressParabola(same, v4, 4, c0, c1, c2, mean, residual));
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<double> u, v;
    for (int k = 0; k < 25; ++k) {
        u.push_back(k * 0.7 - 3);
        v.push_back(0.4 * u.back() * u.back() - 2 * u.back() + 1 + noise(rng));
    }
    ASSERT_TRUE(regressParabola(u.data(), v.data(), 25, c0, c1, c2, mean, residual));
    double l0, l1, lmean, lres;
    ASSERT_TRUE(regressLine(u.data(), v.data(), 25, l0, l1, lmean, lres));
    double slope, intercept;
    regressLineThroughPoint(0, 1, u.data(), v.data(), 25, slope, intercept);
    fptest::TempDir dir;
    std::ostringstream data;
    // Seventeen significant digits carry a double through text unchanged, so numpy fits the same
    // samples and the 1e-9 comparison below is meaningful.
    data.precision(17);
    for (size_t k = 0; k < u.size(); ++k)
        data << u[k] << " " << v[k] << "\n";
    fptest::writeFile(dir / "uv.txt", data.str());
    // The coefficients are relative to the mean of u, so the script fits against u - m. polyfit
    // returns the highest power first, hence the reversed print order. The parabola's residual is
    // divided by n - 3, the line's by n.
    const auto r = rasteroracle::runScript(dir, R"(
import sys, numpy as np
u, v = np.loadtxt(sys.argv[1], unpack=True)
m = u.mean(); d = u - m
p = np.polyfit(d, v, 2)
res = np.sum((v - np.polyval(p, d)) ** 2) / (len(u) - 3)
l = np.polyfit(d, v, 1)
lres = np.sum((v - np.polyval(l, d)) ** 2) / len(u)
s = np.sum((v - 1) * u) / np.sum(u * u)
print(p[2], p[1], p[0], res, l[1], l[0], lres, s)
)",
                                           {(dir / "uv.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    const double got[8] = {c0, c1, c2, residual, l0, l1, lres, slope};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(got[k], rows[0][k], 1e-9 * (1 + std::fabs(rows[0][k]))) << k;
    // The line is forced through (0, 1), so its intercept is 1 whatever the slope.
    EXPECT_DOUBLE_EQ(intercept, 1 - slope * 0);
}

TEST(TraceWork, SegmentsMergeOnlyAsNeighbours) {
    setSquare();
    TraceWork& w = traceWork();
    int32_t rc;
    // Four sides as four segments over points 1..16.
    int32_t segs[4];
    for (int k = 0; k < 4; ++k) {
        segs[k] = newSegment(rc);
        ASSERT_EQ(rc, 0);
        // The segments end at points 4, 8, 12 and 16; each begins just after its predecessor's
        // last point.
        w.pool[segs[k]].lastPoint = 4 * (k + 1);
        w.pool[segs[k]].length = 16;
        w.pool[segs[k]].status = kSegmentStraight;
        insertSegment(segs[k], k ? segs[k - 1] : -1, SegmentLink::After);
    }
    EXPECT_EQ(w.head, segs[0]);
    EXPECT_EQ(w.tail, segs[3]);
    int32_t merged;
    EXPECT_EQ(mergeSegments(segs[0], segs[2], merged), kTraceNotNeighbours);
    EXPECT_EQ(merged, -1);
    // The tail absorbs the head across the closing point.
    const double headFirstSuccessorX = w.points[5].x, headFirstSuccessorY = w.points[5].y;
    // A segment covers a consecutive run of points, so joining the tail to the head moves the
    // contour's start forward by the head's four points. Old point 5 becomes point 1, and the
    // second segment's last point drops from 8 to 4.
    ASSERT_EQ(mergeSegments(segs[3], segs[0], merged), 0);
    EXPECT_EQ(merged, segs[3]);
    EXPECT_EQ(w.head, segs[1]);
    double total = 0;
    for (int32_t s = w.head; s >= 0; s = w.pool[s].next)
        total += w.pool[s].length;
    // The merged segment holds 32 units and the other two 16 each, so no length is lost.
    EXPECT_EQ(total, 64);
    EXPECT_EQ(w.points[1].x, headFirstSuccessorX);
    EXPECT_EQ(w.points[1].y, headFirstSuccessorY);
    EXPECT_EQ(w.pool[segs[1]].lastPoint, 4);
    EXPECT_EQ(w.pool[segs[3]].lastPoint, 16);
    // The merged tail ends where the old head ended: at (16, 0).
    EXPECT_EQ(w.points[16].x, 16);
    EXPECT_EQ(w.points[16].y, 0);
    // Many segments grow the pool.
    for (int k = 0; k < 600; ++k) {
        ASSERT_GE(newSegment(rc), 0);
        ASSERT_EQ(rc, 0);
    }
    EXPECT_GE(w.pool.size(), 512u);
}

TEST(TraceWork, RotatesToTheFirstCorner) {
    setSquare();
    TraceWork& w = traceWork();
    int32_t rc;
    // A joint kind describes the point where its segment ends; 13 marks a corner, here at point 8.
    const int16_t kinds[4] = {15, 13, 15, 15};
    int32_t segs[4];
    for (int k = 0; k < 4; ++k) {
        segs[k] = newSegment(rc);
        w.pool[segs[k]].lastPoint = 4 * (k + 1);
        w.pool[segs[k]].jointKind = kinds[k];
        w.pool[segs[k]].status = kSegmentCurved;
        insertSegment(segs[k], k ? segs[k - 1] : -1, SegmentLink::After);
    }
    ASSERT_EQ(rotateToCorner(), 0);
    // The contour now starts after the corner that ends the second segment: at (16, 16).
    EXPECT_EQ(w.head, segs[2]);
    EXPECT_EQ(w.tail, segs[1]);
    EXPECT_EQ(w.points[0].x, 16);
    EXPECT_EQ(w.points[0].y, 16);
    // The last points are renumbered along with the contour: the old 12, 16, 4 and 8 become 4, 8,
    // 12 and 16.
    int32_t expectLast[4] = {4, 8, 12, 16};
    int k = 0;
    for (int32_t s = w.head; s >= 0; s = w.pool[s].next, ++k)
        EXPECT_EQ(w.pool[s].lastPoint, expectLast[k]);
    EXPECT_EQ(k, 4);
}

TEST(TraceWork, AnchorsBetweenAndAcross) {
    setSquare();
    // Halfway along the arc from (4, 0) to (16, 8): 10 units from the start, at (14, 0).
    const ContourAnchor a{0, 1}, b{0, 6};
    // The modes are the reverse of stepAlongContour's: here 1 measures along the contour and 0 in
    // a straight line. The ratio 1.0 asks for equal distances to both anchors.
    ContourAnchor m = pointBetweenAnchors(a, b, 1, 1.0);
    double x, y;
    anchorPosition(m, x, y);
    EXPECT_NEAR(x, 14, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    // Equidistant by straight line: on the bisector of (4, 0) and (16, 8).
    m = pointBetweenAnchors(a, b, 0, 1.0);
    anchorPosition(m, x, y);
    // Between the two anchors the bisector crosses the contour once, at about (12.67, 0), some
    // 8.67 units from each.
    EXPECT_NEAR(std::hypot(x - 4, y), std::hypot(x - 16, y - 8), 1e-6);
    // The perpendicular through (10, 3) to the x axis meets the first side at x 10.
    const ContourAnchor p = projectOnPolyline(1, 8, 1, 10, 3, 1, 0);
    anchorPosition(p, x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
}

TEST(TraceWork, CurvePointsLieNearTheTracedCircle) {
    // A circle of radius 40 units as integer steps.
    std::vector<int16_t> dx, dy;
    int px = 40, py = 0;
    for (int k = 1; k <= 64; ++k) {
        // Positions are rounded first and then differenced, so rounding errors don't add up and
        // the last step lands exactly on (40, 0), closing the contour.
        const int nx = static_cast<int>(std::lround(40 * std::cos(k * 2 * M_PI / 64)));
        const int ny = static_cast<int>(std::lround(40 * std::sin(k * 2 * M_PI / 64)));
        dx.push_back(static_cast<int16_t>(nx - px));
        dy.push_back(static_cast<int16_t>(ny - py));
        px = nx;
        py = ny;
    }
    ASSERT_EQ(setTraceContour(40, 0, dx.data(), dy.data(), 64), 0);
    TraceWork& w = traceWork();
    // curvePointAt isn't given these two values as arguments, so they are set in the shared work
    // state before it is called.
    w.tolerance = 1.0;
    w.minLength = 6.0;
    const double length = sumStepLengths(1, 64);
    for (int k = 8; k <= 56; k += 8) {
        double x, y;
        // The range 1 to 128 spans both laps of 64 points. Each anchor sits one unit before its
        // point, so it falls inside a step rather than on a vertex.
        curvePointAt(1, 128, ContourAnchor{1.0, k}, length, x, y);
        EXPECT_NEAR(std::hypot(x, y), 40, 1.0) << k;
    }
}

TEST(TraceWork, SegmentEndDirections) {
    setSquare();
    TraceWork& w = traceWork();
    w.minLength = 6;
    int32_t rc;
    // One curved segment over the first two sides, one straight over the rest.
    const int32_t curved = newSegment(rc);
    w.pool[curved].lastPoint = 8;
    w.pool[curved].status = kSegmentCurved;
    insertSegment(curved, -1, SegmentLink::After);
    const int32_t straight = newSegment(rc);
    w.pool[straight].lastPoint = 16;
    w.pool[straight].status = kSegmentStraight;
    insertSegment(straight, curved, SegmentLink::After);
    // Curved: 6 units from the start along the arc is (6, 0); back from (16, 16) is (16, 10).
    EXPECT_NEAR(segmentEndDirection(curved, 1), 0, 1e-12);
    // Directions follow the travel at both ends: from (16, 10) to (16, 16) is up, a quarter turn.
    // The 6-unit reach stays within one 16-unit side, so the corner at (16, 0) has no influence.
    EXPECT_NEAR(segmentEndDirection(curved, 2), kTraceHalfPi, 1e-12);
    // Straight: the chord from (16, 16) to (0, 0).
    EXPECT_NEAR(segmentEndDirection(straight, 1), std::atan2(-16, -16), 1e-12);
    // The first point follows from the predecessor's last point, 8 + 1, so the segment must
    // already be linked; the head begins at point 1.
    EXPECT_EQ(segmentFirstPoint(straight), 9);
    EXPECT_EQ(segmentFirstPoint(curved), 1);
}

// Runs of step lengths are summed once for the whole contour: every run, also across the second
// lap and after the contour was rotated, equals the sum of its steps.
TEST(TraceWork, RunSumsEqualTheStepsSummedOneByOne) {
    std::mt19937 rng(44);
    std::uniform_int_distribution<int> step(-5, 5);
    std::vector<std::pair<int, int>> steps;
    int x = 0, y = 0;
    for (int k = 0; k < 600; ++k) {
        int dx = step(rng);
        const int dy = step(rng);
        // A zero step is replaced so that each random step has a length.
        if (dx == 0 && dy == 0)
            dx = 1;
        steps.push_back({dx, dy});
        x += dx;
        y += dy;
    }
    steps.push_back({-x, -y}); // closed
    tracefixture::setSteps(0, 0, steps);
    // The reference adds the steps one by one, clamped to the stored points, independently of any
    // sums kept for the contour.
    auto direct = [](int32_t first, int32_t last) {
        const TraceWork& w = traceWork();
        double s = 0;
        for (int32_t k = std::max(first, 0); k <= last && k < int32_t(w.points.size()); ++k)
            s += w.points[size_t(k)].step;
        return s;
    };
    std::uniform_int_distribution<int32_t> place(0, int32_t(traceWork().points.size()) - 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 500; ++k) {
            int32_t a = place(rng), b = place(rng);
            // A reversed range would sum to 0, so the ends are put in order first.
            if (a > b)
                std::swap(a, b);
            EXPECT_NEAR(sumStepLengths(a, b), direct(a, b), 1e-9 * (1 + direct(a, b)));
        }
        EXPECT_EQ(sumStepLengths(9, 8), 0);
        // The rotation after the first round makes the second round check sums on moved points;
        // sums left over from before it would fail there.
        rotateClosedContour(137);
    }
}
