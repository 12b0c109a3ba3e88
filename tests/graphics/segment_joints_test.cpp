/*
 * Checks how neighbouring segments of a traced polyline are joined: at a corner, smoothly, or by
 * merging into one curve. A test loads integer steps, sets tolerances and links segments by their
 * last step; classifySegments() then works on the shared TraceWork, whose pool the test reads
 * afterwards. The order matters, since the segments refer to the steps already loaded. Other tests
 * call the line fitting, intersection and band checks directly.
 */
#include "graphics/segment_joints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/trace_fixture.h"

using namespace tracefixture;

namespace {

// Appends integer steps along a circular arc from the current end, turning by `turn` radians
// (positive: left) from the heading `heading`, radius r, in k steps.
void arcSteps(std::vector<std::pair<int, int>>& steps, double& x, double& y, double heading,
              double turn, double r, int k) {
    const double side = turn > 0 ? 1 : -1;
    // The centre lies at distance r to the left of the heading for a left turn, to the right
    // otherwise. From (0, 0) with heading 0, turn pi/4 and r = 200 it is (0, 200), and the arc
    // ends at (141.4, 58.6), rounded to (141, 59).
    const double cx = x - side * r * std::sin(heading), cy = y + side * r * std::cos(heading);
    double px = x, py = y;
    for (int i = 1; i <= k; ++i) {
        const double h = heading + turn * i / k;
        const double nx = std::round(cx + side * r * std::sin(h));
        const double ny = std::round(cy - side * r * std::cos(h));
        // Steps are differences of rounded points, so rounding errors do not add up along the arc.
        steps.emplace_back(static_cast<int>(nx - px), static_cast<int>(ny - py));
        px = nx;
        py = ny;
    }
    // Hands back the rounded end point, so that a following arc starts exactly where the steps
    // stop.
    x = px;
    y = py;
}

} // namespace

TEST(SegmentJoints, RightAngleOfTwoStraightsIsACornerAtTheIntersection) {
    setSteps(0, 0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}, {0, 4}, {0, 4}, {0, 4}, {0, 4}});
    setTolerances(1, 4);
    // The segment takes steps 1 to 4; the next one begins after it at step 5. The last argument is
    // the segment to follow, -1 for the first.
    const int32_t a = addSegment(4, kSegmentStraight, -1);
    const int32_t b = addSegment(8, kSegmentStraight, a);
    ASSERT_EQ(classifySegments(), 0);
    const TraceWork& w = traceWork();
    EXPECT_EQ(w.pool[a].jointKind, 13);
    EXPECT_NEAR(w.pool[a].endTurn, kTraceHalfPi, 1e-12);
    EXPECT_NEAR(w.pool[a].jointX, 16, 1e-9);
    EXPECT_NEAR(w.pool[a].jointY, 0, 1e-9);
    EXPECT_EQ(w.pool[a].endAnchor.point, 4);
    EXPECT_EQ(w.pool[b].startAnchor.point, 4);
    EXPECT_EQ(w.pool[a].startAnchor.point, 0);
    // The open tail ends in its last point as a corner.
    EXPECT_EQ(w.pool[b].jointKind, 13);
    EXPECT_EQ(w.pool[b].endAnchor.point, 8);
    EXPECT_EQ(w.pool[a].line.form, 1);
    EXPECT_EQ(w.pool[b].line.form, 2);
    // The second side is the vertical x = 16, so its intercept is measured along x.
    EXPECT_DOUBLE_EQ(w.pool[b].line.intercept, 16);
}

TEST(SegmentJoints, ClosedCircleIsOneSmoothCurve) {
    std::vector<std::pair<int, int>> steps;
    double x = 0, y = 0;
    arcSteps(steps, x, y, 0, 2 * M_PI, 80, 48);
    setSteps(0, 0, steps);
    // The rounded steps must add up to zero; otherwise the trace would be open and the joint a
    // different case.
    ASSERT_TRUE(traceWork().closed);
    setTolerances(2, 8);
    const int32_t s = addSegment(48, kSegmentCurved, -1);
    ASSERT_EQ(classifySegments(), 0);
    const TraceWork& w = traceWork();
    EXPECT_EQ(w.pool[s].jointKind, 14);
    EXPECT_EQ(w.pool[s].startAnchor.point, 0);
    EXPECT_EQ(w.pool[s].startAnchor.offset, 0);
    // On the closed contour, point 48 is the same place as point 0, so the curve starts and ends
    // there.
    EXPECT_EQ(w.pool[s].endAnchor.point, 48);
}

TEST(SegmentJoints, StraightBetweenCurvesHasSmoothJoints) {
    std::vector<std::pair<int, int>> steps;
    double x = 0, y = 0;
    arcSteps(steps, x, y, 0, M_PI / 4, 200, 15); // curving left up to 45 degrees
    for (int k = 0; k < 10; ++k)
        steps.emplace_back(4, 4);
    const int straightEnd = static_cast<int>(steps.size());
    // Moves the arc's start past the ten (4, 4) steps, which arcSteps() has not seen.
    x += 40;
    y += 40;
    arcSteps(steps, x, y, M_PI / 4, -M_PI / 4, 200, 15); // and back to 0
    setSteps(0, 0, steps);
    setTolerances(4, 8);
    const int32_t a = addSegment(15, kSegmentCurved, -1);
    const int32_t b = addSegment(straightEnd, kSegmentStraight, a);
    const int32_t c = addSegment(static_cast<int32_t>(steps.size()), kSegmentCurved, b);
    ASSERT_EQ(classifySegments(), 0);
    const TraceWork& w = traceWork();
    EXPECT_EQ(w.pool[a].jointKind, 15);
    EXPECT_EQ(w.pool[b].jointKind, 15);
    EXPECT_EQ(w.pool[c].jointKind, 13);
    // The bound is just under pi/4 (0.7854).
    EXPECT_LT(std::fabs(w.pool[a].endTurn), 0.785);
    // The smooth joints lie on the straight segment's line (y = x + intercept).
    const LineFit& line = w.pool[b].line;
    // The first arc ends at (141, 59), so the line should be close to y = x - 82.
    for (int32_t s : {a, b}) {
        const double onLine = line.intercept + line.slope * w.pool[s].jointX;
        EXPECT_NEAR(w.pool[s].jointY, onLine, 1e-6) << s;
    }
}

TEST(SegmentJoints, LongFirstStepPutsTheLineThroughTheStart) {
    setSteps(0, 0, {{20, 0}, {4, 1}, {4, -1}, {4, 1}, {4, -1}});
    setTolerances(1, 4);
    double residual;
    const LineFit l = fitLine(1, 5, residual);
    ASSERT_EQ(l.form, 1);
    // A plain least-squares line through all six points would have an intercept near 0.066, far
    // outside this tolerance.
    EXPECT_NEAR(l.intercept, 0, 1e-9); // through (0, 0)
    // A run of collinear steps dominates: its own line.
    setSteps(0, 0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {1, 1}});
    const LineFit d = fitLine(1, 6, residual);
    EXPECT_EQ(d.form, 1);
    EXPECT_NEAR(d.slope, 0, 1e-12);
    EXPECT_NEAR(d.intercept, 0, 1e-12);
    // The last step leads to (21, 1), off the line, yet it adds nothing to the residual.
    EXPECT_EQ(residual, 0);
}

TEST(SegmentJoints, LinesIntersectOrAreParallel) {
    double x, y, turn;
    EXPECT_EQ(
        intersectLines(lineThroughPoints(0, 0, 1, 1), lineThroughPoints(0, 1, 1, 2), x, y, turn),
        1);
    EXPECT_EQ(turn, 0);
    EXPECT_EQ(
        intersectLines(lineThroughPoints(0, 0, 1, 1), lineThroughPoints(4, 0, 4, -3), x, y, turn),
        0);
    EXPECT_DOUBLE_EQ(x, 4);
    EXPECT_DOUBLE_EQ(y, 4);
    // Direction counts: the first line heads at 45 degrees and the second straight down, a right
    // turn of 135 degrees.
    EXPECT_NEAR(turn, -3 * M_PI / 4, 1e-12);
    // Band test: a zig-zag within 1.5 tolerances passes, a bump beyond fails.
    setSteps(0, 0, {{4, 1}, {4, -1}, {4, 1}, {4, -1}, {4, 1}, {4, -1}, {4, 1}, {4, -1}});
    setTolerances(1, 4);
    EXPECT_TRUE(isWithinLineBand(1, 8));
    // This path climbs to 3 at x = 12, twice the limit of 1.5; the zig-zag above strays by 1 at
    // most.
    setSteps(0, 0, {{4, 1}, {4, 1}, {4, 1}, {4, -1}, {4, -1}, {4, -1}, {4, 0}, {4, 0}});
    EXPECT_FALSE(isWithinLineBand(1, 8));
}

TEST(SegmentJoints, SmoothlyMeetingCurvesMerge) {
    std::vector<std::pair<int, int>> steps;
    double x = 0, y = 0;
    arcSteps(steps, x, y, 0, M_PI / 2, 200, 30);
    setSteps(0, 0, steps);
    setTolerances(4, 8);
    const int32_t a = addSegment(12, kSegmentCurved, -1);
    const int32_t b = addSegment(20, kSegmentCurved, a);
    addSegment(30, kSegmentCurved, b);
    const double total = sumStepLengths(1, 30);
    ASSERT_EQ(classifySegments(), 0);
    const TraceWork& w = traceWork();
    // Three segments have become one. The test goes through the head because it does not assume
    // which pool entry survives.
    ASSERT_EQ(w.head, w.tail);
    EXPECT_EQ(w.pool[w.head].status, kSegmentCurved);
    EXPECT_NEAR(w.pool[w.head].length, total, 1e-9);
    EXPECT_EQ(w.pool[w.head].lastPoint, 30);
    EXPECT_EQ(w.pool[w.head].jointKind, 13); // the open end
}
