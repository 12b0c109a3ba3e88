#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/tangent_spline.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_Path> contour(const std::vector<Pt>& pts,
                                 LC_Path::Arcs arcs = LC_Path::Arcs::Without) {
    return geo_fixture::heapContour(pts, 0, arcs);
}

// Closed circle of curve points every `stepDeg` degrees, counter-clockwise.
std::vector<Pt> circlePoints(double cx, double cy, double radius, int stepDeg) {
    std::vector<Pt> pts;
    for (int a = 0; a < 360; a += stepDeg) {
        const double t = a * M_PI / 180;
        pts.push_back({int32_t(std::lround(cx + radius * std::cos(t))),
                       int32_t(std::lround(cy + radius * std::sin(t))),
                       a == 0 ? PT_START : PT_CURVE});
    }
    pts.push_back({pts[0].x, pts[0].y, PT_CURVE});
    return pts;
}

int countKind(const LC_Path& p, int kind) {
    int n = 0;
    for (int32_t i = 0; i < p._number; ++i)
        n += p.kindAt(i) == kind;
    return n;
}

CurveRecord record(double x, double y, int kind) {
    CurveRecord r;
    r.x = x;
    r.y = y;
    r.kind = kind;
    return r;
}

} // namespace

TEST(BiarcTest, SidesAndCosines) {
    double s1, s2, c1, c2;
    // Equal tangents lie on the same side of the chord: no biarc.
    EXPECT_EQ(biarcTest(1, 0, 0.6, 0.8, 0.6, 0.8, &s1, &s2, &c1, &c2), 0);
    // The chord direction itself as a tangent: no biarc.
    EXPECT_EQ(biarcTest(1, 0, 1, 0, 0.6, -0.8, &s1, &s2, &c1, &c2), 0);
    const double d = M_PI / 180;
    // t1 one degree counter-clockwise, t2 one degree clockwise: a span turning clockwise.
    EXPECT_EQ(
        biarcTest(1, 0, std::cos(d), std::sin(d), std::cos(d), -std::sin(d), &s1, &s2, &c1, &c2),
        -1);
    EXPECT_NEAR(s1, std::sin(d), 1e-12);
    EXPECT_NEAR(s2, std::sin(d), 1e-12);
    EXPECT_EQ(
        biarcTest(1, 0, std::cos(d), -std::sin(d), std::cos(d), std::sin(d), &s1, &s2, &c1, &c2),
        1);
    // Tangents almost across the chord (cosine below 0.1): no biarc.
    EXPECT_EQ(biarcTest(1, 0, 0.05, 0.9987, 0.05, -0.9987, &s1, &s2, &c1, &c2), 0);
    // Turns below 0.0015: no biarc.
    EXPECT_EQ(biarcTest(1, 0, 1, 0.001, 1, -0.001, &s1, &s2, &c1, &c2), 0);
}

TEST(BiarcTest, RotateNeedsTurnOfAtLeastOneHundredth) {
    double tx = 1, ty = 0;
    EXPECT_FALSE(rotateForBiarc(1, 0.1, 0.1, 0.1, 0.1, &tx, &ty));
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(ty, 0);
    EXPECT_TRUE(rotateForBiarc(1, 0.3, 0.05, 0.3, 0.05, &tx, &ty));
    EXPECT_NEAR(tx * tx + ty * ty, 1, 1e-12);
    EXPECT_GT(ty, 0);
}

TEST(TangentSpline, ClosedRegularPolygonGivesCircleTangents) {
    for (int n : {4, 7, 12, 36}) {
        std::vector<CurveRecord> rec;
        for (int k = 0; k <= n; ++k) {
            const double t = 2 * M_PI * k / n;
            rec.push_back(record(1000 * std::cos(t), 1000 * std::sin(t), PT_CURVE));
        }
        rec.back().x = rec[0].x;
        rec.back().y = rec[0].y;
        closedSplineTangents(0, n, rec.data());
        for (int k = 0; k <= n; ++k) {
            const double t = 2 * M_PI * (k % n) / n;
            EXPECT_NEAR(rec[k].tx, -std::sin(t), 1e-9) << n << " " << k;
            EXPECT_NEAR(rec[k].ty, std::cos(t), 1e-9) << n << " " << k;
        }
    }
}

TEST(TangentSpline, ClosedSplineOnIrregularSpacingSolvesTheCyclicSystem) {
    // Points on an ellipse at uneven parameters: check the equations with the unnormalised
    // solution reconstructed from the normalised tangents is impossible, so check smoothness:
    // every tangent points from its predecessor's side to its successor's side.
    const double ts[] = {0, 0.3, 1.1, 1.6, 2.9, 3.5, 4.4, 5.0, 5.9};
    std::vector<CurveRecord> rec;
    for (double t : ts)
        rec.push_back(record(3000 * std::cos(t), 1000 * std::sin(t), PT_CURVE));
    rec.push_back(rec[0]);
    const int n = int(rec.size()) - 1;
    closedSplineTangents(0, n, rec.data());
    for (int k = 0; k < n; ++k) {
        const CurveRecord& p = rec[(k + n - 1) % n];
        const CurveRecord& q = rec[k + 1];
        const double dot = rec[k].tx * (q.x - p.x) + rec[k].ty * (q.y - p.y);
        EXPECT_GT(dot, 0) << k;
        EXPECT_NEAR(std::hypot(rec[k].tx, rec[k].ty), 1, 1e-12);
    }
    EXPECT_EQ(rec[n].tx, rec[0].tx);
    EXPECT_EQ(rec[n].ty, rec[0].ty);
}

TEST(TangentSpline, TwoPointRunAfterCornerTakesTheChord) {
    std::vector<CurveRecord> rec = {record(0, 0, PT_START), record(300, 400, PT_CORNER)};
    tangentSpline(rec.data(), 0, 1, 0, 1);
    EXPECT_NEAR(rec[0].tx, 0.6, 1e-12);
    EXPECT_NEAR(rec[0].ty, 0.8, 1e-12);
    EXPECT_NEAR(rec[1].tx, 0.6, 1e-12);
    EXPECT_NEAR(rec[1].ty, 0.8, 1e-12);
}

TEST(TangentSpline, OpenRunOnCircleIsNearlyTangent) {
    // Corner, curve points on a quarter circle every 10 degrees, corner.
    std::vector<CurveRecord> rec;
    for (int a = 0; a <= 90; a += 10) {
        const double t = a * M_PI / 180;
        rec.push_back(record(1000 * std::cos(t), 1000 * std::sin(t),
                             a == 0 ? PT_START : (a == 90 ? PT_CORNER : PT_CURVE)));
    }
    const int last = int(rec.size()) - 1;
    tangentSpline(rec.data(), 0, last, 0, last);
    // Interior tangents within a few degrees of the circle's; the natural ends are looser.
    for (int k = 2; k < last - 1; ++k) {
        const double t = k * 10 * M_PI / 180;
        EXPECT_GT(rec[k].tx * -std::sin(t) + rec[k].ty * std::cos(t), std::cos(2 * M_PI / 180))
            << k;
    }
    // Chords recomputed after the adjustment.
    EXPECT_NEAR(rec[0].chord, 2000 * std::sin(5 * M_PI / 180), 1e-6);
}

TEST(FitArcs, CircleOfCurvePointsBecomesBiarcs) {
    // Samples rounded to integers turn the tangents by a tenth of a degree on a radius of
    // 1000, a few percent of the arcs' radii; on a larger circle the fit is tighter.
    for (const double radius : {1000.0, 100000.0}) {
        auto p = contour(circlePoints(5000, 5000, radius, 10), LC_Path::Arcs::With);
        const int32_t before = p->_number;
        EXPECT_EQ(p->arcPointsNeeded(), before - 1);
        ASSERT_TRUE(p->fitArcs());
        EXPECT_EQ(countKind(*p, PT_ARC_JOIN), before - 1);
        EXPECT_EQ(p->_number, 2 * before - 1);
        const double tol = radius < 2000 ? 0.03 : 0.002;
        for (int32_t i = 1; i < p->_number; ++i) {
            ASSERT_NE(p->r[i], 0) << i;
            EXPECT_LT(p->r[i], 0) << "counter-clockwise arcs have negative radii";
            EXPECT_NEAR(-p->r[i], radius, tol * radius) << i;
            EXPECT_NEAR(std::hypot(p->x[i] - 5000.0, p->y[i] - 5000.0), radius, 2) << i;
        }
    }
    // The clockwise circle turns the other way.
    auto q = contour(circlePoints(0, 0, 1000, 10), LC_Path::Arcs::With);
    q->reverse();
    q->typ[0] = PT_START;
    q->typ[q->_number - 1] = PT_CURVE;
    ASSERT_TRUE(q->fitArcs());
    for (int32_t i = 1; i < q->_number; ++i)
        EXPECT_GT(q->r[i], 0) << i;
}

TEST(FitArcs, EdgeCases) {
    // Three collinear curve points: straight spans, no junctions.
    auto line =
        contour({{0, 0, PT_START}, {100, 0, PT_CURVE}, {200, 0, PT_CURVE}, {300, 0, PT_CORNER}});
    ASSERT_TRUE(line->fitArcs());
    EXPECT_EQ(line->_number, 4);
    EXPECT_EQ(countKind(*line, PT_ARC_JOIN), 0);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(line->r[i], 0);
    // A bend deviating less than one unit from its chords stays straight.
    auto flat = contour({{0, 0, PT_START}, {1000, 1, PT_CURVE}, {2000, 0, PT_CORNER}});
    ASSERT_TRUE(flat->fitArcs());
    EXPECT_EQ(countKind(*flat, PT_ARC_JOIN), 0);
    // An S-shaped span keeps no biarc on the span where the tangents lie on one side.
    auto s = contour(
        {{0, 0, PT_START}, {1000, 400, PT_CURVE}, {2000, -400, PT_CURVE}, {3000, 0, PT_CORNER}});
    ASSERT_TRUE(s->fitArcs());
    int32_t k = 0;
    while (k < s->_number && !(s->x[k] == 2000 && s->y[k] == -400))
        ++k;
    ASSERT_LT(k, s->_number);
    EXPECT_EQ(s->r[k], 0) << "the S-span from (1000,400) to (2000,-400) stays straight";
    // Points without curve kinds keep their places and get zero arc data.
    auto plain = contour({{0, 0, PT_START}, {100, 0, PT_CORNER}, {100, 100, PT_CORNER}});
    ASSERT_TRUE(plain->fitArcs());
    EXPECT_EQ(plain->_number, 3);
    ASSERT_TRUE(plain->hasArcs());
}

TEST(FitArcs, PathWithoutOwnMemoryIsLeftAlone) {
    int32_t xs[] = {0, 100, 200, 300}, ys[] = {0, 50, 50, 0};
    int16_t ks[] = {PT_START, PT_CURVE, PT_CURVE, PT_CORNER};
    LC_Path p(ks, xs, ys, nullptr, nullptr, nullptr, 4, 4, LC_Path::Arrays::Borrowed, 1, 1, 0, 0, 0,
              0, nullptr);
    EXPECT_FALSE(p.fitArcs());
    EXPECT_EQ(p._number, 4);
    EXPECT_EQ(xs[1], 100);
    EXPECT_FALSE(p.hasArcs());
}

TEST(FitArcs, PoolPathTakesArraysAndScratchFromThePool) {
    std::vector<uint8_t> block(1 << 16);
    MemPool pool;
    pool.buffer = block.data();
    pool.capacity = int32_t(block.size());
    bool ok = false;
    auto* p = new (pool.take(sizeof(LC_Path))) LC_Path(LC_Path::Arcs::Without, &ok, 40, &pool);
    ASSERT_TRUE(ok);
    for (const Pt& q : circlePoints(0, 0, 2000, 20))
        p->appendArcPoint(q.x, q.y, q.kind, 0, 0, 0);
    const int32_t usedBefore = pool.used;
    ASSERT_TRUE(p->fitArcs());
    EXPECT_GT(pool.used, usedBefore);
    EXPECT_GT(countKind(*p, PT_ARC_JOIN), 10);
    // A pool too small for the arrays: false, points unchanged.
    MemPool tiny;
    std::vector<uint8_t> small(2048);
    tiny.buffer = small.data();
    tiny.capacity = int32_t(small.size());
    auto* t = new (tiny.take(sizeof(LC_Path))) LC_Path(LC_Path::Arcs::Without, &ok, 40, &tiny);
    ASSERT_TRUE(ok);
    for (const Pt& q : circlePoints(0, 0, 2000, 20))
        t->appendArcPoint(q.x, q.y, q.kind, 0, 0, 0);
    tiny.capacity = tiny.used + 64;
    const int32_t n = t->_number;
    EXPECT_FALSE(t->fitArcs());
    EXPECT_EQ(t->_number, n);
    EXPECT_FALSE(t->hasArcs());
}

TEST(FitArcs, BezierContoursHaveNoArcs) {
    bool ok = false;
    LC_BPath e(0, 0, 1000, 600, &ok, nullptr);
    ASSERT_TRUE(ok);
    const int32_t n = e._number;
    EXPECT_TRUE(e.fitArcs());
    EXPECT_EQ(e._number, n);
    EXPECT_FALSE(e.hasArcs());
}

TEST(AddCap, RoundSquareAndButt) {
    auto p = contour({{0, 0, PT_START}}, LC_Path::Arcs::With);
    // Direction of travel before the cap: straight down the left side, so d = (0, -1) is to
    // the left of A->B = (0, 1) reversed; any d not strictly right bulges left.
    ASSERT_TRUE(p->addCap(0, 0, 0, 100, 0, -1, 0));
    EXPECT_EQ(p->_number, 13);
    for (int32_t i = 1; i < 13; ++i) {
        EXPECT_EQ(p->xc[i], 0);
        EXPECT_EQ(p->yc[i], 50);
        EXPECT_EQ(p->r[i], 50);
        EXPECT_NEAR(std::hypot(p->x[i], p->y[i] - 50.0), 50, 0.75);
        EXPECT_LE(p->x[i], 0) << "bulges to the left of A->B";
        EXPECT_EQ(p->kindAt(i), i == 12 ? PT_CORNER : (i % 2 == 1 ? PT_ARC_JOIN : PT_CURVE));
        // 15-degree steps.
        const double a0 = std::atan2(p->y[i - 1] - 50.0, p->x[i - 1]);
        const double a1 = std::atan2(p->y[i] - 50.0, p->x[i]);
        double step = std::fabs(a1 - a0);
        if (step > M_PI)
            step = 2 * M_PI - step;
        EXPECT_NEAR(step, M_PI / 12, 0.02) << i;
    }
    EXPECT_EQ(p->x[12], 0);
    EXPECT_EQ(p->y[12], 100);
    // d strictly to the right of A->B: the cap bulges right with a negative radius.
    auto q = contour({{0, 0, PT_START}}, LC_Path::Arcs::With);
    ASSERT_TRUE(q->addCap(0, 0, 0, 100, 1, 0, 0));
    EXPECT_EQ(q->r[5], -50);
    EXPECT_GT(q->x[5], 0);
    auto sq = contour({{0, 0, PT_START}}, LC_Path::Arcs::With);
    ASSERT_TRUE(sq->addCap(0, 0, 0, 100, 0, -1, 1));
    ASSERT_EQ(sq->_number, 4);
    EXPECT_EQ(sq->x[1], -50);
    EXPECT_EQ(sq->y[1], 0);
    EXPECT_EQ(sq->x[2], -50);
    EXPECT_EQ(sq->y[2], 100);
    EXPECT_EQ(sq->x[3], 0);
    EXPECT_EQ(sq->y[3], 100);
    auto butt = contour({{0, 0, PT_START}}, LC_Path::Arcs::With);
    ASSERT_TRUE(butt->addCap(0, 0, 0, 100, 0, -1, 7));
    ASSERT_EQ(butt->_number, 2);
    EXPECT_EQ(butt->y[1], 100);
    // A full path cannot take the cap.
    bool ok = false;
    LC_Path full(LC_Path::Arcs::With, &ok, 1, nullptr);
    full._own_mem = false;
    full.appendArcPoint(0, 0, PT_START, 0, 0, 0);
    EXPECT_FALSE(full.addCap(0, 0, 0, 100, 0, -1, 0));
    full._own_mem = true;
}

TEST(TangentSpline, ShortAndZeroChordsStayFinite) {
    // A repeated point (chord 0) and a chord of 0.05: weights of 1 instead of 1/chord, and no
    // division by zero anywhere.
    std::vector<CurveRecord> rec = {record(0, 0, PT_START),      record(1000, 200, PT_CURVE),
                                    record(1000, 200, PT_CURVE), record(1000.05, 200, PT_CURVE),
                                    record(2000, 0, PT_CURVE),   record(3000, 300, PT_CORNER)};
    const int32_t last = int32_t(rec.size()) - 1;
    tangentSpline(rec.data(), 0, last, 0, last);
    for (const CurveRecord& r : rec) {
        EXPECT_TRUE(std::isfinite(r.tx) && std::isfinite(r.ty));
        EXPECT_NEAR(std::hypot(r.tx, r.ty), 1, 1e-9);
    }
    // Fitting such a contour keeps every coordinate finite and in range.
    auto p = contour({{0, 0, PT_START},
                      {1000, 200, PT_CURVE},
                      {1000, 200, PT_CURVE},
                      {1001, 200, PT_CURVE},
                      {2000, 0, PT_CURVE},
                      {3000, 300, PT_CORNER}},
                     LC_Path::Arcs::With);
    ASSERT_TRUE(p->fitArcs());
    for (int32_t i = 0; i < p->_number; ++i) {
        EXPECT_GE(p->x[i], -10);
        EXPECT_LE(p->x[i], 3010);
    }
}
