#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"
#include "region_oracle.h"

using geo_fixture::rectSet;
using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Region;

namespace {

using geo_fixture::star;

struct Outcome {
    int code = -1;
    LC_PathSet* result = nullptr;
    double area = 0; // square units
};

// The combination as the graphic model calls it.
Outcome run(PoolHolder& ph, LC_PathSet* a, LC_PathSet* b, int kind) {
    Outcome o;
    o.code = a->combine(*b, kind, &o.result, ph.get());
    if (o.result)
        o.area = Region(geo_oracle::flattenSet(*o.result)).area();
    return o;
}

// Copy of a set (new contours) so that operands can be used again after a combination has
// oriented, nudged or cleaned them.
LC_PathSet* copySet(PoolHolder& ph, const LC_PathSet& s) {
    LC_PathSet* c = ph.newSet();
    s.forEach([&](LC_Path* p) {
        bool ok = false;
        LC_Path* q;
        if (p->isBezierPath())
            q = new (ph.get()->take(sizeof(LC_BPath))) LC_BPath(*p, &ok, ph.get(), 0);
        else
            q = new (ph.get()->take(sizeof(LC_Path)))
                LC_Path(*p, LC_Path::Arcs::With, &ok, ph.get(), 0);
        q->_rank = 0;
        q->_enclosing = nullptr;
        c->append(q);
    });
    return c;
}

// Result rings are simple, do not cross each other, and odd ranks run counter-clockwise.
void expectCleanResult(LC_PathSet* r) {
    if (!r)
        return;
    EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*r)));
    r->resetNesting();
    ASSERT_TRUE(r->computeNesting(LC_PathSet::Clusters::Allowed));
    r->forEach([](LC_Path* p) {
        EXPECT_TRUE(p->isClosed());
        EXPECT_EQ(p->_rank % 2 == 1, p->_area > 0) << "rank " << p->_rank;
    });
}

void expectGridAgrees(const Region& want, LC_PathSet* got, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, double margin) {
    const Region have = got ? Region(geo_oracle::flattenSet(*got)) : Region();
    int mismatches = 0, tested = 0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double x = x0 + (x1 - x0) * (i + 0.37) / 41.0;
            const double y = y0 + (y1 - y0) * (j + 0.61) / 41.0;
            const int w = want.locate(x, y, margin);
            if (w == 2)
                continue;
            ++tested;
            const int h = have.locate(x, y, 0);
            if ((h == 0) != (w == 0))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0) << "of " << tested;
}

// An operand of outlines with holes and islands: a star, a star hole in it and an island in
// the hole; with curves, the rings are Bezier ellipses.
LC_PathSet* operand(PoolHolder& ph, std::mt19937& rng, int32_t cx, int32_t cy, double R,
                    bool curves, bool holes) {
    LC_PathSet* s = ph.newSet();
    if (curves) {
        s->append(ph.ellipse(cx, cy, 2 * R, 1.6 * R, true));
        if (holes) {
            s->append(ph.ellipse(cx, cy, 0.9 * R, 0.8 * R, false));
            s->append(ph.ellipse(cx, cy, 0.3 * R, 0.35 * R, true));
        }
        return s;
    }
    s->append(ph.bpolygon(star(rng, cx, cy, 0.75 * R, R, 9 + int(rng() % 12))));
    if (holes) {
        LC_Path* h = ph.bpolygon(star(rng, cx, cy, 0.35 * R, 0.55 * R, 7 + int(rng() % 8)));
        h->reverse();
        s->append(h);
        s->append(ph.bpolygon(star(rng, cx, cy, 0.1 * R, 0.2 * R, 6)));
    }
    return s;
}

} // namespace

TEST(LC_PathSetOps, AreaScaleRectanglesAndIdentical) {
    PoolHolder ph;
    LC_PathSet* s = rectSet(ph, 0, 0, 2000, 2000);
    s->append(ph.rect(500, 500, 1500, 1500, false));
    EXPECT_DOUBLE_EQ(s->area(LC_PathSet::AreaForm::Unsigned), 5.0);
    EXPECT_DOUBLE_EQ(s->area(LC_PathSet::AreaForm::Signed), 3.0);
    EXPECT_FALSE(s->allRectangles(true));
    EXPECT_TRUE(s->allRectangles(false));

    LC_PathSet* t = rectSet(ph, 0, 0, 10, 10);
    t->append(ph.rect(0, 0, 100000, 100000));
    t->scale(0.75);
    EXPECT_EQ(t->count, 2);
    t->scale(0.05);
    EXPECT_EQ(t->count, 1);

    // areas more than 15 % apart are never paired
    LC_PathSet* a = ph.newSet();
    LC_PathSet* b = ph.newSet();
    a->append(ph.rect(0, 0, 1000, 1000));
    b->append(ph.rect(0, 0, 1000, 1200));
    LC_PathSet* same = ph.newSet();
    ASSERT_TRUE(a->takeIdentical(*b, same, nullptr));
    EXPECT_EQ(same->count, 0);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(b->count, 1);
    // an equal copy and a reversed copy
    b->append(ph.rect(2, 0, 1000, 1003));
    a->append(ph.rect(5000, 0, 6000, 1000));
    b->append(ph.rect(5000, 0, 6000, 1000, false));
    LC_PathSet* opposite = ph.newSet();
    ASSERT_TRUE(a->takeIdentical(*b, same, opposite));
    EXPECT_EQ(same->count, 2);
    EXPECT_EQ(opposite->count, 2);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(b->count, 1);

    // orientation by rank
    s->resetNesting();
    ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Whole));
    s->orient({.holePositive = true});
    s->forEach([](LC_Path* p) { EXPECT_EQ(p->_rank == 1, p->_area < 0); });

    int32_t dx, dy;
    LC_PathSet* u = rectSet(ph, 0, 0, 100, 100);
    LC_PathSet* v = rectSet(ph, 50, 1, 150, 100);
    u->retryShift(*v, 1, 2, &dx, &dy);
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, -2);
    u->retryShift(*v, 0, 2, &dx, &dy);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 2);
}

TEST(LC_PathSetOps, PlausibilityOfResults) {
    PoolHolder ph;
    LC_PathSet* a = ph.newSet();
    a->append(ph.rect(0, 0, 10000, 10000)); // area 100
    LC_PathSet* b = rectSet(ph, 5000, 0, 15000, 10000);
    LC_PathSet* good = rectSet(ph, 0, 0, 15000, 10000);
    EXPECT_EQ(a->checkCombination(100, 100, *b, 0, good), 0);
    // a union below the larger operand's area minus 10 % is implausible
    LC_PathSet* small = rectSet(ph, 0, 0, 15000, 5000);
    EXPECT_EQ(a->checkCombination(100, 100, *b, 0, small), 3);
    // a negative result
    LC_PathSet* neg = rectSet(ph, 0, 0, 15000, 10000, false);
    static_cast<LC_Path*>(neg->first->item)->_rank = 2;
    EXPECT_EQ(a->checkCombination(100, 100, *b, 0, neg), 3);
    // empty intersection of overlapping operands is implausible, of touching ones not
    EXPECT_EQ(a->checkCombination(100, 100, *b, 1, nullptr), 3);
    LC_PathSet* half = rectSet(ph, 5000, 0, 10000, 10000);
    EXPECT_EQ(a->checkCombination(100, 100, *b, 1, half), 0);
    EXPECT_EQ(a->checkCombination(100, 100, *b, 2, half), 0);
    // difference bigger than A
    EXPECT_EQ(a->checkCombination(100, 100, *b, 2, good), 3);
}

TEST(LC_PathSetCombine, OperandsThatDoNotMeetOrNest) {
    PoolHolder ph;
    auto pair = [&](bool far) {
        LC_PathSet* a = ph.newSet();
        LC_PathSet* b = ph.newSet();
        a->append(ph.rect(0, 0, 10000, 10000));
        if (far)
            b->append(ph.rect(20000, 0, 30000, 10000));
        else
            b->append(ph.rect(3000, 3000, 6000, 6000));
        return std::make_pair(a, b);
    };
    auto [a0, b0] = pair(true);
    Outcome u = run(ph, a0, b0, 0);
    EXPECT_EQ(u.code, 0);
    ASSERT_NE(u.result, nullptr);
    EXPECT_EQ(u.result->count, 2);
    auto [a1, b1] = pair(true);
    Outcome i = run(ph, a1, b1, 1);
    EXPECT_EQ(i.code, 0);
    EXPECT_EQ(i.result, nullptr);
    auto [a2, b2] = pair(true);
    Outcome d = run(ph, a2, b2, 2);
    EXPECT_EQ(d.code, 0);
    ASSERT_NE(d.result, nullptr);
    EXPECT_EQ(d.result->count, 1);

    // B inside A: difference gives A with B as a hole, intersection gives B
    auto [a3, b3] = pair(false);
    Outcome dh = run(ph, a3, b3, 2);
    ASSERT_EQ(dh.code, 0);
    ASSERT_NE(dh.result, nullptr);
    EXPECT_EQ(dh.result->count, 2);
    EXPECT_NEAR(dh.area, 1e8 - 9e6, 1);
    expectCleanResult(dh.result);
    auto [a4, b4] = pair(false);
    Outcome ih = run(ph, a4, b4, 1);
    ASSERT_EQ(ih.code, 0);
    ASSERT_NE(ih.result, nullptr);
    EXPECT_EQ(ih.result->count, 1);
    EXPECT_NEAR(ih.area, 9e6, 1);
}

TEST(LC_PathSetCombine, IdenticalCopies) {
    PoolHolder ph;
    std::mt19937 rng(3);
    LC_PathSet* a = operand(ph, rng, 0, 0, 50000, false, true);
    LC_PathSet* b = copySet(ph, *a);
    const double areaA = Region(geo_oracle::flattenSet(*a)).area();
    Outcome u = run(ph, a, b, 0);
    ASSERT_EQ(u.code, 0);
    ASSERT_NE(u.result, nullptr);
    EXPECT_EQ(u.result->count, 3);
    EXPECT_NEAR(u.area, areaA, 1);
    LC_PathSet* c = copySet(ph, *a);
    LC_PathSet* d = copySet(ph, *a);
    Outcome diff = run(ph, c, d, 2);
    EXPECT_EQ(diff.code, 0);
    EXPECT_EQ(diff.result, nullptr);
}

// Sum rules of the three operations against GEOS, on seeded operands of polygons and Bezier
// outlines with holes and islands.
TEST(LC_PathSetCombine, SeededBooleansHoldTheAreaRulesAndMatchGeos) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 36; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        PoolHolder ph;
        const bool curvesA = seed % 3 == 0, curvesB = seed % 4 == 0;
        const bool holes = seed % 2 == 1;
        std::uniform_int_distribution<int32_t> off(-60000, 60000);
        const int32_t bx = off(rng), by = off(rng);
        LC_PathSet* a0 = operand(ph, rng, 0, 0, 80000, curvesA, holes);
        LC_PathSet* b0 = operand(ph, rng, bx, by, 70000, curvesB, !holes || seed % 5 == 0);
        const Region ra(geo_oracle::flattenSet(*a0));
        const Region rb(geo_oracle::flattenSet(*b0));
        const double areaA = ra.area(), areaB = rb.area();
        double got[3];
        int32_t x0, y0, x1, y1;
        a0->bounds(&x0, &y0, &x1, &y1);
        for (int kind = 0; kind < 3; ++kind) {
            LC_PathSet* a = copySet(ph, *a0);
            LC_PathSet* b = copySet(ph, *b0);
            const Outcome o = run(ph, a, b, kind);
            const Region want = kind == 0   ? ra.unite(rb)
                                : kind == 1 ? ra.intersect(rb)
                                            : ra.subtract(rb);
            if (o.code != 0) {
                // never a result with a failure code
                EXPECT_EQ(o.result, nullptr);
                EXPECT_TRUE(o.code == 2 || o.code == 3) << o.code;
                ++failures;
                got[kind] = want.area();
                continue;
            }
            // flattening of curves: the kernel and the oracle flatten differently
            const double tol = 2e-3 * (areaA + areaB) + 2e4;
            EXPECT_NEAR(o.area, want.area(), tol) << "kind " << kind;
            got[kind] = o.area;
            expectCleanResult(o.result);
            expectGridAgrees(want, o.result, std::min(x0, bx - 80000), std::min(y0, by - 80000),
                             std::max(x1, bx + 80000), std::max(y1, by + 80000), 300);
        }
        const double tol = 4e-3 * (areaA + areaB) + 4e4;
        EXPECT_NEAR(got[0] + got[1], areaA + areaB, tol);
        EXPECT_NEAR(got[2], areaA - got[1], tol);
    }
    EXPECT_LE(failures, 2);
}

// A triangle beside a needle three units wide that nearly touches its vertex (found in the
// line-and-arc class by the booleans' fuzz target; the Bezier class is checked alongside). The
// retries' clean-up wears the needle down to two points on one spot; the operands' rectangles
// then no longer meet, and the union once handed that open contour over as it stood. The
// needle is thinner than the kernel keeps: the union is the triangle, closed.
TEST(LC_PathSetCombine, ANeedleWornDownByTheRetriesLeavesNoOpenContour) {
    const IntPts a = {{-6144, -12288}, {0, 1}, {-12192, 1024}, {-6144, -12288}};
    const IntPts b = {{1, -14589}, {3, 0}, {0, 0}, {1, -14589}};
    for (bool arcClass : {true, false}) {
        SCOPED_TRACE(arcClass ? "arc class" : "Bezier class");
        PoolHolder ph;
        LC_PathSet* sa = ph.newSet();
        LC_PathSet* sb = ph.newSet();
        sa->append(arcClass ? ph.polygon(a) : static_cast<LC_Path*>(ph.bpolygon(a)));
        sb->append(arcClass ? ph.polygon(b) : static_cast<LC_Path*>(ph.bpolygon(b)));
        const double triangle = std::fabs(sa->area(LC_PathSet::AreaForm::Unsigned)) * 1e6;
        const Outcome o = run(ph, sa, sb, 0);
        ASSERT_EQ(o.code, 0);
        ASSERT_NE(o.result, nullptr);
        o.result->forEach([](LC_Path* p) {
            EXPECT_TRUE(p->isClosed());
            EXPECT_GT(p->_number, 2);
        });
        EXPECT_NEAR(o.area, triangle, 0.01 * triangle);
        expectCleanResult(o.result);
    }
}

namespace {

struct DegenerateCase {
    const char* name;
    std::vector<IntPts> a, b;
};

IntPts R(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ccw = true) {
    if (ccw)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

} // namespace

// Operands that hurt integer geometry: each gives the area GEOS gives, or code 2 or 3 with no
// result, never wrong geometry with code 0. The counts of the recovery steps taken are
// printed and checked per case below.
TEST(LC_PathSetCombine, DegenerateOperandsGiveTheRightAreaOrAFailureCode) {
    const std::vector<DegenerateCase> cases = {
        {"shared edge", {R(0, 0, 10000, 10000)}, {R(10000, 0, 20000, 10000)}},
        {"collinear partial overlap", {R(0, 0, 10000, 10000)}, {R(10000, 4000, 20000, 16000)}},
        {"overlap along an edge", {R(0, 0, 10000, 10000)}, {R(5000, 0, 15000, 10000)}},
        {"coincident vertices",
         {{{0, 0}, {10000, 0}, {10000, 10000}, {0, 0}}},
         {{{0, 0}, {10000, 10000}, {0, 10000}, {0, 0}}}},
        {"single touching point", {R(0, 0, 10000, 10000)}, {R(10000, 10000, 20000, 20000)}},
        {"identical copy", {R(0, 0, 10000, 10000)}, {R(0, 0, 10000, 10000)}},
        {"reversed copy", {R(0, 0, 10000, 10000)}, {R(0, 0, 10000, 10000, false)}},
        {"hole touching its outline",
         {R(0, 0, 10000, 10000), R(0, 3000, 5000, 7000, false)},
         {R(2000, -2000, 8000, 12000)}},
        {"one unit apart", {R(0, 0, 10000, 10000)}, {R(10001, 0, 20000, 10000)}},
        {"single rectangles crossing", {R(0, 3000, 20000, 7000)}, {R(8000, 0, 12000, 10000)}},
        {"nesting three deep",
         {R(0, 0, 30000, 30000), R(5000, 5000, 25000, 25000, false), R(10000, 10000, 20000, 20000)},
         {R(15000, -5000, 35000, 35000)}},
        {"star through a diamond",
         {{{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}, {0, 0}}},
         {{{10000, -5000}, {25000, 10000}, {10000, 25000}, {-5000, 10000}, {10000, -5000}}}},
        {"vertex on an edge",
         {R(0, 0, 10000, 10000)},
         {{{10000, 5000}, {20000, 0}, {20000, 10000}, {10000, 5000}}}},
        {"spike into the other",
         {R(0, 0, 10000, 10000)},
         {{{5000, 5000}, {15000, 4000}, {15000, 6000}, {5000, 5000}}}},
    };
    SetOpTrace trace{};
    SetOpTrace* old = setSetOpTrace(&trace);
    for (const DegenerateCase& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            PoolHolder ph;
            LC_PathSet* a = ph.newSet();
            LC_PathSet* b = ph.newSet();
            for (const IntPts& p : c.a)
                a->append(ph.bpolygon(p));
            for (const IntPts& p : c.b)
                b->append(ph.bpolygon(p));
            const Region ra(geo_oracle::flattenSet(*a));
            const Region rb(geo_oracle::flattenSet(*b));
            const Region want = kind == 0   ? ra.unite(rb)
                                : kind == 1 ? ra.intersect(rb)
                                            : ra.subtract(rb);
            trace = SetOpTrace{};
            const Outcome o = run(ph, a, b, kind);
            std::string steps;
            for (int s = 0; s < STEP_COUNT; ++s)
                if (trace.steps[s])
                    steps += " " + std::to_string(s) + "x" + std::to_string(trace.steps[s]);
            std::printf("%-28s kind %d: code %d area %.0f want %.0f steps%s\n", c.name, kind,
                        o.code, o.area, want.area(), steps.c_str());
            if (o.code == 0) {
                // contours may be nudged by a few units along edges of 10,000 units
                EXPECT_NEAR(o.area, want.area(), 2e5);
                if (want.area() > 1e6) {
                    ASSERT_NE(o.result, nullptr);
                }
                expectCleanResult(o.result);
            } else {
                EXPECT_TRUE(o.code == 2 || o.code == 3) << o.code;
                EXPECT_EQ(o.result, nullptr);
            }
        }
    }
    setSetOpTrace(old);
}

namespace {

std::string stepsText(const SetOpTrace& t) {
    std::string s;
    for (int k = 0; k < STEP_COUNT; ++k)
        if (t.steps[k])
            s += " " + std::to_string(k) + "x" + std::to_string(t.steps[k]);
    return s;
}

Outcome runTraced(PoolHolder& ph, LC_PathSet* a, LC_PathSet* b, int kind, SetOpTrace* t) {
    *t = SetOpTrace{};
    SetOpTrace* old = setSetOpTrace(t);
    Outcome o = run(ph, a, b, kind);
    setSetOpTrace(old);
    return o;
}

} // namespace

// Which recovery step rescues which case, with the graphic model's flags.
TEST(LC_PathSetCombine, RecoveryStepsRescueTheirCases) {
    SetOpTrace t;
    {
        // edges lying on each other: the first search reports coincidences, the operands are
        // nudged apart for a second search, and the troubled result is normalised
        PoolHolder ph;
        LC_PathSet* a = ph.newSet();
        LC_PathSet* b = ph.newSet();
        a->append(ph.bpolygon(R(0, 0, 10000, 10000)));
        b->append(ph.bpolygon(R(5000, 0, 15000, 10000)));
        const Outcome o = runTraced(ph, a, b, 0, &t);
        SCOPED_TRACE(stepsText(t));
        ASSERT_EQ(o.code, 0);
        // one nudge per attempt: contacts that persist go on to the later steps
        EXPECT_EQ(t.steps[STEP_CUT_NUDGE], 1);
        EXPECT_GT(t.steps[STEP_RESULT_NORMALIZE], 0);
        // the nudge widens B by 6 units: 0.06 % of the area
        EXPECT_NEAR(o.area, 1.5e8, 1e5);
        expectCleanResult(o.result);
    }
    for (int kind = 0; kind < 2; ++kind) {
        for (const bool failFirst : {false, true}) {
            // a shared edge: contact resolution cuts the run off and the walk closes on the
            // first attempt; when that attempt fails (on purpose), the repeat without contact
            // resolution succeeds
            PoolHolder ph;
            LC_PathSet* a = ph.newSet();
            LC_PathSet* b = ph.newSet();
            a->append(ph.bpolygon(R(0, 0, 10000, 10000)));
            b->append(ph.bpolygon(R(10000, 0, 20000, 10000)));
            t = SetOpTrace{};
            t.failRung = STEP_NO_CONTACTS;
            t.failCode = 2;
            t.failCount = failFirst ? 1 : 0;
            SetOpTrace* old = setSetOpTrace(&t);
            const Outcome o = run(ph, a, b, kind);
            setSetOpTrace(old);
            SCOPED_TRACE(stepsText(t) + (failFirst ? " first attempt failed" : ""));
            ASSERT_EQ(o.code, 0);
            EXPECT_EQ(t.failCount, 0);
            EXPECT_EQ(t.steps[STEP_NO_CONTACTS] > 0, failFirst);
            EXPECT_EQ(t.steps[STEP_SHIFTED], 0);
            EXPECT_NEAR(o.area, kind == 0 ? 2e8 : 0, 1);
        }
    }
    {
        // an operand whose stored area has the wrong sign is oriented wrongly, the result is
        // implausible, and the combination runs again on recomputed areas
        PoolHolder ph;
        LC_PathSet* a = ph.newSet();
        LC_PathSet* b = ph.newSet();
        LC_Path* pa = ph.bpolygon(R(0, 0, 10000, 10000));
        pa->_area = -pa->_area;
        a->append(pa);
        b->append(ph.bpolygon(R(5000, 3000, 15000, 7000)));
        const Outcome o = runTraced(ph, a, b, 1, &t);
        SCOPED_TRACE(stepsText(t));
        ASSERT_EQ(o.code, 0);
        EXPECT_GT(t.steps[STEP_AREA_SIGN], 0);
        EXPECT_NEAR(o.area, 2e7, 1);
    }
}

// Rectangles and triangles on a coarse grid share edges, vertices and collinear runs in every
// way: each combination either fails with 2 or 3 and no result, or matches GEOS.
// Each is combined twice: as it comes, and with an attempt that resolves contacts failed on
// purpose, so that the repeat without contact resolution is judged on all of them.
TEST(LC_PathSetCombine, SnappedGridOperandsMatchGeos) {
    int steps[STEP_COUNT] = {0};
    int failed = 0, failedRepeated = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        for (int pass = 0; pass < 6; ++pass) {
            const int kind = pass % 3;
            const bool failFirst = pass >= 3;
            SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(kind) +
                         (failFirst ? " first attempt failed" : ""));
            std::mt19937 rng(seed);
            std::uniform_int_distribution<int> g(0, 8);
            auto cell = [&]() {
                int x0 = g(rng), x1 = g(rng), y0 = g(rng), y1 = g(rng);
                if (x0 == x1)
                    x1 = x0 + 1;
                if (y0 == y1)
                    y1 = y0 + 1;
                return R(std::min(x0, x1) * 1000, std::min(y0, y1) * 1000, std::max(x0, x1) * 1000,
                         std::max(y0, y1) * 1000, rng() % 2);
            };
            PoolHolder ph(8 << 20);
            IntPts pa = cell(), pb = cell();
            if (seed % 2)
                pa = {pa[0], pa[1], pa[2], pa[0]};
            if (seed % 3 == 0)
                pb = {pb[1], pb[2], pb[3], pb[1]};
            LC_PathSet* a = ph.newSet();
            LC_PathSet* b = ph.newSet();
            a->append(ph.bpolygon(pa));
            b->append(ph.bpolygon(pb));
            const Region ra(geo_oracle::flattenSet(*a));
            const Region rb(geo_oracle::flattenSet(*b));
            const Region want = kind == 0   ? ra.unite(rb)
                                : kind == 1 ? ra.intersect(rb)
                                            : ra.subtract(rb);
            SetOpTrace t{};
            t.failRung = STEP_NO_CONTACTS;
            t.failCode = 2;
            t.failCount = failFirst ? 1 : 0;
            SetOpTrace* old = setSetOpTrace(&t);
            const Outcome o = run(ph, a, b, kind);
            setSetOpTrace(old);
            for (int k = 0; k < STEP_COUNT; ++k)
                steps[k] += t.steps[k] ? 1 : 0;
            if (o.code != 0) {
                EXPECT_TRUE(o.code == 2 || o.code == 3) << o.code;
                EXPECT_EQ(o.result, nullptr);
                ++(failFirst ? failedRepeated : failed);
                continue;
            }
            // nudges move edges of the 1,000-unit cells by at most 6 units
            EXPECT_NEAR(o.area, want.area(), 2e5) << stepsText(t);
        }
    }
    EXPECT_LE(failed, 6);
    EXPECT_LE(failedRepeated, 6);
    EXPECT_GT(steps[STEP_CUT_NUDGE], 0);
    EXPECT_GT(steps[STEP_RESULT_NORMALIZE], 0);
    EXPECT_GT(steps[STEP_NO_CONTACTS], 0);
}

// Arc contours (circles fitted with biarcs, one with a hole) against arc contours and
// polygons of the arc class: areas and membership agree with GEOS on the flattened arcs.
// (Arc and Bezier contours are never mixed in one combination: the Bezier crossing finder
// takes the other contour's arcs for chords.)
TEST(LC_PathSetCombine, ArcContoursMatchGeos) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32_t> off(-50000, 50000);
        const int32_t bx = off(rng), by = off(rng);
        for (int kind = 0; kind < 3; ++kind) {
            PoolHolder ph;
            LC_PathSet* a = ph.newSet();
            LC_Path* outer = ph.arcCircle(0, 0, 60000, 24, true);
            ASSERT_TRUE(outer->hasArcs());
            a->append(outer);
            if (seed % 2)
                a->append(ph.arcCircle(5000, 0, 25000, 16, false));
            LC_PathSet* b = ph.newSet();
            if (seed % 3 == 0)
                b->append(ph.arcCircle(bx, by, 45000, 20, true));
            else
                b->append(ph.polygon(star(rng, bx, by, 30000, 55000, 11)));
            const Region ra(geo_oracle::flattenSet(*a));
            const Region rb(geo_oracle::flattenSet(*b));
            const Region want = kind == 0   ? ra.unite(rb)
                                : kind == 1 ? ra.intersect(rb)
                                            : ra.subtract(rb);
            const Outcome o = run(ph, a, b, kind);
            if (o.code != 0) {
                EXPECT_TRUE(o.code == 2 || o.code == 3) << o.code;
                EXPECT_EQ(o.result, nullptr);
                continue;
            }
            EXPECT_NEAR(o.area, want.area(), 1e-3 * (ra.area() + rb.area())) << "kind " << kind;
            expectCleanResult(o.result);
            expectGridAgrees(want, o.result, -70000, -70000, 70000, 70000, 200);
        }
    }
}

// Arc contours beside Bezier contours, where either holds arcs or curves: the combination is
// refused with code 1 and no result, leaving the operands as they were, rather than read arcs
// as chords or curves as their control polygons. Straight contours of both kinds still
// combine and match GEOS (or end with a precision code and no result).
TEST(LC_PathSetCombine, ArcCirclesBesideBezierEllipses) {
    struct Case {
        const char* name;
        bool arcs;         // the first contour a circle of arcs, else a polygon without arcs
        bool bezierCurves; // the second an ellipse of curves, else a Bezier polygon
        bool sameSet;      // both contours in the first operand (a second operand far away)
    };
    const Case cases[] = {
        {"arc circle and Bezier ellipse", true, true, false},
        {"both in one operand", true, true, true},
        {"arc circle and Bezier polygon", true, false, false},
        {"polygon and Bezier ellipse", false, true, false},
        {"polygon and Bezier polygon", false, false, false},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            PoolHolder ph;
            LC_PathSet* a = ph.newSet();
            LC_Path* circle;
            if (c.arcs) {
                circle = ph.arcCircle(0, 0, 40000, 16, true);
                ASSERT_TRUE(circle->hasArcs());
            } else {
                IntPts pts;
                for (int i = 0; i < 48; ++i)
                    pts.push_back({int32_t(std::lround(40000 * std::cos(2 * M_PI * i / 48))),
                                   int32_t(std::lround(40000 * std::sin(2 * M_PI * i / 48)))});
                pts.push_back(pts[0]);
                circle = ph.polygon(pts);
            }
            a->append(circle);
            LC_Path* other;
            if (c.bezierCurves) {
                other = ph.ellipse(30000, 5000, 90000, 50000, true);
            } else {
                IntPts pts{{-10000, -20000}, {60000, -20000}, {60000, 30000}, {-10000, 30000}};
                pts.push_back(pts[0]);
                other = ph.bpolygon(pts);
            }
            ASSERT_TRUE(other->isBezierPath());
            LC_PathSet* b = ph.newSet();
            if (c.sameSet) {
                a->append(other);
                IntPts far{{500000, 500000}, {510000, 500000}, {510000, 510000}};
                far.push_back(far[0]);
                b->append(ph.bpolygon(far));
            } else {
                b->append(other);
            }
            const Region ra(geo_oracle::flattenSet(*a));
            const Region rb(geo_oracle::flattenSet(*b));
            const Region want = kind == 0   ? ra.unite(rb)
                                : kind == 1 ? ra.intersect(rb)
                                            : ra.subtract(rb);
            const int32_t circlePoints = circle->_number, otherPoints = other->_number;
            const Outcome o = run(ph, a, b, kind);
            if (c.arcs || c.bezierCurves) {
                EXPECT_EQ(o.code, 1);
                EXPECT_EQ(o.result, nullptr);
                EXPECT_EQ(circle->_number, circlePoints);
                EXPECT_EQ(other->_number, otherPoints);
                continue;
            }
            if (o.code != 0) {
                EXPECT_TRUE(o.code == 2 || o.code == 3) << o.code;
                EXPECT_EQ(o.result, nullptr);
                continue;
            }
            EXPECT_NEAR(o.area, want.area(), 1e-3 * (ra.area() + rb.area()));
            expectCleanResult(o.result);
        }
    }
}

// Scribbled operands (self-crossing, at coordinates up to the kernel's limits) always end with
// a code; results that come back within the scaling limit never cross themselves.
TEST(LC_PathSetCombine, SeededScribblesEndWithACode) {
    const int32_t spans[] = {20000, 2000000, 100000000, 1900000000};
    int results = 0;
    for (uint32_t seed = 1; seed <= 48; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int32_t span = spans[seed % 4];
        std::uniform_int_distribution<int32_t> c(-span, span);
        PoolHolder ph(16 << 20);
        LC_PathSet* a = ph.newSet();
        LC_PathSet* b = ph.newSet();
        for (LC_PathSet* s : {a, b}) {
            const int n = 1 + int(rng() % 2);
            for (int k = 0; k < n; ++k) {
                IntPts pts;
                const int m = 4 + int(rng() % 8);
                for (int i = 0; i < m; ++i)
                    pts.push_back({c(rng), c(rng)});
                pts.push_back(pts[0]);
                s->append(ph.bpolygon(pts));
            }
        }
        const int kind = int(seed % 3);
        LC_PathSet* r = nullptr;
        const int code = a->combine(*b, kind, &r, ph.get());
        EXPECT_TRUE(code == 0 || code == 1 || code == 2 || code == 3 || code == 6) << code;
        if (code != 0) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        if (r) {
            ++results;
            // near the control-point limit only the code is asked for: crossings rounded to
            // integers there may sit a unit off the exact ones
            if (span <= 100000000) {
                EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*r)));
            }
        }
    }
    EXPECT_GT(results, 10);
}

// With markOwners, the operands' contours point at their sets and the traced contours carry
// point-info records at their junctions, naming the operand contours they join.
TEST(LC_PathSetCombine, MarkOwnersRecordsJunctions) {
    PoolHolder ph;
    LC_PathSet* a = ph.newSet();
    LC_PathSet* b = ph.newSet();
    LC_Path* pa = ph.bpolygon(R(0, 0, 10000, 10000));
    LC_Path* pb = ph.bpolygon({{5000, 3000}, {15000, 2000}, {16000, 8000}, {5000, 7000}});
    a->append(pa);
    b->append(pb);
    LC_PathSet* r = nullptr;
    ASSERT_EQ(a->combine(*b, LC_PathSet::kUnion, &r, ph.get(), {.markOwners = true}), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(pa->_owner, a);
    EXPECT_EQ(pb->_owner, b);
    int junctions = 0;
    r->forEach([&](LC_Path* p) {
        if (!p->_ptinfo)
            return;
        for (PtrNode* n = p->_ptinfo->first; n->item; n = n->next) {
            const LC_PtInfo* info = static_cast<const LC_PtInfo*>(n->item);
            EXPECT_TRUE(info->arriving == pa || info->arriving == pb);
            EXPECT_TRUE(info->leaving == pa || info->leaving == pb);
            EXPECT_NE(info->arriving, info->leaving);
            ++junctions;
        }
    });
    EXPECT_EQ(junctions, 2);
    EXPECT_NEAR(
        Region(geo_oracle::flattenSet(*r)).area(),
        1e8 + Region({geo_oracle::flatten(*pb)}).area() -
            Region({geo_oracle::flatten(*pa)}).intersect(Region({geo_oracle::flatten(*pb)})).area(),
        5000); // a crossing rounded to integers
}

// Empty operands, open contours and a missing pool end with a code, never a crash.
TEST(LC_PathSetCombine, EmptyOpenAndPoolless) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        PoolHolder ph;
        LC_PathSet* empty = ph.newSet();
        LC_PathSet* b = ph.newSet();
        b->append(ph.bpolygon(R(0, 0, 1000, 1000)));
        LC_PathSet* r = nullptr;
        EXPECT_EQ(empty->combine(*b, kind, &r, ph.get()), 0);
        if (kind == 0) {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->count, 1);
        } else {
            EXPECT_EQ(r, nullptr);
        }
        LC_PathSet* a = ph.newSet();
        a->append(ph.bpolygon(R(500, 500, 1500, 1500)));
        bool ok = false;
        LC_BPath* open = new (ph.get()->take(sizeof(LC_BPath))) LC_BPath(&ok, 4, ph.get());
        open->addPoint(0, 500, PT_START, {});
        open->addPoint(2000, 700, PT_CORNER, {});
        open->computeEnclosing();
        a->append(open);
        const int code = a->combine(*b, kind, &r, ph.get());
        EXPECT_TRUE(code >= 0 && code <= 3) << code;
        if (code == 0 && r)
            r->forEach([](LC_Path* p) { EXPECT_TRUE(p->isClosed()); });
        LC_PathSet heapA(nullptr), heapB(nullptr);
        EXPECT_EQ(heapA.combine(heapB, kind, &r, nullptr), 1);
        EXPECT_EQ(r, nullptr);
    }
}
