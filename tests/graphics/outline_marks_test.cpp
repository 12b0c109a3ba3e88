/*
 * Exercises outline break marks in two stages: functions that turn directions into marks on plain
 * local vectors, then operations on the point list held in the shared object that traceWork()
 * returns. The direction and break tests carry no state between them. The later ones load or build
 * global state first, so they clear the outline before they start and again when they finish. The
 * sampler tests also need setSteps and setTolerances to run before a segment is built, because the
 * segment takes its end point and length from that state.
 */
#include "graphics/outline_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trace_fixture.h"

namespace {

// Empties both lists together, since an index into outline is also used for outlineAnchors;
// clearing only one would pair points with stale anchors.
void clearOutline() {
    traceWork().outline.clear();
    traceWork().outlineAnchors.clear();
}

std::vector<int32_t> kinds() {
    std::vector<int32_t> k;
    for (const OutlinePoint& p : traceWork().outline)
        k.push_back(p.kind);
    return k;
}

} // namespace

TEST(OutlineMarksTest, DirectionCrossings) {
    struct Case {
        double a, b;
        double position;
        int16_t cause;
    };
    const double pi = kTracePi, g = 0.5235987755983;
    // The expected position is the fraction of the turn from a to b at which the crossing lies,
    // minus 0.5, so a crossing halfway gives 0. From 0.2 to 0.7 the 30 degree line gives 0.3236 /
    // 0.5 - 0.5 = 0.147. The value -1 lies outside that range and means no crossing. Causes 1 to 4
    // name the quarter directions, 0 any other multiple of 30 degrees.
    const Case cases[] = {
        {-0.1, 0.1, 0, 3},                                 // 0 degrees
        {0.2, 0.7, (g - 0.2) / 0.5 - 0.5, 0},              // 30 degrees
        {1.5, 1.6, (pi / 2 - 1.5) / 0.1 - 0.5, 4},         // 90 degrees
        {-1.5, -1.6, (-pi / 2 + 1.5) / -0.1 - 0.5, 2},     // -90, travelling the other way
        {3.0, -3.0, (pi - 3.0) / (2 * pi - 6.0) - 0.5, 1}, // through 180 the short way
        {0.1, 0.2, -1, 0},                                 // nothing crossed
        {0.0, 1.2, (g * 1.5) / 1.2 - 0.5, 0},              // 30 and 60: their mean
        {0.0, 1.6, (pi / 2) / 1.6 - 0.5, 4},               // 30, 60, 90: the quarter wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        // No row expects -1, so the call has to write cause even when nothing is crossed.
        int16_t cause = -1;
        EXPECT_NEAR(directionCrossing(c.a, c.b, cause), c.position, 1e-8);
        EXPECT_EQ(cause, c.cause);
    }
    std::vector<double> angles;
    std::vector<bool> quarter;
    ASSERT_EQ(directionCrossingList(2.9, -2.9, angles, quarter), 1);
    // pi and -pi are the same direction, so either sign is accepted.
    EXPECT_NEAR(std::fabs(angles[0]), pi, 1e-9);
    EXPECT_TRUE(quarter[0]);
    // Both vectors still hold the previous result; the exact sizes expected here require the call
    // to replace it, not append to it.
    ASSERT_EQ(directionCrossingList(1.7, 0.4, angles, quarter), 3);
    EXPECT_NEAR(angles[0], pi / 2, 1e-9); // in travel order
    EXPECT_NEAR(angles[2], g, 1e-9);
    EXPECT_EQ(quarter, (std::vector<bool>{true, false, false}));
}

TEST(OutlineMarksTest, BreaksOfACircleAndOfAnSCurve) {
    // A large circle sampled in steps turning 0.1 (0 to 6.2): marks at every 30 degrees passed
    // (30 to 330), the quarters 90, 180 and 270 with their causes, no inflections.
    std::vector<double> dir = {0};
    // The leading 0 occupies index 0, so the 63 sampled directions sit at 1 to 63. The length
    // passed below, 62.5, is half a step less than their number, as 6.5 is for the seven
    // directions of the S.
    for (int i = 0; i < 63; ++i)
        dir.push_back(angleDiff(i * 0.1, 0));
    std::vector<BreakMark> marks;
    addInflectionBreaks(dir, 62.5, ClosedCurve::Single, marks);
    EXPECT_TRUE(marks.empty());
    addDirectionBreaks(dir, 62.5, ClosedCurve::Single, marks);
    EXPECT_EQ(marks.size(), 11u);
    int quarters = 0;
    for (const BreakMark& m : marks)
        quarters += m.cause >= 1 && m.cause <= 4;
    EXPECT_EQ(quarters, 3);
    // Positions are measured in steps: at 0.1 per step, 30 degrees take about 5.24 of them.
    for (size_t i = 1; i < marks.size(); ++i)
        EXPECT_NEAR(marks[i].position - marks[i - 1].position, 0.5235987755983 / 0.1, 0.02);

    // An S: turning left, then right; the inflection lies between steps 3 and 4.
    dir = {0, 0, 0.3, 0.6, 0.9, 0.6, 0.3, 0};
    marks.clear();
    addInflectionBreaks(dir, 6.5, ClosedCurve::Other, marks);
    // The raw list may hold more than one mark for a single inflection; cleanBreakList reduces it
    // to one without moving it.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(marks[0].position, 3.5);
    EXPECT_EQ(marks[0].cause, 5);
    cleanBreakList(marks);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_DOUBLE_EQ(marks[0].position, 3.5);
}

TEST(OutlineMarksTest, DefaultsCleaningAndGaps) {
    std::vector<BreakMark> m;
    // With no marks yet, a short length gets one mark at its half and a longer one gets two near
    // its thirds. The second uses the factor 0.6667, giving 6.0003 and not 6, which the exact
    // comparison depends on.
    addDefaultBreaks(3, m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m[0].position, 1.5);
    m.clear();
    addDefaultBreaks(9, m);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_DOUBLE_EQ(m[0].position, 3);
    EXPECT_DOUBLE_EQ(m[1].position, 0.6667 * 9);
    // An existing mark splits the length, and each side gets its own middle: 0 to 5 gives 2.5, 5
    // to 12 gives 8.5.
    m = {{5, 0}};
    addDefaultBreaks(12, m);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_DOUBLE_EQ(m[0].position, 2.5);
    EXPECT_DOUBLE_EQ(m[2].position, 8.5);

    // Close marks: the higher cause stays; equal causes close together meet halfway; a run
    // of one cause collapses into its middle.
    m = {{1, 2}, {1.5, 0}};
    cleanBreakList(m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].cause, 2);
    m = {{2, 0}, {2.1, 0}};
    cleanBreakList(m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_DOUBLE_EQ(m[0].position, 2.05);
    m = {{1, 3}, {2, 3}, {3, 3}, {6, 0}};
    cleanBreakList(m);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_DOUBLE_EQ(m[0].position, 2);
    // Equal causes 0.6 apart: the one with less room on its other side goes.
    m = {{0, 0}, {3, 0}, {3.6, 0}, {10, 0}};
    cleanBreakList(m);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_DOUBLE_EQ(m[1].position, 3.6);

    // A gap beyond 2.5 mean gaps is halved.
    m = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {10, 0}};
    subdivideBreakGaps(m);
    ASSERT_EQ(m.size(), 6u);
    EXPECT_DOUBLE_EQ(m[4].position, 6.5);
    m = {{0, 0}, {1, 0}, {9, 0}};
    subdivideBreakGaps(m); // three marks: left alone
    EXPECT_EQ(m.size(), 3u);
    insertBreak(m, 1, 4);
    EXPECT_EQ(m[2].cause, 4); // after equal positions
}

TEST(OutlineMarksTest, OutputListOperations) {
    clearOutline();
    ASSERT_EQ(appendOutlinePoint(13, 0, 0, ContourAnchor{0, 1}, OutlinePlace::AtEnd), 0);
    ASSERT_EQ(appendOutlinePoint(13, 10, 0, ContourAnchor{0, 5}, OutlinePlace::AtEnd), 0);
    ASSERT_EQ(appendOutlinePoint(14, 5, 1, ContourAnchor{0.5, 3}, OutlinePlace::ByAnchor), 0);
    ASSERT_EQ(appendOutlinePoint(14, 7, 1, ContourAnchor{0.2, 3}, OutlinePlace::ByAnchor),
              0); // after 0.5 on 3
    ASSERT_EQ(appendOutlinePoint(14, 7, 1, ContourAnchor{0.1, 3}, OutlinePlace::ByAnchor),
              0); // same spot: no
    // Five appends returned 0 but four points are stored: a return of 0 does not prove that a
    // point was added.
    EXPECT_EQ(traceWork().outline.size(), 4u);
    // On the same contour point the larger fraction comes first, so 0.2 lands behind 0.5.
    EXPECT_EQ(traceWork().outline[2].x, 7);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{13, 14, 14, 13}));
    int32_t first = -1, count = 0;
    currentCurveRun(first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(closeOutlineList(20), 0);
    EXPECT_EQ(traceWork().outline.front().kind, 12);
    EXPECT_EQ(traceWork().outline.back().kind, 14);
    // The closing point carries the first point's anchor moved on by the contour length passed in:
    // 1 + 20 = 21.
    EXPECT_EQ(traceWork().outlineAnchors.back().point, 21);
    // The last point gets an x that the first does not have, so the copy made by
    // restartAtLastPoint shows.
    traceWork().outline.back().x = 3;
    restartAtLastPoint();
    EXPECT_EQ(traceWork().outline.front().x, 3);
    removeLastOutlinePoint();
    EXPECT_EQ(traceWork().outline.size(), 4u);

    // Merging: two corners closer than the distance meet at their midpoint; a start point
    // followed by a corner stays; 15 and 14 give 15.
    clearOutline();
    appendOutlinePoint(12, 0, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(13, 1, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(13, 50, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(13, 52, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(15, 80, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(14, 81, 0, {}, OutlinePlace::AtEnd);
    appendOutlinePoint(13, 0, 0.5, {}, OutlinePlace::AtEnd);
    // Only neighbours in the list are compared: the last corner is 0.5 from the start point, yet
    // both remain.
    mergeNearOutlinePoints(3);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{12, 13, 13, 15, 13}));
    EXPECT_DOUBLE_EQ(traceWork().outline[2].x, 51);
    EXPECT_DOUBLE_EQ(traceWork().outline[3].x, 80.5);
    clearOutline();
}

namespace {

// Gives the moves between circle points rounded to integers, starting from (r, 0). Each move is
// the difference of two rounded positions, so rounding errors do not add up, and moves of zero are
// left out. For r = 200 and count = 160 the first points are (200, 8) and (199, 16), giving (0, 8)
// and (-1, 8). With upTo equal to count the path returns to its start; a smaller upTo leaves it
// open.
std::vector<std::pair<int, int>> arcSteps(double r, int count, int upTo) {
    std::vector<std::pair<int, int>> st;
    int px = int(std::lround(r)), py = 0;
    for (int k = 1; k <= upTo; ++k) {
        const double t = 2 * M_PI * k / count;
        const int x = int(std::lround(r * std::cos(t))), y = int(std::lround(r * std::sin(t)));
        if (x != px || y != py)
            st.emplace_back(x - px, y - py);
        px = x;
        py = y;
    }
    return st;
}

// One curved segment over the whole polyline.
int32_t wholeCurve(int16_t jointKind) {
    TraceWork& w = traceWork();
    int32_t rc;
    const int32_t s = newSegment(rc);
    TraceSegment& g = traceSegment(s);
    g.lastPoint = w.lastPoint;
    g.status = kSegmentCurved;
    g.jointKind = jointKind;
    g.startAnchor = ContourAnchor{0, 0};
    g.endAnchor = ContourAnchor{0, w.lastPoint};
    // Steps are numbered from 1 and points from 0, so this sum covers the whole stretch between
    // the two anchors.
    g.length = sumStepLengths(1, w.lastPoint);
    insertSegment(s, -1, SegmentLink::After);
    return s;
}

} // namespace

TEST(OutlineMarksTest, SamplesACircleAtItsThirtyDegreeCrossings) {
    // The start must be (200, 0), the point arcSteps counts from; otherwise the circle would not
    // be centred on the origin, as the radius and angle checks assume.
    tracefixture::setSteps(200, 0, arcSteps(200, 160, 160));
    tracefixture::setTolerances(4, 7.6);
    ASSERT_TRUE(traceWork().closed);
    clearOutline();
    ASSERT_EQ(curveSampler(wholeCurve(14)), 0);
    const std::vector<OutlinePoint>& o = traceWork().outline;
    // A full turn has twelve multiples of 30 degrees; one more or less is allowed for where the
    // closed curve begins and ends.
    EXPECT_GE(o.size(), 11u);
    EXPECT_LE(o.size(), 13u);
    for (size_t i = 0; i < o.size(); ++i) {
        EXPECT_EQ(o[i].kind, 14);
        EXPECT_NEAR(std::hypot(o[i].x, o[i].y), 200, 2.5);
        if (i > 0) {
            EXPECT_TRUE(
                anchorBefore(traceWork().outlineAnchors[i - 1], traceWork().outlineAnchors[i]));
            // Thirty degrees apart, give or take the sampling.
            const double a = std::atan2(o[i].y, o[i].x), b = std::atan2(o[i - 1].y, o[i - 1].x);
            // angleDiff is needed because atan2 jumps between pi and -pi on the left of the
            // circle, where a plain difference would be near a full turn.
            EXPECT_NEAR(std::fabs(angleDiff(a, b)), M_PI / 6, 0.12);
        }
    }
    clearOutline();
}

TEST(OutlineMarksTest, AShortStretchGetsOneMiddlePoint) {
    // An open arc of about 47 units: fewer than four sampler steps of 15.2.
    tracefixture::setSteps(200, 0, arcSteps(200, 160, 6));
    tracefixture::setTolerances(4, 7.6);
    ASSERT_FALSE(traceWork().closed);
    clearOutline();
    ASSERT_EQ(curveSampler(wholeCurve(13)), 0);
    const std::vector<OutlinePoint>& o = traceWork().outline;
    ASSERT_EQ(o.size(), 1u);
    // Sampled points have kind 14 whether the segment's jointKind is 13, as here, or 14, as in the
    // circle test.
    EXPECT_EQ(o[0].kind, 14);
    const double mid = std::atan2(o[0].y, o[0].x);
    // The arc has six steps, so its middle is at step 3, about 0.118 radians; the tolerance of
    // 0.03 is 6 units at this radius.
    EXPECT_NEAR(mid, 2 * M_PI * 3 / 160, 0.03);
    EXPECT_NEAR(std::hypot(o[0].x, o[0].y), 200, 2);
    clearOutline();
}
