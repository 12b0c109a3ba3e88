#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

namespace {

std::unique_ptr<LC_Path> polygon(const geo_fixture::IntPts& pts,
                                 LC_Path::Arcs arcs = LC_Path::Arcs::Without) {
    return geo_fixture::heapPolygon(pts, 0, arcs);
}

using geo_fixture::crossPairs;

} // namespace

TEST(LC_CutContacts, NeighbouringStraightSegmentsNeverReportTheirVertex) {
    auto fold = polygon({{0, 0}, {100, 0}, {50, 0}});
    LC_Segment s0(fold.get(), 0), s1(fold.get(), 1);
    double x1, y1, x2, y2;
    int k1, k2;
    s0.intersect(s1, &x1, &y1, &k1, &x2, &y2, &k2);
    EXPECT_EQ(k1, 0);
    EXPECT_EQ(k2, 0);
}

TEST(LC_CutContacts, ArcBulgingPastItsNeighbourMeetsItASecondTime) {
    // An arc from (0,0) over the top to (100,0) about (50,30) (more than a half circle), then a
    // segment from (100,0) steeply back up through the arc to (0,200).
    bool ok = false;
    LC_Path p(LC_Path::Arcs::With, &ok, 4, nullptr);
    p.appendArcPoint(0, 0, PT_START, 0, 0, 0);
    p.appendArcPoint(100, 0, PT_CURVE, 50, 30, 58);
    p.appendArcPoint(0, 200, PT_CORNER, 0, 0, 0);
    p.appendArcPoint(-50, 300, PT_CORNER, 0, 0, 0);
    LC_Segment arc(&p, 0), line(&p, 1);
    double x1, y1, x2, y2;
    int k1, k2;
    arc.intersect(line, &x1, &y1, &k1, &x2, &y2, &k2);
    ASSERT_EQ((k1 != 0) + (k2 != 0), 1);
    const double x = k1 ? x1 : x2, y = k1 ? y1 : y2;
    EXPECT_NEAR(x, 56.5, 0.5); // not the shared vertex (100, 0)
    EXPECT_NEAR(y, 87.0, 1.0);
}

TEST(LC_CutContacts, RangesAndDistancesAlongTheContour) {
    auto a = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    auto b = polygon({{50, -50}, {50, 50}});
    LC_CutPt p(a.get(), 0, b.get(), 0, 50, 0, 1);
    EXPECT_TRUE(p.inSegmentRange(0, 2));
    EXPECT_FALSE(p.inSegmentRange(1, 3));
    EXPECT_TRUE(p.inSegmentRange(3, 1)); // outside [1, 3)
    EXPECT_DOUBLE_EQ(p.distanceTo(0, 2, LC_Path::Heading::Forward), 50 + 100);
    EXPECT_DOUBLE_EQ(p.distanceTo(0, 3, LC_Path::Heading::Backward), 50 + 100);
    EXPECT_DOUBLE_EQ(p.distanceTo(0, 4, LC_Path::Heading::Backward), 50);
}

TEST(LC_CutContacts, OppositeRunAlongASharedEdgeIsResolved) {
    // Two squares sharing the edge x = 1000, walked up by A and down by B
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{1000, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}, {1000, 0}});
    crossPairs(*a, *b);
    ASSERT_NE(a->_table, nullptr);
    a->_table->classifyAll(0);
    b->_table->classifyAll(0);
    int status = -1;
    GeoBox box{1000, 500, 1000, 500};
    const bool resolved = a->_table->resolveContacts(&status, &box);
    EXPECT_TRUE(status == 0 || status == 2);
    // the shared edge's ends are where the contours part; what lies between is cut off and
    // its sides marked used
    int used = 0;
    for (int32_t i = 0; i < a->_table->count; ++i)
        for (LC_CutPt* q = a->_table->heads[i]; q; q = a->_table->successor(q, i))
            used += q->usedOn(0) + q->usedOn(1);
    EXPECT_EQ(resolved, used > 0);
}

TEST(LC_CutContacts, ACutPointInsideALoopCutOffIsNotResolvedAgain) {
    // A triangle runs up x = 0 and right along y = 2000; a square on its upper half runs
    // back along both. The shared run turns at (0, 2000), whose cut point lies inside the loop
    // the first resolution cuts off. The triangle's diagonal crosses the square's bottom edge
    // at (500, 1000): that crossing stays listed and unused.
    auto t = polygon({{0, 0}, {0, 2000}, {1000, 2000}, {0, 0}});
    auto s = polygon({{0, 1000}, {1000, 1000}, {1000, 2000}, {0, 2000}, {0, 1000}});
    crossPairs(*t, *s);
    ASSERT_NE(t->_table, nullptr);
    t->_table->classifyAll(0);
    s->_table->classifyAll(0);
    int status = -1;
    GeoBox box{0, 1000, 0, 1000};
    EXPECT_TRUE(t->_table->resolveContacts(&status, &box));
    EXPECT_EQ(status, 0);
    int crossings = 0, turns = 0;
    for (int32_t i = 0; i < t->_table->count; ++i)
        for (LC_CutPt* q = t->_table->heads[i]; q; q = t->_table->successor(q, i)) {
            if (q->x == 500 && q->y == 1000) {
                ++crossings;
                EXPECT_FALSE(q->usedOn(0) || q->usedOn(1));
            }
            turns += q->x == 0 && q->y == 2000;
        }
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(turns, 0);
}

TEST(LC_CutContacts, FindNearestCutLooksWithinTheRadius) {
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}});
    crossPairs(*a, *b);
    int32_t s = 1, t = 0;
    // the window is built from the contour points within the radius of the search point
    LC_CutPt* q = a->_table->findNearestCut(1000, 510, &s, b.get(), &t, 600, nullptr,
                                            LC_CutTable::AtStop::ForgetEarlier);
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(q->y, 500);
    EXPECT_EQ(s, 1);
    s = 1;
    t = 0;
    EXPECT_EQ(a->_table->findNearestCut(1000, 510, &s, b.get(), &t, 140, nullptr,
                                        LC_CutTable::AtStop::ForgetEarlier),
              nullptr); // segment start (1000, 0) lies outside: empty window
}

TEST(LC_CutContacts, SwallowTailAtAMarkedCornerIsCutOff) {
    // An outline with a small loop at a marked corner: the edges into and out of the corner
    // cross each other just before it.
    bool ok = false;
    LC_Path p(LC_Path::Arcs::Without, &ok, 8, nullptr);
    p.appendPoint(0, 0, PT_START);
    p.appendPoint(1000, 0, PT_CORNER);
    p.appendPoint(990, -20, PT_MARKED); // the corner, just past the bottom edge
    p.appendPoint(970, 60, PT_CORNER);  // crosses the bottom edge at (985, 0)
    p.appendPoint(970, 1000, PT_CORNER);
    p.appendPoint(0, 1000, PT_CORNER);
    p.appendPoint(0, 0, PT_CORNER);
    p.computeEnclosing();
    p.computeArea();
    crossPairs(p, p);
    ASSERT_NE(p._table, nullptr);
    const int32_t before = p._table->size();
    EXPECT_GE(before, 2); // both listings of the self-crossing
    p._table->classifyAll(0);
    EXPECT_EQ(p.trimCornerLoops(0, p._number - 1, 100), 0);
    // the loop's crossing is marked used on one side at least
    bool used = false;
    for (int32_t i = 0; i < p._table->count; ++i)
        for (LC_CutPt* q = p._table->heads[i]; q; q = p._table->successor(q, i))
            used = used || q->usedOn(0) || q->usedOn(1);
    EXPECT_TRUE(used);
}

TEST(LC_CutContacts, RandomContoursAlwaysEndWithAStatus) {
    std::mt19937 rng(91421);
    std::uniform_int_distribution<int32_t> coord(0, 2000);
    for (int run = 0; run < 60; ++run) {
        std::vector<std::pair<int32_t, int32_t>> pa, pb;
        const int na = 4 + run % 9, nb = 3 + run % 7;
        for (int i = 0; i < na; ++i)
            pa.push_back({coord(rng) / 100 * 100, coord(rng) / 100 * 100}); // shared grid
        pa.push_back(pa.front());
        for (int i = 0; i < nb; ++i)
            pb.push_back({coord(rng) / 100 * 100, coord(rng) / 100 * 100});
        pb.push_back(pb.front());
        auto a = polygon(pa);
        auto b = polygon(pb);
        for (int32_t i = 1; i + 1 < a->_number; i += 2)
            a->typ[i] = PT_MARKED;
        crossPairs(*a, *a);
        crossPairs(*b, *b);
        crossPairs(*a, *b);
        for (LC_Path* p : {a.get(), b.get()})
            if (p->_table)
                p->_table->classifyAll(0);
        int status = -1;
        GeoBox box{1, 1, 0, 0};
        if (a->_table) {
            a->_table->resolveContacts(&status, &box);
            EXPECT_TRUE(status == 0 || status == 2) << run;
            EXPECT_EQ(a->trimCornerLoops(0, a->_number - 1, 50), 0);
        }
    }
}

TEST(LC_CutContacts, ArcContainsPointsUpToTheTolerance) {
    // A quarter arc of radius 1000 about the origin from (1000, 0) to (0, 1000).
    bool ok = false;
    LC_Path p(LC_Path::Arcs::With, &ok, 3, nullptr);
    p.appendArcPoint(1000, 0, PT_START, 0, 0, 0);
    p.appendArcPoint(0, 1000, PT_CORNER, 0, 0, -1000);
    LC_Segment s(&p, 0);
    struct Case {
        double x, y, tol;
        bool on;
    };
    const Case cases[] = {
        {600, 800, 0.5, true},          // on the arc
        {603, 804, 5, true},            // exactly |r| + tol away
        {603.0006, 804.0008, 5, false}, // |r| + tol + 0.001
        {597, 796, 5, true},            // |r| - tol
        {596.9994, 795.9992, 5, false}, // |r| - tol - 0.001
        {1200, 1200, 5, false},         // outside the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(s.containsPoint(c.x, c.y, c.tol), c.on);
    }
}

TEST(LC_CutContacts, SingleMarkedCornerOfAWideOutlineCutsWithinTenTimesTheWidth) {
    // The edge leaving the marked corner (9980, -b) crosses the bottom edge just before it;
    // with width 100 the loop goes only when that crossing lies within 1000 of the corner.
    for (const int32_t b : {900, 1100}) {
        SCOPED_TRACE(b);
        bool ok = false;
        LC_Path p(LC_Path::Arcs::Without, &ok, 8, nullptr);
        p.appendPoint(0, 0, PT_START);
        p.appendPoint(10000, 0, PT_CORNER);
        p.appendPoint(9980, -b, PT_MARKED);
        p.appendPoint(9960, 50, PT_CORNER);
        p.appendPoint(9960, 5000, PT_CORNER);
        p.appendPoint(0, 5000, PT_CORNER);
        p.appendPoint(0, 0, PT_CORNER);
        p.computeEnclosing();
        p.computeArea();
        crossPairs(p, p);
        ASSERT_NE(p._table, nullptr);
        p._table->classifyAll(0);
        EXPECT_EQ(p.trimCornerLoops(0, p._number - 1, 100), 0);
        bool used = false;
        for (int32_t i = 0; i < p._table->count; ++i)
            for (LC_CutPt* q = p._table->heads[i]; q; q = p._table->successor(q, i))
                used = used || q->usedOn(0) || q->usedOn(1);
        EXPECT_EQ(used, b < 1000);
    }
}
