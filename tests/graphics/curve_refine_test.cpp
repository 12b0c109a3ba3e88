#include "graphics/curve_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
    insertSegment(s, -1, true);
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
    ASSERT_EQ(appendOutlinePoint(13, 0, 0, ContourAnchor{0, 0}, false), 0);
    ASSERT_EQ(appendOutlinePoint(14, 40, 0, ContourAnchor{0, 10}, false), 0);
    const TracePoint& end = tracePoint(n);
    ASSERT_EQ(appendOutlinePoint(13, end.x, end.y, ContourAnchor{0, n}, false), 0);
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
    appendOutlinePoint(13, 0, 0, ContourAnchor{0, 0}, false);
    appendOutlinePoint(13, tracePoint(n).x, tracePoint(n).y, ContourAnchor{0, n}, false);
    ASSERT_EQ(refineCurvePoints(seg), 0);
    EXPECT_EQ(traceWork().outline.size(), 2u);
    clearOutline();
}
