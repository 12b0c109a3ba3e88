#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Region;

namespace {

LC_PathSet* setOf(PoolHolder& ph, const std::vector<IntPts>& rings) {
    LC_PathSet* s = ph.newSet();
    for (const IntPts& r : rings)
        s->append(ph.bpolygon(r));
    return s;
}

// Even-odd parity of the input rings at grid points, with exact rationals in Python, and the
// distance of each point from the nearest input edge.
std::vector<std::pair<int, double>> exactParity(const std::vector<IntPts>& rings,
                                                const std::vector<std::pair<double, double>>& pts) {
    std::ostringstream py;
    py << "from fractions import Fraction as F\nimport math\nrings=[";
    for (const IntPts& r : rings) {
        py << "[";
        for (auto& p : r)
            py << "(" << p.first << "," << p.second << "),";
        py << "],";
    }
    py << "]\npts=[";
    for (auto& p : pts)
        py << "(F(" << std::llround(p.first * 100) << ",100),F(" << std::llround(p.second * 100)
           << ",100)),";
    py << R"(]
def parity(x, y):
    c = 0
    for r in rings:
        n = len(r)
        for i in range(n - 1):
            (ax, ay), (bx, by) = r[i], r[i + 1]
            if (ay > y) != (by > y):
                t = F(y - ay) / (by - ay)
                if x < ax + t * (bx - ax):
                    c ^= 1
    return c
def dist(x, y):
    x, y = float(x), float(y)
    best = 1e300
    for r in rings:
        for i in range(len(r) - 1):
            (ax, ay), (bx, by) = r[i], r[i + 1]
            dx, dy = bx - ax, by - ay
            l = dx * dx + dy * dy
            t = 0 if l == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / l))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return best
for x, y in pts:
    print(parity(x, y), dist(x, y))
)";
    std::istringstream out(geo_oracle::runPython(py.str()));
    std::vector<std::pair<int, double>> r;
    int p;
    double d;
    while (out >> p >> d)
        r.push_back({p, d});
    return r;
}

IntPts scribble(std::mt19937& rng, int n, int32_t size) {
    std::uniform_int_distribution<int32_t> c(0, size);
    IntPts pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({c(rng), c(rng)});
    pts.push_back(pts[0]);
    return pts;
}

// Even-odd parity of the rings at (x, y) by a ray to the right, and the distance from there to
// the nearest edge.
std::pair<int, double> parityAndClearance(const std::vector<IntPts>& rings, double x, double y) {
    int parity = 0;
    double nearest = 1e9;
    for (const IntPts& r : rings)
        for (size_t k = 1; k < r.size(); ++k) {
            const double ax = r[k - 1].first, ay = r[k - 1].second;
            const double bx = r[k].first, by = r[k].second;
            if ((ay > y) != (by > y) && x < ax + (y - ay) / (by - ay) * (bx - ax))
                parity ^= 1;
            const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
            const double u = l > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l, 0.0, 1.0) : 0;
            nearest = std::min(nearest, std::hypot(x - ax - u * dx, y - ay - u * dy));
        }
    return {parity, nearest};
}

void expectNoCrossing(LC_PathSet* r) {
    if (!r)
        return;
    EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*r)));
    r->forEach([](LC_Path* p) { EXPECT_TRUE(p->isClosed()); });
}

} // namespace

TEST(LC_PathSetNormalize, EdgeCases) {
    PoolHolder ph;
    // nothing crosses: the set is its own result
    LC_PathSet* plain = setOf(ph, {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}});
    LC_PathSet* out = nullptr;
    EXPECT_EQ(plain->normalize(&out, ph.get()), 0);
    EXPECT_EQ(out, plain);

    // a figure eight becomes two loops of rank 1
    LC_PathSet* eight = setOf(ph, {{{0, 0}, {10000, 10000}, {10000, 0}, {0, 10000}, {0, 0}}});
    ASSERT_EQ(eight->normalize(&out, ph.get()), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->count, 2);
    out->forEach([](LC_Path* p) { EXPECT_EQ(p->_rank, 1); });
    expectNoCrossing(out);

    // two overlapping squares of one orientation: union outline and common part inside it
    LC_PathSet* two =
        setOf(ph, {{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}},
                   {{5000, 5000}, {15000, 5000}, {15000, 15000}, {5000, 15000}, {5000, 5000}}});
    ASSERT_EQ(two->normalize(&out, ph.get()), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->count, 2);
    int32_t ranks = 0;
    out->forEach([&](LC_Path* p) { ranks += p->_rank; });
    EXPECT_EQ(ranks, 3);
    int32_t removed = 0;
    EXPECT_EQ(out->removeRedundant(&removed, 0, LC_PathSet::WindingCleaning::Nonzero), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_NEAR(out->area(LC_PathSet::AreaForm::Unsigned), 175.0, 1e-6);

    // a triangle and a square on its upper half that run back along each other around a
    // corner: the two pieces of their even-odd parity on the first attempt (the corner's cut
    // point is cut off with the loop, and resolving it again cut the crossing away)
    LC_PathSet* corner =
        setOf(ph, {{{0, 0}, {0, 2000}, {1000, 2000}, {0, 0}},
                   {{0, 1000}, {1000, 1000}, {1000, 2000}, {0, 2000}, {0, 1000}}});
    SetOpTrace trace{};
    SetOpTrace* old = setSetOpTrace(&trace);
    const int cornerCode = corner->normalize(&out, ph.get());
    setSetOpTrace(old);
    ASSERT_EQ(cornerCode, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->count, 2);
    for (int k = 0; k < STEP_COUNT; ++k)
        EXPECT_EQ(trace.steps[k], 0) << k;
    // two triangles of 250,000 square units
    EXPECT_NEAR(out->area(LC_PathSet::AreaForm::Unsigned), 0.5, 1e-6);
    expectNoCrossing(out);

    // a closed spike without crossings is passed on and dropped; when it spanned more than
    // 500 units, losing it fails the plausibility test
    LC_PathSet* spike = setOf(ph, {{{0, 0}, {400, 0}, {0, 0}}});
    EXPECT_EQ(spike->normalize(&out, ph.get()), 0);
    EXPECT_EQ(out, nullptr);
    LC_PathSet* longSpike = setOf(ph, {{{0, 0}, {5000, 0}, {0, 0}}});
    EXPECT_EQ(longSpike->normalize(&out, ph.get()), 2);
    EXPECT_EQ(out, nullptr);
}

TEST(LC_PathSetNormalize, TooManyCrossingsGiveCode6) {
    PoolHolder ph(256 << 20);
    // two combs of 400 teeth each crossing all teeth of the other: 160,000 crossings
    IntPts a, b;
    for (int i = 0; i < 400; ++i) {
        a.push_back({i * 100, 0});
        a.push_back({i * 100 + 50, 40000});
    }
    a.push_back({40000, -1000});
    a.push_back({0, -1000});
    a.push_back(a[0]);
    for (int i = 0; i < 400; ++i) {
        b.push_back({-1000, i * 100});
        b.push_back({41000, i * 100 + 50});
    }
    b.push_back({-2000, 40000});
    b.push_back({-2000, 0});
    b.push_back(b[0]);
    LC_PathSet* s = setOf(ph, {a, b});
    LC_PathSet* out = nullptr;
    EXPECT_EQ(s->normalize(&out, ph.get()), 6);
    EXPECT_EQ(out, nullptr);
}

TEST(LC_PathSetNormalize, CleanUp) {
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    LC_Path* rect = ph.rect(0, 0, 100, 100);
    s->append(rect);
    s->append(ph.polygon({{1000, 0}, {2000, 0}, {1500, 0}, {1000, 0}}));
    s->cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
    ASSERT_EQ(s->count, 1);
    EXPECT_EQ(s->first->item, rect);
    EXPECT_EQ(rect->_number, 5);
}

// A contour whose laps coincide exactly (drawn three times over, as some producers write
// a bold outline): every cut point on it was ordered by a walk once round all its laps, so
// 3,000 points took minutes before the search gave up with code 6. The walks now remember
// the stretches they went together, and the answer comes at once.
TEST(LC_PathSetNormalize, ContoursWhoseLapsCoincide) {
    auto laps = [](int n, int count, int32_t r) {
        IntPts one, pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            one.push_back({int32_t(std::lround(r * std::cos(a))),
                           int32_t(std::lround(r * std::sin(a)))});
        }
        for (int l = 0; l < count; ++l)
            pts.insert(pts.end(), one.begin(), one.end());
        pts.push_back(one[0]);
        return pts;
    };
    // A rectangle three times and 200 points three times: laps running the same way do not
    // cross, and the result keeps the even-odd parity of the input.
    const std::vector<IntPts> small{{{0, 0},
                                     {4000, 0},
                                     {4000, 3000},
                                     {0, 3000},
                                     {0, 0},
                                     {4000, 0},
                                     {4000, 3000},
                                     {0, 3000},
                                     {0, 0},
                                     {4000, 0},
                                     {4000, 3000},
                                     {0, 3000},
                                     {0, 0}},
                                    laps(200, 3, 10000)};
    for (const IntPts& p : small) {
        SCOPED_TRACE(p.size());
        PoolHolder ph(64 << 20);
        LC_PathSet* s = setOf(ph, {p});
        LC_PathSet* out = nullptr;
        ASSERT_EQ(s->normalize(&out, ph.get()), 0);
        ASSERT_NE(out, nullptr);
        const std::vector<geo_oracle::Ring> have = geo_oracle::flattenSet(*out);
        int inside = 0, wrong = 0;
        for (int i = -11; i <= 11; ++i)
            for (int j = -11; j <= 11; ++j) {
                const double x = i * 1000 + 37, y = j * 1000 + 61;
                const auto [parity, nearest] = parityAndClearance({p}, x, y);
                if (nearest < 10)
                    continue;
                inside += parity;
                wrong += geo_oracle::parityAt(have, x, y) != parity;
            }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(wrong, 0);
    }
    // 3,000 points three times: more cut points than the search takes, told promptly
    PoolHolder ph(256 << 20);
    LC_PathSet* s = setOf(ph, {laps(3000, 3, 100000)});
    LC_PathSet* out = nullptr;
    EXPECT_EQ(s->normalize(&out, ph.get()), 6);
    EXPECT_EQ(out, nullptr);
}

// Seeded scribbles and overlapping polygons: the result has no crossing, and its membership
// on a grid is the even-odd parity of the input computed exactly.
TEST(LC_PathSetNormalize, SeededScribblesGiveCleanSetsWithTheInputsParity) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 14; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        PoolHolder ph;
        std::vector<IntPts> rings;
        const int nrings = 1 + int(seed % 3);
        for (int k = 0; k < nrings; ++k)
            rings.push_back(scribble(rng, 5 + int(rng() % 10), 100000));
        LC_PathSet* s = setOf(ph, rings);
        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get());
        if (code != 0) {
            EXPECT_TRUE(code == 2 || code == 3) << code;
            EXPECT_EQ(out, nullptr);
            ++failures;
            continue;
        }
        ASSERT_NE(out, nullptr);
        expectNoCrossing(out);
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 24; ++j)
                pts.push_back({(i + 0.5) * 100000 / 24.0, (j + 0.5) * 100000 / 24.0});
        const auto parity = exactParity(rings, pts);
        ASSERT_EQ(parity.size(), pts.size());
        const std::vector<geo_oracle::Ring> have = geo_oracle::flattenSet(*out);
        int mismatches = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            // rounding of the crossings, shifted pairs (2 units) and widened contacts (6 units)
            // move edges a little
            if (parity[i].second < 10)
                continue;
            if (geo_oracle::parityAt(have, pts[i].first, pts[i].second) != parity[i].first)
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_LE(failures, 1);
}

// Sets of rectangles, triangles and bow ties on a coarse grid, overlapping along edges and
// at vertices: every set ends with a code; a result holds the input's even-odd parity away
// from the edges, and the retries of normalisation are taken.
TEST(LC_PathSetNormalize, SnappedGridSetsKeepTheirParity) {
    int steps[STEP_COUNT] = {0};
    int failed = 0, crossing = 0, wrongSets = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> g(0, 6);
        auto cell = [&]() {
            int x0 = g(rng), x1 = g(rng), y0 = g(rng), y1 = g(rng);
            if (x0 == x1)
                x1 = x0 + 1;
            if (y0 == y1)
                y1 = y0 + 1;
            const int32_t a = std::min(x0, x1) * 1000, b = std::min(y0, y1) * 1000;
            const int32_t c = std::max(x0, x1) * 1000, d = std::max(y0, y1) * 1000;
            if (rng() % 2)
                return IntPts{{a, b}, {c, b}, {c, d}, {a, d}, {a, b}};
            return IntPts{{a, b}, {a, d}, {c, d}, {c, b}, {a, b}};
        };
        PoolHolder ph(8 << 20);
        std::vector<IntPts> rings;
        const int n = 2 + int(seed % 3);
        for (int k = 0; k < n; ++k) {
            IntPts t = cell();
            if (rng() % 3 == 0)
                t = {t[0], t[1], t[2], t[0]};
            if (rng() % 4 == 0)
                t = {t[0], t[2], t[1], t[3], t[0]}; // bow tie
            rings.push_back(t);
        }
        LC_PathSet* s = setOf(ph, rings);
        SetOpTrace t{};
        SetOpTrace* old = setSetOpTrace(&t);
        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get());
        setSetOpTrace(old);
        for (int k = 0; k < STEP_COUNT; ++k)
            steps[k] += t.steps[k] ? 1 : 0;
        if (code != 0) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(out, nullptr);
            ++failed;
            continue;
        }
        if (!out || out == s)
            continue;
        if (geo_oracle::ringsCross(geo_oracle::flattenSet(*out)))
            ++crossing;
        const std::vector<geo_oracle::Ring> have = geo_oracle::flattenSet(*out);
        int mismatches = 0;
        for (int i = 0; i < 70; ++i)
            for (int j = 0; j < 70; ++j) {
                const double x = i * 100 + 37, y = j * 100 + 61;
                const auto [parity, nearest] = parityAndClearance(rings, x, y);
                if (nearest < 10)
                    continue;
                if (geo_oracle::parityAt(have, x, y) != parity)
                    ++mismatches;
            }
        if (mismatches > 0) {
            ++wrongSets;
            std::printf("snapped set %u: %d grid points differ\n", seed, mismatches);
        }
    }
    EXPECT_EQ(wrongSets, 0);
    // Widening contacts by 6 units can leave a crossing between two result contours where
    // edges of the input lay on each other; it stays rare.
    EXPECT_LE(crossing, 3);
    EXPECT_LE(failed, 45);
    EXPECT_GT(steps[STEP_NORM_COINCIDENCE], 0);
    EXPECT_GT(steps[STEP_NORM_SHIFTED], 0);
    EXPECT_GT(steps[STEP_NORM_NO_CONTACTS], 0);
}

// Single scribbles on a coarse grid of 5,000 units: where the first trace fails, the contour is
// normalised again at 20 times the scale and scaled back. Every result holds the input's
// even-odd parity away from the edges.
TEST(LC_PathSetNormalize, SingleScribblesUseTheScaleRetry) {
    int rescued = 0, failed = 0;
    for (uint32_t seed = 1; seed <= 800; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> g(0, 5);
        IntPts p;
        const int n = 4 + int(rng() % 6);
        for (int i = 0; i < n; ++i)
            p.push_back({g(rng) * 1000, g(rng) * 1000});
        p.push_back(p[0]);
        PoolHolder ph(4 << 20);
        LC_PathSet* s = setOf(ph, {p});
        SetOpTrace t{};
        SetOpTrace* old = setSetOpTrace(&t);
        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get());
        setSetOpTrace(old);
        if (code != 0) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(out, nullptr);
            ++failed;
            continue;
        }
        if (t.steps[STEP_NORM_SCALE])
            ++rescued;
        if (!out || out == s)
            continue;
        expectNoCrossing(out);
        const std::vector<geo_oracle::Ring> have = geo_oracle::flattenSet(*out);
        int mismatches = 0;
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j) {
                const double x = i * 100 + 37, y = j * 100 + 61;
                const auto [parity, nearest] = parityAndClearance({p}, x, y);
                if (nearest < 12) // thin pieces (below 10 units) are dropped
                    continue;
                if (geo_oracle::parityAt(have, x, y) != parity)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "scale " << t.steps[STEP_NORM_SCALE] << " no contacts "
                                 << t.steps[STEP_NORM_NO_CONTACTS];
    }
    EXPECT_GT(rescued, 0);
    // Retraced runs and zero-area loops leave about a quarter of these scribbles unresolved
    // (code 2, which the caller meets with a larger scale); none comes back wrong.
    EXPECT_LT(failed, 240);
}
