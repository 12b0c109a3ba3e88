#include "shell/docs_view_layout.h"

#include <gtest/gtest.h>

TEST(DocsViewLayout, ThumbnailScale) {
    struct Case {
        const char* what;
        ThumbLayoutInput in;
        double scale;
    };
    const Case cases[] = {
        {"no pages", {200, 3, 5, 0, {}, 0, {}}, 1.0},
        {"limited to 250 points",
         {800, 10, 8, 0, {{0.65, 0, 8.5, 11}}, 1, {0.65, 0, 8.5, 11}},
         (250.0 / 72.0) / 8.5},
        {"x of -0.25 counts as 0.65",
         {800, 10, 8, 0, {{-0.25, 0, 8.5, 11}}, 1, {-0.25, 0, 8.5, 11}},
         (250.0 / 72.0) / 8.5},
        {"available width", {300, 3, 20, 0, {{0.65, 0, 8.5, 11}}, 1, {}}, (3 - 0.65 - 0.33) / 8.5},
        {"extra width in points",
         {400, 3, 20, 72, {{0.65, 0, 8.5, 11}}, 1, {}},
         (4 - 0.65 - 0.33) / 8.5},
        {"smallest of the documents",
         {400, 4, 20, 0, {{0.65, 0, 8.5, 11}, {0.65, 2, 17, 11}}, 2, {0.65, 2, 17, 11}},
         (4 - 0.65 - 0.33) / 17},
        // Narrow view (client width = visible width): the last page reaches below the visible
        // height, so a scroll bar's width is kept free.
        {"room for a scroll bar",
         {216, 3, 2, 0, {{0.65, 0, 8.5, 11}}, 3, {0.65, 4, 8.5, 11}},
         (3 - 0.18 - 0.65 - 0.33) / 8.5},
        {"wide view keeps its scale",
         {400, 3, 2, 0, {{0.65, 0, 8.5, 11}}, 3, {0.65, 4, 8.5, 11}},
         (3 - 0.65 - 0.33) / 8.5},
        {"page without width is passed over", {300, 3, 20, 0, {{0.65, 0, 0, 11}}, 1, {}}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ThumbnailScale(c.in), c.scale, 1e-9);
    }
    // The worked example: 10 units available, a first page 8.5 wide at 0.65 would be 9.02 units
    // wide unlimited; the limit gives 0.4085.
    ThumbLayoutInput in{800, 10, 8, 0, {{0.65, 0, 8.5, 11}}, 1, {}};
    EXPECT_NEAR(ThumbnailScale(in), 0.4085, 1e-4);
}
