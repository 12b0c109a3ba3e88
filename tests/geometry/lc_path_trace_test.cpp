#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"
#include "oracles.h"

namespace {

using Pts = std::vector<std::pair<int32_t, int32_t>>;

using geo_fixture::items;
using geo_fixture::Pool;

std::unique_ptr<LC_Path> polygon(const Pts& pts) {
    return geo_fixture::heapPolygon(pts, 1);
}

// Finds and classifies the crossings of a and b.
void cut(LC_Path& a, LC_Path& b) {
    ASSERT_TRUE(a.createCutTable());
    ASSERT_TRUE(b.createCutTable());
    bool ok = false;
    a.findCuts({.findAll = true}, &ok, &b, 100000);
    ASSERT_TRUE(ok);
    a._table->classifyAll(0);
    b._table->classifyAll(0);
}

double shoelace(const LC_Path& p) {
    double s = 0;
    for (int32_t i = 0; i + 1 < p._number; ++i)
        s += double(p.x[i]) * p.y[i + 1] - double(p.x[i + 1]) * p.y[i];
    return s / 2;
}

geo_oracle::Ring ring(const Pts& pts) {
    geo_oracle::Ring r;
    for (const auto& [x, y] : pts)
        r.push_back({double(x), double(y)});
    return r;
}

Pts convexPolygon(std::mt19937& rng, int32_t cx, int32_t cy, int32_t radius) {
    std::uniform_int_distribution<int32_t> c(-radius, radius);
    std::vector<int32_t> xs, ys;
    for (int i = 0; i < 40; ++i) {
        int32_t dx = c(rng), dy = c(rng);
        if (double(dx) * dx + double(dy) * dy > double(radius) * radius)
            continue;
        xs.push_back(cx + dx);
        ys.push_back(cy + dy);
    }
    const int n = int(xs.size());
    xs.resize(n + 1);
    ys.resize(n + 1);
    const int h = convexHull(xs.data(), ys.data(), n);
    Pts pts;
    for (int i = 0; i < h; ++i)
        if (pts.empty() || pts.back() != std::make_pair(xs[i], ys[i]))
            pts.push_back({xs[i], ys[i]});
    if (pts.front() != pts.back())
        pts.push_back(pts.front());
    // counter-clockwise
    double s = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        s += double(pts[i].first) * pts[i + 1].second - double(pts[i + 1].first) * pts[i].second;
    if (s < 0)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

// Signed area of an arc contour: the shoelace sum plus the circular segment between each
// arc and its chord (a negative radius turns counter-clockwise and bulges to the right of
// travel, adding area to a counter-clockwise contour).
double arcArea(const LC_Path& p) {
    double s = shoelace(p);
    if (!p.hasArcs())
        return s;
    for (int32_t i = 0; i + 1 < p._number; ++i) {
        const double r = p.r[i + 1];
        if (r == 0)
            continue;
        const double c = std::hypot(double(p.x[i + 1]) - p.x[i], double(p.y[i + 1]) - p.y[i]);
        const double theta = 2 * std::asin(std::min(1.0, c / (2 * std::fabs(r))));
        const double seg = r * r / 2 * (theta - std::sin(theta));
        s += r < 0 ? seg : -seg;
    }
    return s;
}

} // namespace

TEST(LC_PathTrace, OverlappingSquaresGiveTwoContoursOnce) {
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}});
    cut(*a, *b);
    Pool pool(1 << 20);
    LC_PathSet set(&pool.pool);
    ASSERT_EQ(a->collectCutContours(set, LC_Path::CutTables::Followed, LC_Path::PointInfo::Omitted,
                                    LC_Path::OpenContours::Dropped),
              0);
    auto got = items(set);
    ASSERT_EQ(got.size(), 2u);
    std::vector<double> areas;
    for (LC_Path* p : got) {
        EXPECT_TRUE(p->isClosed());
        EXPECT_EQ(p->kindAt(0), PT_START);
        areas.push_back(std::fabs(shoelace(*p)));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_DOUBLE_EQ(areas[0], 250000);  // the shared square
    EXPECT_DOUBLE_EQ(areas[1], 1750000); // the outline of both
    // B's sides are all used: nothing comes out twice.
    ASSERT_EQ(b->collectCutContours(set, LC_Path::CutTables::Followed, LC_Path::PointInfo::Omitted,
                                    LC_Path::OpenContours::Dropped),
              0);
    EXPECT_EQ(items(set).size(), 2u);
    set.clear(true);
}

TEST(LC_PathTrace, TracedContoursOfConvexPolygonsMatchGeos) {
    std::mt19937 rng(91520);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        const Pts pa = convexPolygon(rng, 50000, 50000, 30000);
        const Pts pb = convexPolygon(rng, 50000 + int32_t(rng() % 40000) - 20000,
                                     50000 + int32_t(rng() % 40000) - 20000, 25000);
        auto a = polygon(pa);
        auto b = polygon(pb);
        cut(*a, *b);
        Pool pool(1 << 22);
        LC_PathSet set(&pool.pool);
        ASSERT_EQ(a->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Recorded,
                                        LC_Path::OpenContours::Dropped),
                  0);
        ASSERT_EQ(b->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Recorded,
                                        LC_Path::OpenContours::Dropped),
                  0);
        auto got = items(set);
        if (a->_table->isEmpty()) {
            // apart or nested: both go in whole
            EXPECT_EQ(got.size(), 2u);
            set.clear(false);
            continue;
        }
        const double sum = shoelace(*a) + shoelace(*b);
        double traced = 0;
        for (LC_Path* p : got) {
            EXPECT_TRUE(p->isClosed());
            traced += shoelace(*p);
            // every junction has its record, pointing at a point of the contour
            ASSERT_NE(p->_ptinfo, nullptr);
            for (PtrNode* n = p->_ptinfo->first; n->item; n = n->next) {
                const LC_PtInfo* info = static_cast<const LC_PtInfo*>(n->item);
                ASSERT_LT(info->index, p->_number);
                EXPECT_EQ(p->x[info->index], info->x);
                EXPECT_EQ(p->y[info->index], info->y);
            }
        }
        // Every edge of both polygons is walked once: the areas add up, up to the rounding of
        // the crossings to integers.
        EXPECT_NEAR(traced, sum, 1e-4 * std::fabs(sum) + 200);
        // Two convex polygons that cross give their union and their intersection.
        const double uni = fptest::geos::polygonUnionArea(ring(pa), ring(pb));
        const double inter = fptest::geos::polygonIntersectionArea(ring(pa), ring(pb));
        ASSERT_EQ(got.size(), 2u);
        std::vector<double> areas{std::fabs(shoelace(*got[0])), std::fabs(shoelace(*got[1]))};
        std::sort(areas.begin(), areas.end());
        EXPECT_NEAR(areas[0], inter, 1e-4 * inter + 100);
        EXPECT_NEAR(areas[1], uni, 1e-4 * uni + 100);
        set.clear(true);
    }
}

TEST(LC_PathTrace, ContourWithoutCutsGoesInWholeWhenItHasArea) {
    struct Case {
        const char* name;
        Pts pts;
        LC_Path::OpenContours keepOpen;
        size_t added;
    };
    const Case cases[] = {
        {"square",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
         LC_Path::OpenContours::Dropped,
         1},
        {"area 50 dropped", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, LC_Path::OpenContours::Dropped, 0},
        {"area 50 kept open", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, LC_Path::OpenContours::Kept, 1},
        {"open polyline dropped",
         {{0, 0}, {100, 0}, {100, 100}},
         LC_Path::OpenContours::Dropped,
         0},
        {"open polyline kept", {{0, 0}, {100, 0}, {100, 100}}, LC_Path::OpenContours::Kept, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = polygon(c.pts);
        Pool pool(1 << 16);
        LC_PathSet set(&pool.pool);
        EXPECT_EQ(p->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Omitted, c.keepOpen),
                  0);
        EXPECT_EQ(items(set).size(), c.added);
        set.clear(false);
    }
}

TEST(LC_PathTrace, CutOnAVertexLeavesNoZeroLengthSegment) {
    // B's corner (1000, 500) lies on A's right edge: A's vertex (1000, 500) and B's corner
    // coincide.
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 500}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{500, 200}, {1500, 200}, {1500, 800}, {500, 800}, {500, 200}});
    cut(*a, *b);
    Pool pool(1 << 20);
    LC_PathSet set(&pool.pool);
    ASSERT_EQ(a->collectCutContours(set, LC_Path::CutTables::Followed, LC_Path::PointInfo::Omitted,
                                    LC_Path::OpenContours::Dropped),
              0);
    for (LC_Path* p : items(set))
        for (int32_t i = 0; i + 1 < p->_number; ++i)
            EXPECT_FALSE(p->x[i] == p->x[i + 1] && p->y[i] == p->y[i + 1]) << i;
    set.clear(true);
}

TEST(LC_PathTrace, LongArcStretchesGetPointsAlongTheArc) {
    // A half circle of radius 8,500 from (-8500, 0) over the top to (8500, 0), closed by the
    // diameter; a cut point sits on the arc near its end.
    bool ok = false;
    LC_Path arc(LC_Path::Arcs::With, &ok, 4, nullptr);
    arc.appendArcPoint(-8500, 0, PT_START, 0, 0, 0);
    arc.appendArcPoint(8500, 0, PT_CORNER, 0, 0, 8500);
    arc.appendArcPoint(-8500, 0, PT_CORNER, 0, 0, 0);
    auto other = polygon({{0, 0}, {1, 1}});
    struct Case {
        const char* name;
        int32_t sx, sy; // last point of the working path
        double cx, cy;  // the cut point on the arc
        int extra;      // points appended before the cut point
    };
    const double c45 = 8500 * std::sqrt(0.5);
    const Case cases[] = {
        {"15,700 units: halfway and 0.8", -8500, 0, c45, c45, 2},
        {"40 units: none", int32_t(std::lround(c45)) - 30, int32_t(std::lround(c45)) + 25, c45 - 2,
         c45 + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LC_CutPt p(&arc, 0, other.get(), 0, c.cx, c.cy, CUT_TOUCH); // leaves on the arc
        LC_Path w(LC_Path::Arcs::Without, &ok, 64, nullptr);
        w.appendPoint(c.sx, c.sy, PT_START);
        ASSERT_TRUE(w.appendCutPoint(&p, 0, LC_Path::AtCut::WalkOn, LC_Path::TracedPoints::Kept));
        // extra points, the cut point, then the leaving stretch's points
        ASSERT_GE(w._number, 2 + c.extra);
        for (int k = 1; k <= c.extra; ++k) {
            EXPECT_EQ(w.kindAt(k), PT_CURVE);
            EXPECT_NEAR(std::hypot(w.x[k], w.y[k]), 8500, 1.5);
        }
        EXPECT_EQ(w.kindAt(1 + c.extra), PT_CORNER);
        EXPECT_EQ(w.x[1 + c.extra], int32_t(std::lround(c.cx)));
    }
}

TEST(LC_PathTrace, ExhaustedPoolGivesOne) {
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}});
    cut(*a, *b);
    for (int32_t bytes : {0, 64, 256, 1024}) {
        SCOPED_TRACE(bytes);
        Pool pool(bytes);
        LC_PathSet set(&pool.pool);
        EXPECT_EQ(a->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Omitted,
                                        LC_Path::OpenContours::Dropped),
                  1);
        set.clear(true);
        // the sides stay unused only when nothing was walked; reset them for the next size
        for (int32_t i = 0; i < a->_table->count; ++i)
            for (LC_CutPt* q = a->_table->heads[i]; q; q = a->_table->successor(q, i))
                for (int s = 0; s < 2; ++s)
                    if (q->usedOn(s))
                        q->before[s] = nullptr;
    }
}

// The walks through a crossing on its two sides give the two contours that meet there, also
// when both are traced into the same working contour (as happens when a walk's contour is
// dropped and the next walk is given the same memory): a walk knows the cut points it passed
// by its own mark, not by its contour's address.
TEST(LC_PathTrace, WalksIntoTheSameWorkingContourPassTheSameCrossing) {
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}});
    cut(*a, *b);
    int32_t i = -1;
    LC_CutPt* p = a->_table->nextListHead(&i);
    ASSERT_NE(p, nullptr);
    const int side = p->sideOf(a.get(), i);
    bool ok = false;
    LC_Path w(LC_Path::Arcs::Without, &ok, 64, nullptr);
    std::vector<double> areas;
    for (int s : {side, 1 - side}) {
        SCOPED_TRACE(s);
        w._number = 0;
        ASSERT_EQ(w.traceCutContour(p, s, LC_Path::TracedPoints::Kept), 0);
        EXPECT_TRUE(w.isClosed());
        areas.push_back(std::fabs(shoelace(w)));
    }
    std::sort(areas.begin(), areas.end());
    // the overlap and the union's outline
    EXPECT_EQ(areas, (std::vector<double>{250000, 1750000}));
}

TEST(LC_PathTrace, WalkBackOnTheOtherSideGivesTwo) {
    // A figure-eight traced from its crossing: a crossing leaves on the other side, so the
    // walk comes back to the start on the side it did not start from.
    auto eight = polygon({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, {0, 0}});
    ASSERT_TRUE(eight->createCutTable());
    bool ok = false;
    ASSERT_EQ(eight->findCuts({.findAll = true}, &ok, nullptr, 100), 1);
    int32_t i = -1;
    LC_CutPt* x = eight->_table->nextListHead(&i);
    ASSERT_NE(x, nullptr);
    x->kind = CUT_TOUCH; // stays on its contour: back at x on the other listing
    LC_Path w(LC_Path::Arcs::Without, &ok, 64, nullptr);
    EXPECT_EQ(w.traceCutContour(x, x->sideOf(eight.get(), i), LC_Path::TracedPoints::Kept), 2);
}

TEST(LC_PathTrace, RandomOperandsEndWithACode) {
    // Shared grid vertices, collinear runs, self-crossings and touches: every walk ends with
    // 0, 1 or 2, and every result that comes out is closed.
    std::mt19937 rng(91521);
    for (int run = 0; run < 80; ++run) {
        SCOPED_TRACE(run);
        const int32_t grid = run % 2 ? 100 : 1;
        std::uniform_int_distribution<int32_t> c(0, 2000 / grid);
        Pts pa, pb;
        for (int i = 0; i < 4 + run % 9; ++i)
            pa.push_back({c(rng) * grid, c(rng) * grid});
        pa.push_back(pa.front());
        for (int i = 0; i < 3 + run % 7; ++i)
            pb.push_back({c(rng) * grid, c(rng) * grid});
        pb.push_back(pb.front());
        auto a = polygon(pa);
        auto b = polygon(pb);
        ASSERT_TRUE(a->createCutTable());
        ASSERT_TRUE(b->createCutTable());
        bool ok = false;
        a->findCuts({.findAll = true}, &ok, nullptr, 100000);
        b->findCuts({.findAll = true}, &ok, nullptr, 100000);
        a->findCuts({.findAll = true}, &ok, b.get(), 100000);
        a->_table->classifyAll(0);
        b->_table->classifyAll(0);
        int status = 0;
        a->_table->resolveContacts(&status, nullptr);
        // with and without a pool, and a pool too small for long results
        const int32_t sizes[] = {0, 1 << 20, 2048};
        const int32_t bytes = sizes[run % 3];
        Pool pool(bytes);
        LC_PathSet set(bytes ? &pool.pool : nullptr);
        for (LC_Path* p : {a.get(), b.get()}) {
            const int r = p->collectCutContours(set, LC_Path::CutTables::Followed,
                                                (run % 4 == 0) ? LC_Path::PointInfo::Recorded
                                                               : LC_Path::PointInfo::Omitted,
                                                LC_Path::OpenContours::Dropped);
            EXPECT_TRUE(r == 0 || r == 1 || r == 2) << r;
        }
        for (LC_Path* p : items(set)) {
            if (p != a.get() && p != b.get()) {
                EXPECT_TRUE(p->isClosed());
            }
        }
        // the operands themselves may have gone in whole; only traced results are destroyed
        std::vector<LC_Path*> made;
        for (LC_Path* p : items(set))
            if (p != a.get() && p != b.get())
                made.push_back(p);
        set.clear(false);
        if (!bytes)
            for (LC_Path* p : made)
                delete p;
    }
}

TEST(LC_PathTrace, CrossingArcCirclesTraceToRoundResults) {
    // Circles of four quarter arcs (counter-clockwise: negative radii). The traced results
    // carry points along the arcs and get arcs fitted again, so their areas are those of the
    // exact union and intersection.
    auto circle = [](int32_t cx, int32_t cy, int32_t r) {
        bool ok = false;
        auto p = std::make_unique<LC_Path>(LC_Path::Arcs::With, &ok, 8, nullptr);
        p->appendArcPoint(cx + r, cy, PT_START, 0, 0, 0);
        p->appendArcPoint(cx, cy + r, PT_CURVE, cx, cy, -r);
        p->appendArcPoint(cx - r, cy, PT_CURVE, cx, cy, -r);
        p->appendArcPoint(cx, cy - r, PT_CURVE, cx, cy, -r);
        p->appendArcPoint(cx + r, cy, PT_CURVE, cx, cy, -r);
        p->computeEnclosing();
        p->computeArea();
        return p;
    };
    auto ring = [](double cx, double cy, double r) {
        geo_oracle::Ring out;
        for (int k = 0; k < 4000; ++k)
            out.push_back(
                {cx + r * std::cos(2 * M_PI * k / 4000), cy + r * std::sin(2 * M_PI * k / 4000)});
        return out;
    };
    struct Case {
        int32_t dx, dy, r2;
    };
    const Case cases[] = {{6000, 0, 10000}, {3000, 4000, 8000}, {-7000, 2500, 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        auto a = circle(0, 0, 10000);
        auto b = circle(c.dx, c.dy, c.r2);
        cut(*a, *b);
        Pool pool(1 << 22);
        LC_PathSet set(&pool.pool);
        ASSERT_EQ(a->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Omitted,
                                        LC_Path::OpenContours::Dropped),
                  0);
        ASSERT_EQ(b->collectCutContours(set, LC_Path::CutTables::Followed,
                                        LC_Path::PointInfo::Omitted,
                                        LC_Path::OpenContours::Dropped),
                  0);
        const auto got = items(set);
        ASSERT_EQ(got.size(), 2u);
        std::vector<double> areas;
        for (LC_Path* p : got) {
            EXPECT_TRUE(p->isClosed());
            EXPECT_TRUE(p->hasArcs());
            areas.push_back(std::fabs(arcArea(*p)));
        }
        std::sort(areas.begin(), areas.end());
        const double uni =
            fptest::geos::polygonUnionArea(ring(0, 0, 10000), ring(c.dx, c.dy, c.r2));
        const double inter =
            fptest::geos::polygonIntersectionArea(ring(0, 0, 10000), ring(c.dx, c.dy, c.r2));
        EXPECT_NEAR(areas[0], inter, 0.005 * inter);
        EXPECT_NEAR(areas[1], uni, 0.005 * uni);
        set.clear(true);
    }
}
