#include "graphics/curve_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/curve_tangents.h"
#include "graphics/outline_marks.h"
#include "trace_fixture.h"

namespace {

// Flat, a bump of height 12 over 24 units, flat (x along, y across).
std::vector<std::pair<int, int>> bumpSteps() {
    std::vector<std::pair<int, int>> st;
    for (int i = 0; i < 10; ++i)
        st.emplace_back(4, 0);
    for (int i = 0; i < 3; ++i)
        st.emplace_back(2, 4);
    for (int i = 0; i < 3; ++i)
        st.emplace_back(2, -4);
    for (int i = 0; i < 10; ++i)
        st.emplace_back(4, 0);
    return st;
}

int32_t wholeSegment() {
    TraceWork& w = traceWork();
    int32_t rc;
    const int32_t s = newSegment(rc);
    TraceSegment& g = traceSegment(s);
    g.lastPoint = w.lastPoint;
    g.status = kSegmentCurved;
    g.jointKind = 13;
    g.startAnchor = ContourAnchor{0, 0};
    g.endAnchor = ContourAnchor{0, w.lastPoint};
    g.length = sumStepLengths(1, w.lastPoint);
    insertSegment(s, -1, SegmentLink::After);
    return s;
}

void clearOutline() {
    traceWork().outline.clear();
    traceWork().outlineAnchors.clear();
}

} // namespace

TEST(CurveRefineTest, BulgingSpansGetPointsUntilEverySpanFits) {
    tracefixture::setSteps(0, 0, bumpSteps());
    tracefixture::setTolerances(4, 7.6);
    const int32_t seg = wholeSegment();
    const int32_t n = traceWork().lastPoint;
    clearOutline();
    ASSERT_EQ(appendOutlinePoint(13, 0, 0, ContourAnchor{0, 0}, OutlinePlace::AtEnd), 0);
    ASSERT_EQ(appendOutlinePoint(14, 40, 0, ContourAnchor{0, 10}, OutlinePlace::AtEnd), 0);
    const TracePoint& end = tracePoint(n);
    ASSERT_EQ(appendOutlinePoint(13, end.x, end.y, ContourAnchor{0, n}, OutlinePlace::AtEnd), 0);
    // The span over the bump strays beyond the tolerance before refining.
    EXPECT_TRUE(spanNeedsPoint(1));
    ASSERT_EQ(refineCurvePoints(seg), 0);
    const std::vector<OutlinePoint>& o = traceWork().outline;
    ASSERT_GT(o.size(), 3u);
    EXPECT_EQ(o.front().kind, 13);
    EXPECT_EQ(o.back().kind, 13);
    for (size_t i = 1; i + 1 < o.size(); ++i)
        EXPECT_EQ(o[i].kind, 14);
    // Every span fits now, and the added points lie in anchor order over the bump.
    for (int32_t i = 0; i + 1 < int32_t(o.size()); ++i) {
        EXPECT_FALSE(spanNeedsPoint(i)) << i;
        if (i > 0) {
            EXPECT_TRUE(anchorBefore(traceWork().outlineAnchors[size_t(i - 1)],
                                     traceWork().outlineAnchors[size_t(i)]));
        }
    }
    clearOutline();
}

TEST(CurveRefineTest, RunsOfTwoPointsStayAsTheyAre) {
    tracefixture::setSteps(0, 0, bumpSteps());
    tracefixture::setTolerances(4, 7.6);
    const int32_t seg = wholeSegment();
    const int32_t n = traceWork().lastPoint;
    clearOutline();
    appendOutlinePoint(13, 0, 0, ContourAnchor{0, 0}, OutlinePlace::AtEnd);
    appendOutlinePoint(13, tracePoint(n).x, tracePoint(n).y, ContourAnchor{0, n},
                       OutlinePlace::AtEnd);
    ASSERT_EQ(refineCurvePoints(seg), 0);
    EXPECT_EQ(traceWork().outline.size(), 2u);
    clearOutline();
}

TEST(CurveRefineTest, SmoothJointSlidesAlongItsStraight) {
    // A straight of 40 units along x, then a quarter arc of radius 40 turning left.
    std::vector<std::pair<int, int>> st(10, {4, 0});
    int px = 40, py = 0;
    for (int k = 1; k <= 12; ++k) {
        const double t = M_PI / 2 * k / 12;
        const int x = 40 + int(std::lround(40 * std::sin(t)));
        const int y = int(std::lround(40 * (1 - std::cos(t))));
        st.emplace_back(x - px, y - py);
        px = x;
        py = y;
    }
    tracefixture::setSteps(0, 0, st);
    tracefixture::setTolerances(2, 7.6);
    TraceWork& w = traceWork();
    const int32_t straight = tracefixture::addSegment(10, kSegmentStraight, -1);
    traceSegment(straight).jointKind = 15;
    const int32_t curve = tracefixture::addSegment(w.lastPoint, kSegmentCurved, straight);
    traceSegment(curve).jointKind = 13;
    struct Case {
        double jointX; // where the joint starts on the straight's line
        bool moves;    // 38 lies within the search's last step of the end: it stays
    };
    for (const Case& c : {Case{32, true}, Case{38, false}, Case{26, true}}) {
        SCOPED_TRACE(c.jointX);
        clearOutline();
        const int32_t n = w.lastPoint;
        const ContourAnchor mid = pointBetweenAnchors({0, 10}, {0, n}, 1, 1);
        double mx, my;
        anchorPosition(mid, mx, my);
        ASSERT_EQ(appendOutlinePoint(13, 0, 0, ContourAnchor{0, 0}, OutlinePlace::AtEnd), 0);
        ASSERT_EQ(appendOutlinePoint(15, c.jointX, 0, ContourAnchor{40 - c.jointX, 10},
                                     OutlinePlace::AtEnd),
                  0);
        ASSERT_EQ(appendOutlinePoint(14, mx, my, mid, OutlinePlace::AtEnd), 0);
        ASSERT_EQ(
            appendOutlinePoint(13, tracePoint(n).x, tracePoint(n).y, {0, n}, OutlinePlace::AtEnd),
            0);
        computeTangents(1, 3);
        const double before = spanDeviation(1).balance;
        bool startSettled = false, endSettled = false;
        constrainEndTangents(curve, 1, 3, {.start = true}, startSettled, endSettled);
        const OutlinePoint& j = w.outline[1];
        // The joint stays on the straight's line, between 0.6 and 1 of the way to its end or
        // where it was, and its span balances no worse.
        EXPECT_NEAR(j.y, 0, 1e-9);
        EXPECT_TRUE(j.x == c.jointX || (j.x > 0.6 * 40 && j.x < 40)) << j.x;
        EXPECT_EQ(j.x != c.jointX, c.moves) << j.x;
        EXPECT_EQ(startSettled, c.moves);
        double ax, ay;
        anchorPosition(w.outlineAnchors[1], ax, ay);
        EXPECT_NEAR(ax, j.x, 1e-6);
        computeTangents(1, 3);
        EXPECT_LE(spanDeviation(1).balance, before + 1e-9);
        // A side that was not asked for is left alone.
        EXPECT_FALSE(endSettled);
    }
    clearOutline();
}
