/*
 * Checks the free geometry helpers: the merge sort and its comparers, box lists, lengths of lines
 * and curves, intersections, circle constructions and the arc sweep test. The tests call the
 * helpers directly on small figures whose answers can be worked out by hand; random lines are
 * compared with exact integer arithmetic instead. Only the sort test uses the record type and
 * comparer declared at the top, and no state passes from one test to another. Many helpers return
 * their results through pointer arguments, so those variables mean something only after the call
 * that fills them.
 */
#include "geometry/kernel_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/ptr_list.h"

namespace {

// Eight bytes long, so 256 records fill 2 KB exactly. The order field keeps the position before
// sorting, which makes a swap of two equal keys visible.
struct Rec {
    int32_t key;
    int32_t order;
};

int byKey(const void* a, const void* b, void* context) {
    // The context points to the caller's call counter; a count above zero afterwards shows that
    // the sort passed the pointer on.
    ++*static_cast<int*>(context);
    const int32_t x = static_cast<const Rec*>(a)->key, y = static_cast<const Rec*>(b)->key;
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

TEST(KernelHelpers, MergeSortIsStableAndHandsTheContextThrough) {
    // short sorts merge in room on the stack (up to 2 KB, 256 records here), longer ones in
    // room from the heap
    for (int32_t n : {2, 3, 17, 255, 256, 257, 1000}) {
        SCOPED_TRACE(n);
        std::mt19937 rng(9135 + uint32_t(n));
        // With ten possible keys, ties are certain from 11 records on, and only ties can show
        // whether the sort is stable.
        std::uniform_int_distribution<int32_t> key(0, 9);
        std::vector<Rec> recs(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            recs[size_t(i)] = {key(rng), i};
        int calls = 0;
        ASSERT_TRUE(mergeSort(recs.data(), n, sizeof(Rec), byKey, &calls));
        EXPECT_GT(calls, 0);
        for (size_t i = 1; i < recs.size(); ++i) {
            ASSERT_LE(recs[i - 1].key, recs[i].key);
            if (recs[i - 1].key == recs[i].key) {
                ASSERT_LT(recs[i - 1].order, recs[i].order);
            }
        }
    }
    std::vector<int32_t> ints = {5, -3, 7, 7, 0, -3};
    ASSERT_TRUE(mergeSort(ints.data(), int32_t(ints.size()), sizeof(int32_t), compareInts));
    EXPECT_EQ(ints, (std::vector<int32_t>{-3, -3, 0, 5, 7, 7}));
    // A count of zero is a valid request that succeeds, not an error.
    EXPECT_TRUE(mergeSort(ints.data(), 0, sizeof(int32_t), compareInts));
}

TEST(KernelHelpers, CutEventsSortStartsFirstAtEqualCoordinates) {
    // At coordinate 5 an end event stands before a start. Sorted, the event at 2 comes first, then
    // both starts, then the end.
    CutEvent ev[4] = {{5, 0, nullptr}, {5, 1, nullptr}, {2, 0, nullptr}, {5, 1, nullptr}};
    ASSERT_TRUE(mergeSort(ev, 4, sizeof(CutEvent), compareCutEvents));
    EXPECT_EQ(ev[0].coord, 2);
    EXPECT_EQ(ev[1].isStart, 1);
    EXPECT_EQ(ev[2].isStart, 1);
    EXPECT_EQ(ev[3].isStart, 0);
}

TEST(KernelHelpers, BoxListsOverlapWithMargin) {
    GeoBox a{0, 0, 10, 10}, b{15, 0, 20, 10};
    PtrList la, lb;
    la.append(&a);
    lb.append(&b);
    // The gap in x is 15 - 10 = 5. A margin of 4 leaves the boxes apart; a margin of 5 makes them
    // just touch, which counts as overlap.
    EXPECT_FALSE(boxListsOverlap(la, lb, 4));
    EXPECT_TRUE(boxListsOverlap(la, lb, 5));
    GeoBox g = a;
    growBox(&g, b);
    EXPECT_EQ(g.xmax, 20);
    EXPECT_EQ(g.xmin, 0);
    // margins near the coordinate limit do not wrap
    GeoBox c{2000000000, 0, 2000000000, 0}, d{-2000000000, 0, -2000000000, 0};
    PtrList lc, ld;
    lc.append(&c);
    ld.append(&d);
    // The boxes lie 4,000,000,000 apart, twice the margin. Adding 2000000000 to 2000000000 in 32
    // bits would wrap to -294967296.
    EXPECT_FALSE(boxListsOverlap(lc, ld, 2000000000));
}

TEST(KernelHelpers, QuadraticBecomesCubicTwoThirdsTowardsTheControl) {
    double c1x, c1y, c2x, c2y;
    cubicFromQuadratic(0, 0, 50, 100, 100, 0, &c1x, &c1y, &c2x, &c2y);
    EXPECT_NEAR(c1x, 100.0 / 3, 1e-9);
    EXPECT_NEAR(c1y, 200.0 / 3, 1e-9);
    EXPECT_NEAR(c2x, 200.0 / 3, 1e-9);
    EXPECT_NEAR(c2y, 200.0 / 3, 1e-9);
    // a horizontal first tangent
    cubicFromQuadratic(0, 0, 50, 0, 100, 100, &c1x, &c1y, &c2x, &c2y);
    EXPECT_NEAR(c1x, 100.0 / 3, 1e-9);
    EXPECT_NEAR(c1y, 0, 1e-9);
    EXPECT_NEAR(c2x, 200.0 / 3, 1e-9);
    EXPECT_NEAR(c2y, 100.0 / 3, 1e-9);
}

TEST(KernelHelpers, BezierLengthOfAQuarterCircle) {
    const double k = 0.5522847498 * 10000;
    // The cubic only approximates the circle, so the length of about 15,708 is allowed to be off
    // by 10.
    EXPECT_NEAR(bezierLength(10000, 0, 10000, k, k, 10000, 0, 10000), M_PI / 2 * 10000, 10);
    EXPECT_NEAR(bezierLength(0, 0, 1, 0, 2, 0, 3, 0), 3, 1e-12);
}

TEST(KernelHelpers, OverlapLengths) {
    const int32_t a[8] = {0, 0, 300, 600, 700, 600, 1000, 0};
    const int32_t rev[8] = {1000, 0, 700, 600, 300, 600, 0, 0};
    const double len = bezierLength(0, 0, 300, 600, 700, 600, 1000, 0);
    EXPECT_NEAR(bezierOverlapLength(a, a, 2), len, 1e-9);
    EXPECT_NEAR(bezierOverlapLength(a, rev, 2), len, 1e-9);
    const int32_t far[8] = {0, 1000, 300, 1600, 700, 1600, 1000, 1000};
    EXPECT_EQ(bezierOverlapLength(a, far, 10), 0);
    const int32_t s1[4] = {0, 0, 100, 0}, s2[4] = {50, 0, 200, 0};
    EXPECT_NEAR(lineOverlapLength(s1, s2, 2), 50, 1e-12);
    const int32_t s3[4] = {0, 0, 1000, 1000}, s4[4] = {500, 501, 2000, 2001};
    // s4 runs one unit above s3, about 0.71 away and so within the tolerance of 2. The shared
    // stretch goes from (500, 501) to (1000, 1000), hence 500 by 499.
    EXPECT_NEAR(lineOverlapLength(s3, s4, 2), std::hypot(500, 499), 1e-9);
    const int32_t s5[4] = {0, 0, 1000, 0}, s6[4] = {0, 100, 1000, 100};
    EXPECT_EQ(lineOverlapLength(s5, s6, 2), 0);
    // a straight curve on a segment covers its length
    const int32_t flat[8] = {0, 0, 300, 0, 600, 0, 1000, 0};
    EXPECT_NEAR(lineBezierOverlapLength(s5, flat, 2), 1000, 1);
}

TEST(KernelHelpers, LineIntersectionsOfCrossingParallelAndCoincidentLines) {
    double x, y;
    EXPECT_EQ(lineLineIntersection(0, 0, 10, 10, 0, 10, 10, 0, &x, &y, 0.01), 1);
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 5, 1e-12);
    EXPECT_EQ(lineLineIntersection(0, 0, 1, 100, 0, 50, 100, 50, &x, &y, 0.01), 1); // mixed
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, 50, 1e-12);
    EXPECT_EQ(lineLineIntersection(0, 0, 100, 0, 0, 3, 100, 3, &x, &y, 5), 4);
    EXPECT_EQ(lineLineIntersection(0, 0, 100, 0, 0, 3, 100, 3, &x, &y, 2), 0);
    EXPECT_EQ(lineLineIntersection(0, 0, 0, 0, 0, 3, 100, 3, &x, &y, 2), 0);
}

TEST(KernelHelpers, RandomLineIntersectionsAreTheExactRationalPoints) {
    std::mt19937 rng(91351);
    std::uniform_int_distribution<int32_t> coord(-1000000, 1000000);
    for (int n = 0; n < 1000; ++n) {
        int64_t p[8];
        for (auto& v : p)
            v = coord(rng);
        // Cramer's rule in integers: t / d is the position of the crossing along the first line,
        // and d is zero for parallel lines. Rounding enters only in the final division.
        const __int128 d =
            __int128(p[2] - p[0]) * (p[7] - p[5]) - __int128(p[3] - p[1]) * (p[6] - p[4]);
        if (d == 0)
            continue;
        const __int128 t =
            __int128(p[4] - p[0]) * (p[7] - p[5]) - __int128(p[5] - p[1]) * (p[6] - p[4]);
        const long double ex = p[0] + (long double)(p[2] - p[0]) * (long double)t / (long double)d;
        const long double ey = p[1] + (long double)(p[3] - p[1]) * (long double)t / (long double)d;
        if (std::fabs((double)ex) > 1e7 || std::fabs((double)ey) > 1e7)
            continue; // nearly parallel: the point lies far away
        double x, y;
        ASSERT_EQ(
            lineLineIntersection(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &x, &y, 0.01), 1);
        EXPECT_NEAR(x, (double)ex, 0.01);
        EXPECT_NEAR(y, (double)ey, 0.01);
    }
}

TEST(KernelHelpers, CircleConstructionsLandOnBothFigures) {
    double ax, ay, bx, by;
    circleCircleIntersection(0, 0, 10, 12, 5, 8, &ax, &ay, &bx, &by);
    for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        EXPECT_NEAR(std::hypot(x, y), 10, 1e-9);
        EXPECT_NEAR(std::hypot(x - 12, y - 5), 8, 1e-9);
    }
    circleCircleIntersection(0, 0, 5, 8, 0, 5, &ax, &ay, &bx, &by); // horizontal centres
    // Centres 8 apart with equal radii of 5 give x = 4 and y = 3 or -3, since 25 - 16 = 9. Either
    // sign may come first.
    EXPECT_NEAR(ax, 4, 1e-12);
    EXPECT_NEAR(std::fabs(ay), 3, 1e-12);
    lineCircleIntersection(1, 2, 10, -20, 5, 30, -3, &ax, &ay, &bx, &by);
    EXPECT_NEAR(std::hypot(ax - 1, ay - 2), 10, 1e-9);
    EXPECT_NEAR(std::hypot(bx - 1, by - 2), 10, 1e-9);
    EXPECT_GT(ay, by);
    // A line that misses by rounding gives the touching point, never NaN
    lineCircleIntersection(0, 0, 10, 10.0000001, -5, 10.0000001, 5, &ax, &ay, &bx, &by);
    EXPECT_TRUE(std::isfinite(ay) && std::isfinite(by));
    circleCircleIntersection(0, 0, 10, 20.0000001, 0, 10, &ax, &ay, &bx, &by);
    EXPECT_TRUE(std::isfinite(ay) && std::isfinite(by));
    double px, py;
    tangentPoint(0, 0, 5, 3, 4, 7, 1, &px, &py); // slope -3/4 through (3, 4)
    EXPECT_NEAR(px, 3, 1e-9);
    EXPECT_NEAR(py, 4, 1e-9);
    pointOnLargerCircle(0, 0, 3, 10, 0, -7, &px, &py);
    EXPECT_NEAR(px, 3, 1e-12); // radius 7 at (10, 0) is larger: 10 - 7
}

TEST(KernelHelpers, DistanceToNearlyVerticalLinesIsHorizontal) {
    // The line is steep enough to be taken as vertical at the x of its second point, 0.005; the
    // exact x at height 50 would be 0.0025.
    EXPECT_DOUBLE_EQ(distSqToLine(0, 0, 0.005, 100, 3, 50), (3 - 0.005) * (3 - 0.005));
    EXPECT_DOUBLE_EQ(distSqToLine(0, 0, 100, 0.005, 3, 50), (50 - 0.005) * (50 - 0.005));
    EXPECT_NEAR(distSqToLine(0, 0, 10, 10, 0, 10), 50, 1e-9);
}

TEST(KernelHelpers, ArcSweepContainmentFollowsTheTurningSense) {
    // Quarter arc from (10,0) to (0,10) about the origin, counter-clockwise (r < 0)
    EXPECT_TRUE(arcSweepContains(10, 0, 0, 10, 0, 0, -1, 7, 7));
    EXPECT_FALSE(arcSweepContains(10, 0, 0, 10, 0, 0, -1, -7, -7));
    // Turning clockwise, the same end points bound the other three quarters of the circle, so the
    // answers for the two points swap.
    EXPECT_FALSE(arcSweepContains(10, 0, 0, 10, 0, 0, 1, 7, 7));
    EXPECT_TRUE(arcSweepContains(10, 0, 0, 10, 0, 0, 1, -7, -7));
    // A point almost at the centre is outside, although it lies in the direction of the arc's
    // start.
    EXPECT_FALSE(arcSweepContains(10, 0, 0, 10, 0, 0, -1, 0.001, 0));
}
