#include "graphics/segment_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trace_fixture.h"

namespace {

using tracefixture::setSteps;
using tracefixture::setTolerances;

// The driver's initial segment over the whole polyline (both laps of a closed contour).
void initialSegment() {
    TraceWork& w = traceWork();
    int32_t rc;
    const int32_t s = newSegment(rc);
    ASSERT_EQ(rc, 0);
    w.pool[size_t(s)].lastPoint = w.lastPoint + w.wrap;
    w.pool[size_t(s)].status = kSegmentNew;
    w.pool[size_t(s)].length = sumStepLengths(1, w.lastPoint + w.wrap);
    insertSegment(s, -1, SegmentLink::After);
}

struct Seg {
    int32_t first, last;
    int16_t status;
};

std::vector<Seg> segments() {
    std::vector<Seg> out;
    for (int32_t s = traceWork().head; s >= 0; s = traceSegment(s).next)
        out.push_back({segmentFirstPoint(s), traceSegment(s).lastPoint, traceSegment(s).status});
    return out;
}

// A square of side pixels, one 4-unit step per pixel edge (as before merging).
std::vector<std::pair<int, int>> squareSteps(int side) {
    std::vector<std::pair<int, int>> st;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < side; ++i)
            st.emplace_back(d == 0 ? 4 : d == 2 ? -4 : 0, d == 1 ? 4 : d == 3 ? -4 : 0);
    return st;
}

// A digitised circle: integer steps between rounded points.
std::vector<std::pair<int, int>> circleSteps(double r, int count) {
    std::vector<std::pair<int, int>> st;
    int px = int(std::lround(r)), py = 0;
    for (int k = 1; k <= count; ++k) {
        const double t = 2 * M_PI * k / count;
        const int x = int(std::lround(r * std::cos(t))), y = int(std::lround(r * std::sin(t)));
        if (x != px || y != py)
            st.emplace_back(x - px, y - py);
        px = x;
        py = y;
    }
    return st;
}

} // namespace

TEST(SegmentSplitTest, ASquareBlockBecomesFourStraightSides) {
    for (int side : {10, 25}) {
        SCOPED_TRACE(side);
        setSteps(0, 0, squareSteps(side));
        setTolerances(4, 7.6);
        traceWork().lineLength = 20;
        initialSegment();
        ASSERT_EQ(splitContour(), 0);
        const std::vector<Seg> segs = segments();
        ASSERT_EQ(segs.size(), 4u);
        const int32_t n = traceWork().lastPoint;
        for (const Seg& s : segs) {
            EXPECT_EQ(s.status, kSegmentStraight);
            EXPECT_LE(s.first, n); // never a stretch of the wrap copy
            EXPECT_EQ(s.last - s.first + 1, side);
        }
        EXPECT_EQ(segs.back().last, n);
    }
}

TEST(SegmentSplitTest, ACircleStaysOneCurvedSegment) {
    setSteps(200, 0, circleSteps(200, 96));
    setTolerances(4, 7.6);
    traceWork().lineLength = 1000;
    initialSegment();
    ASSERT_EQ(splitContour(), 0);
    const std::vector<Seg> segs = segments();
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_TRUE(segs[0].status == kSegmentCandidate || segs[0].status == kSegmentCurved);
    EXPECT_EQ(segs[0].last, traceWork().lastPoint);
}

TEST(SegmentSplitTest, CornersAndStraightMeasures) {
    // A right angle between two long straight arms is a corner; a shallow bend is not.
    setSteps(0, 0, {{0, 4}, {0, 4}, {0, 4}, {0, 4}, {4, 0}, {4, 0}, {4, 0}, {4, 0}});
    setTolerances(4, 7.6);
    EXPECT_EQ(findCornerPoint(1, 8), 4);
    setSteps(0, 0, {{0, 4}, {0, 4}, {0, 4}, {1, 4}, {1, 4}, {1, 4}});
    EXPECT_EQ(findCornerPoint(1, 6), -1);

    // lineDeviation: a straight run passes with area 0; a bulge beyond the tolerance fails.
    setSteps(0, 0, {{0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}});
    double area = 0, length = 0;
    EXPECT_TRUE(lineDeviation(1, 5, area, length));
    EXPECT_DOUBLE_EQ(area, 0);
    EXPECT_DOUBLE_EQ(length, 20);
    setSteps(0, 0, {{0, 4}, {2, 4}, {2, 4}, {-2, 4}, {-2, 4}, {0, 4}});
    EXPECT_TRUE(lineDeviation(1, 6, area, length));
    EXPECT_NEAR(area, 4 + 12 + 12 + 4, 1e-9);
    setTolerances(1, 7.6);
    EXPECT_TRUE(lineDeviation(1, 6, area, length)); // tolerances up to 4 count as 4.001
    setSteps(0, 0, {{0, 4}, {5, 4}, {5, 4}, {-5, 4}, {-5, 4}, {0, 4}});
    EXPECT_FALSE(lineDeviation(1, 6, area, length));

    // acceptStraightStretch: length against the line length, weighed by the cost.
    setTolerances(4, 7.6);
    traceWork().lineLength = 20;
    EXPECT_TRUE(acceptStraightStretch(0, 20));
    EXPECT_FALSE(acceptStraightStretch(0, 14));
    EXPECT_FALSE(acceptStraightStretch(2, 20));
    traceWork().lineLength = 0;
    EXPECT_TRUE(acceptStraightStretch(100, 1));
}

TEST(SegmentSplitTest, AFlatSideAndAnArcSplitAtTheirCorners) {
    // A "D": a straight side of 40 steps down, then a half circle back up.
    std::vector<std::pair<int, int>> st(40, {4, 0});
    int px = 160, py = 0;
    for (int k = 1; k <= 48; ++k) {
        const double t = M_PI * k / 48;
        const int x = int(std::lround(80 + 80 * std::cos(t))),
                  y = int(std::lround(-80 * std::sin(t)));
        if (x != px || y != py)
            st.emplace_back(x - px, y - py);
        px = x;
        py = y;
    }
    setSteps(0, 0, st);
    setTolerances(4, 7.6);
    traceWork().lineLength = 40;
    initialSegment();
    ASSERT_EQ(splitContour(), 0);
    const std::vector<Seg> segs = segments();
    int straight = 0;
    for (const Seg& s : segs) {
        if (s.status != kSegmentStraight)
            continue;
        ++straight;
        EXPECT_NEAR(s.first, 1, 1);
        EXPECT_NEAR(s.last, 40, 1);
    }
    EXPECT_EQ(straight, 1);
    EXPECT_GE(segs.size(), 2u);
    EXPECT_EQ(segs.back().last, traceWork().lastPoint);
}
