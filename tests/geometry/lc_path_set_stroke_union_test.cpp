// Strokes of crossing open lines (straight, arc and Bezier) must come out as one region: the
// union of every line's band, judged by GEOS buffers of the flattened lines united, with
// contours that do not cross each other.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "buffer_oracle.h"
#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using namespace geo_oracle;
using geo_fixture::openLine;

namespace {
enum class Kind { Straight, Arc, Bezier };
const char* const kKindNames[] = {"straight", "arc", "bezier"};

// A line from (x, y) along chords of 4000 units: straight, arcs bulging 1000 to alternate
// sides, or Bezier waves.
struct Skeleton {
    int32_t x, y;
    std::vector<std::pair<int32_t, int32_t>> steps;
};
LC_Path* build(PoolHolder& ph, const Skeleton& s, Kind kind) {
    if (kind == Kind::Straight) {
        IntPts pts{{s.x, s.y}};
        for (auto [dx, dy] : s.steps)
            pts.push_back({pts.back().first + dx, pts.back().second + dy});
        return openLine(ph, pts);
    }
    if (kind == Kind::Bezier) {
        std::vector<KindPt> pts{{s.x, s.y, kS}};
        int i = 0;
        for (auto [dx, dy] : s.steps) {
            const int32_t x = pts.back().x, y = pts.back().y;
            const int sg = i++ % 2 ? -1 : 1;
            const int32_t nx = int32_t(-dy * 0.3) * sg, ny = int32_t(dx * 0.3) * sg;
            pts.push_back({x + dx / 3 + nx, y + dy / 3 + ny, kC});
            pts.push_back({x + 2 * dx / 3 - nx, y + 2 * dy / 3 - ny, kC});
            pts.push_back({x + dx, y + dy, kE});
        }
        return makeBezier(ph.get(), pts);
    }
    bool ok = false;
    MemPool* pool = ph.get();
    LC_Path* p = new (pool->take(sizeof(LC_Path)))
        LC_Path(LC_Path::Arcs::With, &ok, 4 * int32_t(s.steps.size()) + 3, pool);
    double x = s.x, y = s.y;
    p->appendArcPoint(s.x, s.y, PT_START, 0, 0, 0);
    int i = 0;
    for (auto [dx, dy] : s.steps) {
        // chords of 4000 bulging 1000 to alternate sides; smooth points on the arc (radius
        // 2500, centre 1500 from the chord's middle), fitted into arcs afterwards
        const double sg = i++ % 2 ? -1 : 1;
        const double len = std::hypot(dx, dy), ux = dx / len, uy = dy / len;
        const double cx = x + dx / 2.0 - sg * 1500 * -uy, cy = y + dy / 2.0 - sg * 1500 * ux;
        const double a0 = std::atan2(y - cy, x - cx);
        const double sweep = -sg * 2 * std::asin(0.8);
        for (int k = 1; k <= 4; ++k) {
            const double a = a0 + sweep * k / 4;
            const bool last = k == 4 && i == int(s.steps.size());
            p->appendArcPoint(int32_t(std::lround(cx + 2500 * std::cos(a))),
                              int32_t(std::lround(cy + 2500 * std::sin(a))),
                              last ? PT_CORNER : PT_CURVE, 0, 0, 0);
        }
        x += dx;
        y += dy;
    }
    p->computeEnclosing();
    p->computeArea();
    p->fitArcs();
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// Strokes the lines with round joins and the cap, and compares with GEOS.
void expectUnion(PoolHolder& ph, const std::vector<LC_Path*>& lines, int32_t width, int cap) {
    LC_PathSet* s = ph.newSet();
    Region oracle;
    for (LC_Path* p : lines) {
        s->append(p);
        oracle = oracle.unite(strokedLine(flatten(*p), width / 2.0, cap));
    }
    double limit = 0.2;
    LC_PathSet* out = nullptr;
    ASSERT_EQ(s->stroke(width, width, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, cap,
                        cap, &out, ph.get()),
              0);
    ASSERT_NE(out, nullptr);
    const std::vector<Ring> rings = flattenSet(*out);
    const Region got(rings);
    ASSERT_TRUE(got.valid());
    EXPECT_EQ(got.pieces(), oracle.pieces());
    EXPECT_LT(differenceArea(got, oracle), 0.015 * oracle.area());
    EXPECT_FALSE(ringsCross(rings));
    // Nested outlines and holes: no contour of the result lies in another one of its own rank.
    ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
    int outlines = 0;
    out->forEach([&](LC_Path* p) { outlines += p->_rank % 2; });
    EXPECT_EQ(outlines, oracle.pieces());
}

} // namespace

TEST(LC_PathSetStrokeUnion, CrossingLinesBecomeOneRegion) {
    using Step = std::pair<int32_t, int32_t>;
    const Step R{4000, 0}, U{0, 4000}, L{-4000, 0}, D{0, -4000}, A{3200, 2400}, B{3200, -2400},
        C{-2400, 3200};
    struct Case {
        const char* name;
        std::vector<Skeleton> lines;
    };
    const Case cases[] = {
        {"X", {{0, 0, {A, A, A, A}}, {0, 9600, {B, B, B, B}}}},
        {"hash",
         {{-2000, 3000, {R, R, R, R}},
          {-2000, 9000, {R, R, R, R}},
          {3000, -2000, {U, U, U, U}},
          {9000, -2000, {U, U, U, U}}}},
        {"star",
         {{0, 8000, {R, R, R, R}},
          {8000, 0, {U, U, U, U}},
          {1600, 3200, {A, A, A, A}},
          {12800, 1600, {C, C, C, C}}}},
        {"crossing itself", {{-2000, 0, {R, R, R, U, L, L, D, D}}}},
    };
    for (const Case& c : cases)
        for (Kind kind : {Kind::Straight, Kind::Arc, Kind::Bezier})
            for (const StrokeCap& cap : kStrokeCaps) {
                SCOPED_TRACE(std::string(c.name) + " " + kKindNames[int(kind)] + " " + cap.name);
                PoolHolder ph(64 << 20);
                std::vector<LC_Path*> lines;
                for (const Skeleton& k : c.lines)
                    lines.push_back(build(ph, k, kind));
                expectUnion(ph, lines, 400, cap.kernel);
            }
}

TEST(LC_PathSetStrokeUnion, ManyWavyLinesCrossingTheirNeighbours) {
    // Waves of alternate phase along rows closer than their swing: every line crosses the
    // next, so the whole stroke is one region with holes between the crossings.
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int32_t> amp(3000, 9000);
    PoolHolder ph(256 << 20);
    std::vector<LC_Path*> lines;
    for (int k = 0; k < 6; ++k) {
        const int32_t y = k * 2500, sg = k % 2 ? -1 : 1;
        std::vector<KindPt> c{{0, y, kS}};
        for (int i = 0; i < 5; ++i) {
            const int32_t x = i * 6000, a = sg * amp(rng);
            c.push_back({x + 2000, y + a, kC});
            c.push_back({x + 4000, y - a, kC});
            c.push_back({x + 6000, y, kE});
        }
        lines.push_back(makeBezier(ph.get(), c));
    }
    expectUnion(ph, lines, 600, 0);
}
