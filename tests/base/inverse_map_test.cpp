#include "base/inverse_map.h"

#include <gtest/gtest.h>

TEST(InverseMap, TakesPointsBackThroughTheMatrix) {
    struct Case {
        const char* name;
        double m[6];
        double x, y; // a point in the space the matrix maps from
        bool invertible;
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, 3, 4, true},
        {"scale and move", {2, 0, 0, 0.5, 100, -20}, 3, 4, true},
        {"quarter turn", {0, 1, -1, 0, 10, 20}, -7, 2.5, true},
        {"shear", {1, 0.3, 0.7, 1, 0, 0}, 12, -4, true},
        {"singular", {1, 2, 2, 4, 5, 6}, 1, 1, false},
        {"zero", {0, 0, 0, 0, 5, 6}, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double* m = c.m;
        double x = m[0] * c.x + m[2] * c.y + m[4], y = m[1] * c.x + m[3] * c.y + m[5];
        const double mappedX = x, mappedY = y;
        ASSERT_EQ(InverseMapPoint(m, x, y), c.invertible);
        if (c.invertible) {
            EXPECT_NEAR(x, c.x, 1e-9);
            EXPECT_NEAR(y, c.y, 1e-9);
        } else {
            EXPECT_EQ(x, mappedX);
            EXPECT_EQ(y, mappedY);
        }
    }
    double x = 5, y = 6;
    EXPECT_TRUE(InverseMapPoint(nullptr, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(InverseMap, TakesBoxesBackAsTheBoundsOfTheirCorners) {
    const double scale[6] = {2, 0, 0, 4, 10, 20};
    double box[4] = {10, 20, 30, 60};
    ASSERT_TRUE(InverseMapBBox(scale, box));
    EXPECT_DOUBLE_EQ(box[0], 0);
    EXPECT_DOUBLE_EQ(box[1], 0);
    EXPECT_DOUBLE_EQ(box[2], 10);
    EXPECT_DOUBLE_EQ(box[3], 10);

    // A quarter turn (x' = y, y' = -x): the page box 0 0 100 50 comes from x in -50..0 and
    // y in 0..100.
    const double turn[6] = {0, -1, 1, 0, 0, 0};
    double page[4] = {0, 0, 100, 50};
    ASSERT_TRUE(InverseMapBBox(turn, page));
    EXPECT_NEAR(page[0], -50, 1e-12);
    EXPECT_NEAR(page[1], 0, 1e-12);
    EXPECT_NEAR(page[2], 0, 1e-12);
    EXPECT_NEAR(page[3], 100, 1e-12);

    const double flat[6] = {1, 1, 1, 1, 0, 0};
    double kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(InverseMapBBox(flat, kept));
    EXPECT_EQ(kept[2], 3);
    EXPECT_TRUE(InverseMapBBox(nullptr, kept));
    EXPECT_EQ(kept[0], 1);
}
