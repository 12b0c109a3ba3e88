#include "view/page_view_drawing.h"

#include <gtest/gtest.h>

TEST(PageViewDrawing, ThickLineBands) {
    struct Case {
        int x1, y1, x2, y2, width;
        PageViewBand band;
        AVDevRect rect;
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
        const PageViewBand band =
            PageViewThickLineShape(c.x1, c.y1, c.x2, c.y2, c.width, rect, quad);
        ASSERT_EQ(band, c.band);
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
    EXPECT_TRUE(PageViewSegmentOutside(ap, -5, 10, -1, 70));
    EXPECT_TRUE(PageViewSegmentOutside(ap, 10, 81, 90, 200));
    EXPECT_FALSE(PageViewSegmentOutside(ap, -5, 10, 50, 10)); // crosses the aperture
    EXPECT_FALSE(PageViewSegmentOutside(ap, -5, -5, 105, 85));
}
