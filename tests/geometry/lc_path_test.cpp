/*
 * Checks how a contour of points and optional arcs is built, copied, edited and measured, mostly
 * on small shapes whose results can be worked out by hand. Contours come either from raw appends,
 * which suit exact fixtures, or from the rule-applying append, whose options merge, reduce or
 * halve what is added. Closed shapes repeat their first point at the end, so counts and indices
 * include that extra point. Area and rectangle are stored values that must be computed after the
 * points are in. Memory comes from the heap, from borrowed arrays or from a fixed pool, and
 * running out shows as a false flag, a false return or a null pointer.
 */
#include "geometry/lc_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "base/ptr_list.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_pt_info.h"
#include "oracles.h"
#include "support/test_support.h"

namespace {

// The constructor reports success through the flag, which starts false so that it must really be
// set. The null last argument means heap memory instead of a pool.
std::unique_ptr<LC_Path> emptyPath(int32_t capacity, LC_Path::Arcs arcs = LC_Path::Arcs::Without) {
    bool ok = false;
    auto p = std::make_unique<LC_Path>(arcs, &ok, capacity, nullptr);
    EXPECT_TRUE(ok);
    return p;
}

// The caller repeats the first point to close the shape; nothing is added here. Rectangle and area
// are computed last because they describe the points present at that moment.
std::unique_ptr<LC_Path> polygon(const std::vector<std::pair<int32_t, int32_t>>& pts) {
    auto p = emptyPath(int32_t(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_TRUE(p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER));
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// The pool points into this object's own vector, so a copy would still refer to the first object's
// bytes. The block must outlive whatever is taken from it.
struct PoolBlock {
    std::vector<uint8_t> bytes;
    MemPool pool;
    explicit PoolBlock(int32_t size) : bytes(size) {
        pool.buffer = bytes.data();
        pool.capacity = size;
    }
};

} // namespace

TEST(LC_Path, EmptyPathWithoutCapacityCannotGrow) {
    auto p = emptyPath(0);
    EXPECT_FALSE(p->addPoint(1, 2, PT_START, {}));
    EXPECT_FALSE(p->appendPoint(1, 2, PT_START));
    EXPECT_EQ(p->_number, 0);
}

TEST(LC_Path, AppendingDoublesCapacityOfOwnedArrays) {
    auto p = emptyPath(1);
    // Neighbours lie 10 apart in x, so no point is swallowed as a repeat and the count must reach
    // 100.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(p->addPoint(i * 10, (i % 2) * 7, i ? PT_CORNER : PT_START, {}));
    EXPECT_EQ(p->_number, 100);
    // Doubling from 1 passes 64 and arrives at 128, but the check accepts any capacity that holds
    // the points.
    EXPECT_GE(p->_max, 100);
    // Point 57 was written before the last growth, so this shows that older values survive the
    // move to larger arrays.
    EXPECT_EQ(p->x[57], 570);
}

TEST(LC_Path, BorrowedArraysNeverGrow) {
    int32_t xs[2], ys[2];
    int16_t ks[2];
    LC_Path p(ks, xs, ys, nullptr, nullptr, nullptr, 0, 2, LC_Path::Arrays::Borrowed, 1, 1, 0, 0, 0,
              0, nullptr);
    EXPECT_TRUE(p.addPoint(0, 0, PT_START, {}));
    EXPECT_TRUE(p.addPoint(10, 0, PT_CORNER, {}));
    // Both borrowed slots are full. The refusal must leave the count at 2, as the arrays live on
    // this stack frame and cannot be replaced by larger ones.
    EXPECT_FALSE(p.addPoint(20, 5, PT_CORNER, {}));
    EXPECT_EQ(p._number, 2);
}

TEST(LC_Path, AddPointRules) {
    // Repeated corner not counted
    auto p = emptyPath(8);
    p->addPoint(0, 0, PT_START, {});
    p->addPoint(100, 0, PT_CORNER, {});
    p->addPoint(100, 0, PT_CORNER, {});
    EXPECT_EQ(p->_number, 2);
    // Control point within 3 snaps onto its predecessor
    p->addPoint(102, 3, PT_CURVE, {});
    EXPECT_EQ(p->x[2], 100);
    EXPECT_EQ(p->y[2], 0);
    // kind fix-up: a corner after a control point ends the curve
    p->addPoint(150, 100, PT_CURVE, {});
    p->addPoint(200, 50, PT_CORNER, {});
    EXPECT_EQ(p->typ[4], PT_CURVE_END);
    // a curve end after an anchor becomes a corner
    p->addPoint(300, 50, PT_CURVE_END, {});
    EXPECT_EQ(p->typ[5], PT_CORNER);
}

TEST(LC_Path, VanishedCurvesDisappearAndFlatOnesBecomeLines) {
    auto p = emptyPath(16);
    p->addPoint(10, 10, PT_START, {.reduce = true});
    // All three curve points coincide with the start, so once the curve end arrives the whole
    // curve is taken back and just the start remains.
    p->addPoint(10, 10, PT_CURVE, {.reduce = true});
    p->addPoint(10, 10, PT_CURVE, {.reduce = true});
    p->addPoint(10, 10, PT_CURVE_END, {.reduce = true});
    EXPECT_EQ(p->_number, 1);
    // The control points stray 2 units either side of the line y = 10, flat enough for the curve
    // to be replaced by a single corner at its end.
    p->addPoint(100, 12, PT_CURVE, {.reduce = true});
    p->addPoint(200, 8, PT_CURVE, {.reduce = true});
    p->addPoint(300, 10, PT_CURVE_END, {.reduce = true});
    ASSERT_EQ(p->_number, 2);
    EXPECT_EQ(p->typ[1], PT_CORNER);
    EXPECT_EQ(p->x[1], 300);
    // A flat curve back to its start vanishes entirely
    p->addPoint(310, 12, PT_CURVE, {.reduce = true});
    p->addPoint(305, 11, PT_CURVE, {.reduce = true});
    p->addPoint(300, 10, PT_CURVE_END, {.reduce = true});
    EXPECT_EQ(p->_number, 2);
}

TEST(LC_Path, UnshapelyCurvesAreHalvedUntilSimpleOrFlat) {
    auto p = emptyPath(4);
    p->addPoint(0, 0, PT_START, {.reduce = true});
    // S-shaped: not simple, not flat
    p->addPoint(0, 5000, PT_CURVE, {.reduce = true});
    p->addPoint(10000, -5000, PT_CURVE, {.reduce = true});
    // The path has room for exactly these four points, so halving must also grow the arrays. The
    // end point has to survive unchanged.
    ASSERT_TRUE(p->addPoint(10000, 0, PT_CURVE_END, {.reduce = true}));
    EXPECT_GT(p->_number, 4);
    EXPECT_EQ(p->x[p->_number - 1], 10000);
    EXPECT_EQ(p->y[p->_number - 1], 0);
    for (int32_t i = 1; i < p->_number; ++i)
        if (p->typ[i] == PT_CURVE_END) {
            // This assertion also guards the next one: at i = 1 the point before is the start, so
            // the test stops here before index -1 is read.
            ASSERT_EQ(p->typ[i - 1], PT_CURVE);
            ASSERT_EQ(p->typ[i - 2], PT_CURVE);
        }
    // Without reduce the curve stays as given
    auto q = emptyPath(4);
    q->addPoint(0, 0, PT_START, {});
    q->addPoint(0, 5000, PT_CURVE, {});
    q->addPoint(10000, -5000, PT_CURVE, {});
    q->addPoint(10000, 0, PT_CURVE_END, {});
    EXPECT_EQ(q->_number, 4);
}

TEST(LC_Path, ControlPointsBeyondTheLimitAreClamped) {
    auto p = emptyPath(4);
    p->addPoint(0, 0, PT_START, {.reduce = true});
    p->addPoint(2100000000, 5, PT_CURVE, {.reduce = true});
    // Both coordinates fall back to the previous point, not just the oversized one: y = 5 is
    // beyond the snap distance of 3, yet becomes 0.
    EXPECT_EQ(p->x[1], 0);
    EXPECT_EQ(p->y[1], 0);
}

TEST(LC_Path, CloseMergeAndCollinearReduction) {
    auto p = emptyPath(8);
    p->addPoint(0, 0, PT_START, {.closeMerge = true});
    p->addPoint(100, 0, PT_CORNER, {.closeMerge = true});
    p->addPoint(100, 100, PT_CORNER, {.closeMerge = true});
    // This point is 2 units from the start on both axes. When (0, 0) follows, it is moved there
    // and the new point counts as a repeat, so the contour closes with 4 points and no short stub.
    p->addPoint(2, 2, PT_CORNER, {.closeMerge = true});
    p->addPoint(0, 0, PT_CORNER, {.closeMerge = true});
    ASSERT_EQ(p->_number, 4);
    EXPECT_EQ(p->x[3], 0); // the previous point moved onto point 0
    EXPECT_EQ(p->y[3], 0);
    auto q = emptyPath(8);
    q->addPoint(0, 0, PT_START, {.reduce = true});
    q->addPoint(50, 0, PT_CORNER, {.reduce = true});
    q->addPoint(100, 0, PT_CORNER, {.reduce = true});
    // (50, 0) lies between its neighbours, so (100, 0) takes its place.
    EXPECT_EQ(q->_number, 2);
    EXPECT_EQ(q->x[1], 100);
    // a spike (middle point outside) stays
    auto s = emptyPath(8);
    s->addPoint(0, 0, PT_START, {.reduce = true});
    // Dropping this point would shorten the contour's reach from 100 to 50.
    s->addPoint(100, 0, PT_CORNER, {.reduce = true});
    s->addPoint(50, 0, PT_CORNER, {.reduce = true});
    EXPECT_EQ(s->_number, 3);
}

TEST(LC_Path, ArcAppendMergesExactDuplicatesButKeepsNearCorners) {
    auto p = emptyPath(8, LC_Path::Arcs::With);
    p->appendArcPoint(0, 0, PT_START, 0, 0, 0);
    p->appendArcPoint(100, 0, PT_CORNER, 0, 0, 0);
    // Only (2, 1) away from its predecessor, but corners are not snapped together here.
    p->appendArcPoint(102, 1, PT_CORNER, 0, 0, 0);
    EXPECT_EQ(p->_number, 3);
    p->appendArcPoint(102, 1, PT_CORNER, 0, 0, 0);
    EXPECT_EQ(p->_number, 3);
    // closing on point 0 within 3 moves the last point onto it
    p->appendArcPoint(1, 2, PT_CORNER, 0, 0, 0);
    p->appendArcPoint(0, 0, PT_CORNER, 0, 0, 0);
    EXPECT_EQ(p->_number, 4);
    EXPECT_EQ(p->x[3], 0);
    EXPECT_EQ(p->y[3], 0);
}

TEST(LC_Path, RangeCopyWrapsThroughTheClosingPoint) {
    auto sq = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    bool ok = false;
    // The walk from 3 to 1 visits (0, 100), (0, 0) and (100, 0). The closing point and point 0 are
    // the same place and yield one point, and the first copied point becomes a start although it
    // was a corner.
    LC_Path c(*sq, 3, 1, &ok, nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(c._number, 3);
    EXPECT_EQ(c._max, 4);
    EXPECT_EQ(c.typ[0], PT_START);
    EXPECT_EQ(c.x[0], 0);
    EXPECT_EQ(c.y[0], 100);
    EXPECT_EQ(c.x[2], 100);
    EXPECT_EQ(c.y[2], 0);
    // Index 9 is past the five points, so the copy reports failure through the flag.
    LC_Path bad(*sq, 3, 9, &ok, nullptr);
    EXPECT_FALSE(ok);
}

TEST(LC_Path, FullCopyWithoutArcsDropsArcJoins) {
    auto p = emptyPath(8, LC_Path::Arcs::With);
    p->appendArcPoint(0, 0, PT_START, 0, 0, 0);
    p->appendArcPoint(100, 0, PT_CURVE, 50, -50, 70);
    p->appendArcPoint(200, 10, PT_ARC_JOIN, 150, -40, 71);
    p->appendArcPoint(300, 0, PT_CURVE, 250, -50, 70);
    bool ok = false;
    LC_Path c(*p, LC_Path::Arcs::Without, &ok, nullptr, 2);
    ASSERT_TRUE(ok);
    EXPECT_EQ(c._number, 3);
    EXPECT_FALSE(c.hasArcs());
    // Room is the source's four points plus the 2 extra, although the dropped join leaves three in
    // use.
    EXPECT_EQ(c._max, 6);
    LC_Path d(*p, LC_Path::Arcs::With, &ok, nullptr, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(d._number, 4);
    EXPECT_EQ(d.r[2], 71);
}

TEST(LC_Path, FullCopyCopiesPointInfoRecords) {
    auto p = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 0}});
    ASSERT_TRUE(p->createPointInfoList());
    p->_ptinfo->append(new LC_PtInfo(100, 0, p.get(), p.get(), 0, 1, 1));
    bool ok = false;
    LC_Path c(*p, LC_Path::Arcs::Without, &ok, nullptr, 0);
    ASSERT_TRUE(ok);
    ASSERT_NE(c._ptinfo, nullptr);
    ASSERT_EQ(c._ptinfo->count, 1);
    // The copy needs records of its own, since inserting a point shifts the indices held in them:
    // 1 becomes 2 in the copy while the source keeps 1.
    EXPECT_NE(c._ptinfo->at(0), p->_ptinfo->at(0));
    EXPECT_TRUE(c.insertPoint(1, 50, 0, PT_CORNER));
    EXPECT_EQ(static_cast<LC_PtInfo*>(c._ptinfo->at(0))->index, 2);
    EXPECT_EQ(static_cast<LC_PtInfo*>(p->_ptinfo->at(0))->index, 1);
}

TEST(LC_Path, RemovingLeadingPointsKeepsTheStartKind) {
    auto p = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    // Both bounds are inclusive: 0 to 2 removes three of the five points. Old point 3 moves to the
    // front and must turn into a start.
    p->removePoints(0, 2);
    ASSERT_EQ(p->_number, 2);
    EXPECT_EQ(p->typ[0], PT_START);
    EXPECT_EQ(p->x[0], 0);
    EXPECT_EQ(p->y[0], 100);
    // Bounds outside the contour are cut to its ends, which empties it.
    p->removePoints(-5, 100);
    EXPECT_EQ(p->_number, 0);
}

TEST(LC_Path, EnclosingRectangleTakesArcBulgesOnBothSides) {
    auto p = emptyPath(4, LC_Path::Arcs::With);
    // Centre and radius belong to the stretch ending at the appended point, so a start carries
    // zeros.
    p->appendArcPoint(-100, 0, PT_START, 0, 0, 0);
    // half-circle-ish arc from (-100, 0) to (100, 0) about (0, -10), clockwise (r > 0) bulges up
    p->appendArcPoint(100, 0, PT_CURVE, 0, -10, 101);
    p->computeEnclosing();
    // Centre plus radius gives -10 + 101 = 91. The circle's leftmost point lies at y = -10, off
    // this arc, so xmin stays at the end point's -100 instead of -101.
    EXPECT_EQ(p->_encl_area.ymax, 91);
    EXPECT_EQ(p->_encl_area.xmin, -100);
    auto q = emptyPath(4, LC_Path::Arcs::With);
    q->appendArcPoint(0, -100, PT_START, 0, 0, 0);
    q->appendArcPoint(0, 100, PT_CURVE, 10, 0, 101); // moving +y, r > 0: xmin = xc - r
    q->computeEnclosing();
    EXPECT_EQ(q->_encl_area.xmin, -91);
}

TEST(LC_Path, AreasAreExactShoelaceSumsEvenNearTheLimit) {
    std::mt19937 rng(9101);
    // Products of such coordinates reach 4e18, so a sum over several edges can overflow 64-bit
    // integers and exceeds what a double holds exactly.
    std::uniform_int_distribution<int32_t> coord(-2000000000, 2000000000);
    std::ostringstream py;
    py << "from fractions import Fraction as F\ncases = [\n";
    std::vector<std::unique_ptr<LC_Path>> paths;
    for (int n = 0; n < 30; ++n) {
        std::vector<std::pair<int32_t, int32_t>> pts;
        const int k = 3 + n;
        for (int i = 0; i < k; ++i)
            pts.push_back({coord(rng), coord(rng)});
        pts.push_back(pts.front());
        paths.push_back(polygon(pts));
        py << " [";
        for (auto [x, y] : pts)
            py << "(" << x << "," << y << "),";
        py << "],\n";
    }
    // Fractions keep the sum exact until the final conversion. Dividing by 2,000,000 halves the
    // shoelace sum and scales it to millions of square units, the unit of the stored area.
    py << "]\nfor c in cases:\n"
          "    s = sum(F(c[i-1][0])*c[i][1] - F(c[i-1][1])*c[i][0] for i in range(1, len(c)))\n"
          "    print(repr(float(s / 2000000)))\n";
    std::istringstream out(geo_oracle::runPython(py.str()));
    // The script prints one line per contour in the order they were built, so results are paired
    // by position.
    for (const auto& p : paths) {
        double exact;
        ASSERT_TRUE(out >> exact);
        EXPECT_DOUBLE_EQ(p->_area, exact);
    }
}

TEST(LC_Path, RankCountsAtMost500Links) {
    std::vector<std::unique_ptr<LC_Path>> chain;
    for (int i = 0; i < 600; ++i) {
        chain.push_back(emptyPath(1));
        // The links are plain pointers, so the vector has to keep the whole chain alive while
        // ranks are computed.
        if (i)
            chain[i]->_enclosing = chain[i - 1].get();
    }
    chain.back()->computeRank();
    // Rank is one more than the links followed. The last path has 599 above it, but counting stops
    // at 500; this limit would also end a walk round a ring of links.
    EXPECT_EQ(chain.back()->_rank, 501);
    chain[0]->computeRank();
    EXPECT_EQ(chain[0]->_rank, 1);
}

TEST(LC_Path, PoolPathsTakeEverythingFromThePoolAndFailCleanly) {
    PoolBlock block(4096);
    MemPool* pool = &block.pool;
    bool ok = false;
    void* mem = pool->take(sizeof(LC_Path));
    // The object itself sits in pool memory, so it must not be passed to delete. Its storage goes
    // when the block does.
    LC_Path* p = new (mem) LC_Path(LC_Path::Arcs::Without, &ok, 4, pool);
    ASSERT_TRUE(ok);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(p->addPoint(i * 10, i % 3, i ? PT_CORNER : PT_START, {}));
    EXPECT_TRUE(p->createCutTable());
    // One list per point, for all 40.
    EXPECT_EQ(p->_table->count, 40);
    EXPECT_TRUE(p->createPointInfoList());
    // exhaust the pool
    while (pool->take(8)) {
    }
    const int32_t before = p->_number;
    int added = 0;
    // Slots already reserved can still be filled; the first append that needs larger arrays fails.
    // Steps of 10 in x keep any point from being treated as a repeat, so each success adds one to
    // the count.
    while (p->addPoint(1000 + added * 10, 50, PT_CORNER, {}))
        ++added;
    EXPECT_EQ(p->_number, before + added);
    EXPECT_EQ(p->subPath(0, 3, pool), nullptr);
    // Starts true, so the constructor has to clear it when the pool cannot supply the arrays.
    bool ok2 = true;
    LC_Path tooBig(LC_Path::Arcs::Without, &ok2, 100, pool);
    EXPECT_FALSE(ok2);
}

TEST(LC_Path, SubPathComputesRectangleAndArea) {
    auto sq = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    std::unique_ptr<LC_Path> sub(sq->subPath(0, 4, nullptr));
    ASSERT_NE(sub, nullptr);
    // 1000 by 1000 is one million square units, which is stored as 1.0.
    EXPECT_DOUBLE_EQ(sub->_area, 1.0);
    EXPECT_EQ(sub->_encl_area.xmax, 1000);
}

TEST(LC_Path, IndexWalksTreatTheClosingPointAsPointZero) {
    auto sq = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    // Index 4 repeats point 0, so the one after it is 1; going back from 0 likewise skips 4 and
    // gives 3.
    EXPECT_EQ(sq->next(4), 1);
    EXPECT_EQ(sq->prev(0), 3);
    EXPECT_EQ(sq->stepIndex(3, 1), 0);
    EXPECT_EQ(sq->stepIndex(2, 0), 1);
    // Direction 1 steps forward and 0 steps back; 7 is neither and leaves the index as it is.
    EXPECT_EQ(sq->stepIndex(2, 7), 2);
    EXPECT_TRUE(sq->isClosed());
    EXPECT_TRUE(isAxisRectangle(*sq));
}

TEST(LC_Path, ReverseTwiceAndTranslateThereAndBackRestoreTheContour) {
    auto p = emptyPath(8, LC_Path::Arcs::With);
    p->appendArcPoint(0, 0, PT_START, 0, 0, 0);
    p->appendArcPoint(100, 0, PT_CURVE, 50, -50, 71);
    p->appendArcPoint(200, 50, PT_CURVE, 150, 0, -70);
    p->appendArcPoint(0, 100, PT_CORNER, 0, 0, 0);
    p->appendArcPoint(0, 0, PT_CORNER, 0, 0, 0);
    p->computeEnclosing();
    p->computeArea();
    bool ok = false;
    // Taken after area and rectangle are computed, because both are compared with this copy later.
    LC_Path orig(*p, LC_Path::Arcs::With, &ok, nullptr, 0);
    p->reverse();
    EXPECT_EQ(p->x[1], 0);
    EXPECT_EQ(p->y[1], 100);
    // The arc moves from slot 2 to slot 3, since it is stored at the end of its stretch and that
    // end is now the other point.
    EXPECT_EQ(p->r[3], 70); // arc 100->200 walked backwards, sense flipped
    EXPECT_EQ(p->typ[0], PT_START);
    EXPECT_DOUBLE_EQ(p->_area, -orig._area);
    p->reverse();
    p->translate(1234567, -7654321);
    p->translate(-1234567, 7654321);
    for (int32_t i = 0; i < orig._number; ++i) {
        EXPECT_EQ(p->x[i], orig.x[i]);
        EXPECT_EQ(p->y[i], orig.y[i]);
        EXPECT_EQ(p->typ[i], orig.typ[i]);
        EXPECT_EQ(p->xc[i], orig.xc[i]);
        EXPECT_EQ(p->yc[i], orig.yc[i]);
        EXPECT_EQ(p->r[i], orig.r[i]);
    }
    EXPECT_DOUBLE_EQ(p->_area, orig._area);
    // Nothing is recomputed after the moves, so the stored rectangle must have been shifted along
    // with the points.
    EXPECT_EQ(p->_encl_area.xmin, orig._encl_area.xmin);
}

TEST(LC_Path, DumpWritesThePointTable) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    fptest::TempDir dir;
    FILE* f = std::fopen((dir / "dump.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    p->dump(f);
    // Closing flushes the buffered text, which must happen before the file is read back.
    std::fclose(f);
    const std::string text = fptest::readFile(dir / "dump.txt");
    EXPECT_NE(text.find("============ LC_Path "), std::string::npos);
    // Column widths are part of the match, so a change of layout fails here too.
    EXPECT_NE(text.find("|    1|  13 |    10   |     0   |\n"), std::string::npos);
    EXPECT_NE(text.find("_number     = 4\n"), std::string::npos);
    EXPECT_NE(text.find("_encl-area  = (0,0) (10,10)\n"), std::string::npos);
}
