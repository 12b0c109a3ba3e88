// The retry ladders proven by the cases they rescue: for each rung a seeded input on which it
// fires, the operation succeeding and its area agreeing with GEOS. No input edge crosses
// another properly (checked): grid polygons whose vertices fall on 1,000-unit steps (shared
// vertices and collinear edges) and stars, about one centre, with snapped or random radii.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_fixture::directionOf;

namespace {

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Region;
using geo_oracle::Ring;

enum Family { kGrid, kStar, kSnappedStar };

IntPts polygon(Family f, std::mt19937& rng, int which) {
    IntPts p;
    switch (f) {
    case kGrid: {
        std::uniform_int_distribution<int> g(0, 8);
        const int n = 3 + int(rng() % 5);
        for (int i = 0; i < n; ++i)
            p.push_back({g(rng) * 1000, g(rng) * 1000});
        break;
    }
    case kStar:
        return geo_fixture::star(rng, which ? 1 : 0, 0, 2000, 10000, 8 + int(rng() % 20));
    case kSnappedStar: {
        const int n = 6 + int(rng() % 10);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const int r = (1 + int(rng() % 4)) * 2500;
            p.push_back({int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a)))});
        }
        break;
    }
    }
    p.push_back(p[0]);
    return p;
}

Ring ring(const IntPts& p) {
    Ring r;
    for (const auto& q : p)
        r.push_back({double(q.first), double(q.second)});
    return r;
}

struct Rescue {
    const char* name;
    Family family;
    uint32_t seed;
    int op; // 0 union, 1 intersection, 2 difference, 3 offset by a seeded distance
    SetOpStep rung;
    double tolerance; // relative, of GEOS's area
    // Inputs that no longer reach their rung by themselves (the kernel mended on the way)
    // keep proving it: the first attempts before the rung fail on purpose.
    SetOpStep failRung = STEP_COUNT;
    int32_t failCount = 0;
};

void PrintTo(const Rescue& r, std::ostream* os) {
    *os << r.name;
}

class RescueLadder : public ::testing::TestWithParam<Rescue> {};

} // namespace

TEST_P(RescueLadder, RungFiresAndTheResultMatchesGeos) {
    const Rescue& c = GetParam();
    std::mt19937 rng(c.seed * 7 + uint32_t(c.family));
    const IntPts pa = polygon(c.family, rng, 0), pb = polygon(c.family, rng, 1);
    const int32_t d = 300 + int32_t(rng() % 3000);
    const bool outward = rng() % 2;
    ASSERT_FALSE(geo_oracle::ringsCross({ring(pa)}));
    ASSERT_FALSE(geo_oracle::ringsCross({ring(pb)}));
    PoolHolder ph(16 << 20);
    LC_PathSet* a = ph.newSet();
    LC_PathSet* b = ph.newSet();
    a->append(ph.bpolygon(pa));
    b->append(ph.bpolygon(pb));
    geo_fixture::TraceScope trace;
    trace.trace.failRung = c.failRung;
    trace.trace.failCode = 2;
    trace.trace.failCount = c.failCount;
    LC_PathSet* out = nullptr;
    double limit = 0;
    const int code = c.op < 3 ? a->combine(*b, c.op, &out, ph.get())
                              : a->offset(d, d, directionOf(outward), 0, &limit, &out, ph.get());
    ASSERT_EQ(code, 0);
    EXPECT_EQ(trace.trace.failCount, 0) << "the attempts to fail were not made";
    EXPECT_GT(trace.trace.steps[c.rung], 0) << "the rung did not fire";
    const Region A({ring(pa)}), B({ring(pb)});
    const double want = c.op == 0   ? A.unite(B).area()
                        : c.op == 1 ? A.intersect(B).area()
                        : c.op == 2 ? A.subtract(B).area()
                                    : A.buffered(outward ? d : -d, geo_oracle::Join::round).area();
    ASSERT_GT(want, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(geo_fixture::regionArea(out), want, c.tolerance * want);
}

INSTANTIATE_TEST_SUITE_P(
    LC_PathSetRescue, RescueLadder,
    ::testing::Values(
        // grid polygons with shared vertices and collinear edges: the operands are cleaned and
        // normalised, then combined again
        Rescue{"operand_clean_union", kGrid, 41, 0, STEP_OPERAND_CLEAN, 0.005},
        Rescue{"operand_clean_intersection", kGrid, 41, 1, STEP_OPERAND_CLEAN, 0.005},
        Rescue{"operand_clean_difference", kGrid, 41, 2, STEP_OPERAND_CLEAN, 0.005},
        // coincident spikes of snapped stars: the combination is repeated without contact
        // resolution
        Rescue{"no_contacts_difference", kSnappedStar, 2430, 2, STEP_NO_CONTACTS, 0.005},
        // coincident spikes of snapped stars: the operands are moved apart and combined again
        // (since the contact resolution reuses the cut points of shared run ends, only after
        // the first attempt fails on purpose; with nothing resolved, the repeat without contact
        // resolution is skipped)
        Rescue{"shifted_difference", kSnappedStar, 126, 2, STEP_SHIFTED, 0.005, STEP_SHIFTED, 1},
        Rescue{"shifted_difference_2", kSnappedStar, 274, 2, STEP_SHIFTED, 0.005, STEP_SHIFTED,
               1},
        Rescue{"shifted_union", kGrid, 399, 0, STEP_SHIFTED, 0.005},
        // a troubled single contour is normalised at 20 times the scale (the combination's
        // first attempt and the operand's normalisation fail on purpose)
        Rescue{"normalised_at_scale_union", kGrid, 957, 0, STEP_NORM_SCALE, 0.005,
               STEP_NORM_SCALE, 1},
        Rescue{"normalised_at_scale_difference", kGrid, 957, 2, STEP_NORM_SCALE, 0.005,
               STEP_NORM_SCALE, 1},
        // star offsets whose crossings stay unresolved are made in two smaller steps (the
        // first attempt fails on purpose)
        Rescue{"offset_halved_outward", kStar, 96, 3, STEP_OFFSET_HALVED, 0.01,
               STEP_OFFSET_REDONE, 1},
        Rescue{"offset_halved_outward_2", kStar, 158, 3, STEP_OFFSET_HALVED, 0.01,
               STEP_OFFSET_REDONE, 1},
        Rescue{"offset_halved_inward", kStar, 247, 3, STEP_OFFSET_HALVED, 0.01,
               STEP_OFFSET_REDONE, 1}),
    [](const ::testing::TestParamInfo<Rescue>& info) { return info.param.name; });

namespace {

enum Operation { kContourOffset, kBezierOffset, kSetOffset, kStroke };

struct Injected {
    const char* name;
    Operation op;
    SetOpStep failRung; // the first attempt before this rung answers failCode
    int failCode;
    SetOpStep rung; // the rung that must then fire
    // A spike out of an edge, for the clean-ups to take out.
    bool extra;
    bool outward; // offsets: grow; strokes: both sides
};

void PrintTo(const Injected& r, std::ostream* os) {
    *os << r.name;
}

class InjectedFailure : public ::testing::TestWithParam<Injected> {};

// An L-shaped hexagon, 8,000 units wide; when asked, with a spike 200 units long and 2 wide
// out of its bottom edge (the clean-ups take it out).
IntPts lShape(bool spike) {
    IntPts p{{0, 0}};
    if (spike)
        p.insert(p.end(), {{4000, 0}, {4001, -200}, {4002, 0}});
    p.insert(p.end(), {{8000, 0}, {8000, 3000}, {3000, 3000}, {3000, 7000}, {0, 7000}, {0, 0}});
    return p;
}

} // namespace

// The rungs no input was found for, reached by failing the first attempt on purpose: each
// must still end with the region the operation asks for, as GEOS buffers it.
TEST_P(InjectedFailure, TheRungGivesTheRegionTheOperationAsksFor) {
    const Injected& c = GetParam();
    PoolHolder ph(16 << 20);
    geo_fixture::TraceScope trace;
    trace.trace.failRung = c.failRung;
    trace.trace.failCode = c.failCode;
    trace.trace.failCount = 1;
    const int32_t d = 600;
    double limit = 0;
    LC_PathSet* out = nullptr;
    int code = -1;
    Region want;
    if (c.op == kStroke) {
        // An open zigzag stroked with flat caps and round joins: a band d wide, one-sided or
        // not (a one-sided stroke repeated as a band is the band).
        const IntPts line{{0, 0}, {4000, 3000}, {8000, 0}, {12000, 3000}};
        LC_Path* p = geo_fixture::openLine(ph, line);
        code =
            p->offsetOpen(d, d, LC_Path::LeftSide::On,
                          (c.outward) ? LC_Path::RightSide::On : LC_Path::RightSide::Off, 0, &limit,
                          2, 2, 0, p->_number - 1, &out, ph.get(), LC_Path::StrokeRetries::Allowed);
        want = geo_oracle::strokedLine(ring(line), d / 2.0, 2);
    } else {
        const IntPts shape = lShape(c.extra);
        // A contour's retry simplifies the spike away; a set's keeps its outline as a band.
        const Region source({ring(lShape(c.extra && c.op == kSetOffset))});
        want = source.buffered(c.outward ? d : -d, geo_oracle::Join::round);
        if (c.op == kSetOffset) {
            LC_PathSet* s = ph.newSet();
            s->append(ph.bpolygon(shape));
            code = s->offset(d, d, directionOf(c.outward), 0, &limit, &out, ph.get());
        } else if (c.op == kBezierOffset) {
            code =
                ph.bpolygon(shape)->offset(d, d, directionOf(c.outward), 0, &limit, &out, ph.get());
        } else {
            code =
                ph.polygon(shape)->offset(d, d, directionOf(c.outward), 0, &limit, &out, ph.get());
        }
    }
    std::string fired;
    for (int k = 0; k < STEP_COUNT; ++k)
        if (trace.trace.steps[k] > 0)
            fired += " " + std::to_string(k);
    EXPECT_EQ(trace.trace.failCount, 0) << "the first attempt was not made";
    ASSERT_EQ(code, 0) << "rungs fired:" << fired;
    EXPECT_GT(trace.trace.steps[c.rung], 0) << "rungs fired:" << fired;
    ASSERT_NE(out, nullptr);
    const Region got(geo_oracle::flattenSet(*out));
    ASSERT_TRUE(got.valid());
    EXPECT_EQ(got.pieces(), want.pieces());
    EXPECT_LT(geo_oracle::differenceArea(got, want), 0.005 * want.area());
}

INSTANTIATE_TEST_SUITE_P(
    LC_PathSetRescue, InjectedFailure,
    ::testing::Values(
        // A contour whose offset failed is offset again in its simplified, normalised form, or
        // in two smaller steps when simplifying changes nothing.
        Injected{"contour_redone", kContourOffset, STEP_OFFSET_REDONE, 2, STEP_OFFSET_REDONE, true,
                 true},
        Injected{"contour_redone_inward", kContourOffset, STEP_OFFSET_REDONE, 2, STEP_OFFSET_REDONE,
                 true, false},
        Injected{"contour_halved", kContourOffset, STEP_OFFSET_REDONE, 2, STEP_OFFSET_HALVED, false,
                 true},
        Injected{"bezier_contour_redone", kBezierOffset, STEP_OFFSET_REDONE, 2, STEP_OFFSET_REDONE,
                 true, true},
        // A set offset that failed is made again after clean-up and normalisation; one found
        // implausible with nothing to clean is clamped against the operand (united with it
        // when growing, cut by it when shrinking).
        Injected{"set_redone", kSetOffset, STEP_SET_OFFSET_REDONE, 2, STEP_SET_OFFSET_REDONE, true,
                 true},
        Injected{"set_redone_inward", kSetOffset, STEP_SET_OFFSET_REDONE, 2, STEP_SET_OFFSET_REDONE,
                 true, false},
        Injected{"set_clamped_outward", kSetOffset, STEP_SET_OFFSET_REDONE, 3,
                 STEP_SET_OFFSET_CLAMPED, false, true},
        Injected{"set_clamped_inward", kSetOffset, STEP_SET_OFFSET_REDONE, 3,
                 STEP_SET_OFFSET_CLAMPED, false, false},
        // A failed one-sided stroke is repeated as a band; a failed band without cutting its
        // corner loops first.
        Injected{"stroke_two_sided", kStroke, STEP_STROKE_TWO_SIDED, 2, STEP_STROKE_TWO_SIDED,
                 false, false},
        Injected{"stroke_no_trim", kStroke, STEP_STROKE_NO_TRIM, 3, STEP_STROKE_NO_TRIM, false,
                 true}),
    [](const ::testing::TestParamInfo<Injected>& info) { return info.param.name; });
