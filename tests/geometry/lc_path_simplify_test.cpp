/*
 * Checks that simplification takes narrow spikes out of a contour and leaves its real corners,
 * closure, area, marks and fitted arcs intact. The small cases ask simplifyAt about one vertex,
 * where the verdict depends on the angle, the lengths of the two arms, the tolerance and the kind
 * of the neighbour. The larger ones run simplify over a whole contour and can hand it a set, which
 * receives the pieces cut off and is emptied by the test afterwards. Seeded random contours close
 * the file, judged by nothing more than a point count that stays within the contour's capacity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_Path> contour(const std::vector<Pt>& pts,
                                 LC_Path::Arcs arcs = LC_Path::Arcs::Without) {
    return geo_fixture::heapContour(pts, 4, arcs);
}

// Rounding to whole units moves the angles of the table slightly: an arm of 198 at 8 degrees ends
// at (196, 28), which is 8.1 degrees. A case placed close to a threshold has to allow for that.
Pt at(double x, double y, int kind = PT_CORNER) {
    return {int32_t(std::lround(x)), int32_t(std::lround(y)), kind};
}

bool hasPoint(const LC_Path& p, int32_t x, int32_t y) {
    for (int32_t i = 0; i < p._number; ++i)
        if (p.x[i] == x && p.y[i] == y)
            return true;
    return false;
}

} // namespace

// Three-point open contours P, V, N: the back arm along +x, the forward arm turned by the
// angle, so that the angle at V is exactly the given one.
TEST(SimplifyAt, SpikeTable) {
    struct Case {
        const char* name;
        double angleDeg, armP, armN;
        int kindN;
        int32_t tol;
        bool removed;
    };
    // With equal arms the width of a sliver is the gap between P and N: 600 units at 1.3 degrees
    // open to about 14 and the vertex goes, 700 units at 3 degrees open to about 37 and it stays.
    const Case cases[] = {
        {"hairpin back onto the start", 0.2, 1000, 1000, PT_CORNER, 0, true},
        {"right angle", 90, 1000, 1000, PT_CORNER, 1000, false},
        {"30 degrees", 30, 100, 100, PT_CURVE, 5000, false},
        {"15 degrees, tolerance 0", 15, 2000, 2000, PT_CORNER, 0, false},
        {"8 degrees, one arm ten times the other", 8, 2000, 198, PT_CORNER, 0, true},
        {"8 degrees, arms 2:1", 8, 2000, 1000, PT_CORNER, 0, false},
        {"8 degrees, short arm a curve point", 8, 2000, 198, PT_CURVE, 0, false},
        {"12 degrees beside a curve point, short arm below 3F", 12, 2000, 250, PT_CURVE, 1000,
         true},
        {"12 degrees beside a curve point, short arm above 4F", 12, 2000, 450, PT_CURVE, 1000,
         false},
        {"12 degrees beside a corner: the 5x rule needs 10 degrees", 12, 2000, 250, PT_CORNER, 1000,
         false},
        {"thin sliver far from both neighbours", 1.3, 600, 600, PT_CORNER, 0, true},
        {"thick sliver far from both neighbours", 3, 700, 700, PT_CORNER, 0, false},
        // Below 1.25 degrees the width decides too: 1.1 degrees over 150,000 units is a sliver
        // 2,900 units wide (a spike of a boolean's result, real area), 0.5 degrees over 1,000
        // units one of 9.
        {"narrow but long sliver far from both neighbours", 1.1, 150000, 150000, PT_CORNER, 0,
         false},
        {"narrow short sliver far from both neighbours", 0.5, 1000, 1000, PT_CORNER, 0, true},
    };
    for (const Case& c : cases) {
        const double a = c.angleDeg * M_PI / 180;
        // Index 1 is V at the origin, and neither neighbour lies there, so finding (0, 0) later
        // means that V itself is still present.
        auto p = contour({at(c.armP, 0, PT_START), at(0, 0),
                          at(c.armN * std::cos(a), c.armN * std::sin(a), c.kindN)});
        ASSERT_EQ(p->_number, 3) << c.name;
        EXPECT_EQ(p->simplifyAt(1, c.tol, nullptr, LC_Path::CollectCuts::WhenRemoved), c.removed)
            << c.name;
        EXPECT_EQ(p->_number, c.removed ? 2 : 3) << c.name;
        // The second operand limits this check to the cases that expect a removal; where V stays,
        // the expression is false whatever hasPoint finds.
        EXPECT_FALSE(hasPoint(*p, 0, 0) && c.removed) << c.name;
    }
}

TEST(SimplifyAt, VertexBetweenItsNeighboursIsNoSpike) {
    // The path runs on through V, 3 units off the straight line, so the angle is close to 180
    // degrees and even a tolerance of 1000 must not remove it.
    auto p = contour({{0, 0, PT_START}, {500, 3, PT_CORNER}, {1000, 0, PT_CORNER}});
    EXPECT_FALSE(p->simplifyAt(1, 1000, nullptr, LC_Path::CollectCuts::WhenRemoved));
    // Neighbours within 10 of each other: always a candidate.
    auto q = contour({{0, 0, PT_START}, {400, 400, PT_CORNER}, {8, -9, PT_CORNER}});
    // The neighbours differ by 8 in x and 9 in y, about 12 in a straight line, so the limit of 10
    // applies to each axis.
    EXPECT_TRUE(q->simplifyAt(1, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
}

TEST(Simplify, SquareLosesHairpinKeepsCorners) {
    auto sq = contour({{0, 0, PT_START},
                       {5000, 0, PT_CORNER},
                       {5000, -1000, PT_CORNER},
                       {5004, 0, PT_CORNER},
                       {10000, 0, PT_CORNER},
                       {10000, 10000, PT_CORNER},
                       {0, 10000, PT_CORNER},
                       {0, 0, PT_CORNER}});
    LC_PathSet slivers;
    ASSERT_TRUE(sq->simplify(0, &slivers, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_FALSE(hasPoint(*sq, 5000, -1000));
    for (auto [x, y] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}})
        EXPECT_TRUE(hasPoint(*sq, x, y)) << x << "," << y;
    EXPECT_TRUE(sq->isClosed());
    // The stored area counts millions of square units: 10000 by 10000 gives 100. The spike's own
    // triangle, 4 wide and 1000 high, is worth 0.002 and disappears in the tolerance, so the point
    // and box checks have to prove the removal.
    EXPECT_NEAR(sq->_area, 100, 0.01);
    // The box reached down to -1000 with the spike; 0 shows that it was brought up to date after
    // the removal.
    EXPECT_EQ(sq->_encl_area.ymin, 0);
    ASSERT_EQ(slivers.count, 1);
    LC_Path* s = static_cast<LC_Path*>(slivers.first->item);
    // The piece cut off is a two-point contour whose second point is the tip of the spike.
    EXPECT_EQ(s->_number, 2);
    EXPECT_EQ(s->y[1], -1000);
    slivers.clear(true);
    // Nothing to remove: false, unchanged.
    EXPECT_FALSE(sq->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
}

TEST(Simplify, SpikeAtTheClosingPoint) {
    // The spike is point 0 itself.
    auto p = contour(geo_fixture::seamSpikeSquare());
    ASSERT_TRUE(p->isClosed());
    // A closed contour holds its first point twice, so removing point 0 has to replace both ends
    // with the same new point and give the new first one the start kind.
    ASSERT_TRUE(p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_FALSE(hasPoint(*p, 5000, -3000));
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(p->kindAt(0), PT_START);
    EXPECT_NEAR(p->_area, 100, 0.1);
}

TEST(Simplify, MarkedCornersBesideASpike) {
    // Neighbour marked, spike not: the mark stays.
    auto a = contour({{0, 0, PT_START},
                      {2000, 0, PT_MARKED},
                      {4000, 0, PT_CORNER},
                      {2001, 5, PT_CORNER},
                      {2000, 2000, PT_CORNER}});
    ASSERT_TRUE(a->simplifyAt(2, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_EQ(a->kindAt(1), PT_MARKED);
    // Spike marked and both neighbours marked: the nearer one loses its mark.
    auto b = contour({{0, 0, PT_START},
                      {2000, 0, PT_MARKED},
                      {4000, 0, PT_MARKED},
                      {2004, 6, PT_MARKED},
                      {2000, 2000, PT_CORNER}});
    // Three marks go in and one must remain: the spike takes its own along, and the neighbour at
    // (2004, 6), 1996 units away against 2000, gives up the other.
    ASSERT_TRUE(b->simplifyAt(2, 0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    int marked = 0;
    for (int32_t i = 0; i < b->_number; ++i)
        marked += b->kindAt(i) == PT_MARKED;
    EXPECT_EQ(marked, 1);
}

TEST(Simplify, ArcContourDropsJunctionsAndRefits) {
    bool ok = false;
    auto p = std::make_unique<LC_Path>(LC_Path::Arcs::Without, &ok, 64, nullptr);
    for (int a = 0; a < 360; a += 15) {
        const double t = a * M_PI / 180;
        p->appendArcPoint(int32_t(std::lround(20000 * std::cos(t))),
                          int32_t(std::lround(20000 * std::sin(t))), a == 0 ? PT_START : PT_CURVE,
                          0, 0, 0);
        // The point (0, 20000) has just been appended, so the tip stands 6000 units straight out
        // of the circle and the next point returns to within 3 units of the base.
        if (a == 90) // a spike out of the circle
            p->appendArcPoint(0, 26000, PT_CORNER, 0, 0, 0);
        if (a == 90)
            p->appendArcPoint(3, 20000, PT_CORNER, 0, 0, 0);
    }
    p->appendArcPoint(20000, 0, PT_CURVE, 0, 0, 0);
    p->computeEnclosing();
    p->computeArea();
    ASSERT_TRUE(p->fitArcs());
    int joins = 0;
    for (int32_t i = 0; i < p->_number; ++i)
        joins += p->kindAt(i) == PT_ARC_JOIN;
    // Without arc joins before the call, the counts taken after it would say nothing about
    // refitting.
    ASSERT_GT(joins, 10);
    ASSERT_TRUE(p->simplify(0, nullptr, LC_Path::CollectCuts::WhenRemoved));
    EXPECT_FALSE(hasPoint(*p, 0, 26000));
    ASSERT_TRUE(p->hasArcs());
    int joinsAfter = 0, arcs = 0;
    for (int32_t i = 0; i < p->_number; ++i) {
        joinsAfter += p->kindAt(i) == PT_ARC_JOIN;
        arcs += p->r[i] != 0;
    }
    EXPECT_GT(joinsAfter, 10);
    EXPECT_GT(arcs, 20);
    // The spike reached 26000. A bound just above the radius of 20000 also catches a refitted arc
    // that bulges where the spike was.
    EXPECT_LE(p->_encl_area.ymax, 20100);
}

TEST(Simplify, SeededRandomContoursEndCleanly) {
    std::mt19937 rng(4242);
    // Two such coordinates can lie 4,000,000,000 apart, which no 32-bit difference holds; the tiny
    // contours further down provoke coincident and nearly coincident points instead.
    std::uniform_int_distribution<int32_t> coord(-2000000000, 2000000000);
    std::uniform_int_distribution<int32_t> small(-30, 30);
    std::uniform_int_distribution<int> kind(0, 3);
    const int kinds[] = {PT_CORNER, PT_CURVE, PT_MARKED, PT_CORNER};
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Pt> pts;
        const int n = 3 + trial % 40;
        const bool tiny = trial % 3 == 0;
        for (int k = 0; k < n; ++k)
            pts.push_back({tiny ? small(rng) : coord(rng), tiny ? small(rng) : coord(rng),
                           k == 0 ? PT_START : kinds[kind(rng)]});
        pts.push_back({pts[0].x, pts[0].y, PT_CORNER});
        auto p = contour(pts, trial % 2 == 0 ? LC_Path::Arcs::With : LC_Path::Arcs::Without);
        LC_PathSet set;
        // The tolerance cycles through 0, 100, 200, 300 and 400. The answer is ignored, since a
        // random contour may or may not contain a spike.
        p->simplify(trial % 5 * 100, &set, LC_Path::CollectCuts::WhenRemoved);
        EXPECT_GE(p->_number, 0);
        EXPECT_LE(p->_number, p->_max);
        set.clear(true);
    }
}
