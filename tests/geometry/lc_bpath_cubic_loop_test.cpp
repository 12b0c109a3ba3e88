// A cubic that crosses itself holds its crossing inside one segment. The double point is found in
// closed form, the curve is split between its two passes before the crossing search, and the
// normalised region must match Clipper's under both fill rules with contours that do not cross.
// Curves without a loop (cusps, near-cusps, ordinary bulges) must come through untouched.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/bezier_point.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Ring;

namespace {

const geo_fixture::ClipperScale kClipper{16.0};

ClipperLib::Paths coverage(const std::vector<Ring>& rings, ClipperLib::PolyFillType rule) {
    return kClipper.coverage(rings, rule);
}

struct Contour {
    IntPts pts;
    std::vector<int> kinds;
};

LC_BPath* build(PoolHolder& ph, const Contour& c) {
    bool ok = false;
    void* mem = ph.get()->take(sizeof(LC_BPath));
    // no spare room: splitting a loop has to grow the arrays
    LC_BPath* p = new (mem) LC_BPath(&ok, int32_t(c.pts.size()), ph.get());
    for (size_t i = 0; i < c.pts.size(); ++i)
        p->addPoint(c.pts[i].first, c.pts[i].second, c.kinds[i], {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// One curve P0..P3 closed by a line back to P0.
Contour curveAndLine(const IntPts& q) {
    return {{q[0], q[1], q[2], q[3], q[0]},
            {PT_START, PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CORNER}};
}

// An ellipse of four curves, starting at the top.
Contour ellipse(int32_t cx, int32_t cy, int32_t a, int32_t b, bool ccw) {
    const int32_t ka = int32_t(std::lround(0.5523 * a)), kb = int32_t(std::lround(0.5523 * b));
    IntPts cw = {{cx, cy + b},      {cx + ka, cy + b}, {cx + a, cy + kb}, {cx + a, cy},
                 {cx + a, cy - kb}, {cx + ka, cy - b}, {cx, cy - b},      {cx - ka, cy - b},
                 {cx - a, cy - kb}, {cx - a, cy},      {cx - a, cy + kb}, {cx - ka, cy + b},
                 {cx, cy + b}};
    if (ccw)
        cw = IntPts(cw.rbegin(), cw.rend());
    Contour c{cw, {}};
    for (size_t i = 0; i < cw.size(); ++i)
        c.kinds.push_back(i == 0 ? PT_START : (i % 3 == 0 ? PT_CURVE_END : PT_CURVE));
    return c;
}

// What the crossing search does to the first contour's looping curve.
enum class Loop {
    None,  // no loop: the contour is left exactly as it was
    Split, // split between its passes: the crossing is found and normalisation traces anew
    CutOff // too small to be found: the loop is cut off, no crossing remains
};

struct Case {
    std::string name;
    std::vector<Contour> contours;
    Loop loop;
};

std::vector<Case> cases() {
    std::vector<Case> v;
    v.push_back({"looping cubic closed by a line",
                 {curveAndLine({{0, 0}, {40000, 30000}, {-20000, 30000}, {20000, 0}})},
                 Loop::Split});
    // a glyph body with a flourish: the top curve runs out left, loops and comes back, around
    // a counter
    v.push_back({"glyph with a looping curve",
                 {{{{0, 0},
                    {40000, 0},
                    {40000, 30000},
                    {-10000, 50000},
                    {50000, 50000},
                    {0, 30000},
                    {0, 0}},
                   {PT_START, PT_CORNER, PT_CORNER, PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CORNER}},
                  ellipse(20000, 14000, 12000, 8000, false)},
                 Loop::Split});
    // the ends run only just past the double point (parameters about 0.013 and 0.987)
    v.push_back({"loop that barely crosses",
                 {curveAndLine({{9377, 8294}, {26515, 27235}, {-6515, 27235}, {10623, 8294}})},
                 Loop::Split});
    v.push_back(
        {"cusp", {curveAndLine({{0, 0}, {30000, 20000}, {0, 20000}, {30000, 0}})}, Loop::None});
    v.push_back({"near-cusp without a loop",
                 {curveAndLine({{0, 0}, {29970, 20000}, {0, 20000}, {30000, 0}})},
                 Loop::None});
    // a loop reaching about 11 units from its double point, and one of about 110
    v.push_back({"near-cusp with a tiny loop",
                 {curveAndLine({{0, 0}, {30030, 20000}, {0, 20000}, {30000, 0}})},
                 Loop::CutOff});
    v.push_back({"near-cusp with a small loop",
                 {curveAndLine({{0, 0}, {30300, 20000}, {0, 20000}, {30000, 0}})},
                 Loop::Split});
    return v;
}

using Mode = geo_fixture::NormaliseMode;

} // namespace

TEST(LC_BPathCubicLoop, DoublePointInClosedForm) {
    struct Row {
        const char* name;
        double p[8];
        bool loops;
    };
    const Row rows[] = {
        {"loop", {0, 0, 40000, 30000, -20000, 30000, 20000, 0}, true},
        {"barely crossing loop", {9377, 8294, 26515, 27235, -6515, 27235, 10623, 8294}, true},
        {"near-cusp loop", {0, 0, 30030, 20000, 0, 20000, 30000, 0}, true},
        {"cusp", {0, 0, 30000, 20000, 0, 20000, 30000, 0}, false},
        {"near-cusp", {0, 0, 29970, 20000, 0, 20000, 30000, 0}, false},
        {"inflection", {0, 0, 10000, 10000, 20000, -10000, 30000, 0}, false},
        {"arch", {0, 0, 0, 10000, 20000, 10000, 20000, 0}, false},
        {"straight", {0, 0, 10000, 0, 20000, 0, 30000, 0}, false},
        {"quadratic-like", {0, 0, 10000, 20000, 20000, 20000, 30000, 0}, false},
        {"dot", {5, 5, 5, 5, 5, 5, 5, 5}, false},
        // the loop's parameters lie beyond the curve's ends
        {"loop outside the unit", {0, 0, 12000, 9000, 1000, 9000, 2000, 4000}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double t1 = -1, t2 = -1;
        ASSERT_EQ(bezierSelfCrossing(r.p, &t1, &t2), r.loops);
        if (!r.loops)
            continue;
        EXPECT_GT(t1, 0);
        EXPECT_LT(t1, t2);
        EXPECT_LT(t2, 1);
        double a[8], b[8], c[8], d[8];
        splitBezierAt(r.p, t1, a, b);
        splitBezierAt(r.p, t2, c, d);
        EXPECT_NEAR(a[6], c[6], 1e-6);
        EXPECT_NEAR(a[7], c[7], 1e-6);
    }
}

// The search sees the loop; a contour without one keeps every point and kind as it was.
TEST(LC_BPathCubicLoop, SelfCrossingSearchSplitsOnlyLoops) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PoolHolder ph;
        LC_BPath* p = build(ph, c.contours[0]);
        const std::vector<int32_t> x(p->x, p->x + p->_number), y(p->y, p->y + p->_number);
        const std::vector<int16_t> t(p->typ, p->typ + p->_number);
        ASSERT_TRUE(p->createCutTable());
        bool ok = false;
        const int32_t n = p->findCuts({.findAll = true}, &ok, nullptr, 5000);
        EXPECT_TRUE(ok);
        if (c.loop == Loop::Split) {
            EXPECT_GE(n, 1);
            EXPECT_EQ(p->_number, int32_t(x.size()) + 3);
            EXPECT_FALSE(p->_table->isEmpty());
        } else if (c.loop == Loop::CutOff) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(p->_number, int32_t(x.size()) + 3);
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(std::vector<int32_t>(p->x, p->x + p->_number), x);
            EXPECT_EQ(std::vector<int32_t>(p->y, p->y + p->_number), y);
            EXPECT_EQ(std::vector<int16_t>(p->typ, p->typ + p->_number), t);
        }
        p->deleteCutTable();
    }
    // the ellipse of the glyph: four curves, none loops
    PoolHolder ph;
    LC_BPath* e = build(ph, ellipse(0, 0, 20000, 9000, true));
    const std::vector<int32_t> x(e->x, e->x + e->_number);
    bool ok = false;
    EXPECT_EQ(e->findCuts({.findAll = true}, &ok, nullptr, 5000), 0);
    EXPECT_EQ(std::vector<int32_t>(e->x, e->x + e->_number), x);
}

TEST(LC_BPathCubicLoop, NormalisedRegionMatchesClipper) {
    for (const Case& c : cases()) {
        for (const Mode& m : geo_fixture::kNormaliseModes) {
            if (!m.mutual && c.contours.size() > 1)
                continue;
            SCOPED_TRACE(c.name + std::string(", ") + m.name);
            PoolHolder ph;
            LC_PathSet* s = ph.newSet();
            for (const Contour& k : c.contours)
                s->append(build(ph, k));
            const std::vector<Ring> in = geo_oracle::flattenSet(*s);
            const ClipperLib::Paths evenOdd = coverage(in, ClipperLib::pftEvenOdd);
            const ClipperLib::Paths nonZero = coverage(in, ClipperLib::pftNonZero);
            // shifts of 2 units, rounding of crossings and split points, flattened curves
            const double slack = geo_fixture::perimeter(in) * 4.0 + 100.0;

            LC_PathSet* out = nullptr;
            const int code = s->normalize(&out, ph.get(),
                                          {.mutualCuts = m.mutual,
                                           .contactMode = m.contact,
                                           .keepDegenerate = m.keepDegenerate});
            ASSERT_EQ(code, 0);
            ASSERT_NE(out, nullptr);
            if (c.loop == Loop::Split) {
                EXPECT_NE(out, s) << "the loop's crossing was not found";
            }
            const std::vector<Ring> have = geo_oracle::flattenSet(*out);
            EXPECT_FALSE(geo_oracle::ringsCross(have)) << "result contours cross";
            out->forEach([](LC_Path* p) { EXPECT_TRUE(p->isClosed()); });

            const ClipperLib::Paths got = coverage(have, ClipperLib::pftEvenOdd);
            EXPECT_LT(kClipper.xorArea(got, evenOdd), slack)
                << "even-odd area " << kClipper.area(evenOdd) << ", result " << kClipper.area(got);

            int32_t removed = 0;
            ASSERT_EQ(out->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
            out->resetNesting();
            ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
            const ClipperLib::Paths wound =
                coverage(geo_oracle::flattenSet(*out), ClipperLib::pftEvenOdd);
            EXPECT_LT(kClipper.xorArea(wound, nonZero), slack)
                << "nonzero area " << kClipper.area(nonZero) << ", after winding clean "
                << kClipper.area(wound);
        }
    }
}
