/*
 * Checks the geometry that carries page inches to device pixels, first as bare values and then
 * through a live screen device context. The matrix tests compare composition, inversion, rotation
 * and scale with results worked out independently, and the rectangle tests pin down what happens
 * at touching edges and with empty input. The last tests build on both: zoom, scroll and the
 * object matrix combine in GEVScreenDC, and a device update is clipped to the page and turned into
 * inches and pixels.
 */
#include "view/gev_types.h"
#include "view/view_rects.h"

#include <cmath>
#include <gtest/gtest.h>

#include "view/gev_screen_dc.h"
#include "view/view_toolkit.h"

namespace {

// The tolerance is absolute because products, inverses and sines round in the last digits.
void expectMatrix(const GEVMatrix& m, double a, double b, double c, double d, double e, double f) {
    EXPECT_NEAR(m.a, a, 1e-9);
    EXPECT_NEAR(m.b, b, 1e-9);
    EXPECT_NEAR(m.c, c, 1e-9);
    EXPECT_NEAR(m.d, d, 1e-9);
    EXPECT_NEAR(m.e, e, 1e-9);
    EXPECT_NEAR(m.f, f, 1e-9);
}

} // namespace

TEST(GEVMatrix, MultiplyAppliesTheFirstMatrixFirst) {
    struct Case {
        GEVMatrix m1, m2;
        GEVPoint p;
    };
    const Case cases[] = {
        {{2, 0, 0, 3, 5, 7}, {1, 0, 0, 1, -1, 4}, {1, 1}},
        {{0, 1, -1, 0, 0, 0}, {2, 0, 0, 2, 10, 0}, {3, 4}},
        {{1, 0.5, 0.25, 1, 3, 3}, {0.5, -1, 2, 1, 0, 9}, {-2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        GEVMatrix m;
        // Order matters. In the second case (3, 4) is turned to (-4, 3) and then scaled and moved
        // to (2, 6); the reverse order would give another point.
        MultiplyMatrix(m, c.m1, c.m2);
        GEVPoint once;
        GEVPoint twice;
        GEVPoint direct;
        c.m1.TransformPoint(c.p, once);
        c.m2.TransformPoint(once, twice);
        m.TransformPoint(c.p, direct);
        EXPECT_NEAR(direct.x, twice.x, 1e-9);
        EXPECT_NEAR(direct.y, twice.y, 1e-9);
        // Concat must apply its argument after the matrix it is called on, which is the same order
        // as MultiplyMatrix(m, m1, m2).
        GEVMatrix concat = c.m1;
        concat.Concat(c.m2);
        expectMatrix(concat, m.a, m.b, m.c, m.d, m.e, m.f);
        // Inverted in a copy, since InvertMatrix overwrites its argument. Every case has a nonzero
        // determinant, so the way back exists.
        GEVMatrix inv = m;
        InvertMatrix(inv);
        GEVPoint back;
        inv.TransformPoint(direct, back);
        EXPECT_NEAR(back.x, c.p.x, 1e-9);
        EXPECT_NEAR(back.y, c.p.y, 1e-9);
    }
}

TEST(GEVMatrix, SingularInverseLeavesTheTargetAlone) {
    GEVMatrix target{9, 8, 7, 6, 5, 4};
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse to store and the earlier values
    // must survive.
    GEVMatrix::InvertInto(target, GEVMatrix{1, 2, 2, 4, 0, 0});
    expectMatrix(target, 9, 8, 7, 6, 5, 4);
}

TEST(GEVMatrix, RotationAndScale) {
    struct Case {
        double degrees;
        double expected;
    };
    // Angles come back in the range from 0 up to 360, so -90 is reported as 270 while 350 stays
    // 350.
    for (const Case& c : {Case{0, 0}, Case{90, 90}, Case{-90, 270}, Case{350, 350}, Case{45, 45}}) {
        SCOPED_TRACE(c.degrees);
        GEVMatrix m;
        MakeRotationMatrix(m, c.degrees);
        EXPECT_NEAR(m.GetRotation(), c.expected, 1e-9);
    }
    double sx = 0;
    double sy = 0;
    // Each scale is the length of one matrix row: sqrt(3 * 3 + 4 * 4) = 5 and sqrt(0 + 2 * 2) = 2.
    // The translation of 9 plays no part.
    GEVMatrix{3, 4, 0, 2, 9, 9}.GetScale(sx, sy);
    EXPECT_DOUBLE_EQ(sx, 5);
    EXPECT_DOUBLE_EQ(sy, 2);
}

TEST(GEVRect, HelpersFollowTheirEdgeRules) {
    GEVRect out{1, 1, 1, 1};
    EXPECT_FALSE(IntersectRect(out, {0, 0, 2, 2}, {2, 0, 2, 2})); // touching edges
    // Still the starting value: a failed intersection does not move the output.
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_TRUE(IntersectRect(out, {0, 0, 2, 2}, {1, 1, 2, 2}));
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_DOUBLE_EQ(out.width, 1);

    GEVRect acc;
    UnionRect(acc, {0, 0, 0, 5}); // empty input ignored
    EXPECT_TRUE(acc.IsEmpty());
    UnionRect(acc, {1, 2, 3, 4}); // empty accumulator takes it
    EXPECT_DOUBLE_EQ(acc.x, 1);
    // The accumulator spans x 1 to 4 and y 2 to 6, the new rectangle x -1 to 0 and y 5 to 15.
    // Together they span -1 to 4 and 2 to 15, hence 5 by 13.
    UnionRect(acc, {-1, 5, 1, 10});
    EXPECT_DOUBLE_EQ(acc.x, -1);
    EXPECT_DOUBLE_EQ(acc.y, 2);
    EXPECT_DOUBLE_EQ(acc.width, 5);
    EXPECT_DOUBLE_EQ(acc.height, 13);

    GEVRect grown{1, 1, 2, 2};
    // Every edge moves out by the amount, so the width grows by twice 0.5.
    grown.Inflate(0.5);
    EXPECT_DOUBLE_EQ(grown.x, 0.5);
    EXPECT_DOUBLE_EQ(grown.width, 3);

    RectD r{0, 0, 4, 4};
    // Touching at x = 4 counts as no overlap here too, and the rectangle keeps its size.
    EXPECT_FALSE(r.IntersectWith({4, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(r.width, 4);
    EXPECT_TRUE(r.IntersectWith({3, -1, 5, 2}));
    EXPECT_DOUBLE_EQ(r.x, 3);
    EXPECT_DOUBLE_EQ(r.y, 0);
    EXPECT_DOUBLE_EQ(r.width, 1);
    EXPECT_DOUBLE_EQ(r.height, 1);

    // Two corners only: a square turned by 45 degrees collapses to a zero-width box.
    GEVMatrix turn;
    MakeRotationMatrix(turn, 45);
    GEVRect mapped;
    // The corner (0, 0) stays put and (1, 1) lands on (0, sqrt(2)), which gives the box below.
    TransformRect(turn, {0, 0, 1, 1}, mapped);
    EXPECT_NEAR(mapped.width, 0, 1e-12);
    EXPECT_NEAR(mapped.height, std::sqrt(2.0), 1e-12);
}

TEST(GEVDeviceContext, MatricesLengthsAndExtent) {
    VIEWTEST_NEED_TOOLKIT();
    GEVScreenDC dc;
    dc.SetZoom(2);
    dc.set_ScrollOffset(10, 20);
    GEVPoint d;
    dc.PageToDevicePoint({1, 1}, d);
    // One inch is 72 * 2 = 144 pixels at zoom 2, and the scroll offset is then subtracted in
    // pixels.
    EXPECT_DOUBLE_EQ(d.x, 144 - 10);
    EXPECT_DOUBLE_EQ(d.y, 144 - 20);
    GEVPoint back;
    dc.DeviceToPagePoint(d, back);
    EXPECT_NEAR(back.x, 1, 1e-12);
    // Lengths scale but ignore the scroll offset: 0.5 * 144 = 72.
    EXPECT_DOUBLE_EQ(dc.PageToDeviceLenX(0.5), 72);
    EXPECT_DOUBLE_EQ(dc.DeviceToPageLenY(144), 1);

    // Quarter turn: the x length comes from b.
    GEVMatrix turn{0, 3, -3, 0, 0, 0};
    dc.set_Matrix(turn);
    EXPECT_DOUBLE_EQ(dc.PageToDeviceLenX(1), 3 * 144);

    // A singular object matrix keeps the previous inverse.
    const GEVMatrix before = dc.get_InvDevMatrix();
    dc.set_Matrix(GEVMatrix{0, 0, 0, 0, 1, 1});
    expectMatrix(dc.get_InvDevMatrix(), before.a, before.b, before.c, before.d, before.e, before.f);

    // The identity replaces the singular matrix first, so that the extent is scaled by the zoom
    // alone.
    dc.set_Matrix(GEVMatrix());
    dc.set_Extent(0, 0, 8.5, 11);
    EXPECT_DOUBLE_EQ(dc.GetDeviceExtent().width, 8.5 * 144);
    EXPECT_DOUBLE_EQ(dc.GetDeviceExtent().height, 11 * 144);

    // Zoom is clamped to 0.05 through 40 rather than refused.
    dc.SetZoom(100);
    EXPECT_DOUBLE_EQ(dc.get_Zoom(), 40);
    dc.SetZoom(0.01);
    EXPECT_DOUBLE_EQ(dc.get_Zoom(), 0.05);
}

TEST(ViewRects, SignedSizesAndFixedMatrices) {
    struct Case {
        double x, y, w, h;
        double expected[4];
    } cases[] = {{10, 20, 30, 40, {10, 20, 40, 60}},
                 {10, 20, -30, 40, {-20, 20, 10, 60}},
                 {10, 20, 30, -40, {10, -20, 40, 20}},
                 {0, 0, 0, 0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        double r[4];
        // The result is left, top, right, bottom with the lower value first, so x 10 with width
        // -30 gives -20 to 10. The function also returns the caller's own array.
        EXPECT_EQ(RectFromSize(r, c.x, c.y, c.w, c.h), r);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r[i], c.expected[i]) << c.w << " " << c.h << " " << i;
    }
    const double m[6] = {1, 0, 0, -1, 0.5, 40000};
    ASFixedMatrix f{};
    // Values become 16.16 fixed point: 0.5 is 0x8000, and 40000 is clamped to 32767 because it
    // does not fit.
    MatrixToFixed(f, m);
    EXPECT_EQ(f.a, 0x10000);
    EXPECT_EQ(f.d, -0x10000);
    EXPECT_EQ(f.h, 0x8000);
    EXPECT_EQ(f.v, 0x7FFF0000);
}

TEST(ViewRects, UpdateAreasClipToThePageAndGiveItsInchesAndPixels) {
    // Signed sizes, partial and missing overlaps with a page of 2 x 3 inches at (1, 1).
    const GEVRect bounds{1, 1, 2, 3};
    // The page spans x 1 to 3 and y 1 to 4. The negative sizes in the third case mean x 1.5 to 2.5
    // and y 3.5 to 4.5, cut at 4 to a height of 0.5. The fourth case only touches the right edge,
    // which is no overlap.
    struct Clip {
        GEVRect update;
        bool any;
        GEVRect part;
    } clips[] = {{{0, 0, 10, 10}, true, {1, 1, 2, 3}},
                 {{2, 2, 0.5, 0.5}, true, {2, 2, 0.5, 0.5}},
                 {{2.5, 4.5, -1, -1}, true, {1.5, 3.5, 1, 0.5}},
                 {{3, 1, 1, 1}, false, {}},
                 {{0, 0, 0.5, 10}, false, {}}};
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.update.x);
        // Filled with values no case expects, so an output left unwritten cannot pass.
        GEVRect part{9, 9, 9, 9};
        EXPECT_EQ(ClipUpdateToBounds(c.update, bounds, part), c.any);
        if (!c.any)
            continue;
        EXPECT_DOUBLE_EQ(part.x, c.part.x);
        EXPECT_DOUBLE_EQ(part.y, c.part.y);
        EXPECT_DOUBLE_EQ(part.width, c.part.width);
        EXPECT_DOUBLE_EQ(part.height, c.part.height);
    }

    // At zoom 2 (144 pixels an inch): the device update of the page's top right inch is
    // 144 pixels square, one inch in from the left and two up from the bottom.
    VIEWTEST_NEED_TOOLKIT();
    GEVScreenDC dc;
    dc.SetZoom(2);
    GEVPageUpdate u;
    ASSERT_TRUE(PageUpdateOf(dc, {288, 144, 144, 144}, bounds, u));
    EXPECT_DOUBLE_EQ(u.place.x, 2);
    EXPECT_DOUBLE_EQ(u.place.y, 1);
    // These are inches from the page's bottom left, with y pointing up. The update covers y 1 to 2
    // in view space and the page ends at 4, so y0 = 4 - 2 and y1 = 4 - 1.
    EXPECT_DOUBLE_EQ(u.x0, 1);
    EXPECT_DOUBLE_EQ(u.x1, 2);
    EXPECT_DOUBLE_EQ(u.y0, 2);
    EXPECT_DOUBLE_EQ(u.y1, 3);
    EXPECT_DOUBLE_EQ(u.zoom, 2);
    EXPECT_EQ(u.width, 144);
    EXPECT_EQ(u.height, 144);
    // A sliver under a pixel, and an update beside the page, give nothing to draw.
    EXPECT_FALSE(PageUpdateOf(dc, {288, 144, 0.5, 144}, bounds, u));
    // 100 pixels is about 0.69 inch, short of the page's left edge at 1.
    EXPECT_FALSE(PageUpdateOf(dc, {0, 0, 100, 100}, bounds, u));
}
