// The crossing limit of the set operations: normalisation gives up with code 6 once as many
// crossings are found as max(5000, min(100000, 200 x contours)), and the crossing counts stop at
// their limit. Sets of long thin zigzags whose crossings are counted by brute force.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;

namespace {

// Segment pairs of the rings that cross properly (inside both segments), counted by brute
// force in exact integer arithmetic.
int64_t crossingPairs(const std::vector<IntPts>& rings, bool selfOnly) {
    struct Seg {
        int64_t ax, ay, bx, by;
        size_t ring;
    };
    std::vector<Seg> segs;
    for (size_t r = 0; r < rings.size(); ++r)
        for (size_t i = 1; i < rings[r].size(); ++i)
            segs.push_back({rings[r][i - 1].first, rings[r][i - 1].second, rings[r][i].first,
                            rings[r][i].second, r});
    auto side = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
        const __int128 v = __int128(bx - ax) * (cy - ay) - __int128(by - ay) * (cx - ax);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    int64_t n = 0;
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const Seg& s = segs[i];
            const Seg& t = segs[j];
            if ((s.ring == t.ring) != selfOnly)
                continue;
            const int d1 = side(s.ax, s.ay, s.bx, s.by, t.ax, t.ay);
            const int d2 = side(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
            const int d3 = side(t.ax, t.ay, t.bx, t.by, s.ax, s.ay);
            const int d4 = side(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
            if (d1 * d2 < 0 && d3 * d4 < 0)
                ++n;
        }
    return n;
}

// A comb of `teeth` thin zigzag teeth (two strokes each, 0 to 40000 high) along x from x0.
IntPts comb(int32_t x0, int teeth) {
    IntPts p;
    for (int i = 0; i < teeth; ++i) {
        p.push_back({x0 + i * 100, 0});
        p.push_back({x0 + i * 100 + 50, 40000});
    }
    p.push_back({x0 + teeth * 100, 0});
    p.push_back({x0 + teeth * 100, -1000});
    p.push_back({x0, -1000});
    p.push_back(p[0]);
    return p;
}

// Long rows across x0 .. x0 + width, each crossing every stroke of a comb there: a closed
// zigzag running up on the left of the comb and back across it.
IntPts rows(int32_t x0, int32_t width, int count) {
    IntPts p;
    const int32_t left = x0 - 1000, right = x0 + width + 1000;
    for (int i = 0; i < count; ++i) {
        const int32_t y = 20000 + i * 37;
        if (i % 2 == 0) {
            p.push_back({left, y});
            p.push_back({right, y + 11});
        } else {
            p.push_back({right, y});
            p.push_back({left, y + 11});
        }
    }
    // back to the start over the top of the comb
    p.push_back({count % 2 ? right : left, 41000});
    p.push_back({left - 500, 41000});
    p.push_back({left - 500, 19900});
    p.push_back(p[0]);
    return p;
}

// A contour that crosses itself: the comb's teeth and, from its right end, rows back across
// them.
IntPts selfComb(int32_t x0, int teeth, int count) {
    IntPts p;
    for (int i = 0; i < teeth; ++i) {
        p.push_back({x0 + i * 100, 0});
        p.push_back({x0 + i * 100 + 50, 40000});
    }
    const int32_t right = x0 + teeth * 100 + 1000, left = x0 - 1000;
    p.push_back({x0 + teeth * 100, 0});
    for (int i = 0; i < count; ++i) {
        const int32_t y = 20000 + i * 37;
        if (i % 2 == 0) {
            p.push_back({right, y});
            p.push_back({left, y + 11});
        } else {
            p.push_back({left, y});
            p.push_back({right, y + 11});
        }
    }
    p.push_back({count % 2 ? left - 500 : right + 500, 20000 + count * 37 + 100});
    p.push_back({count % 2 ? left - 500 : right + 500, -2000});
    p.push_back({x0, -2000});
    p.push_back(p[0]);
    return p;
}

// Small squares far from everything else: contours that raise the count without crossings.
void pad(std::vector<IntPts>& rings, int count) {
    for (int i = 0; i < count; ++i) {
        const int32_t x = 2000000 + (i % 40) * 3000, y = 2000000 + (i / 40) * 3000;
        rings.push_back({{x, y}, {x + 1000, y}, {x + 1000, y + 1000}, {x, y + 1000}, {x, y}});
    }
}

LC_PathSet* setOf(PoolHolder& ph, const std::vector<IntPts>& rings) {
    LC_PathSet* s = ph.newSet();
    for (const IntPts& r : rings)
        s->append(ph.bpolygon(r));
    return s;
}

int32_t limitFor(int32_t contours) {
    return std::max(5000, std::min(100000, 200 * contours));
}

} // namespace

TEST(LC_PathSetLimits, BuildersGiveTheCrossingsTheyPromise) {
    EXPECT_EQ(crossingPairs({comb(0, 10), rows(0, 1000, 3)}, false), 3 * 20);
    EXPECT_EQ(crossingPairs({comb(0, 10), rows(0, 1000, 3)}, true), 0);
    EXPECT_EQ(crossingPairs({selfComb(0, 10, 3)}, true), 3 * 20);
    EXPECT_EQ(crossingPairs({selfComb(0, 10, 4)}, true), 4 * 20);
}

// Crossings between contours: a comb of `teeth` teeth and rows across it give 2 x teeth x rows
// crossings; padding squares set the number of contours and so the limit. One below the limit
// the set is resolved; at the limit and above it normalisation answers 6 without a result.
TEST(LC_PathSetLimits, MutualCrossingsAtTheLimit) {
    struct Case {
        const char* name;
        int contours; // combs included
        int teeth, rowCount;
        bool tooMany;
    };
    const Case cases[] = {
        {"2 contours, limit 5000, 4998 crossings", 2, 147, 17, false},
        {"2 contours, limit 5000, 5000 crossings", 2, 125, 20, true},
        {"2 contours, limit 5000, 5100 crossings", 2, 150, 17, true},
        {"30 contours, limit 6000, 5996 crossings", 30, 1499, 2, false},
        {"30 contours, limit 6000, 6000 crossings", 30, 150, 20, true},
        {"100 contours, limit 20000, 19998 crossings", 100, 101, 99, false},
        {"100 contours, limit 20000, 20000 crossings", 100, 500, 20, true},
        {"600 contours, limit 100000, 100000 crossings", 600, 2500, 20, true},
        {"1000 contours, limit 100000, 100000 crossings", 1000, 2500, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntPts> rings = {comb(0, c.teeth), rows(0, c.teeth * 100, c.rowCount)};
        pad(rings, c.contours - 2);
        const int64_t expected = 2LL * c.teeth * c.rowCount;
        ASSERT_EQ(crossingPairs({rings[0], rings[1]}, false), expected);
        const int32_t limit = limitFor(c.contours);
        ASSERT_EQ(expected >= limit, c.tooMany);

        PoolHolder ph(256 << 20);
        LC_PathSet* s = setOf(ph, rings);
        // the count stops at the limit and is not a failure
        bool ok = false;
        const int32_t counted = s->findCuts(nullptr, {.all = true}, &ok, limit);
        EXPECT_TRUE(ok);
        EXPECT_EQ(counted, int32_t(std::min<int64_t>(expected, limit)));
        ok = false;
        EXPECT_EQ(s->countCrossings(limit, &ok), int32_t(std::min<int64_t>(expected, limit)));
        EXPECT_TRUE(ok);

        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get(), {.contactMode = false});
        if (c.tooMany) {
            EXPECT_EQ(code, 6);
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_NE(out, nullptr);
        }
    }
}

// A large limit with few crossings: the count is exact and ok stays set.
TEST(LC_PathSetLimits, CountsBelowTheLimitAreExact) {
    PoolHolder ph(64 << 20);
    std::vector<IntPts> rings = {comb(0, 40), rows(0, 4000, 5), selfComb(100000, 30, 3)};
    LC_PathSet* s = setOf(ph, rings);
    bool ok = false;
    EXPECT_EQ(s->findCuts(nullptr, {.all = true}, &ok, 100000), 2 * 40 * 5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s->findSelfCuts({.all = true}, &ok, 100000), 2 * 30 * 3);
    EXPECT_TRUE(ok);
    // with all clear a search stops at the first crossing
    EXPECT_EQ(s->findCuts(nullptr, {.all = false}, &ok, 100000), 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s->findSelfCuts({.all = false}, &ok, 100000), 1);
    EXPECT_TRUE(ok);
    // counting records nothing
    s->forEach([](LC_Path* p) { EXPECT_EQ(p->_table, nullptr); });
}

namespace {

struct SelfCase {
    const char* name;
    int contours, teeth, rowCount;
    bool tooMany;
};

// Self-crossing combs side by side: each contour stays below the set's limit; their sum is
// counted, and normalisation resolves them or, when the sum reaches the limit, answers 6.
void checkSelfCrossings(const SelfCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const SelfCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<IntPts> rings;
        for (int k = 0; k < c.contours; ++k)
            rings.push_back(selfComb(k * 100000, c.teeth, c.rowCount));
        const int64_t each = 2LL * c.teeth * c.rowCount;
        ASSERT_EQ(crossingPairs({rings[0]}, true), each);
        const int32_t limit = limitFor(c.contours);
        ASSERT_EQ(each * c.contours >= limit, c.tooMany);
        ASSERT_LT(each, limit);

        PoolHolder ph(256 << 20);
        LC_PathSet* s = setOf(ph, rings);
        bool ok = false;
        const int32_t counted = s->findSelfCuts({.all = true}, &ok, limit);
        EXPECT_TRUE(ok);
        EXPECT_GE(counted, int32_t(std::min<int64_t>(each * c.contours, limit)));
        // counting leaves the contours as they were
        for (size_t k = 0; k < rings.size(); ++k)
            EXPECT_EQ(crossingPairs({rings[k]}, true), each);

        LC_PathSet* out = nullptr;
        const int code = s->normalize(&out, ph.get(), {.contactMode = false});
        // never a success that hands a crossing contour on
        if (code == 0 && out) {
            EXPECT_FALSE(geo_oracle::ringsCross(geo_oracle::flattenSet(*out)));
        }
        if (c.tooMany) {
            EXPECT_EQ(code, 6);
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_NE(out, nullptr);
        }
    }
}

} // namespace

TEST(LC_PathSetLimits, SelfCrossingsBelowTheLimitAreResolved) {
    const SelfCase cases[] = {
        {"one contour of 4800, limit 5000", 1, 120, 20, false},
        {"two contours of 2400 each, limit 5000", 2, 60, 20, false},
        {"30 contours of 190 each, limit 6000", 30, 19, 5, false},
    };
    checkSelfCrossings(cases, std::size(cases));
}

// Every contour meets the whole limit: a later contour must not meet only what is left of it,
// count as a scribble, lose its crossings and come back uncut from a normalisation that
// reports success.
TEST(LC_PathSetLimits, SelfCrossingsOfSeveralContoursAddUpToTheLimit) {
    const SelfCase cases[] = {
        {"two contours of 2600 each, limit 5000", 2, 65, 20, true},
        {"three contours of 2000 each, limit 5000", 3, 50, 20, true},
    };
    checkSelfCrossings(cases, std::size(cases));
}

// The graphic model's self-crossing count adds the contours up to its limit and stops there
// with ok set; it changes no contour and records nothing.
TEST(LC_PathSetLimits, CountSelfCrossingsStopsAtTheLimit) {
    struct Case {
        const char* name;
        int contours, teeth, rowCount;
        int32_t limit;
    };
    const Case cases[] = {
        {"one contour of 4800 under 5000", 1, 120, 20, 5000},
        {"one contour of 4800 under 4800", 1, 120, 20, 4800},
        {"one contour of 4800 under 4799", 1, 120, 20, 4799},
        {"two contours of 2600 under 5000", 2, 65, 20, 5000},
        {"three contours of 2000 under 5000", 3, 50, 20, 5000},
        {"three contours of 2000 under 100000", 3, 50, 20, 100000},
        {"a narrow comb of 1200 under 5000", 1, 3, 200, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntPts> rings;
        for (int k = 0; k < c.contours; ++k)
            rings.push_back(selfComb(k * 100000, c.teeth, c.rowCount));
        const int64_t each = crossingPairs({rings[0]}, true);
        ASSERT_EQ(each, 2LL * c.teeth * c.rowCount);
        PoolHolder ph(64 << 20);
        LC_PathSet* s = setOf(ph, rings);
        bool ok = false;
        EXPECT_EQ(s->countSelfCrossings(c.limit, &ok),
                  int32_t(std::min<int64_t>(each * c.contours, c.limit)));
        EXPECT_TRUE(ok);
        size_t k = 0;
        s->forEach([&](LC_Path* p) {
            EXPECT_EQ(p->_table, nullptr);
            EXPECT_EQ(crossingPairs({rings[k]}, true), each);
            ASSERT_EQ(p->_number, int32_t(rings[k].size()));
            for (int32_t i = 0; i < p->_number; ++i)
                EXPECT_EQ(std::make_pair(p->x[i], p->y[i]), rings[k][size_t(i)]);
            ++k;
        });
    }
}
