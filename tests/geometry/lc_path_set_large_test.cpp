// Booleans of large operands, judged by GEOS on the same polygons: two random stars of 10,000
// and 20,000 vertices whose spikes cross all round (also dense ones, whose spikes reach from a
// twentieth of the radius and cross well over 100,000 times), and two sets of 2,000 small stars;
// and the point location index that keeps the nesting of such results affordable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <vector>

#include <unistd.h>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/locate_scope.h"
#include "region_oracle.h"
#include "support/geos_oracle.h"

using geo_fixture::kInward;

namespace {

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;

constexpr double kRadius = 1e6;

// The region of polygons for GEOS: the union of their rings.
fptest::geos::Region geosRegion(const std::vector<IntPts>& polys) {
    fptest::geos::Rings rings;
    for (const IntPts& p : polys) {
        rings.emplace_back();
        for (const auto& q : p)
            rings.back().push_back({double(q.first), double(q.second)});
    }
    return fptest::geos::Region::unionOf(rings);
}

// GEOS's area of a boolean of two regions, each the union of its polygons; tile by tile over
// tiles x tiles when asked (the overlay of dense stars costs GEOS minutes in one piece; at
// 50,000 vertices 16 x 16 tiles take a fifth less time than 8 x 8 for the same area).
double geosArea(const std::vector<IntPts>& a, const std::vector<IntPts>& b, int kind,
                int tiles = 1) {
    if (tiles > 1)
        return fptest::geos::tiledCombinedArea(geosRegion(a), geosRegion(b),
                                               fptest::geos::Op(kind), tiles);
    return geosRegion(a).combined(geosRegion(b), fptest::geos::Op(kind)).area();
}

// GEOS's areas of a, of b and of their intersection, from which the other two booleans follow
// (|a u b| = |a| + |b| - |a n b|, |a - b| = |a| - |a n b|): the three cases of one pair of
// operands overlay it in GEOS once. The areas are kept in the build folder under a hash of the
// operands' points, the tiles, GEOS's version and this program's build (a changed oracle does
// not read its predecessor's areas), where the pair's other cases (other processes under ctest)
// find them; the overlay of a dense pair costs GEOS half a minute and more.
struct PairAreas {
    double a = -1, b = -1, both = -1;
    double of(int kind) const {
        if (a < 0 || b < 0 || both < 0)
            return -1;
        return kind == 1 ? both : kind == 2 ? a - both : a + b - both;
    }
};

PairAreas geosPairAreas(const std::vector<IntPts>& a, const std::vector<IntPts>& b, int tiles) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const std::vector<IntPts>* set : {&a, &b}) {
        mix(set->size());
        for (const IntPts& p : *set) {
            mix(p.size());
            for (const auto& q : p)
                mix(uint64_t(uint32_t(q.first)) << 32 | uint32_t(q.second));
        }
    }
    mix(uint64_t(tiles));
    for (const char* c = fptest::geos::version(); *c; ++c)
        mix(uint8_t(*c));
    std::error_code ec;
    mix(uint64_t(std::filesystem::last_write_time("/proc/self/exe", ec).time_since_epoch().count()));
    mix(uint64_t(std::filesystem::file_size("/proc/self/exe", ec)));
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    const std::filesystem::path dir =
        fptest::binaryDir() / "tests" / "geometry" / "geos_pair_areas";
    PairAreas r;
    {
        std::ifstream in(dir / name);
        if (in >> r.a >> r.b >> r.both && r.a >= 0 && r.b >= 0 && r.both >= 0)
            return r;
    }
    r.a = geosRegion(a).area();
    r.b = geosRegion(b).area();
    r.both = geosArea(a, b, 1, tiles);
    if (r.of(0) < 0)
        return r;
    // Written whole under a name of its own, then renamed: a case running beside this one
    // reads the areas complete or not at all.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path part = dir / (std::string(name) + "." + std::to_string(::getpid()));
    {
        std::ofstream out(part);
        char line[96];
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", r.a, r.b, r.both);
        out << line;
    }
    std::filesystem::rename(part, dir / name, ec);
    return r;
}

// The region's area from the result's points: outlines counter-clockwise, holes clockwise.
double shoelaceArea(const LC_PathSet* s) {
    double sum = 0;
    if (s)
        s->forEach([&](LC_Path* p) {
            for (int32_t i = 0; i + 1 < p->_number; ++i)
                sum += double(p->x[i]) * p->y[i + 1] - double(p->x[i + 1]) * p->y[i];
        });
    return sum / 2;
}

LC_PathSet* kernelSet(PoolHolder& ph, const std::vector<IntPts>& polys, bool arcClass) {
    LC_PathSet* s = ph.newSet();
    for (const IntPts& p : polys)
        s->append(arcClass ? ph.polygon(p) : static_cast<LC_Path*>(ph.bpolygon(p)));
    return s;
}

std::vector<IntPts> smallStars(std::mt19937& rng, int n, double shift) {
    const double cell = 0.15 * kRadius;
    const int side = int(std::ceil(std::sqrt(double(n))));
    std::vector<IntPts> out;
    for (int k = 0; k < n; ++k)
        out.push_back(geo_fixture::star(rng, int32_t((k % side) * cell + shift),
                                        int32_t((k / side) * cell + shift), 0.02 * kRadius,
                                        0.07 * kRadius, 12));
    return out;
}

struct LargeCase {
    const char* name;
    int shape; // 0: two stars of n vertices; 1: two sets of n small stars
    int n;
    int kind; // 0 union, 1 intersection, 2 difference
    uint32_t seed;
    bool arcClass = false; // straight contours of the line-and-arc class instead of Bezier ones
    double inner = 0.2;    // the stars' spikes reach from this share of the radius
    double radius = kRadius;
    int finer = -1; // 1: the result is made again on a finer grid, 0: it is not, -1: either
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

class LargeCombine : public ::testing::TestWithParam<LargeCase> {};

} // namespace

// Each case succeeds with GEOS's area within 0.1 %; the sum of the result's own point areas is
// the kernel's answer (outlines counter-clockwise, holes clockwise).
TEST_P(LargeCombine, LikeGeos) {
    const LargeCase& c = GetParam();
    std::mt19937 rng(c.seed);
    std::vector<IntPts> a, b;
    if (c.shape == 0) {
        const double r = c.radius;
        a = {geo_fixture::star(rng, 0, 0, c.inner * r, r, c.n)};
        b = {geo_fixture::star(rng, int32_t(0.003 * r), int32_t(0.002 * r), c.inner * r, r, c.n)};
    } else {
        a = smallStars(rng, c.n, 0);
        b = smallStars(rng, c.n, 0.075 * kRadius);
    }
    PoolHolder ph(1500 << 20);
    LC_PathSet* sa = kernelSet(ph, a, c.arcClass);
    LC_PathSet* sb = kernelSet(ph, b, c.arcClass);
    LC_PathSet* out = nullptr;
    geo_fixture::TraceScope trace;
    ASSERT_EQ(sa->combine(*sb, c.kind, &out, ph.get()), 0);
    ASSERT_NE(out, nullptr);
    if (c.finer >= 0) {
        EXPECT_EQ(trace.trace.steps[STEP_FINER_GRID], c.finer);
    }
    // No contour without area, however many slivers the result keeps.
    int degenerate = 0;
    out->forEach([&](LC_Path* p) {
        degenerate += p->_number < 3 || !p->isClosed() || std::fabs(p->_area) < 1e-6;
    });
    EXPECT_EQ(degenerate, 0) << "of " << out->count;
    const double want =
        geosPairAreas(a, b, c.inner < 0.2 ? (c.n >= 50000 ? 16 : 8) : 1).of(c.kind);
    ASSERT_GT(want, 0);
    EXPECT_NEAR(shoelaceArea(out), want, 0.001 * want);
}

INSTANTIATE_TEST_SUITE_P(
    LC_PathSetLarge, LargeCombine,
    ::testing::Values(LargeCase{"stars10000_union", 0, 10000, 0, 7, false, 0.2, kRadius, 0},
                      LargeCase{"stars10000_intersection", 0, 10000, 1, 7, false, 0.2, kRadius, 0},
                      LargeCase{"stars10000_difference", 0, 10000, 2, 7, false, 0.2, kRadius, 0},
                      LargeCase{"stars20000_union", 0, 20000, 0, 1},
                      LargeCase{"stars20000_intersection", 0, 20000, 1, 1},
                      LargeCase{"stars20000_difference", 0, 20000, 2, 1},
                      LargeCase{"polygons2x2000_union", 1, 2000, 0, 3, false, 0.2, kRadius, 0},
                      LargeCase{"polygons2x2000_intersection", 1, 2000, 1, 3, false, 0.2,
                                kRadius, 0},
                      LargeCase{"polygons2x2000_difference", 1, 2000, 2, 3, false, 0.2, kRadius, 0},
                      // The arc class once cut every spike under 1.25 degrees off the result,
                      // however wide: the six-vertex difference lost a sliver 3,000 units wide.
                      LargeCase{"arc_stars6_difference", 0, 6, 2, 182, true},
                      LargeCase{"arc_stars2000_union", 0, 2000, 0, 5, true},
                      LargeCase{"arc_stars2000_intersection", 0, 2000, 1, 5, true},
                      LargeCase{"arc_stars2000_difference", 0, 2000, 2, 5, true},
                      // Beyond 100,000 crossings the search once stopped unnoticed and the
                      // walk met a cut point twice (code 2) on every attempt. At 50,000
                      // vertices (720,000 crossings) the clean-up's trimming of spikes a few
                      // units wide once failed the result's extent check (code 3), after
                      // minutes of nesting 340,000 traced contours by pairs.
                      LargeCase{"dense_stars10000_union", 0, 10000, 0, 7, false, 0.05},
                      LargeCase{"dense_stars10000_intersection", 0, 10000, 1, 7, false, 0.05},
                      LargeCase{"dense_stars10000_difference", 0, 10000, 2, 7, false, 0.05},
                      LargeCase{"dense_stars20000_union", 0, 20000, 0, 7, false, 0.05},
                      LargeCase{"dense_stars20000_intersection", 0, 20000, 1, 7, false, 0.05},
                      LargeCase{"dense_stars20000_difference", 0, 20000, 2, 7, false, 0.05},
                      // The union's clean-up takes 5.9e-4 of its area, but what it takes is
                      // what the tracing made too much: the result lacks 5e-5 and is kept.
                      // The intersection and difference lack 3e-3 and 9e-3 after their
                      // clean-up and are made again on a finer grid.
                      LargeCase{"dense_stars50000_union", 0, 50000, 0, 7, false, 0.05, kRadius,
                                0},
                      LargeCase{"dense_stars50000_intersection", 0, 50000, 1, 7, false, 0.05,
                                kRadius, 1},
                      LargeCase{"dense_stars50000_difference", 0, 50000, 2, 7, false, 0.05,
                                kRadius, 1},
                      // The same density of crossings on stars of radius 50,000: the spikes
                      // near the middle are 3 units apart, and most slivers between them are
                      // narrower than the 10 and 15 units below which the clean-up drops
                      // contours and trims spikes (the difference once lost 3.4 % of its area,
                      // the intersection 2 %, the arc class's difference 5 %). Such a result is
                      // made again on a grid 64 times finer; ordinary operands never are. (The
                      // union lacks only 2e-4, though its clean-up takes more: its slivers lie
                      // inside the other star. It is not made again.)
                      LargeCase{"fine_dense_stars5000_union", 0, 5000, 0, 7, false, 0.05, 5e4,
                                0},
                      LargeCase{"fine_dense_stars5000_intersection", 0, 5000, 1, 7, false, 0.05,
                                5e4, 1},
                      LargeCase{"fine_dense_stars5000_difference", 0, 5000, 2, 7, false, 0.05,
                                5e4, 1},
                      LargeCase{"arc_fine_dense_stars2000_difference", 0, 2000, 2, 7, true, 0.05,
                                2e4, 1}),
    [](const ::testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

// Inside a scope a large contour answers its second and later questions through the height
// index; every answer must equal the walk over all segments: points inside, outside, on
// vertices, on edges and on the heights of vertices (where the arrival side decides).
TEST(LC_PathSetLarge, IndexedPointLocationAnswersLikeTheWalk) {
    std::mt19937 rng(11);
    PoolHolder ph;
    IntPts pts = geo_fixture::star(rng, 0, 0, 2000, 10000, 400);
    LC_BPath* star = ph.bpolygon(pts);
    // A curved contour too: an ellipse of Bezier curves.
    LC_BPath* ellipse = ph.ellipse(0, 0, 20000, 9000, true);
    for (LC_BPath* c : {star, ellipse}) {
        std::vector<std::pair<int32_t, int32_t>> probes;
        std::uniform_int_distribution<int32_t> coord(-11000, 11000);
        for (int i = 0; i < 3000; ++i)
            probes.push_back({coord(rng), coord(rng)});
        for (int32_t i = 0; i < c->_number; ++i) {
            probes.push_back({c->x[i], c->y[i]});
            probes.push_back({c->x[i] - 7, c->y[i]});
            probes.push_back({c->x[i] + 7, c->y[i]});
            if (i + 1 < c->_number)
                probes.push_back({int32_t((int64_t(c->x[i]) + c->x[i + 1]) / 2),
                                  int32_t((int64_t(c->y[i]) + c->y[i + 1]) / 2)});
        }
        std::vector<int> walked;
        for (const auto& p : probes)
            walked.push_back(c->locatePoint(p.first, p.second));
        LocateScope scope;
        int inside = 0, on = 0;
        for (size_t i = 0; i < probes.size(); ++i) {
            const int indexed = c->locatePoint(probes[i].first, probes[i].second);
            ASSERT_EQ(indexed, walked[i]) << probes[i].first << "," << probes[i].second;
            inside += indexed == 0;
            on += indexed == 2;
        }
        // The probes reach all three answers.
        EXPECT_GT(inside, 100);
        EXPECT_GT(on, 0);
    }
}

// A keep holds an index past its scope for a later scope's equal contour, with the answers it
// gave: a contour moved in place (the same arrays, the same count) must not be answered from
// it, and an equal copy elsewhere in memory must answer like the walk.
TEST(LC_PathSetLarge, KeptIndexAnswersOnlyForAnEqualContour) {
    std::mt19937 rng(12);
    PoolHolder ph;
    const IntPts pts = geo_fixture::star(rng, 0, 0, 2000, 10000, 300);
    LC_BPath* star = ph.bpolygon(pts);
    LC_BPath* copy = ph.bpolygon(pts);
    std::vector<std::pair<int32_t, int32_t>> probes;
    std::uniform_int_distribution<int32_t> coord(-11000, 11000);
    for (int i = 0; i < 1000; ++i)
        probes.push_back({coord(rng), coord(rng)});
    for (int32_t i = 0; i < star->_number; i += 3)
        probes.push_back({star->x[i] + 40, star->y[i]});
    auto walk = [&](LC_BPath* c) {
        std::vector<int> r;
        for (const auto& p : probes)
            r.push_back(c->locatePoint(p.first, p.second));
        return r;
    };
    auto inScope = [&](LC_BPath* c) {
        LocateScope scope;
        std::vector<int> r;
        // Twice over: the second round answers from what the first noted.
        for (int round = 0; round < 2; ++round) {
            r.clear();
            for (const auto& p : probes)
                r.push_back(c->locatePoint(p.first, p.second));
        }
        return r;
    };
    const std::vector<int> before = walk(star);
    LocateKeep keep;
    EXPECT_EQ(inScope(star), before);
    EXPECT_EQ(inScope(copy), before);
    star->translate(1500, -700);
    const std::vector<int> moved = walk(star);
    ASSERT_NE(moved, before);
    EXPECT_EQ(inScope(star), moved);
    // The copy again, after the moved contour's index took the keep's latest place.
    EXPECT_EQ(inScope(copy), before);
}

// The nesting of dense results passes over candidate contours by how far each reaches left
// and right in bands of its height: every point it claims outside must be one the walk over
// all segments finds outside (not inside, not on the contour), for straight closed contours
// (both sides claimed), curved ones and open ones (left only), and it must claim points on
// both sides of a thin sliver whose box holds them.
TEST(LC_PathSetLarge, SideReachClaimsOnlyPointsTheWalkFindsOutside) {
    std::mt19937 rng(23);
    PoolHolder ph;
    LC_BPath* star = ph.bpolygon(geo_fixture::star(rng, 0, 0, 2000, 10000, 300));
    LC_BPath* ellipse = ph.ellipse(0, 0, 20000, 9000, true);
    LC_BPath* sliver = ph.bpolygon({{0, 0}, {9000, 9400}, {9100, 9300}, {0, 0}});
    // Edges two units high, on which the walk finds points up to 50 units beside them (bands
    // under a unit high on the needle).
    IntPts teeth;
    for (int i = 0; i <= 20; ++i)
        teeth.push_back({(i % 2) ? 400 : 0, 2 * i});
    teeth.push_back({-300, 40});
    teeth.push_back({-300, 0});
    teeth.push_back({0, 0});
    LC_BPath* flat = ph.bpolygon(teeth);
    LC_BPath* needle = ph.bpolygon({{0, 0}, {400, 2}, {-300, 1}, {0, 0}});
    IntPts zigzag;
    for (int i = 0; i <= 40; ++i)
        zigzag.push_back({-10000 + 500 * i, (i % 2) ? 6000 : -6000});
    bool ok = false;
    LC_BPath* open = new (ph.get()->take(sizeof(LC_BPath))) LC_BPath(&ok, 64, ph.get());
    ASSERT_TRUE(ok);
    {
        for (size_t i = 0; i < zigzag.size(); ++i)
            open->addPoint(zigzag[i].first, zigzag[i].second, i == 0 ? PT_START : PT_CORNER, {});
        open->computeEnclosing();
        open->computeArea();
    }
    struct Shape {
        const char* name;
        LC_BPath* c;
        bool bothSides;
    };
    for (const Shape& sh : {Shape{"star", star, true}, Shape{"ellipse", ellipse, false},
                            Shape{"sliver", sliver, true}, Shape{"open", open, false},
                            Shape{"teeth", flat, true}, Shape{"needle", needle, true}}) {
        SCOPED_TRACE(sh.name);
        const SideReach reach = sh.c->sideReach();
        std::uniform_int_distribution<int32_t> coord(-11000, 11000);
        std::vector<std::pair<int32_t, int32_t>> probes;
        for (int i = 0; i < 20000; ++i)
            probes.push_back({coord(rng), coord(rng)});
        // Beside every vertex, where the tolerance of the walk's on-contour test matters.
        for (int32_t i = 0; i < sh.c->_number; ++i)
            for (int32_t d : {-200, -60, -8, -1, 0, 1, 8, 60, 200})
                probes.push_back({sh.c->x[i] + d, sh.c->y[i]});
        // Beside the middle of every straight edge, within and beyond that tolerance.
        for (int32_t i = 0; i + 1 < sh.c->_number; ++i) {
            const int32_t x0 = sh.c->x[i], y0 = sh.c->y[i], x1 = sh.c->x[i + 1], y1 = sh.c->y[i + 1];
            if (std::abs(y1 - y0) < 2 || sh.c->kindAt(i + 1) == PT_CURVE)
                continue;
            const int32_t ym = y0 + (y1 - y0) / 2;
            const double xm = x0 + double(ym - y0) / (y1 - y0) * (x1 - x0);
            for (int32_t d : {-120, -60, -45, -10, -1, 1, 10, 45, 60, 120})
                probes.push_back({int32_t(std::lround(xm)) + d, ym});
        }
        int claimedLeft = 0, claimedRight = 0;
        for (const auto& [x, y] : probes) {
            if (!reach.surelyOutside(x, y))
                continue;
            ASSERT_EQ(sh.c->locatePoint(x, y), 1) << x << "," << y;
            // which side of the contour at that height the claim came from
            bool leftOfAll = true;
            for (int32_t i = 0; i + 1 < sh.c->_number; ++i) {
                const int32_t y0 = std::min(sh.c->y[i], sh.c->y[i + 1]);
                const int32_t y1 = std::max(sh.c->y[i], sh.c->y[i + 1]);
                if (y0 <= y && y <= y1 && std::min(sh.c->x[i], sh.c->x[i + 1]) <= x)
                    leftOfAll = false;
            }
            (leftOfAll ? claimedLeft : claimedRight)++;
        }
        EXPECT_GT(claimedLeft, 0);
        if (sh.bothSides) {
            EXPECT_GT(claimedRight, 0);
        }
    }
    // The sliver's box holds points on both sides of it that the bands tell apart.
    const SideReach reach = sliver->sideReach();
    EXPECT_TRUE(reach.surelyOutside(2000, 6000));
    EXPECT_TRUE(reach.surelyOutside(7000, 2000));
}

namespace {

// Every operation on a and b succeeds on the first attempt (no repeat without contact
// resolution, no shifted repeat) with GEOS's area. Slivers under 10 units wide, which the kernel
// does not keep, are allowed for: results are judged within 0.1 % of the union's area.
void expectFirstAttemptMatchesGeos(const IntPts& a, const IntPts& b) {
    const double scale = geosArea({a}, {b}, 0);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        PoolHolder ph(16 << 20);
        LC_PathSet* sa = kernelSet(ph, {a}, false);
        LC_PathSet* sb = kernelSet(ph, {b}, false);
        geo_fixture::TraceScope trace;
        LC_PathSet* out = nullptr;
        ASSERT_EQ(sa->combine(*sb, kind, &out, ph.get()), 0);
        EXPECT_EQ(trace.trace.steps[STEP_NO_CONTACTS], 0);
        EXPECT_EQ(trace.trace.steps[STEP_SHIFTED], 0);
        EXPECT_NEAR(shoelaceArea(out), geosArea({a}, {b}, kind), 0.001 * scale);
    }
}

} // namespace

// Two fans cut from random stars of 5,000 vertices, whose long spikes cross at angles so
// shallow that contact resolution takes them for contours running back along each other and
// cuts the slivers between them off. Two such slivers end at one vertex: the second run must
// end at the cut point the first left there, not at a second one made on top of it (which
// stopped the loop walk, so the whole combination was repeated without contact resolution).
TEST(LC_PathSetLarge, SliversOfShallowCrossingsSharingAnEndAreCutOnTheFirstAttempt) {
    const IntPts a = {{0, 0},           {-285237, 139514}, {-821675, 400615}, {-207816, 101000},
                      {-894643, 433412}, {-232058, 112061}, {-799333, 384762}, {0, 0}};
    const IntPts b = {{3000, 2000},      {-579566, 288759}, {-711829, 352748},
                      {-267895, 134499}, {-232942, 117036}, {-323718, 160787},
                      {-770056, 376509}, {-725177, 353638}, {3000, 2000}};
    expectFirstAttemptMatchesGeos(a, b);
}

// Fans cut from the two random stars of 20,000 vertices (seed 1). A's spike is a needle whose
// two edges lie about a unit apart where B's edge crosses them both at a shallow angle and ends
// a unit further on. Contact resolution took B's edge and the needle's near edge for a run back
// along each other and cut the sliver between them off, unlinking B's crossing with the needle's
// far edge: the walk round the needle's tip then met its cut points again (code 2), and only the
// repeat without contact resolution succeeded. Such a loop is not closed, and is left alone.
TEST(LC_PathSetLarge, ANeedleCrossedAlongItsLengthIsNotTakenForALoop) {
    const IntPts a = {{0, 0},           {162344, -367840}, {140958, -319111}, {327604, -741025},
                      {125205, -282969}, {397086, -896666}, {0, 0}};
    const IntPts b = {{3000, 2000},      {324998, -736992}, {186235, -418169},
                      {379523, -860648}, {326293, -738058}, {282660, -637629},
                      {3000, 2000}};
    expectFirstAttemptMatchesGeos(a, b);
}

namespace {

struct DenseInwardCase {
    const char* name;
    int n;         // vertices of a star whose spikes reach from a twentieth of its radius
    int32_t d;     // inward distance
    bool arcClass; // a straight contour of the line-and-arc class instead of a Bezier one
    double tolerance;
};

void PrintTo(const DenseInwardCase& c, std::ostream* os) {
    *os << c.name;
}

class DenseInwardOffset : public ::testing::TestWithParam<DenseInwardCase> {};

} // namespace

// Shrinking a dense star traces its raw offset into thousands of loops nested many deep. Pieces
// that come nearer the star than the distance once survived the choice of pieces (12 % too much
// area at 10,000 vertices). Judged by GEOS's round-joined buffer: the arc class joins with true
// arcs, the Bezier class with a cubic per quarter circle (a valley's hairpin joined by a single
// cubic once cut into its arc by a few hundredths of the distance: 2-5e-3 too little area).
TEST_P(DenseInwardOffset, LikeGeosBuffer) {
    const DenseInwardCase& c = GetParam();
    std::mt19937 rng(7);
    const IntPts pts = geo_fixture::star(rng, 0, 0, 0.05 * kRadius, kRadius, c.n);
    PoolHolder ph(1500 << 20);
    LC_PathSet* s = kernelSet(ph, {pts}, c.arcClass);
    double limit = 0;
    LC_PathSet* out = nullptr;
    ASSERT_EQ(s->offset(c.d, c.d, kInward, 0, &limit, &out, ph.get()), 0);
    ASSERT_NE(out, nullptr);
    fptest::geos::Rings ring(1);
    for (const auto& q : pts)
        ring[0].push_back({double(q.first), double(q.second)});
    // 32 segments a quadrant: the arcs within 3e-4 of the distance, and GEOS in seconds.
    const double want =
        fptest::geos::Region(ring).buffered(-c.d, fptest::geos::Join::round, 10, 32).area();
    ASSERT_GT(want, 0);
    EXPECT_NEAR(geo_fixture::regionArea(out), want, c.tolerance * want);
}

INSTANTIATE_TEST_SUITE_P(
    LC_PathSetLarge, DenseInwardOffset,
    ::testing::Values(DenseInwardCase{"arc_star5000_by10000", 5000, 10000, true, 0.001},
                      DenseInwardCase{"arc_star10000_by3000", 10000, 3000, true, 0.001},
                      DenseInwardCase{"star5000_by10000", 5000, 10000, false, 0.001},
                      DenseInwardCase{"star10000_by3000", 10000, 3000, false, 0.001},
                      DenseInwardCase{"star10000_by10000", 10000, 10000, false, 0.001}),
    [](const ::testing::TestParamInfo<DenseInwardCase>& info) { return info.param.name; });
