/*
 * Checks rectangles held as two corners: how they are built, transformed and compared. The
 * constructor sorts the corners, but intersect writes its result back unsorted, so a rectangle can
 * be inverted after it. The comparisons differ in how they treat an exact edge: enclosing and
 * intersecting are strict, while overlapping, touching and EqualsWithin count the limit itself as
 * inside.
 */
#include "base/obj_rect.h"

#include "base/obj_list.h"
#include "base/obj_trfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

TEST(ObjRect, NormalisesCorners) {
    // The axes are sorted separately: x 10 and 0 become 0 and 10, y 20 and 5 become 5 and 20.
    ObjRect r(10, 20, 0, 5);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 5);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y1, 20);
    std::ostringstream out;
    r.dump(out);
    EXPECT_EQ(out.str().substr(0, 35), "ObjRect: (0.00,5.00) (10.00,20.00)\n");
}

TEST(ObjRect, BoundsAList) {
    ObjList empty;
    ObjRect e(empty);
    // With no items to bound, the result is a zero rectangle at the origin.
    EXPECT_TRUE(e.EqualsWithin(ObjRect(0, 0, 0, 0), 0));
    ObjList l;
    // adopt takes over the reference that new created, and the list adds its own, so the rectangle
    // stays alive while either holds it.
    ObjRef<ObjRect> a = ObjRef<ObjRect>::adopt(new ObjRect(0, 0, 1, 1));
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(new ObjRect(-2, 3, 0, 4));
    l.Add(a.get());
    l.Add(b.get());
    ObjRect u(l);
    EXPECT_TRUE(u.EqualsWithin(ObjRect(-2, 0, 1, 4), 0));
    // The only difference is y1, 4 against 4.5, so a tolerance of 0.4 fails and exactly 0.5
    // passes.
    EXPECT_FALSE(u.EqualsWithin(ObjRect(-2, 0, 1, 4.5), 0.4));
    EXPECT_TRUE(u.EqualsWithin(ObjRect(-2, 0, 1, 4.5), 0.5));
}

TEST(ObjRect, TransformsToBoundingBox) {
    ObjRect r(0, 0, 2, 2);
    ObjTrfm t;
    // An eighth of a turn about the origin sends (2,0) to (h,h), (2,2) to (0,2h) and (0,2) to
    // (-h,h); the box around these is (-h,0) to (h,2h).
    t.rotate(0, 0, std::numbers::pi / 4, ObjTrfm::Applied::After);
    r.transform(t);
    const double h = std::sqrt(2.0);
    EXPECT_TRUE(r.EqualsWithin(ObjRect(-h, 0, h, 2 * h), 1e-12));
    // Undoing the turn doesn't give the old rectangle back. The box, with sides of 2h, is turned
    // as a whole and boxed again, so its half diagonal of 2 reaches out from the centre (1,1).
    r.transformInverse(t);
    EXPECT_TRUE(r.EqualsWithin(ObjRect(-1, -1, 3, 3), 1e-12)); // box of the box
    ObjRect s(1, 1, 2, 2);
    s.transform(ObjTrfm(10, 20));
    EXPECT_TRUE(s.EqualsWithin(ObjRect(11, 21, 12, 22), 0));
}

TEST(ObjRect, IntersectEnclosesAndOverlapsAtTheirEdges) {
    struct Case {
        const char* what;
        ObjRect a, b;
        bool meets;                 // intersect's answer
        std::vector<double> common; // a afterwards, as it is left (not normalised)
    } meets[] = {
        {"overlap", ObjRect(0, 0, 10, 10), ObjRect(5, 5, 20, 20), true, {5, 5, 10, 10}},
        {"touching edges", ObjRect(0, 0, 10, 10), ObjRect(10, 0, 20, 10), false, {10, 0, 10, 10}},
        // Wider and higher than 0.001 is needed.
        {"a sliver of 0.0005",
         ObjRect(0, 0, 10, 10),
         ObjRect(9.9995, 0, 20, 10),
         false,
         {9.9995, 0, 10, 10}},
        {"a sliver of 0.01",
         ObjRect(0, 0, 10, 10),
         ObjRect(9.99, 0, 20, 10),
         true,
         {9.99, 0, 10, 10}},
        {"apart", ObjRect(0, 0, 1, 1), ObjRect(5, 5, 6, 6), false, {5, 5, 1, 1}},
    };
    for (const Case& c : meets) {
        SCOPED_TRACE(c.what);
        // intersect overwrites its object, so each case works on a copy.
        ObjRect a(c.a);
        EXPECT_EQ(a.intersect(c.b), c.meets);
        // The result takes the larger of the low edges and the smaller of the high ones.
        // Rectangles that lie apart therefore come out inverted, as in 5,5,1,1, and are only
        // usable when intersect returned true.
        EXPECT_EQ(std::vector<double>({a.x0, a.y0, a.x1, a.y1}), c.common);
    }
    // Enclosing is strict on every side, the margin included.
    const ObjRect outer(0, 0, 100, 100);
    EXPECT_TRUE(outer.enclosesWithMargin(ObjRect(10, 10, 90, 90), 9.9));
    EXPECT_FALSE(outer.enclosesWithMargin(ObjRect(10, 10, 90, 90), 10));
    EXPECT_FALSE(outer.enclosesWithMargin(ObjRect(0, 10, 90, 90), 0));
    // A negative margin lets the inner edge lie on the outer one: 0 is greater than 0 - 0.5.
    EXPECT_TRUE(outer.enclosesWithMargin(ObjRect(0, 10, 90, 90), -0.5));
    // Overlap by at least a and b, edges included.
    const ObjRect r(0, 0, 10, 10);
    // The common part runs from 8 to 10 on both axes, so it is exactly 2 by 2.
    EXPECT_TRUE(r.overlapsBy(ObjRect(8, 8, 20, 20), 2, 2));
    EXPECT_FALSE(r.overlapsBy(ObjRect(8, 8, 20, 20), 2.001, 2));
    EXPECT_FALSE(r.overlapsBy(ObjRect(8, 8, 20, 20), 2, 2.001));
    EXPECT_TRUE(r.overlapsBy(ObjRect(10, 0, 20, 10), 0, 0));
    EXPECT_FALSE(r.overlapsBy(ObjRect(10.5, 0, 20, 10), 0, 0));
}

TEST(ObjRect, TouchesAndOverlapsWithinTolerances) {
    struct Case {
        ObjRect a, b;
        bool touches;
        bool overlaps;
    };
    // Touching needs two facing edges within the tolerance and also the two edges across them to
    // line up. In the third row the vertical gap is 4, but the right edges 10 and 20 are 10 apart,
    // so it only overlaps. A gap of exactly 5 still counts, as the last row shows.
    const Case cases[] = {
        {{0, 0, 10, 10}, {14, 2, 30, 13}, true, true},   // side by side, 4 apart
        {{0, 0, 10, 10}, {16, 0, 30, 10}, false, false}, // 6 apart: neither
        {{0, 0, 10, 10}, {3, 14, 20, 20}, false, true},  // stacked but other width
        {{0, 0, 10, 10}, {-2, 15, 12, 20}, true, true},  // stacked, edges within 5
        {{0, 0, 10, 10}, {5, 5, 25, 25}, false, true},   // overlapping, not touching
        {{20, 0, 30, 10}, {0, 0, 15, 10}, true, true},   // left edge meets right edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.TouchesWithin(c.b, 5), c.touches) << c.b.x0 << " " << c.b.y0;
        EXPECT_EQ(c.a.OverlapsWithin(c.b, 5, 5), c.overlaps) << c.b.x0 << " " << c.b.y0;
    }
}
