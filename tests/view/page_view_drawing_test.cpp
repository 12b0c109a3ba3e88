/*
 * Checks the drawing helpers of the page view at two levels. The shape of a thick line and the
 * test for skipping a segment are plain integer geometry and need no view. The fixture tests then
 * draw on a hosted page view and compare what is shown with the untouched page image. Because
 * drawing stays on screen until the area is repainted, they restore the view between steps.
 */
#include "view/page_view_drawing.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/fixed_point.h"
#include "view/page_view_host.h"

TEST(PageViewDrawing, ThickLineBands) {
    struct Case {
        int x1, y1, x2, y2, width;
        PageViewBand band;
        AVDevRect rect;
        // Corners run upper left, upper right, lower left, lower right in both quad layouts, so
        // they do not follow the outline around.
        AVDevPoint quad[4];
    };
    const Case cases[] = {
        {5, 5, 5, 5, 3, PageViewBand::None, {}, {}},
        // Vertical: (x - a, lower y, x + b, higher y) with a = 1, b = 2.
        {10, 30, 10, 20, 3, PageViewBand::Rect, {9, 20, 12, 30}, {}},
        // Horizontal.
        {40, 7, 20, 7, 4, PageViewBand::Rect, {20, 5, 40, 9}, {}},
        // Mostly horizontal: ends moved up by a and down by b, the left end first.
        {30, 12, 0, 10, 3, PageViewBand::Quad, {}, {{0, 9}, {30, 11}, {0, 12}, {30, 14}}},
        // Mostly vertical (also on a tie): left by a and right by b, the upper end first.
        {10, 40, 20, 0, 3, PageViewBand::Quad, {}, {{19, 0}, {22, 0}, {9, 40}, {12, 40}}},
        {0, 0, 10, 10, 2, PageViewBand::Quad, {}, {{-1, 0}, {1, 0}, {9, 10}, {11, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        AVDevRect rect{};
        AVDevPoint quad[4] = {};
        // The width is split into a = width / 2 rounded down and b = the rest: 3 gives 1 and 2, 4
        // gives 2 and 2. Swapping the line's ends must not change the band, hence the cases that
        // start at the right or lower end.
        const PageViewBand band =
            PageViewThickLineShape(c.x1, c.y1, c.x2, c.y2, c.width, rect, quad);
        ASSERT_EQ(band, c.band);
        // Only the output that belongs to the returned band is compared; for None neither is
        // looked at.
        if (band == PageViewBand::Rect) {
            EXPECT_EQ(rect.left, c.rect.left);
            EXPECT_EQ(rect.top, c.rect.top);
            EXPECT_EQ(rect.right, c.rect.right);
            EXPECT_EQ(rect.bottom, c.rect.bottom);
        } else if (band == PageViewBand::Quad) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(quad[i].h, c.quad[i].h) << i;
                EXPECT_EQ(quad[i].v, c.quad[i].v) << i;
            }
        }
    }
}

TEST(PageViewDrawing, SegmentsBeyondOneEdgeOfTheApertureAreSkipped) {
    const AVDevRect ap{0, 0, 100, 80};
    // Skipping needs both ends beyond the same edge: here x is -5 and -1, both left of 0.
    EXPECT_TRUE(PageViewSegmentOutside(ap, -5, 10, -1, 70));
    EXPECT_TRUE(PageViewSegmentOutside(ap, 10, 81, 90, 200));
    EXPECT_FALSE(PageViewSegmentOutside(ap, -5, 10, 50, 10)); // crosses the aperture
    // Both ends lie outside, but beyond opposite edges, so the diagonal still passes through the
    // aperture.
    EXPECT_FALSE(PageViewSegmentOutside(ap, -5, -5, 105, 85));
}

namespace {

class PageViewDrawingOnAView : public viewtest::PageViewHost {
protected:
    // The page array is left, bottom, right, top, while ASFixedRect takes left, top, right,
    // bottom, so the two y values trade places.
    AVDevRect deviceOf(const double page[4]) {
        const ASFixedRect r{DoubleToFixed(page[0]), DoubleToFixed(page[3]), DoubleToFixed(page[2]),
                            DoubleToFixed(page[1])};
        AVDevRect d{};
        AVPageViewRectToDevice(pv_, &r, &d);
        return d;
    }
    // A null rectangle invalidates the whole visible view. Drawing at once matters because the
    // pixels are read straight afterwards.
    void restore() {
        AVPageViewInvalidateRect(pv_, nullptr);
        AVPageViewDrawNow(pv_);
    }
};

} // namespace

TEST_F(PageViewDrawingOnAView, RectanglesFillOrOutlineAndInvalidateWithAMargin) {
    const double page[4] = {50, 50, 150, 120};
    const AVDevRect d = deviceOf(page);
    const int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
    // Wide enough that the centre pixel cannot belong to the outline, which the width 1 check
    // relies on.
    ASSERT_GT(d.right - d.left, 20);
    PageViewSetColor(pv_, 0, 1, 0);
    PageViewDrawRect(page, pv_, 0);
    EXPECT_EQ(pixel(cx, cy), 0x00FF00u) << "width 0 fills";
    restore();
    EXPECT_EQ(pixel(cx, cy), pagePixel(cx, cy));
    PageViewDrawRect(page, pv_, 1);
    EXPECT_EQ(pixel(cx, cy), pagePixel(cx, cy)) << "width 1 outlines";
    EXPECT_EQ(pixel(d.left, cy), 0x00FF00u);
    restore();

    // Invalidating the page rectangle repaints 5 pixels around its device rectangle.
    struct Case {
        int grow;
        bool restored;
    };
    for (const Case& c : {Case{4, true}, Case{7, false}}) {
        const AVDevRect wider{d.left - c.grow, d.top - c.grow, d.right + c.grow, d.bottom + c.grow};
        // Paints a block larger than the rectangle by the given margin. With 4 the repaint of 5
        // covers it all; with 7 a ring 2 pixels wide stays behind.
        AVPageViewDrawRect(pv_, &wider);
        PageViewInvalidateRect(pv_, page);
        PageViewDrawNow(pv_);
        EXPECT_EQ(difference(shown(), pageImage()).empty(), c.restored) << c.grow;
        restore();
    }
}

TEST_F(PageViewDrawingOnAView, AStraightCurveIsItsChordAndSegmentsOutsideAreSkipped) {
    PageViewCurveContext ctx{pv_, 1};
    PageViewSetColor(pv_, 1, 0, 0);
    // Control points on the chord.
    PageViewDrawCurve(20, 20, 60, 40, 100, 60, 140, 80, ctx);
    // Captured before the restore, so that the chord is later drawn on a clean page and not over
    // the curve.
    const std::vector<unsigned char> curve = shown();
    restore();
    PageViewDrawSegment(20, 20, 140, 80, ctx);
    const std::vector<unsigned char> chord = shown();
    EXPECT_EQ(difference(curve, chord), "");
    // Without this, two drawings that both left the page blank would count as equal.
    EXPECT_NE(difference(chord, pageImage()), "");
    restore();

    // A bent curve passes its middle point, away from the chord.
    PageViewDrawCurve(20, 20, 20, 150, 140, 150, 140, 20, ctx);
    // The middle of the curve is (p0 + 3 p1 + 3 p2 + p3) / 8: x = 640 / 8 = 80 and y = 940 / 8 =
    // 117.5. A rectangle of no size converts that single point.
    const double apex[4] = {80, 117.5, 80, 117.5};
    const AVDevRect a = deviceOf(apex);
    bool red = false;
    // Searches 5 by 5 pixels and accepts any strongly red one, since rounding may shift the thin
    // line slightly.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint32_t p = pixel(a.left + dx, a.top + dy);
            red = red || ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60);
        }
    EXPECT_TRUE(red) << a.left << "," << a.top;
    restore();

    // A device segment beyond the aperture's left edge is not drawn; one crossing it is.
    AVDevRect ap{};
    // Device coordinates move with scrolling, so the segments are placed relative to the current
    // aperture.
    AVPageViewGetAperture(pv_, &ap);
    PageViewDrawLine(pv_, ap.left - 40, ap.top + 10, ap.left - 2, ap.top + 60, 1);
    EXPECT_EQ(difference(shown(), pageImage()), "");
    PageViewDrawLine(pv_, ap.left - 40, ap.top + 10, ap.left + 60, ap.top + 10, 1);
    EXPECT_NE(difference(shown(), pageImage()), "");
    restore();
}
