#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_Path> contour(const std::vector<Pt>& pts,
                                 LC_Path::Arcs arcs = LC_Path::Arcs::Without) {
    return geo_fixture::heapContour(pts, 4, arcs);
}

std::unique_ptr<LC_Path> square(int32_t s) {
    return contour({{0, 0, PT_START},
                    {s, 0, PT_CORNER},
                    {s, s, PT_CORNER},
                    {0, s, PT_CORNER},
                    {0, 0, PT_CORNER}});
}

constexpr double kHuge = 1e18;

// Records every self-crossing of the contour in its cut table and classifies them.
void selfCrossings(LC_Path& a) {
    geo_fixture::crossPairs(a, a);
    if (a._table)
        a._table->classifyAll(0);
}

bool anyUsed(const LC_Path& p) {
    bool used = false;
    for (int32_t i = 0; p._table && i < p._table->count; ++i)
        for (LC_CutPt* q = p._table->heads[i]; q; q = p._table->successor(q, i))
            used = used || q->usedOn(0) || q->usedOn(1);
    return used;
}

} // namespace

TEST(DistanceAlong, EmptyWindowAndVertexPhase) {
    auto sq = square(1000);
    int32_t nearest = -1;
    EXPECT_EQ(sq->distanceAlong(2, 2, LC_Path::Heading::Forward, &kHuge, 5, 5, &nearest), 2e9);
    EXPECT_EQ(nearest, 2);
    // 3 units from vertex 1: 9, the segment phase is skipped.
    EXPECT_EQ(sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &kHuge, 1003, 0, &nearest), 9);
    EXPECT_EQ(nearest, 1);
    // About 6 units from vertex 0 and 1 unit from the bottom edge's interior: 1.
    EXPECT_EQ(sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &kHuge, 6, 1, &nearest), 1);
    EXPECT_EQ(nearest, 0);
}

TEST(DistanceAlong, WindowEndsAtTheRadius) {
    auto sq = square(1000);
    int32_t nearest = -1;
    // Radius 500: the window from vertex 0 ends at vertex 1 (1000 away); the far edge at
    // x = 1000 between vertices 1 and 2 is out of the window.
    const double r2 = 500.0 * 500.0;
    const double d = sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &r2, 990, 500, &nearest);
    EXPECT_GT(d, 100);
    // Backwards from vertex 2 with a wide radius the right edge is found.
    EXPECT_EQ(sq->distanceAlong(2, 0, LC_Path::Heading::Backward, &kHuge, 990, 500, &nearest), 100);
    EXPECT_EQ(nearest, 1);
    // Backwards from == to: nearest is the vertex before.
    EXPECT_EQ(sq->distanceAlong(3, 3, LC_Path::Heading::Backward, &kHuge, 990, 500, &nearest), 2e9);
    EXPECT_EQ(nearest, 2);
}

TEST(DistanceAlong, ArcSegments) {
    bool ok = false;
    auto c = std::make_unique<LC_Path>(LC_Path::Arcs::Without, &ok, 40, nullptr);
    for (int a = 0; a < 360; a += 30) {
        const double t = a * M_PI / 180;
        c->appendArcPoint(int32_t(std::lround(5000 * std::cos(t))),
                          int32_t(std::lround(5000 * std::sin(t))), a == 0 ? PT_START : PT_CURVE, 0,
                          0, 0);
    }
    c->appendArcPoint(5000, 0, PT_CURVE, 0, 0, 0);
    ASSERT_TRUE(c->fitArcs());
    int32_t nearest = -1;
    // A point 100 inside the circle at 45 degrees: about 100 from the arcs.
    const double q = 4900 / std::sqrt(2.0);
    const double d = c->distanceAlong(0, c->_number - 2, LC_Path::Heading::Forward, &kHuge,
                                      int32_t(std::lround(q)), int32_t(std::lround(q)), &nearest);
    EXPECT_NEAR(std::sqrt(d), 100, 8);
}

TEST(ClosestApproach, StartsFromTheTolerance) {
    auto a = square(1000);
    // b runs parallel to a's bottom edge 12 units below it.
    auto b = contour({{0, -12, PT_START},
                      {1000, -12, PT_CORNER},
                      {1000, -500, PT_CORNER},
                      {0, -500, PT_CORNER},
                      {0, -12, PT_CORNER}});
    int32_t nearest = -1, x = 0, y = 0;
    const double tol5 = 5, tol12 = 13;
    // tol 5 starts from 200 (25 is below 100): the 144 approach counts.
    EXPECT_EQ(
        b->closestApproach(*a, 0, 3, LC_Path::Heading::Forward, &kHuge, &tol5, &nearest, &x, &y),
        144);
    EXPECT_EQ(y, -12);
    // tol 13 starts from 169: still found; with b 15 below (225) it is not.
    EXPECT_EQ(
        b->closestApproach(*a, 0, 3, LC_Path::Heading::Forward, &kHuge, &tol12, &nearest, &x, &y),
        144);
    auto far = contour({{0, -15, PT_START},
                        {1000, -15, PT_CORNER},
                        {1000, -500, PT_CORNER},
                        {0, -500, PT_CORNER},
                        {0, -15, PT_CORNER}});
    x = y = 77;
    EXPECT_EQ(
        far->closestApproach(*a, 0, 3, LC_Path::Heading::Forward, &kHuge, &tol12, &nearest, &x, &y),
        169);
    EXPECT_EQ(x, 77) << "no candidate taken";
}

TEST(DropMarkedCorners, Table) {
    auto open = contour({{0, 0, PT_START}, {100, 0, PT_CORNER}, {200, 50, PT_CORNER}});
    EXPECT_FALSE(open->dropMarkedCorners());
    EXPECT_EQ(open->_number, 3);
    auto marked = contour({{0, 0, PT_START},
                           {100, 0, PT_MARKED},
                           {90, 20, PT_MARKED},
                           {200, 50, PT_CORNER},
                           {300, 60, PT_MARKED}});
    ASSERT_TRUE(marked->dropMarkedCorners());
    ASSERT_EQ(marked->_number, 2);
    EXPECT_EQ(marked->x[1], 200);
    EXPECT_EQ(marked->kindAt(1), PT_CORNER);
    // Closed, with the closing point marked: point 0 goes too and the contour closes again.
    auto closed = contour({{0, 0, PT_START},
                           {1000, 0, PT_CORNER},
                           {1000, 1000, PT_MARKED},
                           {1000, 1010, PT_MARKED},
                           {0, 1000, PT_CORNER},
                           {-5, -5, PT_CORNER},
                           {0, 0, PT_MARKED}});
    ASSERT_TRUE(closed->isClosed());
    ASSERT_TRUE(closed->dropMarkedCorners());
    EXPECT_TRUE(closed->isClosed());
    EXPECT_EQ(closed->kindAt(0), PT_START);
    EXPECT_EQ(closed->x[0], 1000);
    EXPECT_EQ(closed->_number, 4);
    // With arcs the arcs are refitted.
    auto withArcs = contour({{0, 0, PT_START},
                             {1000, 0, PT_MARKED},
                             {2000, 500, PT_CURVE},
                             {3000, 700, PT_CURVE},
                             {4000, 500, PT_CURVE},
                             {5000, 0, PT_CORNER}},
                            LC_Path::Arcs::With);
    ASSERT_TRUE(withArcs->dropMarkedCorners());
    int joins = 0;
    for (int32_t i = 0; i < withArcs->_number; ++i)
        joins += withArcs->kindAt(i) == PT_ARC_JOIN;
    EXPECT_GT(joins, 0);
}

TEST(TrimArcCornerLoops, SwallowTailAtAMarkedCorner) {
    // The edges into and out of the marked corner cross just before it.
    for (const double width : {100.0, 0.5}) {
        auto p = contour({{0, 0, PT_START},
                          {1000, 0, PT_CORNER},
                          {990, -20, PT_MARKED},
                          {970, 60, PT_CORNER},
                          {970, 1000, PT_CORNER},
                          {0, 1000, PT_CORNER},
                          {0, 0, PT_CORNER}},
                         LC_Path::Arcs::With);
        selfCrossings(*p);
        ASSERT_NE(p->_table, nullptr);
        EXPECT_EQ(p->trimArcCornerLoops(0, p->_number - 1, width), 0);
        // Width 100: the crossing at (985, 0) lies within 1000 of the corner and is cut;
        // width 0.5 (tolerance 5): it is too far.
        EXPECT_EQ(anyUsed(*p), width > 1) << width;
    }
}

TEST(TrimArcCornerLoops, StrokeOutlineOfAnInnerCorner) {
    // The inner side of a stroke around a right angle: offsetStretch marks the two points of
    // the inner join, whose offset lines cross; the loop closes near them.
    bool ok = false;
    auto src = contour({{0, 0, PT_START}, {10000, 0, PT_CORNER}, {10000, 10000, PT_CORNER}},
                       LC_Path::Arcs::With);
    std::vector<uint8_t> block(1 << 20);
    MemPool pool;
    pool.buffer = block.data();
    pool.capacity = int32_t(block.size());
    double limit = 0.5;
    bool clean = true;
    LC_Path* o = src->offsetStretch(1000, 1000, LC_Path::OffsetSide::Left, 0, &limit,
                                    LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 2,
                                    &clean, &ok, &pool);
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    // Close it into an outline through points far on the outer side.
    ASSERT_TRUE(o->growCapacity(4));
    o->appendArcPoint(12000, 10000, PT_CORNER, 0, 0, 0);
    o->appendArcPoint(12000, -2000, PT_CORNER, 0, 0, 0);
    o->appendArcPoint(0, -2000, PT_CORNER, 0, 0, 0);
    o->appendArcPoint(o->x[0], o->y[0], PT_CORNER, 0, 0, 0);
    ASSERT_TRUE(o->isClosed());
    o->computeEnclosing();
    o->computeArea();
    selfCrossings(*o);
    ASSERT_NE(o->_table, nullptr);
    EXPECT_EQ(o->trimArcCornerLoops(0, o->_number - 1, 1000), 0);
    EXPECT_TRUE(anyUsed(*o));
    // Marked corners then go, the crossing points stay for the tracing.
    EXPECT_TRUE(o->dropMarkedCorners());
}

TEST(DistanceQueries, SeededRandomRunsStayInRange) {
    std::mt19937 rng(808);
    std::uniform_int_distribution<int32_t> huge(-2000000000, 2000000000);
    std::uniform_int_distribution<int32_t> local(-3000, 3000);
    for (int trial = 0; trial < 200; ++trial) {
        const bool big = trial % 3 == 0;
        auto c = [&]() { return big ? huge(rng) : local(rng); };
        std::vector<Pt> pa, pb;
        const int na = 2 + trial % 20, nb = 2 + trial % 13;
        for (int k = 0; k < na; ++k)
            pa.push_back({c(), c(), k == 0 ? PT_START : (k % 3 ? PT_CORNER : PT_CURVE)});
        pa.push_back({pa[0].x, pa[0].y, PT_CURVE});
        for (int k = 0; k < nb; ++k)
            pb.push_back({c(), c(), k == 0 ? PT_START : PT_MARKED});
        auto a = contour(pa, LC_Path::Arcs::With);
        auto b = contour(pb, LC_Path::Arcs::With);
        a->fitArcs();
        const double r2 = trial % 2 ? kHuge : 1e6;
        const double tol = trial % 20;
        int32_t nearest = 0, x = 0, y = 0;
        const int32_t from = int32_t(rng() % uint32_t(a->_number));
        const int32_t to = int32_t(rng() % uint32_t(a->_number));
        const double d = a->distanceAlong(
            from, to, (trial % 2 == 0) ? LC_Path::Heading::Forward : LC_Path::Heading::Backward,
            &r2, c(), c(), &nearest);
        EXPECT_GE(d, 0);
        EXPECT_GE(nearest, -1);
        EXPECT_LT(nearest, a->_number);
        const double e = b->closestApproach(
            *a, from, to, (trial % 3 == 0) ? LC_Path::Heading::Forward : LC_Path::Heading::Backward,
            &r2, &tol, &nearest, &x, &y);
        EXPECT_GE(e, 0);
        b->dropMarkedCorners();
        EXPECT_LE(b->_number, b->_max);
    }
}

// Squared distances to the outline beyond 2^31 (points over 46 mm away) are exact, for the
// nearest vertex and the nearest edge, arc and Bezier contours alike.
TEST(NearestSegment, FarPointsGetTheirOwnDistance) {
    const struct Case {
        double px, py, expected;
    } cases[] = {
        {500, 400, 400.0 * 400.0},                  // inside, nearest the bottom edge
        {500, -100000, 1e10},                       // below the bottom edge
        {1000 + 200000, 500, 4e10},                 // right of the right edge
        {-300000, -400000, 2.5e11},                 // beyond the corner at the origin
        {1000 + 1500000000.0, 1000, 1.5e9 * 1.5e9}, // at the far end of the coordinate range
    };
    for (LC_Path::Arcs arcs : {LC_Path::Arcs::Without, LC_Path::Arcs::With}) {
        auto sq = contour({{0, 0, PT_START},
                           {1000, 0, PT_CORNER},
                           {1000, 1000, PT_CORNER},
                           {0, 1000, PT_CORNER},
                           {0, 0, PT_CORNER}},
                          arcs);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "arcs " << (arcs == LC_Path::Arcs::With) << " at "
                                            << c.px << "," << c.py);
            int32_t index = -1;
            EXPECT_DOUBLE_EQ(sq->nearestSegment(c.px, c.py, &index), c.expected);
        }
    }
}
