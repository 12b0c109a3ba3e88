/*
 * Checks the clean-up of a segment list: moving the boundary between neighbours and absorbing
 * short segments into one of them. Each test loads steps, links segments over them and runs one
 * operation on the shared TraceWork, then checks the list for what remains. The steps must be
 * loaded before the segments are added.
 */
#include "graphics/segment_tidy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/trace_fixture.h"

namespace {

void setSteps(const std::vector<std::pair<int, int>>& steps) {
    tracefixture::setSteps(0, 0, steps);
    // All tests here run with the same tolerances, so expected results depend only on steps and
    // segments.
    tracefixture::setTolerances(1, 6);
}

using tracefixture::addSegment;

// Walks the links rather than the pool, so only segments still in the list count. A negative index
// ends it.
int32_t count() {
    int32_t c = 0;
    for (int32_t s = traceWork().head; s >= 0; s = traceWork().pool[s].next)
        ++c;
    return c;
}

} // namespace

TEST(SegmentTidy, CandidateHandsItsLeadingPointToTheStraight) {
    setSteps({{4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {4, 4}});
    const int32_t a = addSegment(4, kSegmentStraight, -1);
    const int32_t s = addSegment(8, kSegmentCandidate, a);
    ASSERT_EQ(shiftSegmentBoundaries(), 0);
    const TraceWork& w = traceWork();
    // Step 5 still runs along x, so the straight grows from 4 to 5 steps, 5 * 4 = 20 long. The
    // candidate keeps the three diagonal steps of length sqrt(32).
    EXPECT_EQ(w.pool[a].lastPoint, 5);
    EXPECT_EQ(segmentFirstPoint(s), 6);
    EXPECT_DOUBLE_EQ(w.pool[a].length, 20);
    EXPECT_NEAR(w.pool[s].length, 3 * std::sqrt(32.0), 1e-12);
}

TEST(SegmentTidy, SpikeIsNeverAbsorbed) {
    // Along x, one step up, then back along -x: the turns add up to pi.
    setSteps({{4, 0}, {4, 0}, {4, 0}, {4, 0}, {0, 4}, {-4, 0}, {-4, 0}, {-4, 0}, {-4, 0}});
    addSegment(4, kSegmentStraight, -1);
    const int32_t spike = addSegment(5, kSegmentCurved, traceWork().head);
    addSegment(9, kSegmentStraight, spike);
    ASSERT_EQ(absorbShortSegments(), 0);
    // Both turns are +pi/2. Absorbing the step would hide a full reversal of direction.
    EXPECT_EQ(count(), 3);
}

TEST(SegmentTidy, ShortSegmentGoesToTheSmallerTurn) {
    // Straight along x, a short step up a little, straight down a little: opposite turns.
    setSteps({{4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 1}, {4, -1}, {4, -1}, {4, -1}, {4, -1}});
    const int32_t a = addSegment(4, kSegmentStraight, -1);
    addSegment(5, kSegmentCandidate, a);
    const int32_t c = addSegment(9, kSegmentStraight, traceWork().pool[a].next);
    ASSERT_EQ(absorbShortSegments(), 0);
    const TraceWork& w = traceWork();
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(w.head, a);
    // Step 5 heads up by about 0.245 radians and the next segment down by as much. The turns are
    // 0.245 before it and -0.49 after it, so the predecessor takes it.
    EXPECT_EQ(w.pool[a].lastPoint, 5);
    EXPECT_EQ(w.pool[a].status, kSegmentStraight);
    EXPECT_EQ(w.pool[a].next, c);
    EXPECT_NEAR(w.pool[a].length, 16 + std::sqrt(17.0), 1e-12);
}

TEST(SegmentTidy, LastSegmentLeftBecomesCurved) {
    setSteps({{4, 1}, {4, 0}, {4, 0}, {4, 0}, {4, 0}});
    const int32_t s = addSegment(1, kSegmentCandidate, -1);
    addSegment(5, kSegmentStraight, s);
    ASSERT_EQ(absorbShortSegments(), 0);
    const TraceWork& w = traceWork();
    ASSERT_EQ(count(), 1);
    // The survivor turns curved although the longer of the two was straight.
    EXPECT_EQ(w.pool[w.head].status, kSegmentCurved);
    EXPECT_EQ(w.pool[w.head].lastPoint, 5);
}

TEST(SegmentTidy, AbsorberRuleOnTies) {
    setSteps({{4, 0}, {4, 0}, {4, 0}, {4, 0}});
    const int32_t a = addSegment(1, kSegmentStraight, -1);
    const int32_t b = addSegment(2, kSegmentCurved, a);
    const int32_t c = addSegment(4, kSegmentStraight, b);
    double turn;
    // Smaller turn wins; on a tie the curved one; then the longer successor.
    EXPECT_EQ(chooseAbsorber(a, c, 0.1, 0.3, turn), a);
    EXPECT_DOUBLE_EQ(turn, 0.1);
    EXPECT_EQ(chooseAbsorber(a, b, 0.2, -0.2, turn), b);
    // Both are straight and the turns tie in size, so length decides: c has 8 units and a has 4.
    EXPECT_EQ(chooseAbsorber(a, c, 0.2, -0.2, turn), c);
    // Without a predecessor its turn is ignored, even though 0.2 is the smaller.
    EXPECT_EQ(chooseAbsorber(-1, c, 0.2, 0.4, turn), c);
}
