// Junction refinement of border zones in each zone mode, with a callback that declines and
// callbacks that bridge by each of their answers: the declined zone is the zone Clipper builds
// from the same offsets, a bridged zone differs from it only near the junctions the callback
// was asked about, and the callback sees a test point beside the zone's outline and a foreign
// junction only where the refinement searches the other side's junctions.
#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"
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
            if (!m.modeNotOne) {
                EXPECT_EQ(declined.foreign, 0);
            }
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
                if (answer == 3) {
                    EXPECT_GT(areaOf(diff), 1000.0);
                }
                // a bridge cuts a wedge of at most the probe's reach on either side
                EXPECT_LT(areaOf(diff), double(bridged.calls) * (10 * w) * (10 * w) + 1.0);
            }
        }
    }
}

namespace {

struct Pt {
    int32_t x, y;
};

std::unique_ptr<LC_BPath> straightPath(const std::vector<Pt>& pts) {
    bool ok = false;
    auto p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()) + 8, nullptr);
    for (size_t i = 0; i < pts.size(); ++i)
        p->addPoint(pts[i].x, pts[i].y, i == 0 ? PT_START : PT_CORNER, {});
    p->computeEnclosing();
    p->computeArea();
    return p;
}

int countingCallback(bool straight, bool foreignJunction, int32_t*, int32_t*, void* data) {
    Seen* seen = static_cast<Seen*>(data);
    ++seen->calls;
    seen->foreign += foreignJunction ? 1 : 0;
    (void)straight;
    return seen->answer;
}

} // namespace

// Which set the refinement searches: the nearest approach in setA (mode 0) or setB (mode 1),
// other contours' junctions in setA, and a foreign junction reported in mode 0 only.
TEST(BorderZoneRefinement, ModesSearchTheirOwnSets) {
    struct Case {
        const char* name;
        int mode;
        bool nearInA, nearInB, junctionInA;
        bool called, foreign, bridged;
    };
    const Case cases[] = {
        {"mode 1, approach in setB", 1, false, true, false, true, false, true},
        {"mode 0, approach in setB only", 0, false, true, false, false, false, false},
        {"mode 0, approach in setA", 0, true, false, false, true, false, true},
        {"mode 1, approach in setA only", 1, true, false, false, false, false, false},
        // the junction lies low on the spike, where neither the default probe (1.5 x 100) nor
        // the turned one (5 x 100) meets the other flank within the walk's reach (10 x 100)
        {"mode 0, another contour's junction in setA", 0, false, false, true, true, true, false},
        {"mode 1, another contour's junction in setA", 1, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        for (int answer : {0, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(answer));
            // A counter-clockwise block with a thin spike rising from its top edge; the spike's
            // tip and the block's corner are junctions.
            auto traced = straightPath({{0, 0},
                                        {10000, 0},
                                        {10000, 5000},
                                        {5100, 5000},
                                        {5000, 6000},
                                        {4900, 5000},
                                        {0, 5000},
                                        {0, 0}});
            auto leave = straightPath({{0, -100}, {10, -100}});
            // a contour running along the spike's right flank, 5 units off it
            auto nearOne = straightPath({{5045, 5650}, {5075, 5350}, {6000, 5350}});
            // a contour with a junction of its own on the spike's right flank
            auto other = straightPath({{5080, 5200}, {5600, 5200}, {5600, 5800}, {5080, 5200}});
            LC_PathSet ownerA, ownerB, setA, setB;
            leave->_owner = &ownerA;
            traced->createPointInfoList();
            traced->_ptinfo->append(new LC_PtInfo(10000, 0, leave.get(), leave.get(), 0, 0, 1));
            traced->_ptinfo->append(new LC_PtInfo(5000, 6000, leave.get(), leave.get(), 0, 0, 4));
            if (c.nearInA)
                setA.append(nearOne.get());
            if (c.nearInB)
                setB.append(nearOne.get());
            if (c.junctionInA) {
                other->createPointInfoList();
                other->_ptinfo->append(
                    new LC_PtInfo(5080, 5200, leave.get(), leave.get(), 0, 0, 0));
                setA.append(other.get());
            }
            const std::vector<int32_t> xs(traced->x, traced->x + traced->_number);
            Seen seen;
            seen.answer = answer;
            EXPECT_EQ(traced->refineAtPointInfos(c.mode, 100, 100, &ownerA, &setA, &ownerB, &setB,
                                                 countingCallback, &seen),
                      0);
            EXPECT_EQ(seen.calls > 0, c.called);
            EXPECT_EQ(seen.foreign > 0, c.foreign);
            const std::vector<int32_t> after(traced->x, traced->x + traced->_number);
            if (answer == 0 || !c.bridged) {
                EXPECT_EQ(after, xs);
            } else {
                // the tip is bridged off
                for (int32_t i = 0; i < traced->_number; ++i)
                    EXPECT_LT(traced->y[i], 5900);
                EXPECT_TRUE(traced->isClosed());
            }
        }
    }
}

// Seeded operands (two overlapping star-shaped polygons): in every mode the refined zone's
// contours stay closed and simple, and each bridge changes at most a wedge of its reach.
// (A target may lie anywhere on a long edge reaching out of the search radius, so the change
// is not bounded by a distance from the junction here.)
TEST(BorderZoneRefinement, SeededOperandsStayCleanInEveryMode) {
    const Mode modes[] = {
        {"mode 1", false, false}, {"mode 2", true, true}, {"mode 0", false, true}};
    int bridgedZones = 0, zones = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        auto blob = [&](int32_t cx, int32_t cy) {
            IntPts p;
            const int n = 5 + int(rng() % 6);
            std::uniform_real_distribution<double> r(8000, 16000);
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n;
                const double rr = r(rng);
                p.push_back({cx + int32_t(std::lround(rr * std::cos(a))),
                             cy + int32_t(std::lround(rr * std::sin(a)))});
            }
            p.push_back(p[0]);
            return p;
        };
        Scene s{"seeded", {blob(0, 0)}, {blob(12000, int32_t(rng() % 8000))}, false};
        for (const Mode& m : modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + m.name);
            const int32_t d = 300 + int32_t(rng() % 600);
            Seen declined;
            std::vector<Ring> base;
            const int code = zoneOf(s, m, d, &declined, &base);
            if (code != 0 || base.empty())
                continue;
            ++zones;
            Seen bridged;
            bridged.answer = 3;
            std::vector<Ring> rings;
            ASSERT_EQ(zoneOf(s, m, d, &bridged, &rings), 0);
            ASSERT_FALSE(rings.empty());
            const ClipperLib::Paths diff = run(ClipperLib::ctXor, zoneRegion(rings, m),
                                               zoneRegion(base, m), ClipperLib::pftNonZero);
            if (areaOf(diff) > 1000)
                ++bridgedZones;
            // at most a wedge of the probe's reach per junction put to the callback
            EXPECT_LT(areaOf(diff), double(bridged.calls) * (10.0 * d) * (10.0 * d) + 1.0);
        }
    }
    EXPECT_GT(zones, 40);
    EXPECT_GT(bridgedZones, 10);
}
