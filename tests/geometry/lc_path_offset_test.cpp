#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/geo_pool.h"
#include "geometry/lc_path.h"
#include "oracles.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

using geo_fixture::Pool;

std::unique_ptr<LC_Path> polygon(const std::vector<std::pair<int32_t, int32_t>>& pts,
                                 bool close = true) {
    bool ok = false;
    auto p =
        std::make_unique<LC_Path>(LC_Path::Arcs::Without, &ok, int32_t(pts.size()) + 1, nullptr);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendArcPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER, 0, 0, 0);
    if (close)
        p->appendArcPoint(pts[0].first, pts[0].second, PT_CORNER, 0, 0, 0);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// Arcs sampled every degree at most; the radius runs from the start's distance to the end's,
// so rounded centres cannot open gaps.
Ring flatten(const LC_Path& p) {
    Ring ring;
    for (int32_t i = 0; i < p._number; ++i) {
        if (i > 0 && p.xc && p.r[i] != 0) {
            const double cx = p.xc[i], cy = p.yc[i];
            const double x0 = p.x[i - 1], y0 = p.y[i - 1], x1 = p.x[i], y1 = p.y[i];
            const double a0 = std::atan2(y0 - cy, x0 - cx), a1 = std::atan2(y1 - cy, x1 - cx);
            const double r0 = std::hypot(x0 - cx, y0 - cy), r1 = std::hypot(x1 - cx, y1 - cy);
            double sweep = a1 - a0;
            if (p.r[i] < 0) {
                while (sweep <= 0)
                    sweep += 2 * M_PI;
            } else {
                while (sweep >= 0)
                    sweep -= 2 * M_PI;
            }
            const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 180))));
            for (int k = 1; k < n; ++k) {
                const double f = double(k) / n, a = a0 + f * sweep, rr = r0 + f * (r1 - r0);
                ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
            }
        }
        ring.push_back({double(p.x[i]), double(p.y[i])});
    }
    return ring;
}

constexpr double kScale = 16;

ClipperLib::Path toClipper(const Ring& ring) {
    ClipperLib::Path path;
    for (const auto& q : ring)
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.first * kScale)),
                                            ClipperLib::cInt(std::llround(q.second * kScale))));
    return path;
}

double area(const ClipperLib::Paths& paths) {
    double a = 0;
    for (const auto& p : paths)
        a += ClipperLib::Area(p);
    return a / (kScale * kScale);
}

// The region of positive winding of a raw offset: the loops that inner corners leave run the
// other way and drop out.
ClipperLib::Paths positiveRegion(const Ring& ring) {
    ClipperLib::Paths out;
    ClipperLib::Path path = toClipper(ring);
    if (ClipperLib::Area(path) < 0)
        ClipperLib::ReversePath(path);
    ClipperLib::SimplifyPolygon(path, out, ClipperLib::pftPositive);
    return out;
}

ClipperLib::IntRect bounds(const ClipperLib::Paths& paths) {
    ClipperLib::IntRect b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& p : paths)
        for (const auto& q : p) {
            b.left = std::min(b.left, q.X);
            b.top = std::min(b.top, q.Y);
            b.right = std::max(b.right, q.X);
            b.bottom = std::max(b.bottom, q.Y);
        }
    return b;
}

using geo_fixture::ringDist;

double perimeter(const Ring& ring) {
    double s = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        s += std::hypot(ring[i + 1].first - ring[i].first, ring[i + 1].second - ring[i].second);
    return s;
}

using geo_fixture::pyRing;

// Areas of shapely's round buffer (64 segments a quarter circle) of each ring by each distance.
std::vector<double> shapelyBufferAreas(const std::vector<Ring>& rings,
                                       const std::vector<double>& distances) {
    std::ostringstream prog;
    prog << "from shapely.geometry import Polygon\n";
    for (size_t i = 0; i < rings.size(); ++i)
        prog << "print(repr(Polygon(" << pyRing(rings[i]) << ").buffer(" << distances[i]
             << ", resolution=64, join_style=1).area))\n";
    std::istringstream out(geo_oracle::runPython(prog.str()));
    std::vector<double> areas;
    double v;
    while (out >> v)
        areas.push_back(v);
    return areas;
}

// Counter-clockwise star polygon with seeded radii.
std::vector<std::pair<int32_t, int32_t>> star(std::mt19937& rng, int n, double rmin, double rmax) {
    std::uniform_real_distribution<double> rad(rmin, rmax);
    std::vector<std::pair<int32_t, int32_t>> pts;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n, rr = rad(rng);
        pts.push_back(
            {int32_t(std::lround(rr * std::cos(a))), int32_t(std::lround(rr * std::sin(a)))});
    }
    return pts;
}

struct Offset {
    LC_Path* path = nullptr;
    bool clean = false;
    bool ok = false;
};

Offset offsetWhole(LC_Path& src, Pool& pool, int32_t a, int32_t b, LC_Path::OffsetSide side,
                   int join, double limit) {
    Offset o;
    o.path = src.offsetStretch(a, b, side, join, &limit, LC_Path::StretchEnd::Square,
                               LC_Path::StretchEnd::Square, 0, src._number - 1, &o.clean, &o.ok,
                               &pool.pool);
    return o;
}

// End of the run of curve points that starts at point 0.
int32_t firstCornerAfterStart(const LC_Path& p) {
    int32_t i = 1;
    while (i < p._number && (p.kindAt(i) == PT_CURVE || p.kindAt(i) == PT_ARC_JOIN))
        ++i;
    return i;
}

int kindsOf(const LC_Path& p, int kind) {
    int n = 0;
    for (int32_t i = 0; i < p._number; ++i)
        n += p.kindAt(i) == kind;
    return n;
}

} // namespace

TEST(OffsetDistance, AnisotropicFormula) {
    EXPECT_EQ(offsetDistanceFor(100, 100, 0.6, 0.8), 100);
    EXPECT_DOUBLE_EQ(offsetDistanceFor(100, 300, 1, 0), 300);
    EXPECT_DOUBLE_EQ(offsetDistanceFor(100, 300, 0, 1), 100);
    EXPECT_DOUBLE_EQ(offsetDistanceFor(100, 300, 0.6, 0.8), 100 + 200 * 0.36);
}

TEST(IsDenseFor, Table) {
    auto sq = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    ASSERT_EQ(sq->_number, 5);
    EXPECT_FALSE(sq->isDenseFor(300, 1000));
    EXPECT_TRUE(sq->isDenseFor(10000, 10000));
    EXPECT_FALSE(sq->isDenseFor(9000, 10000));
    auto two = polygon({{0, 0}, {10, 0}}, false);
    EXPECT_FALSE(two->isDenseFor(10000, 10000));
    // Coordinates near the limit: spacing sums in 64 bits.
    auto big = polygon({{-2000000000, -2000000000},
                        {2000000000, -2000000000},
                        {2000000000, 2000000000},
                        {-2000000000, 2000000000}});
    EXPECT_FALSE(big->isDenseFor(1000000, 1000000));
}

TEST(OffsetStretch, SquareOutwardRoundJoins) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    Pool pool(1 << 20);
    Offset o = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Right, 0, 0);
    ASSERT_TRUE(o.ok);
    ASSERT_NE(o.path, nullptr);
    EXPECT_TRUE(o.clean);
    EXPECT_TRUE(o.path->isClosed());
    EXPECT_TRUE(o.path->hasArcs());
    EXPECT_EQ(o.path->_encl_area.xmin, -1000);
    EXPECT_EQ(o.path->_encl_area.ymin, -1000);
    EXPECT_EQ(o.path->_encl_area.xmax, 101000);
    EXPECT_EQ(o.path->_encl_area.ymax, 101000);
    // Per corner: P1 and P2 as curve ends, three curve points between them.
    EXPECT_EQ(kindsOf(*o.path, PT_CURVE), 12);
    EXPECT_EQ(kindsOf(*o.path, PT_CURVE_END), 8);
    // Every arc is a quarter-circle piece about a corner of the square with radius 1000,
    // except at the seam: the result's first point is a start point, so the first run of
    // curve points starts from the natural end condition and its arcs only approximate.
    const int32_t seamEnd = firstCornerAfterStart(*o.path);
    for (int32_t i = seamEnd + 1; i < o.path->_number; ++i) {
        if (o.path->r[i] == 0)
            continue;
        // Rounded samples tilt the tangents a little: radii within 1.5 %, points on the circle.
        EXPECT_NEAR(std::fabs(double(o.path->r[i])), 1000, 15) << i;
        double best = 1e9;
        for (auto [cx, cy] : {std::pair{0.0, 0.0}, {1e5, 0.0}, {1e5, 1e5}, {0.0, 1e5}})
            best =
                std::min(best, std::fabs(std::hypot(o.path->x[i] - cx, o.path->y[i] - cy) - 1000));
        EXPECT_LE(best, 1.0) << i;
        EXPECT_LT(o.path->r[i], 0) << "counter-clockwise";
    }
    const Ring ring = flatten(*o.path);
    const double exact = 102000.0 * 102000.0 - (4 - M_PI) * 1000.0 * 1000.0;
    // Half a hundredth of a unit along the outline, the seam corner included.
    EXPECT_NEAR(fptest::geos::polygonArea(ring), exact, 0.005 * 4 * 102000);
}

TEST(OffsetStretch, SquareInwardAndVanishing) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    Pool pool(1 << 20);
    Offset o = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Left, 0, 0);
    ASSERT_TRUE(o.ok);
    ASSERT_NE(o.path, nullptr);
    EXPECT_FALSE(o.clean);
    const auto cleaned = positiveRegion(flatten(*o.path));
    EXPECT_NEAR(area(cleaned), 98000.0 * 98000.0, 10);
    Offset gone = offsetWhole(*sq, pool, 49990, 49990, LC_Path::OffsetSide::Left, 0, 0);
    EXPECT_TRUE(gone.ok);
    EXPECT_EQ(gone.path, nullptr);
    // Clockwise contour: the set side flag is the inside.
    sq->reverse();
    Offset cw = offsetWhole(*sq, pool, 49990, 49990, LC_Path::OffsetSide::Right, 0, 0);
    EXPECT_TRUE(cw.ok);
    EXPECT_EQ(cw.path, nullptr);
}

TEST(OffsetStretch, AnisotropicRectangleGrowsByAandB) {
    for (int join : {0, 1}) {
        auto rect = polygon({{0, 0}, {50000, 0}, {50000, 30000}, {0, 30000}});
        Pool pool(1 << 20);
        Offset o =
            offsetWhole(*rect, pool, 700, 1300, LC_Path::OffsetSide::Right, join, 3 * M_PI / 180);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        EXPECT_FALSE(o.clean) << "a != b";
        const auto cleaned = positiveRegion(flatten(*o.path));
        ClipperLib::IntRect box = bounds(cleaned);
        EXPECT_EQ(box.left, -700 * kScale) << join;
        EXPECT_EQ(box.right, 50700 * kScale) << join;
        EXPECT_EQ(box.top, -1300 * kScale) << join;
        EXPECT_EQ(box.bottom, 31300 * kScale) << join;
        // The straight sides themselves sit exactly at a and b.
        int vertical = 0, horizontal = 0;
        for (int32_t i = 1; i < o.path->_number; ++i) {
            if (o.path->r[i] != 0)
                continue;
            if (o.path->x[i] == o.path->x[i - 1] &&
                std::abs(o.path->y[i] - o.path->y[i - 1]) > 1000) {
                EXPECT_TRUE(o.path->x[i] == -700 || o.path->x[i] == 50700);
                ++vertical;
            }
            if (o.path->y[i] == o.path->y[i - 1] &&
                std::abs(o.path->x[i] - o.path->x[i - 1]) > 1000) {
                EXPECT_TRUE(o.path->y[i] == -1300 || o.path->y[i] == 31300);
                ++horizontal;
            }
        }
        EXPECT_EQ(vertical, 2);
        EXPECT_EQ(horizontal, 2);
        // Inward: shrinks by a in x and b in y.
        Offset in =
            offsetWhole(*rect, pool, 700, 1300, LC_Path::OffsetSide::Left, join, 3 * M_PI / 180);
        ASSERT_NE(in.path, nullptr);
        const auto inner = positiveRegion(flatten(*in.path));
        box = bounds(inner);
        EXPECT_EQ(box.left, 700 * kScale);
        EXPECT_EQ(box.right, 49300 * kScale);
        EXPECT_EQ(box.top, 1300 * kScale);
        EXPECT_EQ(box.bottom, 28700 * kScale);
    }
}

TEST(OffsetStretch, MitreLimitClipsOrMitres) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    Pool pool(1 << 20);
    // Limit pi/2 and a right angle (F = pi/2): clipped, but with a = b the two clip points
    // P1 + d t and P2 - d o both fall on the mitre point and merge.
    Offset clipped = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Right, 1, M_PI / 2);
    ASSERT_NE(clipped.path, nullptr);
    EXPECT_EQ(clipped.path->_number, 5);
    // Limit 1.5 (below pi/2): one mitre point per corner.
    Offset mitred = offsetWhole(*sq, pool, 1000, 1000, LC_Path::OffsetSide::Right, 1, 1.5);
    ASSERT_NE(mitred.path, nullptr);
    EXPECT_EQ(mitred.path->_number, 5);
    const GeoBox& b = mitred.path->_encl_area;
    EXPECT_EQ(b.xmin, -1000);
    EXPECT_EQ(b.ymax, 101000);
    EXPECT_NEAR(mitred.path->_area, 102.0 * 102.0, 1e-9);
    // A 60-degree corner (F = pi/3): clipped below the limit pi/2 with two points, mitred
    // above the limit 1.0.
    auto tri = polygon({{0, 0}, {100000, 0}, {50000, 86603}});
    Offset two = offsetWhole(*tri, pool, 1000, 1000, LC_Path::OffsetSide::Right, 1, M_PI / 2);
    ASSERT_NE(two.path, nullptr);
    EXPECT_EQ(two.path->_number, 7);
    // The clipped corner at (100000, 0): P1 + d t = (101000, -1000).
    bool found = false;
    for (int32_t i = 0; i < two.path->_number; ++i)
        found |= two.path->x[i] == 101000 && two.path->y[i] == -1000;
    EXPECT_TRUE(found);
    Offset one = offsetWhole(*tri, pool, 1000, 1000, LC_Path::OffsetSide::Right, 1, 1.0);
    ASSERT_NE(one.path, nullptr);
    EXPECT_EQ(one.path->_number, 4);
    // The mitre point lies 2000 (d / sin 30 degrees) from the corner.
    bool mitre = false;
    for (int32_t i = 0; i < one.path->_number; ++i)
        mitre |= std::abs(one.path->x[i] - 101732) <= 1 && std::abs(one.path->y[i] + 1000) <= 1;
    EXPECT_TRUE(mitre);
}

TEST(OffsetStretch, HairpinGetsRoundJoinWhateverTheJoin) {
    // An open contour out and straight back: the turn at the tip is a reversal.
    auto pin = polygon({{0, 0}, {10000, 0}, {0, 1}}, false);
    Pool pool(1 << 20);
    double limit = M_PI / 2;
    bool clean = false, ok = false;
    LC_Path* o = pin->offsetStretch(500, 500, LC_Path::OffsetSide::Right, 1, &limit,
                                    LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 2,
                                    &clean, &ok, &pool.pool);
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    // Round: points around the tip at distance 500.
    int around = 0;
    for (int32_t i = 0; i < o->_number; ++i) {
        if (o->x[i] > 10000) {
            EXPECT_NEAR(std::hypot(o->x[i] - 10000.0, double(o->y[i])), 500, 2) << i;
            ++around;
        }
    }
    EXPECT_GE(around, 4);
}

TEST(OffsetStretch, InnerCornerTable) {
    Pool pool(1 << 20);
    double limit = 0.5;
    // Offset points within 10 units of each other: one midpoint.
    {
        auto p = polygon({{0, 0}, {10000, 0}, {20000, 5}}, false);
        bool clean = false, ok = false;
        LC_Path* o = p->offsetStretch(100, 100, LC_Path::OffsetSide::Left, 0, &limit,
                                      LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0,
                                      2, &clean, &ok, &pool.pool);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->_number, 3);
    }
    // A real inner corner on a partial stretch: two crossing points marked.
    {
        auto p = polygon({{0, 0}, {10000, 0}, {10000, 10000}}, false);
        bool clean = true, ok = false;
        LC_Path* o = p->offsetStretch(1000, 1000, LC_Path::OffsetSide::Left, 0, &limit,
                                      LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0,
                                      2, &clean, &ok, &pool.pool);
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(clean);
        ASSERT_EQ(o->_number, 4);
        EXPECT_EQ(o->kindAt(1), PT_MARKED);
        EXPECT_EQ(o->kindAt(2), PT_MARKED);
        EXPECT_EQ(o->x[1], 10000);
        EXPECT_EQ(o->y[1], 1000);
        EXPECT_EQ(o->x[2], 9000);
        EXPECT_EQ(o->y[2], 0);
        EXPECT_EQ(o->x[3], 9000);
        EXPECT_EQ(o->y[3], 10000);
    }
}

TEST(OffsetStretch, PartialStretchEnds) {
    Pool pool(1 << 20);
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    double limit = 0.5;
    bool clean = false, ok = false;
    // Vertices 1..3 of the square, outward, ends square to their segments.
    LC_Path* o = sq->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, 1, &limit,
                                   LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 1, 3,
                                   &clean, &ok, &pool.pool);
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x[0], 101000);
    EXPECT_EQ(o->y[0], 0);
    EXPECT_EQ(o->x[o->_number - 1], 0);
    EXPECT_EQ(o->y[o->_number - 1], 101000);
    // Joined ends: mitred with the segments beyond the stretch.
    LC_Path* j = sq->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, 1, &limit,
                                   LC_Path::StretchEnd::Joined, LC_Path::StretchEnd::Joined, 1, 3,
                                   &clean, &ok, &pool.pool);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->x[0], 101000);
    EXPECT_EQ(j->y[0], -1000);
    EXPECT_EQ(j->x[j->_number - 1], -1000);
    EXPECT_EQ(j->y[j->_number - 1], 101000);
    // from == to: nothing, not a failure.
    EXPECT_EQ(sq->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, 1, &limit,
                                LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 2, 2,
                                &clean, &ok, &pool.pool),
              nullptr);
    EXPECT_TRUE(ok);
}

TEST(OffsetStretch, BadInputGivesCodes) {
    auto sq = polygon({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    double limit = 0.5;
    bool clean = false, ok = true;
    // No pool: failure.
    EXPECT_EQ(sq->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, 0, &limit,
                                LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 4,
                                &clean, &ok, nullptr),
              nullptr);
    EXPECT_FALSE(ok);
    // A pool too small for the working path: failure, nothing written past it.
    Pool tiny(512);
    ok = true;
    EXPECT_EQ(sq->offsetStretch(1000, 1000, LC_Path::OffsetSide::Right, 0, &limit,
                                LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 4,
                                &clean, &ok, &tiny.pool),
              nullptr);
    EXPECT_FALSE(ok);
    // A single point and out-of-range indices.
    auto one = polygon({{5, 5}}, false);
    Pool pool(1 << 16);
    ok = false;
    EXPECT_EQ(one->offsetStretch(10, 10, LC_Path::OffsetSide::Right, 0, &limit,
                                 LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, -5, 99,
                                 &clean, &ok, &pool.pool),
              nullptr);
    EXPECT_TRUE(ok);
    // Coordinates near the control-point limit: a result or a failure code, no overflow.
    auto big = polygon({{-1999000000, -1999000000},
                        {1999000000, -1999000000},
                        {1999000000, 1999000000},
                        {-1999000000, 1999000000}});
    Pool bp(1 << 20);
    ok = false;
    LC_Path* o = big->offsetStretch(500000, 500000, LC_Path::OffsetSide::Right, 0, &limit,
                                    LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, 4,
                                    &clean, &ok, &bp.pool);
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->_encl_area.xmax, 1999500000);
    EXPECT_EQ(o->_encl_area.ymin, -1999500000);
    EXPECT_GT(o->_area, 0);
}

TEST(OffsetStretch, RandomStarsMatchShapelyBuffer) {
    std::mt19937 rng(20261216);
    std::vector<Ring> inputs;
    std::vector<double> dists;
    std::vector<ClipperLib::Paths> results;
    std::vector<std::vector<std::pair<double, double>>> vertices;
    std::vector<std::vector<int>> kinds;
    std::vector<Ring> sources;
    for (int trial = 0; trial < 12; ++trial) {
        const auto pts = star(rng, 9 + trial % 7, 20000, 40000);
        auto p = polygon(pts);
        const bool outward = trial % 2 == 0;
        const int32_t d = 400 + 150 * trial;
        Pool pool(1 << 22);
        Offset o =
            offsetWhole(*p, pool, d, d,
                        (outward) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left, 0, 0);
        ASSERT_TRUE(o.ok) << trial;
        ASSERT_NE(o.path, nullptr) << trial;
        const Ring src = flatten(*p);
        inputs.push_back(src);
        dists.push_back(outward ? d : -d);
        results.push_back(positiveRegion(flatten(*o.path)));
        std::vector<std::pair<double, double>> vs;
        std::vector<int> ks;
        const int32_t seamEnd = firstCornerAfterStart(*o.path);
        for (int32_t i = 0; i < o.path->_number; ++i) {
            vs.push_back({double(o.path->x[i]), double(o.path->y[i])});
            ks.push_back(i > 0 && i < seamEnd ? -1 : o.path->kindAt(i));
        }
        vertices.push_back(vs);
        kinds.push_back(ks);
        sources.push_back(src);
    }
    const std::vector<double> ref = shapelyBufferAreas(inputs, dists);
    ASSERT_EQ(ref.size(), inputs.size());
    for (size_t t = 0; t < inputs.size(); ++t) {
        const double got = area(results[t]);
        // Integer points and biarcs in place of circles cost a unit along the outline. The
        // tidying after every point takes the small loop of an inner corner that turns by
        // less than about 20 degrees for a spike and bridges it with a chord: a sliver of up
        // to d tan(turn/2) sin(turn) across along the incoming edge, a few 1e-4 of the area.
        const double tol = 1.0 * perimeter(inputs[t]) + 5e-4 * ref[t];
        EXPECT_NEAR(got, ref[t], tol) << "trial " << t << " distance " << dists[t];
        // Every point of a round join lies at the offset distance within the flatness (the
        // first run, fitted from a start point, within 2 % of it); corner points never lie
        // farther out than the distance.
        const double d = std::fabs(dists[t]);
        for (size_t i = 0; i < vertices[t].size(); ++i) {
            const auto& v = vertices[t][i];
            const int k = kinds[t][i];
            const double got = ringDist(sources[t], v.first, v.second);
            if (k == PT_CURVE || k == PT_CURVE_END || k == PT_ARC_JOIN)
                EXPECT_NEAR(got, d, 2.0) << "trial " << t << " at " << v.first << "," << v.second;
            else if (k == -1)
                EXPECT_NEAR(got, d, 0.02 * d)
                    << "trial " << t << " seam " << v.first << "," << v.second;
            else
                EXPECT_LE(got, d + 2.0) << "trial " << t << " at " << v.first << "," << v.second;
        }
    }
}

TEST(OffsetStretch, ArcContourMatchesShapelyBuffer) {
    // A rounded slot: two half circles of curve points joined by straight sides.
    bool ok = false;
    auto p = std::make_unique<LC_Path>(LC_Path::Arcs::Without, &ok, 64, nullptr);
    p->appendArcPoint(0, -10000, PT_START, 0, 0, 0);
    p->appendArcPoint(30000, -10000, PT_CORNER, 0, 0, 0);
    for (int a = -80; a <= 80; a += 20) {
        const double t = a * M_PI / 180;
        p->appendArcPoint(int32_t(std::lround(30000 + 10000 * std::cos(t))),
                          int32_t(std::lround(10000 * std::sin(t))), PT_CURVE, 0, 0, 0);
    }
    p->appendArcPoint(30000, 10000, PT_CORNER, 0, 0, 0);
    p->appendArcPoint(0, 10000, PT_CORNER, 0, 0, 0);
    for (int a = 100; a <= 260; a += 20) {
        const double t = a * M_PI / 180;
        p->appendArcPoint(int32_t(std::lround(10000 * std::cos(t))),
                          int32_t(std::lround(10000 * std::sin(t))), PT_CURVE, 0, 0, 0);
    }
    p->appendArcPoint(0, -10000, PT_CORNER, 0, 0, 0);
    p->computeEnclosing();
    p->computeArea();
    ASSERT_TRUE(p->fitArcs());
    ASSERT_TRUE(p->isClosed());
    const Ring src = flatten(*p);
    std::vector<Ring> inputs;
    std::vector<double> dists;
    std::vector<double> got;
    for (int32_t d : {500, 2000, -500, -3000}) {
        Pool pool(1 << 22);
        Offset o =
            offsetWhole(*p, pool, std::abs(d), std::abs(d),
                        (d > 0) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left, 0, 0);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        const Ring ring = flatten(*o.path);
        got.push_back(area(positiveRegion(ring)));
        inputs.push_back(src);
        dists.push_back(d);
        for (const auto& v : ring)
            EXPECT_NEAR(ringDist(src, v.first, v.second), std::abs(d), 25) << d;
    }
    const auto ref = shapelyBufferAreas(inputs, dists);
    ASSERT_EQ(ref.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], ref[i], 0.002 * ref[i]) << dists[i];
}

TEST(OffsetStretch, MitreJoinsMatchClipper) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 8; ++trial) {
        // Convex polygons (corners of at least 60 degrees) and an L shape.
        std::vector<std::pair<int32_t, int32_t>> pts;
        if (trial == 7) {
            pts = {{0, 0}, {60000, 0}, {60000, 20000}, {20000, 20000}, {20000, 50000}, {0, 50000}};
        } else {
            const int n = 5 + trial;
            std::uniform_real_distribution<double> jitter(-0.15, 0.15);
            for (int k = 0; k < n; ++k) {
                const double a = 2 * M_PI * (k + jitter(rng)) / n;
                pts.push_back({int32_t(std::lround(30000 * std::cos(a))),
                               int32_t(std::lround(30000 * std::sin(a)))});
            }
        }
        auto p = polygon(pts);
        const double limit = 30 * M_PI / 180; // mitre ratio 1/sin(15 degrees)
        const int32_t d = 1500;
        Pool pool(1 << 22);
        Offset o = offsetWhole(*p, pool, d, d, LC_Path::OffsetSide::Right, 1, limit);
        ASSERT_TRUE(o.ok);
        ASSERT_NE(o.path, nullptr);
        const double got = area(positiveRegion(flatten(*o.path)));
        ClipperLib::ClipperOffset co(1 / std::sin(limit / 2));
        co.AddPath(toClipper(flatten(*p)), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths ref;
        co.Execute(ref, d * kScale);
        EXPECT_NEAR(got, area(ref), 0.5 * perimeter(flatten(*p))) << trial;
    }
}

TEST(OffsetStretch, SeededRandomRunsEndWithACode) {
    std::mt19937 rng(5150);
    std::uniform_int_distribution<int32_t> huge(-2000000000, 2000000000);
    std::uniform_int_distribution<int32_t> local(-5000, 5000);
    std::uniform_int_distribution<int32_t> dist(0, 3000);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int trial = 0; trial < 300; ++trial) {
        const bool big = trial % 4 == 0;
        const int n = 2 + trial % 30;
        bool ok = false;
        LC_Path p(LC_Path::Arcs::Without, &ok, n + 2, nullptr);
        for (int k = 0; k < n; ++k) {
            const int kind = k == 0 ? PT_START : (pick(rng) < 3 ? PT_CURVE : PT_CORNER);
            p.appendArcPoint(big ? huge(rng) : local(rng), big ? huge(rng) : local(rng), kind, 0, 0,
                             0);
        }
        if (trial % 2 == 0 && p._number > 0)
            p.appendArcPoint(p.x[0], p.y[0], PT_CORNER, 0, 0, 0);
        p.computeEnclosing();
        p.computeArea();
        Pool pool(trial % 5 == 0 ? 4096 : (1 << 20));
        double limit = (pick(rng) + 1) * 0.2;
        bool clean = false;
        const int32_t a = dist(rng), b = pick(rng) < 5 ? a : dist(rng);
        const int32_t from = pick(rng) < 5 ? 0 : int32_t(rng() % uint32_t(n + 2)) - 1;
        const int32_t to = pick(rng) < 5 ? p._number - 1 : int32_t(rng() % uint32_t(n + 2)) - 1;
        LC_Path* o = p.offsetStretch(
            a, b, (pick(rng) < 5) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left,
            pick(rng) % 3, &limit,
            (pick(rng) < 5) ? LC_Path::StretchEnd::Joined : LC_Path::StretchEnd::Square,
            (pick(rng) < 5) ? LC_Path::StretchEnd::Joined : LC_Path::StretchEnd::Square, from, to,
            &clean, &ok, &pool.pool);
        if (o) {
            EXPECT_TRUE(ok);
            EXPECT_LE(o->_number, o->_max);
            EXPECT_LE(pool.pool.used, pool.pool.capacity);
        }
    }
}
