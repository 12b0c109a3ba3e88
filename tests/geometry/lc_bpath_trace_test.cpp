#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"

namespace {

using geo_fixture::Fill;
using geo_fixture::items;
using geo_fixture::Pool;
using geo_fixture::ringArea;
using Pts = geo_fixture::KindPts;

// Points stored as they stand, kinds unchecked.
std::unique_ptr<LC_BPath> bpath(const Pts& pts, int32_t spare = 16) {
    return geo_fixture::heapBezier(pts, spare, Fill::Raw);
}

// Curves sampled 200 times each.
geo_oracle::Ring flatten(const LC_Path& p) {
    return geo_fixture::sampledOutline(p, 200);
}

// Distance from Q to the arch P0 (0, 0), P1 (0, 1333), P2 (1000, 1333), P3 (1000, 0), over a
// dense sampling.
double archDistance(double qx, double qy) {
    double best = 1e300;
    for (int k = 0; k <= 20000; ++k) {
        const double t = k / 20000.0, u = 1 - t;
        const double x = 3 * u * t * t * 1000 + t * t * t * 1000, y = 3 * t * u * 1333;
        best = std::min(best, std::hypot(qx - x, qy - y));
    }
    return best;
}

} // namespace

TEST(LC_BPathTrace, CapsOfEveryStyle) {
    struct Case {
        const char* name;
        int style;
        std::vector<std::pair<int32_t, int32_t>> anchors; // appended anchors after A
    };
    const Case cases[] = {
        {"round bulges toward d", 0, {{50, 50}, {0, 100}}},
        {"square", 1, {{50, 0}, {50, 100}, {0, 100}}},
        {"butt", 2, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath({{0, 0, PT_START}});
        ASSERT_TRUE(p->addCap(0, 0, 0, 100, 1, 0, c.style));
        std::vector<std::pair<int32_t, int32_t>> anchors;
        for (int32_t i = 1; i < p->_number; ++i)
            if (p->kindAt(i) != PT_CURVE)
                anchors.push_back({p->x[i], p->y[i]});
        EXPECT_EQ(anchors, c.anchors);
    }
    // The round cap is a half circle about the chord's midpoint.
    auto p = bpath({{0, 0, PT_START}});
    ASSERT_TRUE(p->addCap(0, 0, 0, 1000, 1, 0, 0));
    for (const auto& [x, y] : flatten(*p))
        EXPECT_NEAR(std::hypot(x, y - 500), 500, 0.5);
    // d pointing the other way puts the cap on the other side.
    auto q = bpath({{0, 0, PT_START}});
    ASSERT_TRUE(q->addCap(0, 0, 0, 100, -1, 0, 0));
    EXPECT_EQ(q->x[3], -50);
}

// A cap asked for through the base class is still made of curves, without arc data.
TEST(LC_BPathTrace, CapThroughTheBaseClassIsBezier) {
    auto p = bpath({{0, 0, PT_START}});
    LC_Path* base = p.get();
    ASSERT_TRUE(base->addCap(0, 0, 0, 1000, 1, 0, 0));
    EXPECT_FALSE(p->hasArcs());
    EXPECT_FALSE(p->isPolygonal());
    ASSERT_EQ(p->_number, 7);
    EXPECT_EQ(p->kindAt(3), PT_CURVE_END);
    EXPECT_EQ(p->kindAt(6), PT_CURVE_END);
    EXPECT_EQ(p->x[3], 500);
    EXPECT_EQ(p->y[3], 500);
    for (const auto& [x, y] : flatten(*p))
        EXPECT_NEAR(std::hypot(x, y - 500), 500, 0.5);
}

TEST(LC_BPathTrace, TrimEndsTable) {
    struct Case {
        const char* name;
        Pts pts;
        double distance;
        bool atStart, atEnd;
        int32_t firstX, lastX;
    };
    const Case cases[] = {
        {"limited to (L - 20) / 2 at both ends",
         {{0, 0, PT_START}, {50, 0, PT_CORNER}, {100, 0, PT_CORNER}},
         60,
         true,
         true,
         40,
         60},
        {"a remainder of 8 or less leaves the point",
         {{0, 0, PT_START}, {30, 0, PT_CORNER}, {100, 0, PT_CORNER}, {200, 0, PT_CORNER}},
         35,
         true,
         false,
         30,
         200},
        {"end only",
         {{0, 0, PT_START}, {100, 0, PT_CORNER}, {200, 0, PT_CORNER}},
         50,
         false,
         true,
         0,
         150},
        {"neither end", {{0, 0, PT_START}, {100, 0, PT_CORNER}}, 50, false, false, 0, 100},
        {"one end limited to L - 20",
         {{0, 0, PT_START}, {100, 0, PT_CORNER}},
         500,
         true,
         false,
         80,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = bpath(c.pts);
        p->trimEnds(c.distance, c.atStart ? LC_Path::StartTrim::On : LC_Path::StartTrim::Off,
                    c.atEnd ? LC_Path::EndTrim::On : LC_Path::EndTrim::Off);
        EXPECT_EQ(p->x[0], c.firstX);
        EXPECT_EQ(p->x[p->_number - 1], c.lastX);
        EXPECT_EQ(p->kindAt(0), PT_START);
    }
}

TEST(LC_BPathTrace, TrimEndsAlongACurve) {
    // A quarter circle of radius 10,000 as one curve, then a straight run.
    const int32_t k = 5523;
    auto p = bpath({{10000, 0, PT_START},
                    {10000, k, PT_CURVE},
                    {k, 10000, PT_CURVE},
                    {0, 10000, PT_CURVE_END},
                    {-3000, 10000, PT_CORNER}});
    const double before = p->length(0, p->_number - 1);
    p->trimEnds(5000, LC_Path::StartTrim::On, LC_Path::EndTrim::Off);
    EXPECT_NEAR(p->length(0, p->_number - 1), before - 5000, 8);
    // the new start lies on the circle, 0.5 rad along it
    EXPECT_NEAR(p->x[0], 10000 * std::cos(0.5), 8);
    EXPECT_NEAR(p->y[0], 10000 * std::sin(0.5), 8);
    EXPECT_EQ(p->kindAt(1), PT_CURVE);
    // from the end: the straight run goes whole, then 1,000 along the curve
    p->trimEnds(4000, LC_Path::StartTrim::Off, LC_Path::EndTrim::On);
    const double a = std::atan2(p->y[p->_number - 1], p->x[p->_number - 1]);
    EXPECT_NEAR(a, M_PI / 2 - 0.1, 0.002);
    EXPECT_EQ(p->kindAt(p->_number - 1), PT_CURVE_END);
}

// A one-curve loop (its ends a few units apart) is trimmed by the length asked for at each end,
// not cut at its middle: the length search alone takes such a curve for a dot.
TEST(LC_BPathTrace, TrimEndsOfAOneCurveLoop) {
    const double c[8] = {0, 0, 12000, 9000, -12000, 9000, 5, 0};
    auto pointAtLength = [&](double want, bool fromEnd) {
        // dense walk along the curve from the chosen end
        double px = fromEnd ? c[6] : c[0], py = fromEnd ? c[7] : c[1], run = 0;
        for (int k = 1; k <= 200000; ++k) {
            const double t = fromEnd ? 1 - k / 200000.0 : k / 200000.0, u = 1 - t;
            const double x =
                u * u * u * c[0] + 3 * u * u * t * c[2] + 3 * u * t * t * c[4] + t * t * t * c[6];
            const double y =
                u * u * u * c[1] + 3 * u * u * t * c[3] + 3 * u * t * t * c[5] + t * t * t * c[7];
            run += std::hypot(x - px, y - py);
            px = x;
            py = y;
            if (run >= want)
                break;
        }
        return std::make_pair(px, py);
    };
    struct Case {
        const char* name;
        bool atStart, atEnd;
    };
    const Case cases[] = {{"both ends", true, true}, {"start", true, false}, {"end", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto p = bpath({{0, 0, PT_START},
                        {12000, 9000, PT_CURVE},
                        {-12000, 9000, PT_CURVE},
                        {5, 0, PT_CURVE_END}});
        const double before = p->length(0, p->_number - 1);
        ASSERT_GT(before, 10000);
        p->trimEnds(1500, k.atStart ? LC_Path::StartTrim::On : LC_Path::StartTrim::Off,
                    k.atEnd ? LC_Path::EndTrim::On : LC_Path::EndTrim::Off);
        const int trimmed = (k.atStart ? 1 : 0) + (k.atEnd ? 1 : 0);
        EXPECT_NEAR(p->length(0, p->_number - 1), before - 1500 * trimmed, 10 * trimmed);
        const auto s = k.atStart ? pointAtLength(1500, false) : std::make_pair(0.0, 0.0);
        EXPECT_NEAR(p->x[0], s.first, 8);
        EXPECT_NEAR(p->y[0], s.second, 8);
        const auto e = k.atEnd ? pointAtLength(1500, true) : std::make_pair(5.0, 0.0);
        EXPECT_NEAR(p->x[p->_number - 1], e.first, 8);
        EXPECT_NEAR(p->y[p->_number - 1], e.second, 8);
    }
}

TEST(LC_BPathTrace, CutOnACurvesEndAnchorKeepsItsControlPoints) {
    auto a = bpath({{0, 0, PT_START},
                    {300, 400, PT_CURVE},
                    {700, 400, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    auto other = bpath({{1000, -100, PT_START}, {1000, 100, PT_CORNER}});
    LC_CutPt cut(a.get(), 0, other.get(), 0, 1000, 0, CUT_TOUCH);
    bool ok = false;
    LC_BPath w(&ok, 32, nullptr);
    w.appendPoint(0, 0, PT_START);
    ASSERT_TRUE(w.appendCutPoint(&cut, 0, LC_Path::AtCut::WalkOn, LC_Path::TracedPoints::Kept));
    ASSERT_GE(w._number, 4);
    EXPECT_EQ(std::make_pair(w.x[1], w.y[1]), std::make_pair(300, 400));
    EXPECT_EQ(std::make_pair(w.x[2], w.y[2]), std::make_pair(700, 400));
    EXPECT_EQ(std::make_pair(w.x[3], w.y[3]), std::make_pair(1000, 0));
}

TEST(LC_BPathTrace, TwoCutsOnOneCurveGiveThePieceBetweenThem) {
    // A line crossing an arch-shaped curve twice.
    auto arch = bpath({{0, 0, PT_START},
                       {0, 1333, PT_CURVE},
                       {1000, 1333, PT_CURVE},
                       {1000, 0, PT_CURVE_END},
                       {0, 0, PT_CORNER}});
    auto line = bpath({{-500, 500, PT_START},
                       {1500, 500, PT_CORNER},
                       {1500, 2000, PT_CORNER},
                       {-500, 2000, PT_CORNER},
                       {-500, 500, PT_CORNER}});
    ASSERT_TRUE(arch->createCutTable());
    bool ok = false;
    ASSERT_GT(arch->findCuts({.findAll = true}, &ok, line.get(), 1000), 0);
    arch->_table->classifyAll(0);
    line->_table->classifyAll(0);
    LC_CutPt* first = arch->_table->heads[0];
    ASSERT_NE(first, nullptr);
    LC_CutPt* second = first->after[first->sideOf(arch.get(), 0)];
    ASSERT_NE(second, nullptr);
    // Arrive on the line, leave along the arch: the first cut appends no rest of the curve.
    const int sideLine = 1 - first->sideOf(arch.get(), 0);
    LC_BPath w(&ok, 64, nullptr);
    w.appendPoint(-500, 500, PT_START);
    ASSERT_TRUE(
        w.appendCutPoint(first, sideLine, LC_Path::AtCut::WalkOn, LC_Path::TracedPoints::Kept));
    const int32_t afterFirst = w._number;
    EXPECT_EQ(w.kindAt(afterFirst - 1), PT_CORNER);
    // Arrive at the second along the arch: one curve from the first to the second.
    ASSERT_TRUE(w.appendCutPoint(second, second->sideOf(arch.get(), 0), LC_Path::AtCut::WalkOn,
                                 LC_Path::TracedPoints::Kept));
    ASSERT_GE(w._number, afterFirst + 3);
    EXPECT_EQ(w.kindAt(afterFirst), PT_CURVE);
    EXPECT_EQ(w.kindAt(afterFirst + 1), PT_CURVE);
    EXPECT_NEAR(w.x[w._number - 1], second->x, 1);
    EXPECT_NEAR(w.y[w._number - 1], second->y, 1);
    // the piece follows the arch (curves only, no corner in between) over its top
    double top = 0;
    for (int32_t i = afterFirst; i < w._number; ++i)
        EXPECT_NE(w.kindAt(i), PT_CORNER) << i;
    for (const auto& [px, py] : flatten(w)) {
        top = std::max(top, py);
        if (py > 501) { // on the arch, up to the flatness the cut points were found with
            EXPECT_LT(archDistance(px, py), 4) << px << ", " << py;
        }
    }
    EXPECT_NEAR(top, 1000, 2);
}

TEST(LC_BPathTrace, OverlappingEllipsesTraceToUnionAndIntersection) {
    std::mt19937 rng(91150);
    std::uniform_int_distribution<int32_t> off(-2500, 2500);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        bool ok = false;
        LC_BPath a(10000, 10000, 8000, 5000, &ok, nullptr);
        LC_BPath b(10000 + off(rng), 10000 + off(rng), 5000 + off(rng), 9000 + off(rng), &ok,
                   nullptr);
        ASSERT_TRUE(a.createCutTable());
        ASSERT_TRUE(b.createCutTable());
        a.findCuts({.findAll = true}, &ok, &b, 1000);
        ASSERT_TRUE(ok);
        a._table->classifyAll(0);
        b._table->classifyAll(0);
        Pool pool(1 << 22);
        LC_PathSet set(&pool.pool);
        ASSERT_EQ(a.collectCutContours(set, LC_Path::CutTables::Followed,
                                       LC_Path::PointInfo::Omitted, LC_Path::OpenContours::Dropped),
                  0);
        ASSERT_EQ(b.collectCutContours(set, LC_Path::CutTables::Followed,
                                       LC_Path::PointInfo::Omitted, LC_Path::OpenContours::Dropped),
                  0);
        const auto got = items(set);
        const auto ra = flatten(a), rb = flatten(b);
        double traced = 0;
        std::vector<double> areas;
        for (LC_Path* p : got) {
            EXPECT_TRUE(p->isClosed());
            const double s = ringArea(flatten(*p));
            traced += s;
            areas.push_back(std::fabs(s));
        }
        if (a._table->isEmpty()) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        // every stretch of both outlines is used once
        const double sum = ringArea(ra) + ringArea(rb);
        EXPECT_NEAR(traced, sum, 1e-3 * std::fabs(sum));
        const double uni = fptest::geos::polygonUnionArea(ra, rb);
        const double inter = fptest::geos::polygonIntersectionArea(ra, rb);
        std::sort(areas.begin(), areas.end());
        ASSERT_GE(areas.size(), 2u);
        EXPECT_NEAR(areas.back(), uni, 2e-3 * uni);
        double rest = 0;
        for (size_t i = 0; i + 1 < areas.size(); ++i)
            rest += areas[i];
        EXPECT_NEAR(rest, inter, 2e-3 * uni);
        set.clear(true);
    }
}

TEST(LC_BPathTrace, ContourWithoutCutsAndTheWalkBackOnTheOtherSide) {
    bool ok = false;
    LC_BPath e(0, 0, 1000, 500, &ok, nullptr);
    Pool pool(1 << 16);
    LC_PathSet set(&pool.pool);
    EXPECT_EQ(e.collectCutContours(set, LC_Path::CutTables::Followed, LC_Path::PointInfo::Omitted,
                                   LC_Path::OpenContours::Dropped),
              0);
    EXPECT_EQ(items(set).size(), 1u);
    set.clear(false);
    auto open = bpath({{0, 0, PT_START}, {100, 0, PT_CORNER}});
    EXPECT_EQ(open->collectCutContours(set, LC_Path::CutTables::Followed,
                                       LC_Path::PointInfo::Omitted, LC_Path::OpenContours::Dropped),
              0);
    EXPECT_TRUE(items(set).empty());
    EXPECT_EQ(open->collectCutContours(set, LC_Path::CutTables::Followed,
                                       LC_Path::PointInfo::Omitted, LC_Path::OpenContours::Kept),
              0);
    EXPECT_EQ(items(set).size(), 1u);
    set.clear(false);

    auto eight = bpath({{0, 0, PT_START},
                        {1000, 1000, PT_CORNER},
                        {1000, 0, PT_CORNER},
                        {0, 1000, PT_CORNER},
                        {0, 0, PT_CORNER}});
    ASSERT_TRUE(eight->createCutTable());
    ASSERT_EQ(eight->findSelfCuts({.findAll = true}, &ok, 100), 1);
    int32_t i = -1;
    LC_CutPt* x = eight->_table->nextListHead(&i);
    ASSERT_NE(x, nullptr);
    x->kind = CUT_TOUCH;
    LC_BPath w(&ok, 64, nullptr);
    EXPECT_EQ(w.traceCutContour(x, x->sideOf(eight.get(), i), LC_Path::TracedPoints::Kept), 2);
}

TEST(LC_BPathTrace, RandomCurvedOperandsEndWithACode) {
    std::mt19937 rng(91151);
    std::uniform_int_distribution<int32_t> c(0, 5000);
    auto randomContour = [&](int anchors) {
        Pts pts{{c(rng), c(rng), PT_START}};
        const auto first = pts.front();
        for (int i = 1; i <= anchors; ++i) {
            if (rng() % 2) {
                pts.push_back({c(rng), c(rng), PT_CURVE});
                pts.push_back({c(rng), c(rng), PT_CURVE});
                pts.push_back({c(rng), c(rng), PT_CURVE_END});
            } else {
                pts.push_back({c(rng), c(rng), PT_CORNER});
            }
        }
        pts.push_back({first.x, first.y, PT_CORNER});
        return bpath(pts);
    };
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE(run);
        auto a = randomContour(3 + run % 5);
        auto b = randomContour(2 + run % 4);
        ASSERT_TRUE(a->createCutTable());
        ASSERT_TRUE(b->createCutTable());
        bool ok = false;
        a->findCuts({.findAll = true}, &ok, nullptr, 100000);
        b->findCuts({.findAll = true}, &ok, nullptr, 100000);
        a->findCuts({.findAll = true}, &ok, b.get(), 100000);
        a->_table->classifyAll(0);
        b->_table->classifyAll(0);
        Pool pool(run % 3 ? 1 << 20 : 4096);
        LC_PathSet set(&pool.pool);
        for (LC_Path* p : {static_cast<LC_Path*>(a.get()), static_cast<LC_Path*>(b.get())}) {
            const int r = p->collectCutContours(set, LC_Path::CutTables::Followed,
                                                (run % 2 == 0) ? LC_Path::PointInfo::Recorded
                                                               : LC_Path::PointInfo::Omitted,
                                                LC_Path::OpenContours::Dropped);
            EXPECT_TRUE(r == 0 || r == 1 || r == 2) << r;
        }
        for (LC_Path* p : items(set)) {
            if (p != a.get() && p != b.get()) {
                EXPECT_TRUE(p->isClosed());
            }
        }
        set.clear(false);
    }
}

namespace {

// Long flat curves whose control points sit near their ends: P0 (0, 0), P1 (c, h),
// P2 (L - c, h), P3 (L, 0), closed by three straight sides 1000 below it.
struct FlatCurve {
    double c, h, len;
    double px(double t) const {
        const double u = 1 - t;
        return 3 * u * u * t * c + 3 * u * t * t * (len - c) + t * t * t * len;
    }
    double py(double t) const { return 3 * t * (1 - t) * h; }
    // The exact parameter and height of the curve over x (x grows with t along these curves).
    double paramAt(double x) const {
        double lo = 0, hi = 1;
        for (int k = 0; k < 200; ++k) {
            const double mid = (lo + hi) / 2;
            (px(mid) < x ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
    double heightAt(double x) const { return py(paramAt(x)); }
    // Distance from Q to the curve: the nearest of a dense sampling, then the exact height
    // over the nearest stretch (the curve is a graph over x and nearly straight there).
    double distance(double qx, double qy) const {
        double best = 1e300;
        const int n = 20000;
        double prevX = px(0), prevY = py(0);
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, x = px(t), y = py(t);
            const double dx = x - prevX, dy = y - prevY;
            const double l2 = dx * dx + dy * dy;
            double s = l2 > 0 ? ((qx - prevX) * dx + (qy - prevY) * dy) / l2 : 0;
            s = std::clamp(s, 0.0, 1.0);
            best = std::min(best, std::hypot(qx - prevX - s * dx, qy - prevY - s * dy));
            prevX = x;
            prevY = y;
        }
        return best;
    }
};

} // namespace

// A strip crossing a long flat curve: the curve is cut where the strip's sides really cross
// it, and the traced piece between the two cuts follows the curve (a curve split at the wrong
// parameter would bulge far off it).
TEST(LC_BPathTrace, LongFlatCurvesAreCutWhereTheyCross) {
    struct Case {
        const char* name;
        double c, h, len;
        int32_t x0, x1;
    };
    const Case cases[] = {
        {"flat as a whole, control points 5 from the ends", 5, 3, 100000, 10000, 30000},
        {"flat as a whole, long", 20, 30, 400000, 2000, 150000},
        {"flat as a whole, near the end", 10, 20, 100000, 81000, 99000},
        {"control points 20 from the ends", 20, 300, 100000, 31000, 77000},
        {"control points 5 from the ends", 5, 200, 200000, 1000, 190000},
        {"near the start", 40, 400, 60000, 150, 9000},
        {"near the end", 40, 400, 60000, 52000, 59800},
        {"short stretch in the middle", 10, 150, 120000, 59000, 61000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlatCurve fc{c.c, c.h, c.len};
        const int32_t L = int32_t(c.len), C = int32_t(c.c), H = int32_t(c.h);
        auto curve = bpath({{0, 0, PT_START},
                            {C, H, PT_CURVE},
                            {L - C, H, PT_CURVE},
                            {L, 0, PT_CURVE_END},
                            {L, -1000, PT_CORNER},
                            {0, -1000, PT_CORNER},
                            {0, 0, PT_CORNER}});
        // from above the closing base to well above the curve
        auto strip = bpath({{c.x0, -500, PT_START},
                            {c.x1, -500, PT_CORNER},
                            {c.x1, 5000, PT_CORNER},
                            {c.x0, 5000, PT_CORNER},
                            {c.x0, -500, PT_CORNER}});
        ASSERT_TRUE(curve->createCutTable());
        ASSERT_TRUE(strip->createCutTable());
        bool ok = false;
        ASSERT_GT(curve->findCuts({.findAll = true}, &ok, strip.get(), 1000), 0);
        ASSERT_TRUE(ok);
        curve->_table->classifyAll(0);
        strip->_table->classifyAll(0);
        LC_CutPt* first = curve->_table->heads[0];
        ASSERT_NE(first, nullptr);
        LC_CutPt* second = first->after[first->sideOf(curve.get(), 0)];
        ASSERT_NE(second, nullptr);
        // the cuts lie where the strip's sides cross the curve
        for (LC_CutPt* cut : {first, second}) {
            const double side = std::fabs(cut->x - c.x0) < std::fabs(cut->x - c.x1) ? c.x0 : c.x1;
            EXPECT_NEAR(cut->x, side, 1);
            // within the flatness the crossings are found with
            EXPECT_NEAR(cut->y, fc.heightAt(side), 4);
        }
        LC_BPath w(&ok, 64, nullptr);
        w.appendPoint(first->x, 5000, PT_START);
        ASSERT_TRUE(w.appendCutPoint(first, 1 - first->sideOf(curve.get(), 0),
                                     LC_Path::AtCut::WalkOn, LC_Path::TracedPoints::Kept));
        const int32_t afterFirst = w._number;
        ASSERT_TRUE(w.appendCutPoint(second, second->sideOf(curve.get(), 0), LC_Path::AtCut::WalkOn,
                                     LC_Path::TracedPoints::Kept));
        ASSERT_GT(w._number, afterFirst);
        EXPECT_NEAR(w.x[w._number - 1], second->x, 1);
        EXPECT_NEAR(w.y[w._number - 1], second->y, 1);
        // the piece from the first cut on lies on the curve
        auto piece = bpath({{w.x[afterFirst - 1], w.y[afterFirst - 1], PT_START}});
        for (int32_t i = afterFirst; i < w._number; ++i)
            piece->appendPoint(w.x[i], w.y[i], w.kindAt(i));
        // ... between the two cuts, without running past them
        const double lo = std::min(first->x, second->x), hi = std::max(first->x, second->x);
        double worst = 0, beyond = 0;
        for (const auto& [px, py] : flatten(*piece)) {
            worst = std::max(worst, fc.distance(px, py));
            beyond = std::max({beyond, lo - px, px - hi});
        }
        EXPECT_LT(worst, 4);
        EXPECT_LT(beyond, 2);
    }
}

// A walk that enters a long flat curve at its start and leaves it at a cut keeps the curve's
// first part up to the cut: its points are those of the curve from 0 to the cut's parameter,
// also where the cut lies near an end (the search there answered the chord fraction, and the
// Newton steps from it did not move or ran to the wrong end).
TEST(LC_BPathTrace, PartOfALongFlatCurveUpToACut) {
    struct Case {
        const char* name;
        double c, h, len, cutX;
    };
    const Case cases[] = {
        {"flat as a whole, near the end", 5, 3, 100000, 89599},
        {"flat as a whole, near the start", 5, 3, 100000, 6862},
        {"long, near the end", 20, 200, 400000, 399903},
        {"long and low, near the end", 5, 50, 400000, 398564},
        {"long and low, near the start", 100, 50, 400000, 1445},
        {"near the end", 20, 100, 100000, 99908},
        {"low, near the end", 100, 50, 100000, 99642},
        {"short, near the start", 100, 200, 50000, 40},
        {"in the middle", 20, 200, 100000, 52998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlatCurve fc{c.c, c.h, c.len};
        const int32_t L = int32_t(c.len), C = int32_t(c.c), H = int32_t(c.h);
        auto curve = bpath({{0, 0, PT_START},
                            {C, H, PT_CURVE},
                            {L - C, H, PT_CURVE},
                            {L, 0, PT_CURVE_END},
                            {L, -1000, PT_CORNER},
                            {0, -1000, PT_CORNER},
                            {0, 0, PT_CORNER}});
        const double t = fc.paramAt(c.cutX);
        const double cx = std::round(fc.px(t)), cy = std::round(fc.py(t));
        auto line = bpath({{int32_t(cx), -500, PT_START}, {int32_t(cx), 5000, PT_CORNER}});
        LC_CutPt cut(curve.get(), 0, line.get(), 0, cx, cy, CUT_CROSSING);
        bool ok = false;
        LC_BPath w(&ok, 32, nullptr);
        w.appendPoint(0, 0, PT_START);
        ASSERT_TRUE(w.appendCutPoint(&cut, 0, LC_Path::AtCut::WalkOn, LC_Path::TracedPoints::Kept));
        ASSERT_GE(w._number, 2);
        EXPECT_NEAR(w.x[w._number - 1], cx, 1);
        EXPECT_NEAR(w.y[w._number - 1], cy, 1);
        if (w._number < 4 || w.kindAt(1) != PT_CURVE)
            continue; // kept as a straight stretch: it lies within the curve's flatness
        ASSERT_EQ(w._number, 4);
        double worst = 0;
        for (int k = 0; k <= 64; ++k) {
            const double s = k / 64.0, u = 1 - s;
            const double qx = 3 * u * u * s * w.x[1] + 3 * u * s * s * w.x[2] + s * s * s * w.x[3];
            const double qy = 3 * u * u * s * w.y[1] + 3 * u * s * s * w.y[2] + s * s * s * w.y[3];
            worst = std::max(worst, std::hypot(qx - fc.px(s * t), qy - fc.py(s * t)));
        }
        // control points are rounded to whole units
        EXPECT_LT(worst, 3);
    }
}
