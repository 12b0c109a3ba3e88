// The region of a normalised set against Clipper: the traced contours must cover what the input
// covers under the even-odd rule, and after winding cleaning what it covers under the nonzero
// rule; the contours must be simple, nested as GEOS finds them and carry their true orientation.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Ring;

namespace {

const geo_fixture::ClipperScale kClipper{16.0}; // flattened curves keep sub-unit detail
// Area that the chords of flat curve pieces may miss, per unit of outline length.
constexpr double kChordArea = 12.0;

// The region the rings cover under a fill rule, as Clipper's union.
ClipperLib::Paths coverage(const std::vector<Ring>& rings, ClipperLib::PolyFillType rule) {
    return kClipper.coverage(rings, rule);
}

using geo_fixture::perimeter;

double shoelace(const Ring& r) {
    double a = 0;
    for (size_t i = 1; i < r.size(); ++i)
        a += r[i - 1].first * r[i].second - r[i].first * r[i - 1].second;
    return a / 2;
}

// One contour of a case: straight points, or a Bezier outline given as kinds and points.
struct Contour {
    IntPts pts;
    std::vector<int> kinds; // empty: all corners
    double arcRadius = 0;   // above 0: a circle of fitted arcs about pts[0] (direction by kinds)
};

struct Case {
    std::string name;
    std::vector<Contour> contours;
};

LC_Path* build(PoolHolder& ph, const Contour& c) {
    if (c.arcRadius > 0)
        return ph.arcCircle(c.pts[0].first, c.pts[0].second, c.arcRadius, 36, c.kinds.empty());
    if (c.kinds.empty())
        return ph.bpolygon(c.pts);
    bool ok = false;
    void* mem = ph.get()->take(sizeof(LC_BPath));
    LC_BPath* p = new (mem) LC_BPath(&ok, int32_t(c.pts.size()) + 4, ph.get());
    for (size_t i = 0; i < c.pts.size(); ++i)
        p->addPoint(c.pts[i].first, c.pts[i].second, c.kinds[i], {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// A regular star polygon {n/k} around (cx, cy), counter-clockwise.
Contour star(int n, int k, int32_t cx, int32_t cy, double radius) {
    Contour c;
    for (int i = 0; i <= n; ++i) {
        const double a = M_PI / 2 + 2 * M_PI * ((i * k) % n) / n;
        c.pts.push_back({cx + int32_t(std::lround(radius * std::cos(a))),
                         cy + int32_t(std::lround(radius * std::sin(a)))});
    }
    return c;
}

// A polygonal ring approximating a circle.
Contour circle(int32_t cx, int32_t cy, double radius, bool ccw, int n = 48) {
    Contour c;
    for (int i = 0; i <= n; ++i) {
        const double a = (ccw ? 1 : -1) * 2 * M_PI * (i % n) / n;
        c.pts.push_back({cx + int32_t(std::lround(radius * std::cos(a))),
                         cy + int32_t(std::lround(radius * std::sin(a)))});
    }
    return c;
}

// An ellipse of four cubic curves (kappa 0.5523), starting at the top.
Contour bezierEllipse(int32_t cx, int32_t cy, int32_t a, int32_t b, bool ccw) {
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

Contour rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw) {
    if (ccw)
        return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
    return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, {}};
}

// A glyph-like stroke with curved sides: a bar from (x0, y0) to (x1, y1) of the given width
// whose long sides bulge outwards by a quarter of the width.
Contour curvedBar(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width) {
    const double dx = x1 - x0, dy = y1 - y0, l = std::hypot(dx, dy);
    const double nx = -dy / l * width / 2, ny = dx / l * width / 2;
    auto pt = [](double x, double y) {
        return std::pair<int32_t, int32_t>{int32_t(std::lround(x)), int32_t(std::lround(y))};
    };
    const double b = 1.5;
    Contour c;
    c.pts = {pt(x0 - nx, y0 - ny),
             pt(x0 + dx / 3 - nx * b, y0 + dy / 3 - ny * b),
             pt(x0 + 2 * dx / 3 - nx * b, y0 + 2 * dy / 3 - ny * b),
             pt(x1 - nx, y1 - ny),
             pt(x1 + nx, y1 + ny),
             pt(x0 + 2 * dx / 3 + nx * b, y0 + 2 * dy / 3 + ny * b),
             pt(x0 + dx / 3 + nx * b, y0 + dy / 3 + ny * b),
             pt(x0 + nx, y0 + ny),
             pt(x0 - nx, y0 - ny)};
    c.kinds = {PT_START, PT_CURVE, PT_CURVE,     PT_CURVE_END, PT_CORNER,
               PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CORNER};
    return c;
}

std::vector<Case> cases() {
    std::vector<Case> v;
    v.push_back({"figure eight", {{{{0, 0}, {20000, 20000}, {20000, 0}, {0, 20000}, {0, 0}}, {}}}});
    v.push_back({"pentagram", {star(5, 2, 0, 0, 20000)}});
    v.push_back({"heptagram 7/3", {star(7, 3, 0, 0, 30000)}});
    v.push_back(
        {"squares same way",
         {rectangle(0, 0, 20000, 20000, true), rectangle(10000, 10000, 30000, 30000, true)}});
    v.push_back(
        {"squares opposite",
         {rectangle(0, 0, 20000, 20000, true), rectangle(10000, 10000, 30000, 30000, false)}});
    v.push_back({"overlapping rings",
                 {circle(0, 0, 20000, true), circle(0, 0, 14000, false),
                  circle(24000, 0, 20000, true), circle(24000, 0, 14000, false),
                  circle(12000, 18000, 20000, true), circle(12000, 18000, 14000, false)}});
    v.push_back({"nested holes crossed",
                 {rectangle(0, 0, 40000, 40000, true), rectangle(8000, 8000, 32000, 32000, false),
                  rectangle(16000, 16000, 24000, 24000, true),
                  rectangle(20000, -5000, 28000, 45000, true)}});
    v.push_back({"bezier rings",
                 {bezierEllipse(0, 0, 20000, 14000, true), bezierEllipse(0, 0, 13000, 8000, false),
                  bezierEllipse(15000, 5000, 20000, 14000, true),
                  bezierEllipse(15000, 5000, 13000, 8000, false)}});
    v.push_back({"bezier o with bar",
                 {bezierEllipse(0, 0, 18000, 24000, true), bezierEllipse(0, 0, 11000, 17000, false),
                  curvedBar(-22000, -20000, 22000, 20000, 5000)}});
    v.push_back({"bezier x of two bars",
                 {curvedBar(-20000, -20000, 20000, 20000, 6000),
                  curvedBar(-20000, 20000, 20000, -20000, 6000)}});
    // contours of fitted arcs, as the kernel's own offsets make them
    v.push_back(
        {"arc circles overlapping",
         {{{{0, 0}}, {}, 20000}, {{{15000, 5000}}, {}, 20000}, {{{5000, 16000}}, {}, 12000}}});
    v.push_back({"arc rings overlapping",
                 {{{{0, 0}}, {}, 20000},
                  {{{0, 0}}, {PT_START}, 13000},
                  {{{18000, 0}}, {}, 20000},
                  {{{18000, 0}}, {PT_START}, 13000}}});
    v.push_back({"bezier figure eight",
                 {{{{0, 0},
                    {15000, 15000},
                    {30000, 15000},
                    {30000, 0},
                    {30000, -15000},
                    {15000, -15000},
                    {0, 0},
                    {-15000, 15000},
                    {-30000, 15000},
                    {-30000, 0},
                    {-30000, -15000},
                    {-15000, -15000},
                    {0, 0}},
                   {PT_START, PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CURVE, PT_CURVE, PT_CURVE_END,
                    PT_CURVE, PT_CURVE, PT_CURVE_END, PT_CURVE, PT_CURVE, PT_CURVE_END}}}});
    return v;
}

// The switches of a normalisation: the boolean combination's (contacts resolved), the plain
// one, and the graphic model's for paths that are also stroked (self-crossings only, open and
// degenerate pieces kept), which applies to single contours.
using Mode = geo_fixture::NormaliseMode;

// What may differ along the edges: shifts of 2 units, widened contacts of 6 units, rounding of
// the crossings and the flattening of curves, over the length of all input edges.
double edgeSlack(const std::vector<Ring>& in) {
    return perimeter(in) * 4.0 + 100.0;
}

void checkContours(LC_PathSet& out) {
    const std::vector<Ring> rings = geo_oracle::flattenSet(out);
    EXPECT_FALSE(geo_oracle::ringsCross(rings)) << "result contours cross";
    const std::vector<int> depth = geo_oracle::containmentDepths(rings);
    size_t i = 0;
    out.forEach([&](LC_Path* p) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(p->isClosed());
        EXPECT_EQ(p->_rank, depth[i]) << "rank differs from the containment depth";
        const double a = shoelace(rings[i]);
        // the stored area is the signed area of the outline (positive counter-clockwise); curves
        // count by the chords of their flat pieces, whose control points lie within about 17
        // units of the chord
        EXPECT_NEAR(p->_area * 1e6, a, kChordArea * perimeter({rings[i]}) + 1e3);
        EXPECT_EQ(p->_area > 0, a > 0);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& q : rings[i]) {
            x0 = std::min(x0, q.first);
            y0 = std::min(y0, q.second);
            x1 = std::max(x1, q.first);
            y1 = std::max(y1, q.second);
        }
        EXPECT_LE(p->_encl_area.xmin, x0 + 1);
        EXPECT_LE(p->_encl_area.ymin, y0 + 1);
        EXPECT_GE(p->_encl_area.xmax, x1 - 1);
        EXPECT_GE(p->_encl_area.ymax, y1 - 1);
        ++i;
    });
}

} // namespace

TEST(LC_PathSetNormalizeRegion, EvenOddAndNonzeroRegionsMatchClipper) {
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
            const double slack = edgeSlack(in);

            LC_PathSet* out = nullptr;
            const int code = s->normalize(&out, ph.get(),
                                          {.mutualCuts = m.mutual,
                                           .contactMode = m.contact,
                                           .keepDegenerate = m.keepDegenerate});
            EXPECT_EQ(code, 0);
            if (code != 0)
                continue;
            ASSERT_NE(out, nullptr);
            ASSERT_NE(out, s) << "every case crosses";
            checkContours(*out);

            // nested contours: odd ranks filled, which is the even-odd reading of the rings
            const std::vector<Ring> have = geo_oracle::flattenSet(*out);
            const ClipperLib::Paths got = coverage(have, ClipperLib::pftEvenOdd);
            EXPECT_LT(kClipper.xorArea(got, evenOdd), slack)
                << "even-odd area " << kClipper.area(evenOdd) << ", result " << kClipper.area(got);
            const double signedArea = out->area(LC_PathSet::AreaForm::Signed) * 1e6;
            EXPECT_NEAR(signedArea, kClipper.area(evenOdd), slack + kChordArea * perimeter(have));

            // the winding clean of the rank filter turns it into the nonzero region
            int32_t removed = 0;
            ASSERT_EQ(out->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
            out->resetNesting();
            ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
            const ClipperLib::Paths wound =
                coverage(geo_oracle::flattenSet(*out), ClipperLib::pftEvenOdd);
            EXPECT_LT(kClipper.xorArea(wound, nonZero), slack)
                << "nonzero area " << kClipper.area(nonZero) << ", after winding clean "
                << kClipper.area(wound) << ", removed " << removed;
            checkContours(*out);
        }
    }
}

// Seeded scribbles of straight and curved segments: every resolved set covers the input's
// even-odd region, and after winding cleaning its nonzero region. The curves bulge without
// looping; curves that loop on themselves have a test of their own.
TEST(LC_PathSetNormalizeRegion, SeededScribblesKeepBothFillRules) {
    int unresolved = 0, checked = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32_t> c(0, 100000);
        PoolHolder ph(32 << 20);
        LC_PathSet* s = ph.newSet();
        const int nrings = 1 + int(seed % 3);
        const bool curved = seed % 2 == 0;
        std::vector<Contour> contours;
        for (int k = 0; k < nrings; ++k) {
            Contour ring;
            const int n = 4 + int(rng() % 6);
            for (int i = 0; i < n; ++i) {
                const std::pair<int32_t, int32_t> p{c(rng), c(rng)};
                if (curved && i > 0 && rng() % 2) {
                    // control points at a third and two thirds of the chord, moved across it
                    // by up to 40 percent of its length to one side: a bulge without a loop
                    const auto q = ring.pts.back();
                    const double dx = p.first - q.first, dy = p.second - q.second;
                    std::uniform_real_distribution<double> bulge(-0.4, 0.4);
                    const double b = bulge(rng);
                    for (double t : {1.0 / 3, 2.0 / 3})
                        ring.pts.push_back({int32_t(std::lround(q.first + t * dx - b * dy)),
                                            int32_t(std::lround(q.second + t * dy + b * dx))});
                    ring.kinds.push_back(PT_CURVE);
                    ring.kinds.push_back(PT_CURVE);
                    ring.kinds.push_back(PT_CURVE_END);
                } else {
                    ring.kinds.push_back(i == 0 ? PT_START : PT_CORNER);
                }
                ring.pts.push_back(p);
            }
            ring.pts.push_back(ring.pts[0]);
            ring.kinds.push_back(PT_CORNER);
            s->append(build(ph, ring));
            contours.push_back(ring);
        }
        const std::vector<Ring> in = geo_oracle::flattenSet(*s);
        const ClipperLib::Paths evenOdd = coverage(in, ClipperLib::pftEvenOdd);
        const ClipperLib::Paths nonZero = coverage(in, ClipperLib::pftNonZero);
        const double slack = edgeSlack(in);
        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get(), {.contactMode = false});
        if (code != 0) {
            EXPECT_TRUE(code == 2 || code == 3) << code;
            EXPECT_EQ(out, nullptr);
            ++unresolved;
            // the caller's answer: the same set at 20 times the scale
            LC_PathSet* big = ph.newSet();
            for (Contour k : contours) {
                for (auto& q : k.pts)
                    q = {q.first * 20, q.second * 20};
                big->append(build(ph, k));
            }
            LC_PathSet* bigOut = nullptr;
            EXPECT_EQ(big->normalize(&bigOut, ph.get(), {.contactMode = false}), 0);
            if (bigOut) {
                // scaled back, as the caller does, it covers the input's region
                bigOut->scale(0.05);
                const ClipperLib::Paths got =
                    coverage(geo_oracle::flattenSet(*bigOut), ClipperLib::pftEvenOdd);
                EXPECT_LT(kClipper.xorArea(got, evenOdd), slack);
            }
            continue;
        }
        if (!out || out == s)
            continue;
        ++checked;
        EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*out)));
        const ClipperLib::Paths got =
            coverage(geo_oracle::flattenSet(*out), ClipperLib::pftEvenOdd);
        EXPECT_LT(kClipper.xorArea(got, evenOdd), slack)
            << "even-odd area " << kClipper.area(evenOdd) << ", result " << kClipper.area(got);
        // the graphic model's rank filter under the nonzero rule
        int32_t removed = 0;
        ASSERT_EQ(out->filterByRank(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
        out->forEach([](LC_Path* p) {
            EXPECT_EQ(p->_rank, 0);
            EXPECT_EQ(p->_enclosing, nullptr);
        });
        const ClipperLib::Paths wound =
            coverage(geo_oracle::flattenSet(*out), ClipperLib::pftEvenOdd);
        EXPECT_LT(kClipper.xorArea(wound, nonZero), slack)
            << "nonzero area " << kClipper.area(nonZero) << ", after winding clean "
            << kClipper.area(wound);
    }
    // the caller meets code 2 with a larger scale; most scribbles resolve at once
    EXPECT_LE(unresolved, 5);
    EXPECT_GE(checked, 50);
}
