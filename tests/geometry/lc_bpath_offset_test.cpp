#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/bezier_point.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "region_oracle.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

using geo_fixture::directionOf;
using geo_fixture::kInward;
using geo_fixture::Pool;

struct Pt {
    double x, y;
    int kind;
};

std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts, bool close) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()) + 4, nullptr);
    for (size_t i = 0; i < pts.size(); ++i)
        p->addPoint(int32_t(std::lround(pts[i].x)), int32_t(std::lround(pts[i].y)),
                    i == 0 ? PT_START : pts[i].kind, {});
    if (close)
        p->addPoint(int32_t(std::lround(pts[0].x)), int32_t(std::lround(pts[0].y)),
                    pts.back().kind == PT_CURVE ? PT_CURVE_END : PT_CORNER, {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

std::unique_ptr<LC_BPath> polygon(const std::vector<std::pair<double, double>>& pts) {
    std::vector<Pt> v;
    for (const auto& q : pts)
        v.push_back({q.first, q.second, PT_CORNER});
    return bpath(v, true);
}

std::unique_ptr<LC_BPath> ellipse(double cx, double cy, double w, double h) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(cx, cy, w, h, &ok, nullptr);
    EXPECT_TRUE(ok);
    return p;
}

// Curves sampled at 64 parameters each.
Ring flatten(const LC_Path& p, int steps = 64) {
    Ring ring;
    if (p._number == 0)
        return ring;
    ring.push_back({double(p.x[0]), double(p.y[0])});
    for (int32_t i = 1; i < p._number;) {
        if (p.typ[i] == PT_CURVE && i + 2 < p._number) {
            const double x0 = p.x[i - 1], y0 = p.y[i - 1], x1 = p.x[i], y1 = p.y[i];
            const double x2 = p.x[i + 1], y2 = p.y[i + 1], x3 = p.x[i + 2], y3 = p.y[i + 2];
            for (int k = 1; k <= steps; ++k) {
                const double t = double(k) / steps, u = 1 - t;
                ring.push_back(
                    {u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                     u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3});
            }
            i += 3;
        } else {
            ring.push_back({double(p.x[i]), double(p.y[i])});
            ++i;
        }
    }
    return ring;
}

using geo_fixture::pyRing;

// Shapely judges one offset: the area of the round buffer of the flattened source (negative
// distance inward), the area that the raw offset ring covers with the winding of the source
// (its corner loops turn the other way and drop out), and the smallest and largest distance
// of the result's sampled points from the source outline.
struct Judgement {
    double bufferArea = 0, offsetArea = 0, minDist = 0, maxDist = 0;
};

Judgement judge(const Ring& source, const Ring& result, double distance) {
    std::ostringstream prog;
    prog << "from shapely.geometry import Polygon, LineString, Point\n"
            "from shapely.ops import unary_union, polygonize\n"
            "src = "
         << pyRing(source) << "\nres = " << pyRing(result) << "\nd = " << distance << "\n";
    prog << R"PY(
def winding(ring, x, y):
    w = 0
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        if y0 <= y < y1 and (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) > 0:
            w += 1
        elif y1 <= y < y0 and (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) < 0:
            w -= 1
    return w
def signed(ring):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1])) / 2
sp = Polygon(src)
buf = sp.buffer(d, resolution=64, join_style=1)
sign = 1 if signed(src) > 0 else -1
area = 0.0
for face in polygonize(unary_union(LineString(res + res[:1]))):
    p = face.representative_point()
    if winding(res, p.x, p.y) * sign > 0:
        area += face.area
edge = sp.exterior
ds = [edge.distance(Point(q)) for q in res]
print(repr(buf.area), repr(area), repr(min(ds)), repr(max(ds)))
)PY";
    std::istringstream out(geo_oracle::runPython(prog.str()));
    Judgement j;
    out >> j.bufferArea >> j.offsetArea >> j.minDist >> j.maxDist;
    return j;
}

// Shapely judges the offset of an open source line: the smallest and largest distance of the
// result's sampled points from the line, and the largest distance from the boundary of the
// line's round buffer (on which a one-sided offset lies between its ends).
struct OpenJudgement {
    double minDist = 0, maxDist = 0, offBuffer = 0;
};

OpenJudgement judgeOpen(const Ring& source, const Ring& result, double distance) {
    std::ostringstream prog;
    prog << "from shapely.geometry import LineString, Point\n"
            "src = LineString("
         << pyRing(source) << ")\nres = " << pyRing(result) << "\nd = " << distance << "\n";
    prog << R"PY(
buf = src.buffer(d, resolution=64)
ds = [src.distance(Point(q)) for q in res]
bs = [buf.exterior.distance(Point(q)) for q in res]
print(repr(min(ds)), repr(max(ds)), repr(max(bs)))
)PY";
    std::istringstream out(geo_oracle::runPython(prog.str()));
    OpenJudgement j;
    out >> j.minDist >> j.maxDist >> j.offBuffer;
    return j;
}

struct Offset {
    LC_Path* path = nullptr;
    bool clean = false;
    bool ok = false;
};

Offset offsetWhole(LC_BPath& src, Pool& pool, int32_t a, int32_t b, LC_Path::OffsetSide side,
                   int join = 0, double limit = 0.5) {
    Offset o;
    o.path = src.offsetStretch(a, b, side, join, &limit, LC_Path::StretchEnd::Square,
                               LC_Path::StretchEnd::Square, 0, src._number - 1, &o.clean, &o.ok,
                               &pool.pool);
    return o;
}

// Control points come in pairs followed by a curve end.
bool wellFormed(const LC_Path& p) {
    if (p._number < 1 || p.typ[0] != PT_START)
        return false;
    for (int32_t i = 1; i < p._number; ++i) {
        if (p.typ[i] == PT_CURVE) {
            if (i + 2 >= p._number || p.typ[i + 1] != PT_CURVE || p.typ[i + 2] != PT_CURVE_END)
                return false;
            i += 2;
        }
    }
    return true;
}

int countKind(const LC_Path& p, int kind) {
    int n = 0;
    for (int32_t i = 0; i < p._number; ++i)
        n += p.typ[i] == kind;
    return n;
}

// Glyph-like outlines: a counter-clockwise "D" (stem and bowl) and a clockwise teardrop.
std::vector<Pt> glyphD(double s) {
    return {{0, 0, PT_CORNER},
            {400 * s, 0, PT_CORNER},
            {700 * s, 0, PT_CURVE},
            {900 * s, 250 * s, PT_CURVE},
            {900 * s, 500 * s, PT_CURVE_END},
            {900 * s, 750 * s, PT_CURVE},
            {700 * s, 1000 * s, PT_CURVE},
            {400 * s, 1000 * s, PT_CURVE_END},
            {0, 1000 * s, PT_CORNER}};
}

std::vector<Pt> teardrop(double s) {
    return {
        {0, 0, PT_CORNER},          {-300 * s, 300 * s, PT_CURVE}, {-500 * s, 700 * s, PT_CURVE},
        {0, 900 * s, PT_CURVE_END}, {500 * s, 700 * s, PT_CURVE},  {300 * s, 300 * s, PT_CURVE}};
}

} // namespace

TEST(BezierIsDenseFor, CountsAnchorsOnly) {
    auto c = ellipse(0, 0, 20000, 20000);
    ASSERT_EQ(c->_number, 13);
    EXPECT_TRUE(c->isDenseFor(100000, 100000));
    EXPECT_FALSE(c->isDenseFor(99000, 100000));
    EXPECT_FALSE(c->isDenseFor(300, 1000000));
    auto line = bpath({{0, 0, PT_CORNER}, {100, 0, PT_CORNER}}, false);
    EXPECT_FALSE(line->isDenseFor(100000, 100000));
}

TEST(BezierOffsetStretch, CircleOutwardAndInward) {
    struct Case {
        const char* name;
        double radius;
        int32_t d;
        bool outward;
    };
    const Case cases[] = {
        {"outward by a fifth", 10000, 2000, true},
        {"outward by the radius", 10000, 10000, true},
        {"inward by half", 10000, 5000, false},
        {"inward by a tenth, large circle", 1000000, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = ellipse(0, 0, 2 * c.radius, 2 * c.radius);
        ASSERT_LT(src->_area, 0);
        Pool pool(1 << 20);
        // The ellipse runs clockwise: its right side is the inside.
        Offset o =
            offsetWhole(*src, pool, c.d, c.d,
                        (!c.outward) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_TRUE(o.path->isClosed());
        EXPECT_TRUE(wellFormed(*o.path));
        EXPECT_GT(countKind(*o.path, PT_CURVE), 0);
        // A circle offset away from its centre cannot fold.
        if (c.outward) {
            EXPECT_TRUE(o.clean);
        }
        const double want = c.outward ? c.radius + c.d : c.radius - c.d;
        const Ring ring = flatten(*o.path);
        for (const auto& q : ring)
            EXPECT_NEAR(std::hypot(q.first, q.second), want, 0.003 * c.radius + 6);
        const Judgement j = judge(flatten(*src), ring, c.outward ? c.d : -double(c.d));
        EXPECT_NEAR(j.offsetArea, j.bufferArea, 0.005 * j.bufferArea);
    }
}

TEST(BezierOffsetStretch, InwardOffsetOfTheWholeWidthVanishes) {
    auto src = ellipse(0, 0, 20000, 20000);
    Pool pool(1 << 20);
    Offset o = offsetWhole(*src, pool, 10000, 10000, LC_Path::OffsetSide::Right);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.path, nullptr);
}

// Ellipses and glyph-like outlines against shapely's round buffer of the flattened source:
// the area the offset covers with the source's winding, and every sampled result point at the
// offset distance from the source within the flatness.
TEST(BezierOffsetStretch, OutlinesMatchShapelyBuffer) {
    struct Case {
        const char* name;
        std::vector<Pt> pts;
        int32_t d;
        bool outward;
        bool hasCorners;
    };
    auto e = [](double w, double h) {
        auto p = ellipse(0, 0, w, h);
        std::vector<Pt> v;
        for (int32_t i = 0; i + 1 < p->_number; ++i)
            v.push_back({double(p->x[i]), double(p->y[i]), p->typ[i]});
        return v;
    };
    const Case cases[] = {
        {"ellipse outward", e(40000, 20000), 3000, true, false},
        {"ellipse inward within the smallest radius of curvature", e(40000, 20000), 2000, false,
         false},
        {"D outward", glyphD(20), 800, true, true},
        {"D inward", glyphD(20), 1500, false, true},
        {"teardrop outward", teardrop(20), 1000, true, true},
        {"teardrop inward", teardrop(20), 600, false, true},
        {"large D outward", glyphD(2000), 40000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = bpath(c.pts, true);
        ASSERT_NE(src->_area, 0);
        const LC_Path::OffsetSide side =
            c.outward == (src->_area > 0) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left;
        Pool pool(1 << 22);
        Offset o = offsetWhole(*src, pool, c.d, c.d, side);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_TRUE(wellFormed(*o.path));
        const Ring ring = flatten(*o.path);
        const Judgement j = judge(flatten(*src), ring, c.outward ? c.d : -double(c.d));
        EXPECT_NEAR(j.offsetArea, j.bufferArea, 0.01 * j.bufferArea);
        if (c.outward || !c.hasCorners) {
            // Every point of an outward or smooth offset keeps the distance within the
            // flatness (inner corners leave their crossing offset points nearer).
            EXPECT_GT(j.minDist, c.d * 0.98 - 6);
            EXPECT_LT(j.maxDist, c.d * 1.02 + 6);
        }
    }
}

TEST(BezierOffsetStretch, SquareMitreAndBevelJoins) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    ASSERT_GT(sq->_area, 0);
    struct Case {
        const char* name;
        int join;
        double limit;
        int32_t points;
        double area;
    };
    const double full = 102000.0 * 102000.0 / 1e6;
    const Case cases[] = {
        {"join 2 below the right angle: mitre", 2, M_PI / 2 - 0.01, 5, full},
        {"join 2 above the right angle: bevel", 2, M_PI / 2 + 0.01, 9,
         full - 2 * 1000.0 * 1000 / 1e6},
        {"join 1 above the right angle: square cut", 1, M_PI / 2 + 0.01, 5, full},
        {"round join", 0, 0.5, 17, full - (4 - M_PI) * 1e6 / 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(1 << 20);
        Offset o = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Right, c.join, c.limit);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_EQ(o.path->_number, c.points);
        EXPECT_NEAR(o.path->_area, c.area, 0.002 * c.area);
        EXPECT_EQ(o.path->_encl_area.xmin, -1000);
        EXPECT_EQ(o.path->_encl_area.ymax, 101000);
        EXPECT_TRUE(o.clean);
    }
}

TEST(BezierOffsetStretch, SquareInwardCrossesAtCorners) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    Pool pool(1 << 20);
    Offset o = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Left);
    ASSERT_TRUE(o.ok);
    ASSERT_NE(o.path, nullptr);
    EXPECT_FALSE(o.clean);
    const Judgement j = judge(flatten(*sq), flatten(*o.path), -1000);
    EXPECT_NEAR(j.offsetArea, 98000.0 * 98000.0, 1e3);
    EXPECT_NEAR(j.bufferArea, 98000.0 * 98000.0, 1e3);
}

TEST(BezierOffsetStretch, AnisotropicRectangleGrowsByAandB) {
    auto rect = polygon({{0, 0}, {60000, 0}, {60000, 40000}, {0, 40000}});
    for (int join : {1, 2}) {
        Pool pool(1 << 20);
        Offset o = offsetWhole(*rect, pool, 700, 300, LC_Path::OffsetSide::Right, join, 0.5);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_FALSE(o.clean);
        EXPECT_EQ(o.path->_encl_area.xmin, -700);
        EXPECT_EQ(o.path->_encl_area.xmax, 60700);
        EXPECT_EQ(o.path->_encl_area.ymin, -300);
        EXPECT_EQ(o.path->_encl_area.ymax, 40300);
        EXPECT_NEAR(o.path->_area, 61400.0 * 40600.0 / 1e6, 1e-6);
    }
}

TEST(BezierOffsetStretch, StraightCurveOffsetsLikeALine) {
    // The bottom side is a curve whose control points lie on its chord.
    auto sq = bpath({{0, 0, PT_CORNER},
                     {30000, 0, PT_CURVE},
                     {70000, 0, PT_CURVE},
                     {100000, 0, PT_CURVE_END},
                     {100000, 100000, PT_CORNER},
                     {0, 100000, PT_CORNER}},
                    true);
    ASSERT_EQ(sq->countControlPoints(), 2);
    Pool pool(1 << 20);
    Offset o = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Right, 2, 0.5);
    ASSERT_TRUE(o.ok);
    ASSERT_NE(o.path, nullptr);
    EXPECT_FALSE(o.clean);
    EXPECT_EQ(countKind(*o.path, PT_CURVE), 0);
    EXPECT_EQ(o.path->_number, 5);
    EXPECT_NEAR(o.path->_area, 102000.0 * 102000.0 / 1e6, 1e-6);
}

TEST(BezierOffsetStretch, HairpinGetsARoundJoin) {
    // Out along x and back, turning by 180 degrees within 0.0001.
    auto pin = bpath({{0, 0, PT_CORNER}, {100000, 0, PT_CORNER}, {0, 2, PT_CORNER}}, false);
    for (int join : {0, 1, 2}) {
        SCOPED_TRACE(join);
        Pool pool(1 << 20);
        double limit = 0.5;
        bool clean = false, ok = false;
        LC_Path* o = pin->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, join, &limit,
                                        LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0,
                                        2, &clean, &ok, &pool.pool);
        ASSERT_TRUE(ok);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(wellFormed(*o));
        // The join is one half circle about the tip (the contour's curve rules may halve it).
        ASSERT_GE(countKind(*o, PT_CURVE), 2);
        const Ring ring = flatten(*o, 32);
        double far = 0;
        for (const auto& q : ring)
            if (q.first > 100000) {
                EXPECT_NEAR(std::hypot(q.first - 100000, q.second - 1), 1000, 30);
                far = std::max(far, q.first);
            }
        EXPECT_NEAR(far, 101000, 2);
    }
}

TEST(BezierOffsetStretch, PartialStretchWithJoinedStart) {
    // An octagon-like closed contour; the stretch from 3 to 7.
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < 8; ++k)
        pts.push_back({10000 * std::cos(k * M_PI / 4), 10000 * std::sin(k * M_PI / 4)});
    auto oct = polygon(pts);
    ASSERT_GT(oct->_area, 0);
    Pool pool(1 << 20);
    double limit = 0.5;
    bool clean = false, ok = false;
    LC_Path* o = oct->offsetStretch(500, 500, LC_Path::OffsetSide::Right, 2, &limit,
                                    LC_Path::StretchEnd::Joined, LC_Path::StretchEnd::Square, 3, 7,
                                    &clean, &ok, &pool.pool);
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    // The first point is the mitre of the offset lines of the sides meeting at vertex 3.
    const double r = 10000 * std::cos(M_PI / 8), m = (r + 500) / std::cos(M_PI / 8);
    EXPECT_NEAR(o->x[0], m * std::cos(3 * M_PI / 4), 1.5);
    EXPECT_NEAR(o->y[0], m * std::sin(3 * M_PI / 4), 1.5);
    // Without the join it lies square to the side leaving vertex 3.
    Pool pool2(1 << 20);
    LC_Path* s = oct->offsetStretch(500, 500, LC_Path::OffsetSide::Right, 2, &limit,
                                    LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 3, 7,
                                    &clean, &ok, &pool2.pool);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(std::hypot(s->x[0] - o->x[0], s->y[0] - o->y[0]), 50);
    EXPECT_FALSE(s->isClosed());
}

TEST(BezierOffsetStretch, OpenCurveBothSides) {
    // An S-curve offset both ways: every sampled point keeps the distance.
    auto s = bpath({{0, 0, PT_CORNER},
                    {20000, 0, PT_CURVE},
                    {20000, 20000, PT_CURVE},
                    {40000, 20000, PT_CURVE_END},
                    {60000, 20000, PT_CURVE},
                    {60000, 40000, PT_CURVE},
                    {80000, 40000, PT_CURVE_END}},
                   false);
    for (LC_Path::OffsetSide side : {LC_Path::OffsetSide::Right, LC_Path::OffsetSide::Left}) {
        Pool pool(1 << 20);
        double limit = 0.5;
        bool clean = false, ok = false;
        LC_Path* o = s->offsetStretch(1500, 1500, side, 0, &limit, LC_Path::StretchEnd::Square,
                                      LC_Path::StretchEnd::Square, 0, s->_number - 1, &clean, &ok,
                                      &pool.pool);
        ASSERT_TRUE(ok);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(wellFormed(*o));
        const Ring src = flatten(*s, 512);
        for (const auto& q : flatten(*o)) {
            double best = 1e300;
            for (const auto& p : src)
                best = std::min(best, std::hypot(q.first - p.first, q.second - p.second));
            EXPECT_NEAR(best, 1500, 0.02 * 1500 + 6);
        }
    }
}

// A single curve whose ends point in opposite directions (an arch) has no one-cubic offset:
// it must come back as fitted pieces that follow the curve, not as its chord.
TEST(BezierOffsetStretch, ArchWithOppositeEndTangentsFollowsTheCurve) {
    auto arch = bpath(
        {{0, 0, PT_CORNER}, {0, 2200, PT_CURVE}, {3000, 2200, PT_CURVE}, {3000, 0, PT_CURVE_END}},
        false);
    // The arch runs clockwise (y up): its right side is below it, the inside.
    struct Case {
        const char* name;
        LC_Path::OffsetSide side;
        double top;
    };
    const Case cases[] = {{"outward", LC_Path::OffsetSide::Left, 1650 + 150},
                          {"inward", LC_Path::OffsetSide::Right, 1650 - 150}};
    const Ring src = flatten(*arch, 512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(1 << 20);
        double limit = 0.5;
        bool clean = false, ok = false;
        LC_Path* o =
            arch->offsetStretch(150, 150, c.side, 0, &limit, LC_Path::StretchEnd::Square,
                                LC_Path::StretchEnd::Square, 0, 3, &clean, &ok, &pool.pool);
        ASSERT_TRUE(ok);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(wellFormed(*o));
        EXPECT_GT(countKind(*o, PT_CURVE), 0);
        const Ring ring = flatten(*o);
        const OpenJudgement j = judgeOpen(src, ring, 150);
        EXPECT_GT(j.minDist, 150 * 0.98 - 6);
        EXPECT_LT(j.maxDist, 150 * 1.02 + 6);
        EXPECT_LT(j.offBuffer, 150 * 0.02 + 6);
        double top = -1e300;
        for (const auto& q : ring)
            top = std::max(top, q.second);
        EXPECT_NEAR(top, c.top, 6);
    }
}

// A closed outline made of such a bowl and its base line, grown and shrunk.
TEST(BezierOffsetStretch, ClosedBowlWithOppositeEndTangentsMatchesShapelyBuffer) {
    const std::vector<Pt> bowl = {
        {0, 0, PT_CORNER}, {0, 2200, PT_CURVE}, {3000, 2200, PT_CURVE}, {3000, 0, PT_CURVE_END}};
    for (bool outward : {true, false}) {
        SCOPED_TRACE(outward ? "outward" : "inward");
        auto src = bpath(bowl, true);
        ASSERT_NE(src->_area, 0);
        const LC_Path::OffsetSide side =
            outward == (src->_area > 0) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left;
        Pool pool(1 << 20);
        Offset o = offsetWhole(*src, pool, 150, 150, side);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_TRUE(wellFormed(*o.path));
        EXPECT_GT(countKind(*o.path, PT_CURVE), 0);
        const Judgement j = judge(flatten(*src), flatten(*o.path), outward ? 150 : -150.0);
        EXPECT_NEAR(j.offsetArea, j.bufferArea, 0.01 * j.bufferArea);
        if (outward) {
            EXPECT_GT(j.minDist, 150 * 0.98 - 6);
            EXPECT_LT(j.maxDist, 150 * 1.02 + 6);
        }
        // The whole offset into a path set succeeds and covers the buffer.
        geo_oracle::PoolHolder ph;
        bool made = false;
        LC_BPath* owned = new (ph.get()->take(sizeof(LC_BPath)))
            LC_BPath(&made, int32_t(bowl.size()) + 4, ph.get());
        ASSERT_TRUE(made);
        for (int32_t i = 0; i < src->_number; ++i)
            owned->addPoint(src->x[i], src->y[i], src->typ[i], {});
        owned->computeEnclosing();
        owned->computeArea();
        double limit = 0;
        LC_PathSet* set = nullptr;
        ASSERT_EQ(owned->offset(150, 150, directionOf(outward), 0, &limit, &set, ph.get()), 0);
        ASSERT_NE(set, nullptr);
        ASSERT_GT(set->count, 0);
        geo_oracle::Region region(geo_oracle::flattenSet(*set));
        ASSERT_TRUE(region.valid());
        EXPECT_NEAR(region.area(), j.bufferArea, 0.01 * j.bufferArea);
    }
}

// A closed contour whose curves meet its lines at right angles, moved inward by a few units:
// 8 (half the 16 unit band laid along outlines that normalising loses) and 10 (the seam a
// spread trap over the darker side is grown by, which moves the inner corners of its outline,
// the glyph holes of a text trap among them, inward). At each such corner the offset points of the curve and of the line lie within 10
// units of each other, and they were taken for one point, so the line's offset started at the
// curve's and ran tilted back to the contour (73,000 square units off at 8). Where the tilt
// reached the contour the piece failed its clearance and the inward offset vanished: the band
// along such a contour filled it whole, and a text trap's grown outline lost parts, so the
// grow was dropped and the trap kept no seam. GEOS buffers the flattened contour.
TEST(BezierOffsetStretch, ASmallInwardOffsetKeepsItsCornersWhereCurvesMeetLines) {
    const std::vector<Pt> dome = {{0, 0, PT_CORNER},
                                  {6000, 0, PT_CORNER},
                                  {6000, 3000, PT_CURVE},
                                  {3000, 6000, PT_CURVE},
                                  {0, 6000, PT_CURVE_END}};
    auto src = bpath(dome, true);
    ASSERT_GT(src->_area, 0);
    for (int32_t distance : {8, 10}) {
        SCOPED_TRACE(distance);
        geo_oracle::PoolHolder ph;
        bool made = false;
        LC_BPath* owned = new (ph.get()->take(sizeof(LC_BPath)))
            LC_BPath(&made, int32_t(dome.size()) + 4, ph.get());
        ASSERT_TRUE(made);
        for (int32_t i = 0; i < src->_number; ++i)
            owned->addPoint(src->x[i], src->y[i], src->typ[i], {});
        owned->computeEnclosing();
        owned->computeArea();
        const geo_oracle::Region shrunk =
            geo_oracle::Region({flatten(*src)}).buffered(-distance, geo_oracle::Join::round);
        ASSERT_TRUE(shrunk.valid());
        double limit = 0;
        LC_PathSet* set = nullptr;
        ASSERT_EQ(owned->offset(distance, distance, kInward, 1, &limit, &set, ph.get()), 0);
        ASSERT_NE(set, nullptr) << "the inward offset vanished";
        geo_oracle::Region region(geo_oracle::flattenSet(*set));
        ASSERT_TRUE(region.valid());
        // The contour is about 19,000 units round: a band of 8 units along it holds 150,000.
        EXPECT_LT(geo_oracle::differenceArea(region, shrunk), 5000);
    }
}

TEST(BezierOffsetStretch, AnisotropicCircleIsNotClean) {
    auto c = ellipse(0, 0, 40000, 40000);
    Pool pool(1 << 20);
    Offset o = offsetWhole(*c, pool, 2000, 1000, LC_Path::OffsetSide::Left);
    ASSERT_TRUE(o.ok);
    ASSERT_NE(o.path, nullptr);
    // Across vertical travel the distance is a, across horizontal travel b.
    EXPECT_NEAR(o.path->_encl_area.xmax, 22000, 3);
    EXPECT_NEAR(o.path->_encl_area.ymax, 21000, 3);
}

TEST(BezierOffsetStretch, BadInputGivesResultCodes) {
    auto c = ellipse(0, 0, 20000, 20000);
    double limit = 0.5;
    bool clean = false, ok = true;
    // No pool, a pool too small, negative distances: failures.
    EXPECT_EQ(c->offsetStretch(100, 100, LC_Path::OffsetSide::Left, 0, &limit,
                               LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 12,
                               &clean, &ok, nullptr),
              nullptr);
    EXPECT_FALSE(ok);
    Pool tiny(256);
    EXPECT_EQ(c->offsetStretch(100, 100, LC_Path::OffsetSide::Left, 0, &limit,
                               LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 12,
                               &clean, &ok, &tiny.pool),
              nullptr);
    EXPECT_FALSE(ok);
    Pool pool(1 << 20);
    EXPECT_EQ(c->offsetStretch(-5, 100, LC_Path::OffsetSide::Left, 0, &limit,
                               LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 12,
                               &clean, &ok, &pool.pool),
              nullptr);
    EXPECT_FALSE(ok);
    // An empty stretch vanishes.
    EXPECT_EQ(c->offsetStretch(100, 100, LC_Path::OffsetSide::Left, 0, &limit,
                               LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 3, 3,
                               &clean, &ok, &pool.pool),
              nullptr);
    EXPECT_TRUE(ok);
    // Working storage that holds the points but not the curves' refinements.
    auto big = ellipse(0, 0, 2e8, 1e6);
    Pool small(4096);
    c->offsetStretch(100, 100, LC_Path::OffsetSide::Left, 0, &limit, LC_Path::StretchEnd::Square,
                     LC_Path::StretchEnd::Square, 0, 12, &clean, &ok, &small.pool);
    EXPECT_LE(small.pool.used, small.pool.capacity);
}

TEST(BezierOffsetStretch, SeededScribblesEndWithAResult) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 300; ++trial) {
        const bool huge = trial % 4 == 0;
        std::uniform_int_distribution<int32_t> coord(huge ? -2000000000 : -50000,
                                                     huge ? 2000000000 : 50000);
        std::vector<Pt> pts;
        const int n = 2 + trial % 12;
        for (int k = 0; k < n; ++k) {
            const int kind = (rng() % 3 == 0) ? PT_CURVE : PT_CORNER;
            if (kind == PT_CURVE) {
                pts.push_back({double(coord(rng)), double(coord(rng)), PT_CURVE});
                pts.push_back({double(coord(rng)), double(coord(rng)), PT_CURVE});
                pts.push_back({double(coord(rng)), double(coord(rng)), PT_CURVE_END});
            } else {
                pts.push_back({double(coord(rng)), double(coord(rng)), PT_CORNER});
            }
        }
        auto p = bpath(pts, trial % 2 == 0);
        const int32_t a = int32_t(rng() % (huge ? 50000000 : 5000));
        const int32_t b = trial % 3 == 0 ? int32_t(rng() % 5000) : a;
        const int32_t from = p->_number > 1 ? int32_t(rng() % uint32_t(p->_number)) : 0;
        const int32_t to = p->_number > 1 ? int32_t(rng() % uint32_t(p->_number)) : 0;
        Pool pool(1 << 18);
        double limit = (rng() % 300) / 100.0;
        bool clean = false, ok = false;
        LC_Path* o = p->offsetStretch(
            a, b, (rng() % 2) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left,
            int(rng() % 3), &limit,
            (rng() % 2) ? LC_Path::StretchEnd::Joined : LC_Path::StretchEnd::Square,
            (rng() % 2) ? LC_Path::StretchEnd::Joined : LC_Path::StretchEnd::Square, from, to,
            &clean, &ok, &pool.pool);
        EXPECT_LE(pool.pool.used, pool.pool.capacity);
        if (o) {
            EXPECT_TRUE(ok);
            EXPECT_LE(o->_number, o->_max);
            EXPECT_EQ(o->typ[0], PT_START);
        }
    }
}
