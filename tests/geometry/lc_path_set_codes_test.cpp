// The nesting a set offset relies on: a set without ranks, with ranks cleared, with a contour
// added after nesting or with ranks left over from contours that are gone is nested afresh
// before it is offset, so no contour is offset without a rank (code 4) and holes move the
// other way only when they are holes. Judged by Clipper's round offset of the flattened rings.
#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Ring;

namespace {

const geo_fixture::ClipperScale kClipper;

// The even-odd region of the rings grown (or shrunk) by d with round joins.
ClipperLib::Paths grown(const std::vector<Ring>& rings, double d) {
    ClipperLib::Clipper c;
    c.AddPaths(kClipper.paths(rings), ClipperLib::ptSubject, true);
    ClipperLib::Paths region;
    c.Execute(ClipperLib::ctUnion, region, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::ClipperOffset o;
    o.ArcTolerance = 0.5;
    o.AddPaths(region, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    o.Execute(out, d);
    return out;
}

using geo_fixture::kInward;
using geo_fixture::kOutward;
using geo_fixture::perimeter;

struct Snapshot {
    std::vector<IntPts> points;
};

Snapshot snapshot(const LC_PathSet& s) {
    Snapshot shot;
    s.forEach([&](LC_Path* p) {
        IntPts pts;
        for (int32_t i = 0; i < p->_number; ++i)
            pts.push_back({p->x[i], p->y[i]});
        shot.points.push_back(pts);
    });
    return shot;
}

// How the set reaches the offset.
enum class Prep {
    Fresh,          // never nested
    Nested,         // nested by the caller
    Cleared,        // nested, then the ranks cleared
    AddedAfter,     // nested, then an island added inside the hole
    OutlineRemoved, // nested, then the outline taken out and another contour added
};

struct Case {
    const char* name;
    Prep prep;
    bool outward;
};

} // namespace

TEST(LC_PathSetCodes, OffsetNestsEveryContourBeforeItOffsets) {
    const Case cases[] = {
        {"never nested, outward", Prep::Fresh, true},
        {"never nested, inward", Prep::Fresh, false},
        {"nested by the caller, outward", Prep::Nested, true},
        {"ranks cleared, outward", Prep::Cleared, true},
        {"ranks cleared, inward", Prep::Cleared, false},
        {"island added after nesting, outward", Prep::AddedAfter, true},
        {"island added after nesting, inward", Prep::AddedAfter, false},
        {"outline removed and a contour added, outward", Prep::OutlineRemoved, true},
        {"outline removed and a contour added, inward", Prep::OutlineRemoved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolHolder ph;
        LC_PathSet* s = ph.newSet();
        LC_Path* outline = ph.bpolygon({{0, 0}, {40000, 0}, {40000, 40000}, {0, 40000}, {0, 0}});
        LC_Path* hole = ph.bpolygon(
            {{10000, 10000}, {10000, 30000}, {30000, 30000}, {30000, 10000}, {10000, 10000}});
        s->append(outline);
        s->append(hole);
        if (c.prep != Prep::Fresh) {
            ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Allowed));
        }
        if (c.prep == Prep::Cleared)
            s->resetNesting();
        if (c.prep == Prep::AddedAfter)
            s->append(ph.bpolygon(
                {{15000, 15000}, {25000, 15000}, {25000, 25000}, {15000, 25000}, {15000, 15000}}));
        if (c.prep == Prep::OutlineRemoved) {
            s->remove(outline);
            // the former hole, now alone, turned to count as an outline
            hole->reverse();
            s->append(ph.bpolygon(
                {{100000, 0}, {120000, 0}, {120000, 20000}, {100000, 20000}, {100000, 0}}));
        }
        const std::vector<Ring> in = geo_oracle::flattenSet(*s);
        const Snapshot before = snapshot(*s);

        const int32_t d = 1000;
        double limit = 0;
        LC_PathSet* out = nullptr;
        // the graphic model's entry point takes the angle by value
        const int code = c.outward ? s->offset(d, d, kOutward, 0, &limit, &out, ph.get())
                                   : s->offsetClosed(d, d, kInward, 0, 0.0, &out, ph.get());
        ASSERT_EQ(code, 0) << "a contour offset without a rank answers 4";
        ASSERT_NE(out, nullptr);
        // every contour was ranked as the geometry says
        s->forEach([&](LC_Path* p) { EXPECT_GE(p->_rank, 1); });
        const std::vector<int> depth = geo_oracle::containmentDepths(in);
        size_t i = 0;
        s->forEach([&](LC_Path* p) { EXPECT_EQ(p->_rank, depth[i++]); });
        // a plain first attempt leaves the operand's points as they were
        EXPECT_EQ(snapshot(*s).points, before.points);

        out->resetNesting();
        ASSERT_TRUE(out->computeNesting(LC_PathSet::Clusters::Allowed));
        const std::vector<Ring> have = geo_oracle::flattenSet(*out);
        ClipperLib::Clipper cl;
        cl.AddPaths(kClipper.paths(have), ClipperLib::ptSubject, true);
        ClipperLib::Paths got;
        cl.Execute(ClipperLib::ctUnion, got, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        const ClipperLib::Paths want = grown(in, c.outward ? d : -d);
        EXPECT_LT(kClipper.xorArea(got, want), perimeter(in) * 20 + 1e4)
            << "area " << kClipper.area(got) << ", expected " << kClipper.area(want);
    }
}

// Links left from an earlier nesting to contours that have left the set do not count: the
// contours they belonged to are nested by what the set holds now.
TEST(LC_PathSetCodes, NestingDropsLinksToContoursOutsideTheSet) {
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    LC_Path* outer = ph.rect(0, 0, 40000, 40000);
    LC_Path* middle = ph.rect(10000, 10000, 30000, 30000, false);
    LC_Path* inner = ph.rect(15000, 15000, 25000, 25000);
    for (LC_Path* p : {outer, middle, inner})
        s->append(p);
    ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Allowed));
    EXPECT_EQ(inner->_rank, 3);
    EXPECT_NEAR(s->area(LC_PathSet::AreaForm::Signed), 1600 - 400 + 100, 1e-9);

    // the outline leaves, an unranked contour joins far away
    s->remove(outer);
    middle->reverse();
    s->append(ph.rect(100000, 0, 110000, 10000));
    EXPECT_FALSE(s->isNested());
    ASSERT_TRUE(s->computeNesting(LC_PathSet::Clusters::Allowed));
    EXPECT_EQ(middle->_enclosing, nullptr);
    EXPECT_EQ(middle->_rank, 1);
    EXPECT_EQ(inner->_enclosing, middle);
    EXPECT_EQ(inner->_rank, 2);
    // links within the set stay as the sweep found them
    EXPECT_NEAR(s->area(LC_PathSet::AreaForm::Signed), 400 - 100 + 100, 1e-9);
}
