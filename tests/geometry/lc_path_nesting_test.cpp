#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_fixture::rectSet;
using geo_oracle::IntPts;
using geo_oracle::PoolHolder;

namespace {

using geo_fixture::star;

// A tree of nested stars: each star of radius band [0.7R, R] holds up to three children of
// radius at most 0.2R placed in its inner disc, so nothing crosses.
void nestedStars(PoolHolder& ph, LC_PathSet* set, std::mt19937& rng, int32_t cx, int32_t cy,
                 double R, int depth, std::vector<LC_Path*>* order) {
    LC_Path* p = ph.polygon(star(rng, cx, cy, 0.7 * R, R, 7 + int(rng() % 9)));
    if (rng() % 2)
        p->reverse();
    set->append(p);
    order->push_back(p);
    if (depth == 0 || R < 400)
        return;
    const int kids = 1 + int(rng() % 3);
    for (int k = 0; k < kids; ++k) {
        const double a = 2 * M_PI * k / kids + 0.3;
        const double d = kids == 1 ? 0 : 0.4 * R;
        nestedStars(ph, set, rng, int32_t(cx + d * std::cos(a)), int32_t(cy + d * std::sin(a)),
                    0.2 * R, depth - 1, order);
    }
}

void expectRanksMatchGeos(LC_PathSet* set) {
    const std::vector<geo_oracle::Ring> rings = geo_oracle::flattenSet(*set);
    const std::vector<int> depth = geo_oracle::containmentDepths(rings);
    size_t i = 0;
    set->forEach([&](LC_Path* p) {
        EXPECT_EQ(p->_rank, depth[i]) << "contour " << i;
        if (p->_rank > 1) {
            ASSERT_NE(p->_enclosing, nullptr);
            EXPECT_EQ(p->_enclosing->_rank, p->_rank - 1);
        }
        ++i;
    });
}

} // namespace

TEST(LC_PathSetNesting, EdgeCasesOfTheSweep) {
    PoolHolder ph;
    LC_PathSet* one = rectSet(ph, 0, 0, 1000, 1000);
    EXPECT_TRUE(one->computeNesting(LC_PathSet::Clusters::Allowed));
    EXPECT_EQ(static_cast<LC_Path*>(one->first->item)->_rank, 1);

    LC_PathSet* empty = ph.newSet();
    EXPECT_TRUE(empty->computeNesting(LC_PathSet::Clusters::Allowed));

    // concentric rectangles, square with hole and island, listed inner first
    LC_PathSet* s = ph.newSet();
    LC_Path* island = ph.rect(4000, 4000, 6000, 6000);
    LC_Path* hole = ph.rect(2000, 2000, 8000, 8000, false);
    LC_Path* outer = ph.rect(0, 0, 10000, 10000);
    s->append(island);
    s->append(hole);
    s->append(outer);
    ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Whole));
    EXPECT_EQ(outer->_rank, 1);
    EXPECT_EQ(hole->_rank, 2);
    EXPECT_EQ(island->_rank, 3);
    EXPECT_EQ(hole->_enclosing, outer);
    EXPECT_EQ(island->_enclosing, hole);

    // two identical contours: one encloses the other
    LC_PathSet* twins = ph.newSet();
    LC_Path* t1 = ph.rect(0, 0, 5000, 5000);
    LC_Path* t2 = ph.rect(0, 0, 5000, 5000);
    twins->append(t2);
    twins->append(t1);
    ASSERT_TRUE(twins->computeNesting(LC_PathSet::Clusters::Whole));
    EXPECT_EQ(std::min(t1->_rank, t2->_rank), 1);
    EXPECT_EQ(std::max(t1->_rank, t2->_rank), 2);
    EXPECT_EQ(t1->_rank, 1); // equal areas: the lower identity (earlier in the pool) is outer

    // disjoint contours whose rectangles overlap
    LC_PathSet* ls = ph.newSet();
    LC_Path* l1 =
        ph.polygon({{0, 0}, {10000, 0}, {10000, 1000}, {1000, 1000}, {1000, 10000}, {0, 10000}});
    LC_Path* l2 = ph.rect(3000, 3000, 9000, 9000);
    ls->append(l1);
    ls->append(l2);
    ASSERT_TRUE(ls->computeNesting(LC_PathSet::Clusters::Whole));
    EXPECT_EQ(l1->_rank, 1);
    EXPECT_EQ(l2->_rank, 1);
}

TEST(LC_PathSetNesting, SeededNestedStarsRankAsGeosContainmentDepth) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        PoolHolder ph;
        LC_PathSet* set = ph.newSet();
        std::vector<LC_Path*> order;
        const int groups = 1 + int(seed % 4);
        for (int g = 0; g < groups; ++g)
            nestedStars(ph, set, rng, int32_t(g * 300000 * ((seed % 2) ? 1 : 0.4)),
                        int32_t(g * 120000), 100000, 4, &order);
        // shuffle the set order: the sweep must not depend on it
        std::shuffle(order.begin(), order.end(), rng);
        LC_PathSet* shuffled = ph.newSet();
        for (LC_Path* p : order)
            shuffled->append(p);
        ASSERT_TRUE(shuffled->computeNesting(seed % 2 == 0 ? LC_PathSet::Clusters::Allowed
                                                           : LC_PathSet::Clusters::Whole))
            << seed;
        SCOPED_TRACE(seed);
        expectRanksMatchGeos(shuffled);
    }
}

TEST(LC_PathSetNesting, PastNinetyNineContoursClustersGiveTheSameRanks) {
    std::mt19937 rng(77);
    PoolHolder ph;
    LC_PathSet* set = ph.newSet();
    std::vector<LC_Path*> order;
    // two groups far apart along y, each a row of nested stars
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 12; ++k)
            nestedStars(ph, set, rng, k * 25000, g * 1000000, 10000, 2, &order);
    ASSERT_GT(set->count, 99);
    ASSERT_NE(set->splitIntoClusters(false), nullptr);
    ASSERT_TRUE(set->computeNesting(LC_PathSet::Clusters::Allowed));
    expectRanksMatchGeos(set);
    std::vector<int32_t> clustered;
    set->forEach([&](LC_Path* p) { clustered.push_back(p->_rank); });
    set->resetNesting();
    ASSERT_TRUE(set->computeNesting(LC_PathSet::Clusters::Whole));
    size_t i = 0;
    set->forEach([&](LC_Path* p) { EXPECT_EQ(p->_rank, clustered[i++]); });
}

TEST(LC_PathSetNesting, LargeRandomSetsWithoutPoolUseTheHeap) {
    std::mt19937 rng(5);
    PoolHolder ph;
    LC_PathSet* pooled = ph.newSet();
    std::vector<LC_Path*> order;
    for (int k = 0; k < 30; ++k)
        nestedStars(ph, pooled, rng, (k % 6) * 30000, (k / 6) * 30000, 12000, 3, &order);
    LC_PathSet heap(nullptr);
    for (LC_Path* p : order)
        heap.append(p);
    const int32_t used = ph.get()->used;
    ASSERT_TRUE(heap.computeNesting(LC_PathSet::Clusters::Allowed));
    EXPECT_EQ(ph.get()->used, used);
    expectRanksMatchGeos(&heap);
    // with a pool, the scratch area is given back
    pooled->resetNesting();
    const int32_t before = ph.get()->used;
    ASSERT_TRUE(pooled->computeNesting(LC_PathSet::Clusters::Whole));
    EXPECT_EQ(ph.get()->used, before);
}

TEST(LC_PathSetNesting, FullPoolFailsAndLeavesRanks) {
    PoolHolder ph(1 << 16);
    LC_PathSet* s = ph.newSet();
    for (int i = 0; i < 20; ++i)
        s->append(ph.rect(i * 100, i * 100, 10000 - i * 100, 10000 - i * 100));
    ph.get()->used = ph.get()->capacity - 8;
    EXPECT_FALSE(s->computeNesting(LC_PathSet::Clusters::Whole));
    s->forEach([](LC_Path* p) { EXPECT_EQ(p->_rank, 0); });
}

TEST(LC_PathSetNesting, SweepAxisAvoidsCrowdedEdges) {
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    // a column of rectangles sharing their x extents: x is crowded, y is not
    for (int i = 0; i < 10; ++i)
        s->append(ph.rect(0, i * 2000, 50000, i * 2000 + 1000));
    EXPECT_FALSE(s->sweepAlongX());
    LC_PathSet* r = ph.newSet();
    for (int i = 0; i < 10; ++i)
        r->append(ph.rect(i * 2000, 0, i * 2000 + 1000, 50000));
    EXPECT_TRUE(r->sweepAlongX());
}

// The clean-up drops what it listed in one walk: each listing takes the first node of its
// contour that no earlier listing took (a contour listed twice and held twice goes twice), the
// others keep their order, and a list that names nothing the set holds leaves the cursor.
TEST(LC_PathSetNesting, DropListedTakesEachListingOnceInOrder) {
    PoolHolder ph;
    LC_Path* r[5];
    for (int i = 0; i < 5; ++i)
        r[i] = ph.rect(i * 100, 0, i * 100 + 50, 50);
    LC_PathSet* s = ph.newSet();
    for (LC_Path* p : {r[0], r[1], r[2], r[1], r[3], r[1]})
        s->append(p);
    PtrList listed(nullptr);
    for (LC_Path* p : {r[1], r[3], r[1], r[4]})
        listed.append(p);
    s->cursor = s->first->next;
    s->dropListed(listed);
    std::vector<LC_Path*> left;
    s->forEach([&](LC_Path* p) { left.push_back(p); });
    EXPECT_EQ(left, (std::vector<LC_Path*>{r[0], r[2], r[1]}));
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->cursor, s->sentinel());

    PtrList none(nullptr);
    none.append(r[4]);
    s->cursor = s->first;
    s->dropListed(none);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->cursor, s->first);
    listed.clear(false);
    none.clear(false);
}

TEST(LC_PathSetNesting, RemoveRedundant) {
    PoolHolder ph;
    // equally oriented nested squares: the inner one adds nothing under the nonzero rule
    LC_PathSet* s = ph.newSet();
    LC_Path* outer = ph.rect(0, 0, 10000, 10000);
    LC_Path* inner = ph.rect(2000, 2000, 8000, 8000);
    s->append(outer);
    s->append(inner);
    int32_t removed = -1;
    ASSERT_EQ(s->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(s->count, 1);
    EXPECT_EQ(s->first->item, outer);
    EXPECT_EQ(outer->_rank, 0); // nesting reset after winding cleaning

    LC_PathSet* o = rectSet(ph, 0, 0, 10000, 10000);
    o->append(ph.rect(2000, 2000, 8000, 8000, false));
    ASSERT_EQ(o->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(o->count, 2);

    // depth limit 2 drops ranks 3 and 4
    LC_PathSet* d = ph.newSet();
    for (int i = 0; i < 4; ++i)
        d->append(ph.rect(i * 1000, i * 1000, 10000 - i * 1000, 10000 - i * 1000, i % 2 == 0));
    ASSERT_EQ(d->removeRedundant(&removed, 2, LC_PathSet::WindingCleaning::Off), 0);
    EXPECT_EQ(removed, 2);
    d->forEach([](LC_Path* p) { EXPECT_LE(p->_rank, 2); });

    // an island that coincides with its hole cancels with it; small narrow holes go
    LC_PathSet* c = ph.newSet();
    LC_Path* a = ph.rect(0, 0, 10000, 10000);
    LC_Path* h = ph.rect(1000, 1000, 9000, 9000, false);
    LC_Path* i2 = ph.rect(1000, 1000, 9000, 9005);
    LC_Path* sliver = ph.rect(9500, 2000, 9510, 8000, false);
    c->append(a);
    c->append(h);
    c->append(i2);
    c->append(sliver);
    ASSERT_EQ(c->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Off), 0);
    EXPECT_EQ(removed, 3);
    ASSERT_EQ(c->count, 1);
    EXPECT_EQ(c->first->item, a);
}
