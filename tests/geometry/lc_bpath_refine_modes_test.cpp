// Junction refinement of border zones in each zone mode, with a callback that declines and
// callbacks that bridge by each of their answers: the declined zone is the zone Clipper builds
// from the same offsets, a bridged zone differs from it only near the junctions the callback
// was asked about, and the callback sees a test point beside the zone's outline and a foreign
// junction only where the refinement searches the other side's junctions.
#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Ring;

namespace {

constexpr double kScale = 4.0;

ClipperLib::Paths toClipper(const std::vector<Ring>& rings) {
    ClipperLib::Paths out;
    for (const Ring& r : rings) {
        ClipperLib::Path p;
        for (const auto& q : r)
            p.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.first * kScale)),
                                             ClipperLib::cInt(std::llround(q.second * kScale))));
        out.push_back(p);
    }
    return out;
}

ClipperLib::Paths run(ClipperLib::ClipType op, const ClipperLib::Paths& a,
                      const ClipperLib::Paths& b, ClipperLib::PolyFillType rule) {
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(op, out, rule, rule);
    return out;
}

ClipperLib::Paths region(const std::vector<Ring>& rings) {
    return run(ClipperLib::ctUnion, toClipper(rings), {}, ClipperLib::pftEvenOdd);
}

ClipperLib::Paths grownBy(const ClipperLib::Paths& p, double d) {
    ClipperLib::ClipperOffset o;
    o.ArcTolerance = 0.25 * kScale;
    o.AddPaths(p, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    o.Execute(out, d * kScale);
    return out;
}

double areaOf(const ClipperLib::Paths& p) {
    double a = 0;
    for (const auto& r : p)
        a += ClipperLib::Area(r);
    return std::fabs(a) / (kScale * kScale);
}

double perimeter(const ClipperLib::Paths& p) {
    double l = 0;
    for (const auto& r : p)
        for (size_t i = 0; i < r.size(); ++i) {
            const auto& a = r[i];
            const auto& b = r[(i + 1) % r.size()];
            l += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
        }
    return l / kScale;
}

// One scene: operands A and B and the receiving region T (here B).
struct Scene {
    const char* name;
    std::vector<IntPts> a, b;
    bool curved; // A and B are ellipses (given as centre and size in a, b's first points)
};

LC_PathSet* makeSet(PoolHolder& ph, const Scene& s, bool first) {
    LC_PathSet* set = ph.newSet();
    const std::vector<IntPts>& rings = first ? s.a : s.b;
    for (const IntPts& r : rings) {
        if (s.curved)
            set->append(ph.ellipse(r[0].first, r[0].second, r[1].first, r[1].second, true));
        else
            set->append(ph.bpolygon(r));
    }
    return set;
}

struct Mode {
    const char* name;
    bool modeNonZero, modeNotOne;
};

struct Seen {
    int answer = 0;
    int calls = 0;
    int foreign = 0;
    std::vector<std::pair<double, double>> points;
};

int callback(bool, bool foreignJunction, int32_t* x, int32_t* y, void* data) {
    Seen* seen = static_cast<Seen*>(data);
    ++seen->calls;
    if (foreignJunction)
        ++seen->foreign;
    seen->points.push_back({double(*x), double(*y)});
    // the kernel does not use what the callback writes back
    *x += 100000;
    *y -= 100000;
    return seen->answer;
}

// The zone of one mode with a callback answering `answer`; its flattened rings.
int zoneOf(const Scene& s, const Mode& m, int32_t d, Seen* seen, std::vector<Ring>* rings) {
    PoolHolder ph;
    LC_PathSet* A = makeSet(ph, s, true);
    LC_PathSet* B = makeSet(ph, s, false);
    LC_PathSet* T = makeSet(ph, s, false);
    BorderZoneParams p;
    p.a = A;
    p.b = B;
    p.dx = p.dy = d;
    p.modeNonZero = m.modeNonZero;
    p.modeNotOne = m.modeNotOne;
    p.callback = seen ? callback : nullptr;
    p.userData = seen;
    LC_PathSet* zone = nullptr;
    const int code = borderZone(*T, p, &zone, ph.get());
    rings->clear();
    if (zone) {
        zone->forEach([&](LC_Path* c) { EXPECT_TRUE(c->isClosed()); });
        *rings = geo_oracle::flattenSet(*zone);
        // mode 2 joins the contours of two zones that meet along the border without a union
        if (m.modeNonZero && m.modeNotOne) {
            for (const Ring& r : *rings)
                EXPECT_FALSE(geo_oracle::ringsCross({r}));
        } else {
            EXPECT_FALSE(geo_oracle::ringsCross(*rings));
        }
    }
    return code;
}

// The zone's region: the even-odd reading of its contours, or for mode 2, whose two zones'
// contours may overlap by a unit along the border, the union of the contours.
ClipperLib::Paths zoneRegion(const std::vector<Ring>& rings, const Mode& m) {
    if (!(m.modeNonZero && m.modeNotOne))
        return region(rings);
    ClipperLib::Paths parts = toClipper(rings);
    for (auto& r : parts)
        if (!ClipperLib::Orientation(r))
            ClipperLib::ReversePath(r);
    return run(ClipperLib::ctUnion, parts, {}, ClipperLib::pftNonZero);
}

// The zone Clipper builds for a mode: D = A - B grown and cut by T, T grown and cut by D, or
// both (the refined form of mode 2).
ClipperLib::Paths oracleZone(const Scene& s, const Mode& m, int32_t d) {
    PoolHolder ph;
    const ClipperLib::Paths A = region(geo_oracle::flattenSet(*makeSet(ph, s, true)));
    const ClipperLib::Paths T = region(geo_oracle::flattenSet(*makeSet(ph, s, false)));
    const ClipperLib::Paths D = run(ClipperLib::ctDifference, A, T, ClipperLib::pftNonZero);
    const ClipperLib::Paths DinTG =
        run(ClipperLib::ctIntersection, D, grownBy(T, d), ClipperLib::pftNonZero);
    const ClipperLib::Paths TinDG =
        run(ClipperLib::ctIntersection, T, grownBy(D, d), ClipperLib::pftNonZero);
    if (!m.modeNotOne)
        return DinTG;
    if (!m.modeNonZero)
        return TinDG;
    return run(ClipperLib::ctUnion, DinTG, TinDG, ClipperLib::pftNonZero);
}

std::vector<Scene> scenes() {
    return {
        {"squares overlapping",
         {{{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}, {0, 0}}},
         {{{10000, -5000}, {30000, -5000}, {30000, 25000}, {10000, 25000}, {10000, -5000}}},
         false},
        {"slanted edge across the square",
         {{{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}, {0, 0}}},
         {{{9000, -5000}, {30000, -5000}, {30000, 25000}, {13000, 25000}, {9000, -5000}}},
         false},
        {"ellipses overlapping",
         {{{0, 0}, {30000, 20000}}},
         {{{16000, 4000}, {30000, 20000}}},
         true},
    };
}

} // namespace

TEST(BorderZoneRefinement, EachModeDeclinedAndBridged) {
    const Mode modes[] = {
        {"mode 1 (uncovered part within T grown)", false, false},
        {"mode 2 (both sides, refined apart)", true, true},
        {"mode 0 (T within the uncovered part grown)", false, true},
    };
    const int32_t d = 600;
    const double w = d;
    for (const Scene& s : scenes()) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(s.name) + ", " + m.name);
            const ClipperLib::Paths want = oracleZone(s, m, d);
            ASSERT_GT(areaOf(want), 0);
            // curve offsets are fitted Beziers, within a few units of the true round offset
            const double slack = perimeter(want) * 4 + 1e4;

            // declined: every junction stays, the zone is the offsets' zone
            Seen declined;
            declined.answer = 0;
            std::vector<Ring> base;
            ASSERT_EQ(zoneOf(s, m, d, &declined, &base), 0);
            ASSERT_FALSE(base.empty());
            const ClipperLib::Paths got = zoneRegion(base, m);
            EXPECT_LT(areaOf(run(ClipperLib::ctXor, got, want, ClipperLib::pftNonZero)), slack)
                << "zone " << areaOf(got) << ", offsets' zone " << areaOf(want) << ", xor "
                << areaOf(run(ClipperLib::ctXor, got, want, ClipperLib::pftNonZero)) << ", slack "
                << slack;
            EXPECT_GT(declined.calls, 0) << "no junction was put to the callback";
            // foreign junctions are offered only where the refinement searches the uncovered
            // part's own junctions (D grown, modes 0 and 2)
            if (!m.modeNotOne)
                EXPECT_EQ(declined.foreign, 0);
            // the test point lies beside the zone's outline, within the probe's reach
            geo_oracle::Region outline(base);
            ASSERT_TRUE(outline.valid());
            for (const auto& q : declined.points)
                EXPECT_EQ(outline.locate(q.first, q.second, 6 * w), 2)
                    << "test point " << q.first << ", " << q.second;

            // without a callback modes 0 and 1 build the same zone
            if (!(m.modeNonZero && m.modeNotOne)) {
                std::vector<Ring> plain;
                ASSERT_EQ(zoneOf(s, m, d, nullptr, &plain), 0);
                EXPECT_LT(
                    areaOf(run(ClipperLib::ctXor, region(plain), got, ClipperLib::pftNonZero)),
                    1.0);
            }

            // bridging answers: the zone changes only near the junctions offered
            for (int answer : {1, 2, 3}) {
                SCOPED_TRACE(answer);
                Seen bridged;
                bridged.answer = answer;
                std::vector<Ring> rings;
                ASSERT_EQ(zoneOf(s, m, d, &bridged, &rings), 0);
                ASSERT_FALSE(rings.empty());
                EXPECT_EQ(bridged.calls > 0, declined.calls > 0);
                const ClipperLib::Paths diff =
                    run(ClipperLib::ctXor, zoneRegion(rings, m), got, ClipperLib::pftNonZero);
                for (const auto& r : diff)
                    for (const auto& v : r) {
                        const double x = double(v.X) / kScale, y = double(v.Y) / kScale;
                        double nearest = 1e300;
                        for (const auto& q : bridged.points)
                            nearest = std::min(nearest, std::hypot(x - q.first, y - q.second));
                        EXPECT_LT(nearest, 25 * w) << "changed at " << x << ", " << y;
                    }
                // the default aim always finds the wedge in these scenes
                if (answer == 3)
                    EXPECT_GT(areaOf(diff), 1000.0);
                // a bridge cuts a wedge of at most the probe's reach on either side
                EXPECT_LT(areaOf(diff), double(bridged.calls) * (10 * w) * (10 * w) + 1.0);
            }
        }
    }
}
