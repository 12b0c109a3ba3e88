// Offsets, strokes and dashes of path sets, judged by shapely's buffer and Clipper's offset of
// the flattened input, and GEOS areas of the flattened results.
#include <clipper.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "oracles.h"
#include "region_oracle.h"

namespace {

using geo_fixture::directionOf;
using geo_fixture::kInward;
using geo_fixture::kOutward;
using geo_fixture::openLine;
using geo_fixture::rectSet;
using geo_fixture::regionArea;
using geo_fixture::TraceScope;
using geo_oracle::differenceArea;
using geo_oracle::IntPts;
using geo_oracle::Join;
using geo_oracle::PoolHolder;
using geo_oracle::Region;
using geo_oracle::Ring;

LC_PathSet* squareWithHole(PoolHolder& ph) {
    LC_PathSet* s = rectSet(ph, 0, 0, 4000, 4000, true);
    s->append(ph.rect(1000, 1000, 3000, 3000, false));
    return s;
}

} // namespace

TEST(LC_PathSetOffset, SquareOutwardPassesTheCheck) {
    PoolHolder ph;
    LC_PathSet* s = rectSet(ph, 0, 0, 1000, 1000);
    double limit = 0;
    LC_PathSet* out = nullptr;
    ASSERT_EQ(s->offset(100, 100, kOutward, 0, &limit, &out, ph.get()), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->count, 1);
    int32_t x0, y0, x1, y1;
    out->bounds(&x0, &y0, &x1, &y1);
    EXPECT_NEAR(x0, -100, 1);
    EXPECT_NEAR(y0, -100, 1);
    EXPECT_NEAR(x1, 1100, 1);
    EXPECT_NEAR(y1, 1100, 1);
    EXPECT_TRUE(s->checkOffset(100, 100, kOutward, 0, limit, out));
    EXPECT_DOUBLE_EQ(limit, 0.05235987755982988); // raised to 3 degrees
}

TEST(LC_PathSetOffset, SetsWithHolesMatchShapelyAndClipper) {
    struct Case {
        int32_t d;
        bool outward;
        int join;
    };
    const Case cases[] = {
        {100, true, 0}, {300, false, 0}, {200, true, 2}, {250, false, 2}, {600, true, 0}};
    std::string program = "from shapely.geometry import Polygon\n"
                          "g = Polygon([(0,0),(4000,0),(4000,4000),(0,4000)], "
                          "[[(1000,1000),(1000,3000),(3000,3000),(3000,1000)]])\n";
    for (const auto& c : cases)
        program += "print(repr(g.buffer(" + std::to_string(c.outward ? c.d : -c.d) +
                   ", resolution=256, join_style=" + (c.join == 0 ? "1" : "2, mitre_limit=2") +
                   ").area))\n";
    std::istringstream in(geo_oracle::runPython(program));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.d << (c.outward ? " out" : " in") << " join " << c.join);
        double expected = 0;
        in >> expected;
        PoolHolder ph;
        LC_PathSet* s = squareWithHole(ph);
        double limit = 2 * std::asin(0.5);
        LC_PathSet* out = nullptr;
        ASSERT_EQ(s->offset(c.d, c.d, directionOf(c.outward), c.join, &limit, &out, ph.get()), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(regionArea(out), expected, 0.002 * expected);
        ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
        int ranks[3] = {0, 0, 0};
        out->forEach([&](LC_Path* p) { ++ranks[std::clamp(p->_rank, 0, 2)]; });
        EXPECT_EQ(ranks[1], 1);
        EXPECT_EQ(ranks[2], c.d < 1000 ? 1 : 0);
        if (c.join == 2) {
            ClipperLib::Paths in{{{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}},
                                 {{1000, 1000}, {1000, 3000}, {3000, 3000}, {3000, 1000}}};
            ClipperLib::ClipperOffset co(2);
            co.AddPaths(in, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            ClipperLib::Paths sol;
            co.Execute(sol, c.outward ? c.d : -c.d);
            double a = 0;
            for (const auto& p : sol)
                a += ClipperLib::Area(p);
            EXPECT_NEAR(regionArea(out), a, 1e-6 * a);
        }
    }
}

TEST(LC_PathSetOffset, InwardOffsetThatVanishesGivesNoResult) {
    PoolHolder ph;
    LC_PathSet* s = rectSet(ph, 0, 0, 100, 100);
    double limit = 0;
    LC_PathSet* out = reinterpret_cast<LC_PathSet*>(1);
    EXPECT_EQ(s->offset(100, 100, kInward, 0, &limit, &out, ph.get()), 0);
    EXPECT_EQ(out, nullptr);
    LC_PathSet* empty = ph.newSet();
    EXPECT_EQ(empty->offset(100, 100, kOutward, 0, &limit, &out, ph.get()), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(LC_PathSetOffset, StepAngleIsClampedByJoinKind) {
    struct Case {
        int join;
        double in, out;
    };
    const Case cases[] = {{0, 0, 0.05235987755982988},
                          {1, 2, 1.5533430342749532},
                          {2, 3.5, 3.12413936106985},
                          {0, 2, 2},
                          {2, 1, 1}};
    for (const auto& c : cases) {
        PoolHolder ph;
        LC_PathSet* s = rectSet(ph, 0, 0, 1000, 1000);
        double limit = c.in;
        LC_PathSet* out = nullptr;
        s->offset(50, 50, kOutward, c.join, &limit, &out, ph.get());
        EXPECT_DOUBLE_EQ(limit, c.out) << c.join << " " << c.in;
        limit = c.in;
        s->stroke(50, 50, LC_Path::LeftSide::On, LC_Path::RightSide::On, c.join, &limit, 0, 0, &out,
                  ph.get());
        EXPECT_DOUBLE_EQ(limit, c.out) << c.join << " " << c.in;
    }
}

TEST(LC_PathSetOffset, StrokesOfSets) {
    PoolHolder ph;
    double limit = 0;
    LC_PathSet* out = nullptr;
    // A single point becomes a band 20 units long.
    LC_PathSet* dot = ph.newSet();
    dot->append(openLine(ph, {{500, 500}}));
    ASSERT_EQ(dot->stroke(10, 10, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 2, 2,
                          &out, ph.get()),
              0);
    ASSERT_NE(out, nullptr);
    int32_t x0, y0, x1, y1;
    out->bounds(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x1 - x0, 20);
    EXPECT_EQ(y1 - y0, 10);
    // A two-sided stroke that produces nothing: 3 without a result.
    LC_PathSet* line = ph.newSet();
    line->append(openLine(ph, {{0, 0}, {1000, 0}}));
    EXPECT_EQ(line->stroke(0, 0, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 2, 2,
                           &out, ph.get()),
              3);
    EXPECT_EQ(out, nullptr);
    // The outline of a square and an open polyline, united.
    LC_PathSet* mixed = rectSet(ph, 0, 0, 2000, 2000);
    mixed->append(openLine(ph, {{1000, 1000}, {5000, 1000}}));
    ASSERT_EQ(mixed->stroke(200, 200, LC_Path::LeftSide::On, LC_Path::RightSide::On, 0, &limit, 0,
                            0, &out, ph.get()),
              0);
    ASSERT_NE(out, nullptr);
    const double expected = std::stod(geo_oracle::runPython(
        "from shapely.geometry import LineString\n"
        "a = LineString([(0,0),(2000,0),(2000,2000),(0,2000),(0,0)]).buffer(100, "
        "resolution=256)\n"
        "b = LineString([(1000,1000),(5000,1000)]).buffer(100, resolution=256)\n"
        "print(repr(a.union(b).area))\n"));
    EXPECT_NEAR(regionArea(out), expected, 0.003 * expected);
}

// One-sided strokes of closed contours leave the caller's contours as they were, point for
// point, and the bands match GEOS's buffers. Small ones unite their pieces at 20 times the
// scale (they were left reversed, or 20 times their size where the pieces met); large ones
// once came back reversed, the union having turned them.
TEST(LC_PathSetOffset, OneSidedStrokeOfClosedContoursLeavesThemAlone) {
    struct Case {
        const char* name;
        bool bezier, left;
        int32_t shift; // of the triangle: 200 apart, 30 across the square
        int32_t scale = 1; // of the shapes, the shift and the band
    };
    const Case cases[] = {
        {"apart, left", false, true, 200},           {"apart, right", false, false, 200},
        {"Bezier, apart, left", true, true, 200},    {"Bezier, apart, right", true, false, 200},
        {"meeting, left", false, true, 30},          {"Bezier, meeting, left", true, true, 30},
        {"Bezier, meeting, right", true, false, 30},
        {"large, apart, left", false, true, 200, 20},
        {"large, apart, right", false, false, 200, 20},
        {"large, Bezier, meeting, left", true, true, 30, 20},
        {"large, Bezier, meeting, right", true, false, 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t t = c.shift, m = c.scale, d = 6 * c.scale;
        const std::vector<IntPts> shapes = {
            {{0, 0}, {60 * m, 0}, {60 * m, 60 * m}, {0, 60 * m}, {0, 0}},
            {{t * m, 10 * m}, {(t + 90) * m, 10 * m}, {(t + 40) * m, 90 * m}, {t * m, 10 * m}}};
        PoolHolder ph;
        LC_PathSet* s = ph.newSet();
        std::vector<std::vector<int32_t>> before;
        Region outward, inward;
        double inside = 0;
        for (const IntPts& pts : shapes) {
            LC_Path* p = c.bezier ? static_cast<LC_Path*>(ph.bpolygon(pts)) : ph.polygon(pts);
            s->append(p);
            before.emplace_back(p->x, p->x + p->_number);
            before.back().insert(before.back().end(), p->y, p->y + p->_number);
            geo_oracle::Ring ring;
            for (const auto& q : pts)
                ring.push_back({double(q.first), double(q.second)});
            const Region r({ring});
            outward = outward.unite(r.buffered(d, geo_oracle::Join::round).subtract(r));
            inward = inward.unite(r.subtract(r.buffered(-d, geo_oracle::Join::round)));
            inside += r.area();
        }
        double limit = 0;
        LC_PathSet* out = nullptr;
        ASSERT_EQ(s->stroke(d, d, c.left ? LC_Path::LeftSide::On : LC_Path::LeftSide::Off,
                            c.left ? LC_Path::RightSide::Off : LC_Path::RightSide::On, 0, &limit, 0,
                            0, &out, ph.get()),
                  0);
        ASSERT_NE(out, nullptr);
        size_t k = 0;
        s->forEach([&](LC_Path* p) {
            std::vector<int32_t> now(p->x, p->x + p->_number);
            now.insert(now.end(), p->y, p->y + p->_number);
            EXPECT_EQ(now, before[k++]);
        });
        // ccw contours: left is outward, a band judged by GEOS (the kernel's round joins at 6
        // units are coarse); inward, where small contours shrink unevenly, the band lies
        // within the contours
        const double got = regionArea(out);
        if (c.left)
            EXPECT_NEAR(got, outward.area(), 0.05 * outward.area());
        else
            EXPECT_TRUE(got > 0.3 * inward.area() && got < inside) << got;
    }
}

TEST(LC_PathSetOffset, BezierContoursGoThroughTheirOwnClass) {
    // Until the Bezier contour has its own offset, the arc-contour one refuses it (1, no
    // result); afterwards the result must hold the grown ellipse.
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    s->append(ph.ellipse(0, 0, 2000, 1000, true));
    double limit = 0;
    LC_PathSet* out = reinterpret_cast<LC_PathSet*>(1);
    const int code = s->offset(100, 100, kOutward, 0, &limit, &out, ph.get());
    if (code == 0) {
        ASSERT_NE(out, nullptr);
        int32_t x0, y0, x1, y1;
        out->bounds(&x0, &y0, &x1, &y1);
        EXPECT_NEAR(x0, -1100, 3);
        EXPECT_NEAR(x1, 1100, 3);
        EXPECT_NEAR(y0, -600, 3);
        EXPECT_NEAR(y1, 600, 3);
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(out, nullptr);
    }
    // Dashes run along the curves: about 4844 units of ellipse in periods of 150.
    double lengths[2] = {100, 50};
    ASSERT_EQ(s->dash(0, lengths, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_GE(out->count, 32);
    EXPECT_LE(out->count, 33);
    out->forEach([](LC_Path* p) { EXPECT_TRUE(p->isBezierPath()); });
}

TEST(LC_PathSetOffset, DashesAndCornerSplits) {
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    s->append(openLine(ph, {{0, 0}, {1000, 0}}));
    double lengths[2] = {100, 100};
    LC_PathSet* out = nullptr;
    ASSERT_EQ(s->dash(0, lengths, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->count, 5);
    // A contour running back on itself splits where it turns.
    LC_PathSet* r = ph.newSet();
    r->append(openLine(ph, {{0, 0}, {1000, 0}, {2000, 0}, {1000, 0}}));
    LC_PathSet* pieces = ph.newSet();
    ASSERT_TRUE(
        r->splitAtCorners(*pieces, LC_Path::CutVertices::Corners, LC_Path::CutExtremes::Skipped));
    ASSERT_EQ(pieces->count, 2);
    EXPECT_EQ(static_cast<LC_Path*>(pieces->first->item)
                  ->x[static_cast<LC_Path*>(pieces->first->item)->_number - 1],
              2000);
    // An axis-parallel rectangle stays whole unless split at every point.
    LC_PathSet* rect = rectSet(ph, 0, 0, 100, 100);
    LC_PathSet* p2 = ph.newSet();
    ASSERT_TRUE(
        rect->splitAtCorners(*p2, LC_Path::CutVertices::Corners, LC_Path::CutExtremes::Skipped));
    EXPECT_EQ(p2->count, 1);
    LC_PathSet* p3 = ph.newSet();
    ASSERT_TRUE(
        rect->splitAtCorners(*p3, LC_Path::CutVertices::All, LC_Path::CutExtremes::Skipped));
    EXPECT_EQ(p3->count, 4);
}

TEST(LC_PathSetOffset, SeededRandomRunsEndWithACode) {
    std::mt19937 rng(90210);
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE(run);
        PoolHolder ph(32 << 20);
        LC_PathSet* s = ph.newSet();
        const int contours = 1 + int(rng() % 3);
        for (int k = 0; k < contours; ++k) {
            IntPts pts;
            const int n = 2 + int(rng() % 9);
            for (int i = 0; i < n; ++i)
                pts.push_back({int32_t(rng() % 5000), int32_t(rng() % 5000)});
            if (rng() % 2 && n >= 3)
                s->append(ph.polygon(pts));
            else
                s->append(openLine(ph, pts));
        }
        const int32_t d = 10 + int32_t(rng() % 500);
        double limit = 0.7;
        LC_PathSet* out = nullptr;
        const int code =
            run % 2
                ? s->stroke(d, d, LC_Path::LeftSide::On,
                            run % 4 != 1 ? LC_Path::RightSide::On : LC_Path::RightSide::Off,
                            int(rng() % 3), &limit, int(rng() % 3), int(rng() % 3), &out, ph.get())
                : s->offset(d, d, directionOf(rng() % 2), int(rng() % 3), &limit, &out, ph.get());
        EXPECT_TRUE(code >= 0 && code <= 6) << code;
        if (code != 0) {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(LC_PathSetOffset, SharedLengthOfCoincidentContours) {
    PoolHolder ph;
    LC_PathSet* a = rectSet(ph, 0, 0, 1000, 1000);
    a->append(ph.rect(5000, 0, 6000, 1000));
    LC_PathSet* b = rectSet(ph, 0, 0, 1000, 1000, false);
    b->append(ph.rect(20000, 0, 21000, 1000));
    int32_t tol = 5;
    bool ok = false;
    EXPECT_NEAR(a->sharedLength(*b, &tol, &ok), 4000, 1);
    EXPECT_TRUE(ok);
    LC_PathSet* empty = ph.newSet();
    EXPECT_EQ(a->sharedLength(*empty, &tol, &ok), 0);
}

TEST(LC_PathSetBorderZone, EachModeGivesItsZone) {
    // A is covered on its right half by B; the zone receiving graphic T is B.
    struct Case {
        const char* name;
        bool modeNonZero, modeNotOne;
        const char* expected; // shapely expression over a, b, d, t
    };
    const Case cases[] = {
        {"mode 1: uncovered part within T grown", false, false,
         "d.intersection(t.buffer(100, 256))"},
        {"mode 2: both grown", true, true, "d.buffer(100, 256).intersection(t.buffer(100, 256))"},
        {"mode 0: T within the uncovered part grown", false, true,
         "t.intersection(d.buffer(100, 256))"},
    };
    std::string program = "from shapely.geometry import box\n"
                          "a = box(0, 0, 2000, 2000)\nb = box(1000, -500, 3000, 2500)\n"
                          "d = a.difference(b)\nt = b\n";
    for (const auto& c : cases)
        program += std::string("print(repr((") + c.expected + ").area))\n";
    std::istringstream in(geo_oracle::runPython(program));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double expected = 0;
        in >> expected;
        PoolHolder ph;
        LC_PathSet* A = rectSet(ph, 0, 0, 2000, 2000);
        LC_PathSet* B = rectSet(ph, 1000, -500, 3000, 2500);
        LC_PathSet* T = rectSet(ph, 1000, -500, 3000, 2500);
        BorderZoneParams p;
        p.a = A;
        p.b = B;
        p.dx = p.dy = 100;
        p.modeNonZero = c.modeNonZero;
        p.modeNotOne = c.modeNotOne;
        LC_PathSet* zone = nullptr;
        ASSERT_EQ(borderZone(*T, p, &zone, ph.get()), 0);
        ASSERT_NE(zone, nullptr);
        EXPECT_NEAR(regionArea(zone), expected, 0.003 * expected);
    }
}

TEST(LC_PathSetBorderZone, NothingUncoveredOrFarAwayGivesNoZone) {
    PoolHolder ph;
    LC_PathSet* A = rectSet(ph, 0, 0, 1000, 1000);
    LC_PathSet* B = rectSet(ph, -100, -100, 1100, 1100);
    LC_PathSet* T = rectSet(ph, -100, -100, 1100, 1100);
    BorderZoneParams p;
    p.a = A;
    p.b = B;
    p.dx = p.dy = 100;
    LC_PathSet* zone = reinterpret_cast<LC_PathSet*>(1);
    EXPECT_EQ(borderZone(*T, p, &zone, ph.get()), 0);
    EXPECT_EQ(zone, nullptr);
    // The uncovered part lies far from T: dropped, code 0.
    LC_PathSet* B2 = rectSet(ph, 5000, 5000, 6000, 6000);
    LC_PathSet* T2 = rectSet(ph, 5000, 5000, 6000, 6000);
    p.b = B2;
    EXPECT_EQ(borderZone(*T2, p, &zone, ph.get()), 0);
    EXPECT_EQ(zone, nullptr);
    p.a = nullptr;
    EXPECT_EQ(borderZone(*T2, p, &zone, ph.get()), 1);
}

// Uncovered parts narrower than the offset, left where the receiving region T abuts them
// exactly along an edge or overlaps them by a unit: the zone is many times the uncovered part
// D (more than five times, GEOS says), yet it is the band the construction gives, which GEOS
// builds from the same regions: T within D grown (mode 0) or D grown within T grown (mode 2),
// round joins. The zone lies within T (mode 0) or T grown (mode 2), and within D grown.
TEST(LC_PathSetBorderZone, SliversNarrowerThanTheOffsetKeepTheirZone) {
    struct Case {
        const char* name;
        IntPts a, b, t;
        int32_t d;
        bool both; // mode 2, else mode 0
    };
    const IntPts wedge = {{0, 0}, {1046, 0}, {1000, 163}, {0, 163}};
    const IntPts cover = {{-500, -500}, {1000, -500}, {1000, 700}, {-500, 700}};
    const Case cases[] = {
        {"a strip 46 wide abutting T exactly",
         {{0, 0}, {1046, 0}, {1046, 60}, {0, 60}},
         cover,
         cover,
         88,
         false},
        {"the same strip, T overlapping it by one unit",
         {{0, 0}, {1046, 0}, {1046, 60}, {0, 60}},
         cover,
         {{-500, -500}, {1001, -500}, {1001, 700}, {-500, 700}},
         88,
         false},
        {"a wedge 46 wide and 163 high beside T's edge", wedge, cover, cover, 88, false},
        {"the wedge, both sides grown", wedge, cover, cover, 44, true},
        {"a strip 260 wide, both sides grown by 500",
         {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}},
         {{260, -500}, {3000, -500}, {3000, 2500}, {260, 2500}},
         {{260, -500}, {3000, -500}, {3000, 2500}, {260, 2500}},
         500,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ring = [](const IntPts& pts) {
            Ring r;
            for (const auto& [x, y] : pts)
                r.emplace_back(x, y);
            r.push_back(r.front());
            return r;
        };
        const Region a({ring(c.a)}), b({ring(c.b)}), t({ring(c.t)});
        const Region d = a.subtract(b);
        const Region grownD = d.buffered(c.d, Join::round);
        const Region grownT = t.buffered(c.d, Join::round);
        const Region expected = c.both ? grownD.intersect(grownT) : t.intersect(grownD);
        ASSERT_GT(expected.area(), 5 * d.area());
        PoolHolder ph;
        LC_PathSet* A = ph.newSet();
        A->append(ph.polygon(c.a));
        LC_PathSet* B = ph.newSet();
        B->append(ph.polygon(c.b));
        LC_PathSet* T = ph.newSet();
        T->append(ph.polygon(c.t));
        BorderZoneParams p;
        p.a = A;
        p.b = B;
        p.dx = p.dy = c.d;
        p.modeNonZero = c.both;
        p.modeNotOne = true;
        LC_PathSet* zone = nullptr;
        ASSERT_EQ(borderZone(*T, p, &zone, ph.get()), 0);
        ASSERT_NE(zone, nullptr);
        const Region got(geo_oracle::flattenSet(*zone));
        ASSERT_TRUE(got.valid());
        EXPECT_NEAR(got.area(), expected.area(), 0.01 * expected.area());
        EXPECT_LT(differenceArea(got, expected), 0.01 * expected.area());
        // Containment, with slack for the kernel's rounding to whole units and for the
        // polygons its round joins are drawn with (1 % of the offset).
        const double slack = 1 + c.d / 100.0;
        const Region& within = c.both ? grownT : t;
        EXPECT_LT(got.subtract(within.buffered(slack, Join::mitre)).area(), 1e-6);
        EXPECT_LT(got.subtract(d.buffered(c.d + slack, Join::round)).area(), 1e-6);
    }
}

// A narrow contact (mode 0, narrow check on): A widens under T and shows beyond T's edge only as
// a tip a little wider than the margin, so the zone is A within the band inside T's outline,
// the offset deep. That band part is many times the tip (more than five times, GEOS says), yet
// it is what the construction gives: GEOS builds it from the same regions, T less T shrunk
// (mitred, T being a rectangle) within A. The contact is narrow by the kernel's own measure,
// and the zone differs from the one cut from D grown, so it was not built that way.
TEST(LC_PathSetBorderZone, SliversAtANarrowContactKeepTheirZone) {
    struct Case {
        const char* name;
        IntPts a, t;
        int32_t d;
    };
    const IntPts t = {{-3000, -3000}, {0, -3000}, {0, 3000}, {-3000, 3000}};
    const Case cases[] = {
        {"a fan whose tip shows 50 beyond T's edge",
         {{-1500, -1150}, {0, -25}, {50, 0}, {0, 25}, {-1500, 1150}},
         t,
         88},
        {"a steeper fan, a tip 40 wide, the offset 60",
         {{-1000, -1020}, {0, -20}, {40, 0}, {0, 20}, {-1000, 1020}},
         t,
         60},
        {"a fan turned 30 degrees, its tip through the edge at a slant",
         {{-1500, -480}, {0, -30}, {50, 20}, {0, 30}, {-900, 1330}},
         t,
         88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ring = [](const IntPts& pts) {
            Ring r;
            for (const auto& [x, y] : pts)
                r.emplace_back(x, y);
            r.push_back(r.front());
            return r;
        };
        const Region a({ring(c.a)}), tr({ring(c.t)});
        const Region d = a.subtract(tr);
        const Region band = tr.subtract(tr.buffered(-c.d, Join::mitre));
        const Region expected = a.intersect(band);
        ASSERT_GT(expected.area(), 5 * d.area());
        const Region fromGrownD = tr.intersect(d.buffered(c.d, Join::round));
        PoolHolder ph;
        LC_PathSet* A = ph.newSet();
        A->append(ph.bpolygon(c.a));
        LC_PathSet* B = ph.newSet();
        B->append(ph.bpolygon(c.t));
        LC_PathSet* T = ph.newSet();
        T->append(ph.bpolygon(c.t));
        int32_t tol = c.d;
        bool ok = false;
        ASSERT_LE(T->sharedLength(*A, &tol, &ok), 2.5 * 2 * c.d);
        ASSERT_TRUE(ok);
        BorderZoneParams p;
        p.a = A;
        p.b = B;
        p.dx = p.dy = c.d;
        p.modeNotOne = true;
        p.narrowCheck = true;
        LC_PathSet* zone = nullptr;
        ASSERT_EQ(borderZone(*T, p, &zone, ph.get()), 0);
        ASSERT_NE(zone, nullptr);
        const Region got(geo_oracle::flattenSet(*zone));
        ASSERT_TRUE(got.valid());
        EXPECT_NEAR(got.area(), expected.area(), 0.01 * expected.area());
        EXPECT_LT(differenceArea(got, expected), 0.01 * expected.area());
        EXPECT_GT(differenceArea(got, fromGrownD), 0.1 * expected.area());
        // Within A and within the band, with slack for the rounding to whole units.
        EXPECT_LT(got.subtract(a.buffered(1, Join::mitre)).area(), 1e-6);
        EXPECT_LT(got.subtract(band.buffered(1, Join::mitre)).area(), 1e-6);
    }
}

TEST(LC_PathSetBorderZone, RefinementThatLeavesJunctionsKeepsTheZone) {
    PoolHolder ph;
    LC_PathSet* A = rectSet(ph, 0, 0, 2000, 2000);
    LC_PathSet* B = rectSet(ph, 1000, -500, 3000, 2500);
    LC_PathSet* T = rectSet(ph, 1000, -500, 3000, 2500);
    BorderZoneParams p;
    p.a = A;
    p.b = B;
    p.dx = p.dy = 100;
    int calls = 0;
    p.userData = &calls;
    p.callback = [](bool, bool, int32_t*, int32_t*, void* data) {
        ++*static_cast<int*>(data);
        return 0;
    };
    LC_PathSet* zone = nullptr;
    ASSERT_EQ(borderZone(*T, p, &zone, ph.get()), 0);
    ASSERT_NE(zone, nullptr);
    EXPECT_NEAR(regionArea(zone), 100.0 * 2000, 0.003 * 100 * 2000);
}
