#include "geometry/lc_cut_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/tangent_relations.h"

namespace {

using geo_fixture::heapPolygon;

using geo_fixture::crossPairs;

// A start point and corners.
geo_fixture::KindPts corners(const geo_oracle::IntPts& pts) {
    geo_fixture::KindPts out;
    for (size_t i = 0; i < pts.size(); ++i)
        out.push_back({pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER});
    return out;
}

} // namespace

TEST(LC_CutTable, TwoCrossingSquaresGetTwoCrossingsInBothTables) {
    auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = heapPolygon({{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}});
    crossPairs(*a, *b);
    ASSERT_NE(a->_table, nullptr);
    ASSERT_NE(b->_table, nullptr);
    EXPECT_EQ(a->_table->size(), 2);
    EXPECT_EQ(b->_table->size(), 2);
    a->_table->classifyAll(0);
    b->_table->classifyAll(0);
    EXPECT_EQ(a->_table->size(), 2);
    int32_t i = -1;
    LC_CutPt* first = a->_table->nextListHead(&i);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(i, 1); // (1000, 500) on the right edge
    EXPECT_EQ(first->kind, CUT_CROSSING);
    EXPECT_DOUBLE_EQ(first->x, 1000);
    EXPECT_DOUBLE_EQ(first->y, 500);
    LC_CutPt* second = a->_table->nextCut(first, &i);
    EXPECT_EQ(i, 2);
    EXPECT_DOUBLE_EQ(second->x, 500);
    // wrapping walk
    EXPECT_EQ(a->_table->nextCut(second, &i), first);
    EXPECT_EQ(a->_table->prevCut(first, &i), second);
    EXPECT_TRUE(a->_table->hasForeignHead());
    EXPECT_FALSE(a->_table->hasSelfHead());
    // arriving on A's right edge upwards and switching to B, which runs east: a right turn
    EXPECT_EQ(first->crossDirection(first->sideOf(a.get(), 1), LC_CutPt::CrossTest::Strict), 1);
}

// Without a pool the cut points are on the heap and shared by both tables: deleting one
// contour's table leaves the other's cut points whole, and the last table frees them (the
// sanitizer build sees a read after free or a leak otherwise).
TEST(LC_CutTable, HeapCutPointsLiveWhileEitherTableHoldsThem) {
    struct Case {
        const char* name;
        bool deleteA; // which table goes first
        bool bezier;
    };
    const Case cases[] = {{"A's table first", true, false},
                          {"B's table first", false, false},
                          {"Bezier, A's table first", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const geo_oracle::IntPts pa = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        const geo_oracle::IntPts pb = {
            {500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}};
        std::unique_ptr<LC_Path> a, b;
        if (c.bezier) {
            a = geo_fixture::heapBezier(corners(pa), 0, geo_fixture::Fill::Add);
            b = geo_fixture::heapBezier(corners(pb), 0, geo_fixture::Fill::Add);
        } else {
            a = heapPolygon(pa);
            b = heapPolygon(pb);
        }
        ASSERT_TRUE(a->createCutTable() && b->createCutTable());
        bool ok = false;
        ASSERT_EQ(a->findCuts({.findAll = true}, &ok, b.get(), 1000), 2);
        ASSERT_TRUE(ok);
        LC_Path* gone = c.deleteA ? a.get() : b.get();
        LC_Path* kept = c.deleteA ? b.get() : a.get();
        gone->deleteCutTable();
        ASSERT_NE(kept->_table, nullptr);
        std::vector<std::pair<double, double>> seen;
        int32_t i = -1;
        LC_CutPt* p = kept->_table->nextListHead(&i);
        for (int n = 0; p && n < 2; ++n, p = kept->_table->nextCut(p, &i)) {
            seen.push_back({p->x, p->y});
            EXPECT_EQ(p->kind, CUT_CROSSING);
            EXPECT_TRUE(p->path[0] == gone || p->path[1] == gone);
        }
        std::sort(seen.begin(), seen.end());
        const std::vector<std::pair<double, double>> want = {{500, 1000}, {1000, 500}};
        EXPECT_EQ(seen, want);
        // a new table for the first contour starts empty beside the old cut points
        ASSERT_TRUE(gone->createCutTable());
        EXPECT_TRUE(gone->_table->isEmpty());
        EXPECT_EQ(kept->_table->size(), 2);
    }
}

// A contour of three laps that coincide point by point, alone or beside a single lap of the
// same points: ordering the coincident cut points fills the walk memory of the tables (heap
// containers even in a pool table). It is given back on every way a table goes: deleted on
// the heap in either order, deleted in a pool, and with pool contours destroyed while their
// tables are still there (the sanitizer build reports the memory as leaked otherwise).
TEST(LC_CutTable, WalkMemoryGoesWithTheTableWithAndWithoutAPool) {
    auto laps = [](int count) {
        geo_oracle::IntPts pts;
        for (int l = 0; l < count; ++l)
            for (int i = 0; i < 60; ++i) {
                const double a = 2 * M_PI * i / 60;
                pts.push_back({int32_t(std::lround(10000 * std::cos(a))),
                               int32_t(std::lround(10000 * std::sin(a)))});
            }
        pts.push_back(pts.front());
        return pts;
    };
    const geo_oracle::IntPts three = laps(3), one = laps(1);
    // Self-crossings of the laps, then (with a second contour) the crossings between the two.
    auto cross = [](LC_Path& a, LC_Path* b) {
        ASSERT_TRUE(a.createCutTable() && (!b || b->createCutTable()));
        bool ok = false;
        EXPECT_GT(a.findCuts({.findAll = true}, &ok, nullptr, 100000), 0);
        EXPECT_TRUE(ok);
        if (b) {
            a.findCuts({.findAll = true}, &ok, b, 100000);
            EXPECT_TRUE(ok);
        }
        EXPECT_FALSE(a._table->passingSteps.empty());
    };
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        auto a = heapPolygon(three);
        auto b = heapPolygon(one);
        cross(*a, order == 0 ? nullptr : b.get());
        (order == 2 ? b : a)->deleteCutTable();
        (order == 2 ? a : b)->deleteCutTable();
    }
    {
        SCOPED_TRACE("pool, tables deleted");
        geo_oracle::PoolHolder ph(16 << 20);
        LC_Path* a = ph.polygon(three);
        LC_Path* b = ph.polygon(one);
        cross(*a, b);
        a->deleteCutTable();
        b->deleteCutTable();
        EXPECT_EQ(a->_table, nullptr);
    }
    {
        SCOPED_TRACE("pool, contours destroyed with their tables");
        geo_oracle::PoolHolder ph(16 << 20);
        LC_PathSet* set = ph.newSet();
        ASSERT_NE(set, nullptr);
        LC_Path* a = ph.polygon(three);
        LC_Path* b = ph.polygon(one);
        ASSERT_TRUE(set->append(a) && set->append(b));
        cross(*a, b);
        set->clear(true);
    }
}

// The kept count of listings equals a walk over every list at each stage: recorded (with
// merged reports and self-crossings), classified (touches unlinked), and after contact
// resolution has cut loops off, on seeded stars that share edges and vertices.
TEST(LC_CutTable, KeptSizeEqualsTheListingsWalked) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int n = 8 + int(rng() % 40);
        // a coarse grid makes shared vertices, collinear runs and retraced edges common
        auto snap = [](geo_oracle::IntPts p) {
            for (auto& q : p)
                q = {q.first / 200 * 200, q.second / 200 * 200};
            return p;
        };
        auto a = heapPolygon(snap(geo_fixture::star(rng, 0, 0, 300, 3000, n)));
        auto b = heapPolygon(snap(geo_fixture::star(rng, 400, 200, 300, 3000, n + 5)));
        crossPairs(*a, *b);
        crossPairs(*a, *a);
        for (LC_Path* p : {a.get(), b.get()}) {
            if (p->_table) {
                EXPECT_EQ(p->_table->size(), p->_table->countListed());
            }
        }
        for (LC_Path* p : {a.get(), b.get()})
            if (p->_table)
                p->_table->classifyAll(0);
        for (LC_Path* p : {a.get(), b.get()}) {
            if (p->_table) {
                EXPECT_EQ(p->_table->size(), p->_table->countListed());
            }
        }
        int status = 0;
        for (LC_Path* p : {a.get(), b.get()})
            if (p->_table && status == 0)
                p->_table->resolveContacts(&status, nullptr);
        for (LC_Path* p : {a.get(), b.get()}) {
            if (p->_table) {
                EXPECT_EQ(p->_table->size(), p->_table->countListed());
            }
        }
    }
}

TEST(LC_CutTable, TouchAtASharedVertexIsUnlinkedOnClassification) {
    // B touches A's edge from outside at one vertex (600, 0): two reports merge into a touch
    auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = heapPolygon({{600, 0}, {800, -500}, {400, -500}, {600, 0}});
    crossPairs(*a, *b);
    ASSERT_NE(a->_table, nullptr);
    EXPECT_EQ(a->_table->size(), 1);
    int32_t i = -1;
    LC_CutPt* p = a->_table->nextListHead(&i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, CUT_TOUCH);
    EXPECT_EQ(p->hits, 2);
    EXPECT_TRUE(a->_table->contactFlag);
    a->_table->classifyAll(0);
    EXPECT_TRUE(a->_table->isEmpty());
    EXPECT_TRUE(b->_table->isEmpty());
}

TEST(LC_CutTable, CrossingThroughAVertexCountsOnce) {
    // B's vertex (500, 0) lies on A's bottom edge and B passes through it
    auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = heapPolygon({{500, 0}, {300, -300}, {900, -300}, {700, 300}, {500, 0}});
    crossPairs(*a, *b);
    a->_table->classifyAll(0);
    b->_table->classifyAll(0);
    int crossings = 0, listed = 0;
    for (int32_t i = 0; i < a->_table->count; ++i)
        for (LC_CutPt* p = a->_table->heads[i]; p; p = a->_table->successor(p, i)) {
            ++listed;
            crossings += p->kind == CUT_CROSSING;
        }
    // through the vertex (500, 0) once, and where B's last edge comes back up across y = 0
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(crossings, 2);
}

TEST(LC_CutTable, MergeTable) {
    auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}});
    auto b = heapPolygon({{500, -500}, {500, 500}, {600, 500}, {500, -500}});
    LC_CutPt p(a.get(), 0, b.get(), 0, 500, 0, 4);
    p.merge(1, 500, 0, 0.02);
    EXPECT_EQ(p.kind, 5);
    EXPECT_EQ(p.hits, 2);
    p.merge(4, 500, 0, 0.02);
    EXPECT_EQ(p.kind, 4);
    LC_CutPt q(a.get(), 0, b.get(), 0, 500, 0, 1);
    q.merge(3, 502, 2, 0.02);
    EXPECT_EQ(q.kind, 3);
    EXPECT_DOUBLE_EQ(q.x, 501);
    LC_CutPt r(a.get(), 0, b.get(), 0, 500, 0, 2);
    r.merge(4, 500, 0, 0.02);
    EXPECT_EQ(r.kind, 5);
    // a crossing reported twice at one place is checked by the tangents: a true crossing
    LC_CutPt c(a.get(), 0, b.get(), 0, 500, 0, 1);
    c.merge(1, 500, 0, 0.02);
    EXPECT_EQ(c.kind, 1);
}

TEST(LC_CutTable, ListsOrderAlongTheSegmentAndUnlinkKeepsTheChain) {
    auto a = heapPolygon({{0, 0}, {10000, 0}});
    auto b = heapPolygon({{100, 0}, {100, 100}, {200, 100}});
    ASSERT_TRUE(a->createCutTable());
    ASSERT_TRUE(b->createCutTable());
    // three cut points on A's segment 0, reported out of order
    ASSERT_TRUE(a->_table->addCrossing(0, b.get(), 0, 1, 5000, 0));
    ASSERT_TRUE(a->_table->addCrossing(0, b.get(), 1, 1, 1000, 0));
    ASSERT_TRUE(a->_table->addCrossing(0, b.get(), 1, 1, 9000, 0));
    std::vector<double> xs;
    for (LC_CutPt* p = a->_table->heads[0]; p; p = a->_table->successor(p, 0))
        xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<double>{1000, 5000, 9000}));
    LC_CutPt* mid = a->_table->successor(a->_table->heads[0], 0);
    unlinkCut(mid);
    xs.clear();
    for (LC_CutPt* p = a->_table->heads[0]; p; p = a->_table->successor(p, 0))
        xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<double>{1000, 9000}));
    EXPECT_EQ(b->_table->size(), 2);
    // a report on the same segment of the same contour is ignored
    EXPECT_TRUE(a->_table->addCrossing(0, a.get(), 0, 1, 10, 0));
    EXPECT_EQ(a->_table->size(), 2);
}

TEST(LC_CutTable, ClassifyingAHundredThousandCutsOfOneSegmentDoesNotRecurse) {
    // A long segment crossed by a comb of 100,000 teeth; the cut points are reported from the
    // far end so that each goes to the head of the list.
    const int n = 100000;
    bool ok = false;
    LC_Path a(LC_Path::Arcs::Without, &ok, 2, nullptr);
    a.appendPoint(0, 0, PT_START);
    a.appendPoint(10 * n + 10, 0, PT_CORNER);
    LC_Path comb(LC_Path::Arcs::Without, &ok, 2 * n + 2, nullptr);
    for (int k = 0; k < n; ++k) {
        comb.appendPoint(10 * k + 5, k % 2 ? 100 : -100, k ? PT_CORNER : PT_START);
        comb.appendPoint(10 * k + 5, k % 2 ? -100 : 100, PT_CORNER);
    }
    ASSERT_EQ(comb._number, 2 * n);
    ASSERT_TRUE(a.createCutTable());
    for (int k = n - 1; k >= 0; --k)
        ASSERT_TRUE(recordCrossings(&a, 0, &comb, 2 * k, 10.0 * k + 5, 0, CUT_CROSSING, 0, 0, 0));
    EXPECT_EQ(a._table->size(), n);
    a._table->classifyAll(0);
    EXPECT_EQ(a._table->size(), n);
    // as touches they are all unlinked, iteratively
    for (LC_CutPt* p = a._table->heads[0]; p; p = a._table->successor(p, 0)) {
        p->kind = CUT_TOUCH;
        p->hits = 2;
    }
    a._table->classifyAll(0);
    EXPECT_TRUE(a._table->isEmpty());
}

TEST(LC_CutTable, PoolTablesFailCleanlyWhenThePoolRunsOut) {
    std::vector<uint8_t> bytes(4096);
    MemPool pool;
    pool.buffer = bytes.data();
    pool.capacity = int32_t(bytes.size());
    bool ok = false;
    LC_Path* a = new (pool.take(sizeof(LC_Path))) LC_Path(LC_Path::Arcs::Without, &ok, 5, &pool);
    for (auto [x, y] : {std::pair{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}})
        a->appendPoint(x, y, x == 0 && y == 0 && a->_number == 0 ? PT_START : PT_CORNER);
    LC_Path* b = new (pool.take(sizeof(LC_Path))) LC_Path(LC_Path::Arcs::Without, &ok, 5, &pool);
    for (auto [x, y] : {std::pair{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}})
        b->appendPoint(x, y, b->_number == 0 ? PT_START : PT_CORNER);
    while (pool.take(8)) {
    }
    EXPECT_FALSE(recordCrossings(a, 1, b, 0, 1000, 500, 1, 0, 0, 0));
}

// Two contours that cross straight through a vertex both share: the four segment pairs about
// it each report the crossing; snapping books them all on the two segments that end there,
// and they fold into one cut point.
TEST(LC_CutTable, CrossingAtASharedVertexFoldsIntoOneCutPoint) {
    auto a = heapPolygon({{0, 0}, {500, 500}, {1000, 1000}});
    auto b = heapPolygon({{0, 1000}, {500, 500}, {1000, 0}});
    crossPairs(*a, *b);
    ASSERT_NE(a->_table, nullptr);
    EXPECT_EQ(a->_table->size(), 1);
    EXPECT_EQ(b->_table->size(), 1);
    LC_CutPt* p = a->_table->heads[0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b->_table->heads[0], p);
    EXPECT_EQ(p->hits, 4);
    EXPECT_DOUBLE_EQ(p->x, 500);
    EXPECT_DOUBLE_EQ(p->y, 500);
    a->_table->classifyAll(0);
    b->_table->classifyAll(0);
    EXPECT_EQ(p->kind, CUT_CROSSING);
    EXPECT_EQ(a->_table->size(), 1);
}

// A report 0.015 from a vertex of B, inside a segment of A, finds the cut point booked on
// B's neighbouring segment and merges with it instead of making a second one.
TEST(LC_CutTable, ReportBesideAVertexMergesAcrossTheNeighbouringSegment) {
    auto a = heapPolygon({{0, 0}, {10000, 0}});
    auto b = heapPolygon({{5000, -1000}, {5000, 0}, {5000, 1000}});
    ASSERT_TRUE(recordCrossings(a.get(), 0, b.get(), 0, 5000, 0, CUT_CROSSING, 0, 0, 0));
    ASSERT_TRUE(recordCrossings(a.get(), 0, b.get(), 1, 5000, 0.015, CUT_CROSSING, 0, 0, 0));
    EXPECT_EQ(a->_table->size(), 1);
    EXPECT_EQ(b->_table->size(), 1);
    LC_CutPt* p = a->_table->heads[0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b->_table->heads[0], p);
    EXPECT_EQ(b->_table->heads[1], nullptr);
    EXPECT_EQ(p->hits, 2);
    EXPECT_DOUBLE_EQ(p->y, 0.0075);
}

// A crossing reported once near a segment's end is kept only when it lies within both
// segments' boxes; outside one of them it is a touch and goes at classification.
TEST(LC_CutTable, SingleReportNearASegmentEndStaysOnlyInsideBothBoxes) {
    struct Case {
        const char* name;
        double x;
        bool kept;
    };
    const Case cases[] = {{"0.005 short of A's end", 999.995, true},
                          {"0.005 beyond A's end", 1000.005, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
        auto b = heapPolygon({{999, -500}, {1001, 500}});
        ASSERT_TRUE(recordCrossings(a.get(), 0, b.get(), 0, c.x, 0, CUT_CROSSING, 0, 0, 0));
        ASSERT_EQ(a->_table->size(), 1);
        EXPECT_EQ(a->_table->heads[0]->hits, 1);
        a->_table->classifyAll(0);
        EXPECT_EQ(a->_table->size(), c.kept ? 1 : 0);
        EXPECT_EQ(b->_table->size(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(a->_table->heads[0]->kind, CUT_CROSSING);
        }
    }
}

// Two contours crossing a third at one point: both cut points share the third's list, judged
// the same crossing, in an order that the tangents give whichever arrives first.
TEST(LC_CutTable, CoincidentCrossingsOfTwoContoursOrderByTheirTangents) {
    std::vector<int> orders;
    for (bool steepFirst : {true, false}) {
        SCOPED_TRACE(steepFirst);
        auto a = heapPolygon({{0, 0}, {10000, 0}});
        auto steep = heapPolygon({{5000, -1000}, {5000, 1000}});
        auto slant = heapPolygon({{4000, -1000}, {6000, 1000}});
        LC_Path* first = steepFirst ? steep.get() : slant.get();
        LC_Path* second = steepFirst ? slant.get() : steep.get();
        ASSERT_TRUE(recordCrossings(a.get(), 0, first, 0, 5000, 0, CUT_CROSSING, 0, 0, 0));
        EXPECT_FALSE(a->_table->coincidentFlag);
        ASSERT_TRUE(recordCrossings(a.get(), 0, second, 0, 5000, 0, CUT_CROSSING, 0, 0, 0));
        EXPECT_TRUE(a->_table->coincidentFlag);
        EXPECT_TRUE(a->_table->nearFlag);
        ASSERT_EQ(a->_table->size(), 2);
        LC_CutPt* head = a->_table->heads[0];
        LC_CutPt* next = a->_table->successor(head, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(head->sameCrossing(*next, a.get(), 0));
        orders.push_back(head->sideOf(steep.get(), 0) >= 0 ? 0 : 1);
    }
    EXPECT_EQ(orders[0], orders[1]) << "the order followed the arrival";
}

// Cut points as far from the segment's start but not the same crossing keep their arrival
// order.
TEST(LC_CutTable, EqualDistancesKeepTheArrivalOrder) {
    for (bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst);
        auto a = heapPolygon({{0, 0}, {10000, 0}});
        auto b = heapPolygon({{5000, -1000}, {5000, 1000}});
        auto c = heapPolygon({{4000, -1000}, {6000, 1000}});
        const double y1 = upperFirst ? 0.02 : -0.02;
        ASSERT_TRUE(recordCrossings(a.get(), 0, b.get(), 0, 5000, y1, CUT_CROSSING, 0, 0, 0));
        ASSERT_TRUE(recordCrossings(a.get(), 0, c.get(), 0, 5000, -y1, CUT_CROSSING, 0, 0, 0));
        EXPECT_FALSE(a->_table->coincidentFlag);
        ASSERT_EQ(a->_table->size(), 2);
        LC_CutPt* head = a->_table->heads[0];
        EXPECT_EQ(head->sideOf(b.get(), 0), 1);
        EXPECT_DOUBLE_EQ(head->y, y1);
        EXPECT_EQ(a->_table->successor(head, 0)->sideOf(c.get(), 0), 1);
    }
}

// The walkers on a table with one cut point come back to it, at its own list.
TEST(LC_CutTable, WalkingTheOnlyCutPointReturnsIt) {
    auto a = heapPolygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = heapPolygon({{500, 500}, {500, 1500}});
    ASSERT_TRUE(recordCrossings(a.get(), 2, b.get(), 0, 500, 1000, CUT_CROSSING, 0, 0, 0));
    LC_CutPt* p = a->_table->heads[2];
    ASSERT_NE(p, nullptr);
    int32_t i = 2;
    EXPECT_EQ(a->_table->nextCut(p, &i), p);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(a->_table->prevCut(p, &i), p);
    EXPECT_EQ(i, 2);
    // a side marked used is walked the same way
    p->markUsed(p->sideOf(a.get(), 2));
    EXPECT_EQ(a->_table->prevCut(p, &i), p);
    EXPECT_EQ(i, 2);
}

TEST(TangentRelations, ParallelArcsAndTheSectorFromAQuarterTurn) {
    const Tangent east{1, 0, 0};
    // same direction, curvature tells: the tighter turn first
    EXPECT_EQ(turnRelation(Tangent{1, 0, 100}, Tangent{1, 0, 200}, 1e-7, 0.01), -1);
    EXPECT_EQ(turnRelation(Tangent{1, 0, 200}, Tangent{1, 0, 100}, 1e-7, 0.01), 1);
    // angle(d) = atan2(-dy, dx): pi/2 is (0, -1)
    const Tangent quarter{0, -1, 0}, half{-1, 0, 0};
    const Tangent eighth{std::sqrt(0.5), -std::sqrt(0.5), 0};
    EXPECT_TRUE(sectorContains(east, quarter, half, 1e-7));
    EXPECT_FALSE(sectorContains(east, quarter, eighth, 1e-7));
}
