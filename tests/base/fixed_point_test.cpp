#include "base/fixed_point.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

TEST(FixedPoint, RoundsHalfAwayAndClampsTo32767) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{1.5, 98304},
                 {-1.5, -98304},
                 {0.00001, 1},
                 {-0.00001, -1},
                 {32767, 0x7FFF0000},
                 {32767.5, 0x7FFF0000},
                 {40000, 0x7FFF0000},
                 {-40000, static_cast<int32_t>(0x80010000u)},
                 {0, 0},
                 {std::nan(""), 0},
                 {-std::nan(""), 0},
                 {HUGE_VAL, 0x7FFF0000},
                 {-HUGE_VAL, static_cast<int32_t>(0x80010000u)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DoubleToFixed(c.in), c.out);
    }
    const double r[4] = {0, 0, 595.28, 841.89};
    int32_t f[4];
    DoubleRectToFixedRect(f, r);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], static_cast<int32_t>(std::lround(841.89 * 65536)));
    EXPECT_EQ(f[2], static_cast<int32_t>(std::lround(595.28 * 65536)));
    EXPECT_EQ(f[3], 0);
    int32_t m[6];
    const double nanRect[4] = {std::nan(""), 0, 1, HUGE_VAL};
    DoubleRectToFixedRect(f, nanRect);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], 0x7FFF0000);
    MakeFixedMatrix(m, 1, 0, 0, -1, 0.5, 40000);
    EXPECT_EQ(m[0], 0x10000);
    EXPECT_EQ(m[3], -0x10000);
    EXPECT_EQ(m[4], 0x8000);
    EXPECT_EQ(m[5], 0x7FFF0000);
}

TEST(FixedPoint, LengthsBoxesAndRectangles) {
    EXPECT_NEAR(ConvertLength(25.4, kUnitMM, kUnitInch), 1.0, 1e-12);
    EXPECT_NEAR(ConvertLength(1, kUnitInch, kUnitMicron), 25400.0, 1e-9);
    EXPECT_EQ(ConvertLength(10, 7, kUnitPoint), 10);
    EXPECT_EQ(ConvertLength(3, kUnitCM, kUnitCM), 3);
    EXPECT_EQ(std::string(GetPageBoxName(5)), "");
    EXPECT_EQ(std::string(GetPageBoxName(-1)), "");
    EXPECT_EQ(std::string(GetPageBoxName(3)), "TrimBox");
    const double a[4] = {0, 0, 10, 10}, b[4] = {0.5, 0, 10, 10};
    EXPECT_TRUE(RectEqualWithin(a, b, 0.5));
    EXPECT_FALSE(RectEqualWithin(a, b, 0));
    EXPECT_TRUE(RectEqualWithin(a, a, 0));
    double box[4] = {0, 0, 10, 20};
    const double rot[6] = {0, 1, -1, 0, 5, 0}; // quarter turn, then shift
    TransformBBox(box, rot);
    EXPECT_DOUBLE_EQ(box[0], -15);
    EXPECT_DOUBLE_EQ(box[1], 0);
    EXPECT_DOUBLE_EQ(box[2], 5);
    EXPECT_DOUBLE_EQ(box[3], 10);
}

TEST(FixedPoint, MatrixHelpersInvertMultiplyAndCompare) {
    double m[6] = {2, 0, 0, 4, 10, 20};
    ASSERT_TRUE(InvertMatrixChecked(m));
    const double inv[6] = {0.5, 0, 0, 0.25, -5, -5};
    EXPECT_TRUE(isMatrixNear(m, inv, 1e-12, 1e-12));
    double singular[6] = {1, 2, 2, 4, 3, 3};
    EXPECT_FALSE(InvertMatrixChecked(singular));
    EXPECT_EQ(singular[1], 2);
    // out = m2 x m1: translate first, then scale.
    const double scale[6] = {2, 0, 0, 2, 0, 0};
    const double move[6] = {1, 0, 0, 1, 10, 20};
    double out[6];
    MultiplyMatrixReversed(out, scale, move);
    const double expected[6] = {2, 0, 0, 2, 20, 40};
    EXPECT_TRUE(isMatrixNear(out, expected, 0, 0));
    MultiplyMatrixReversed(out, out, scale); // in place
    const double expected2[6] = {4, 0, 0, 4, 20, 40};
    EXPECT_TRUE(isMatrixNear(out, expected2, 0, 0));
    EXPECT_FALSE(isMatrixNear(out, expected, 1000, 1));
    EXPECT_TRUE(isMatrixNear(out, expected, 20, 2));
}

TEST(FixedPoint, RectangleUnionAndFixedComparison) {
    double r[4] = {0, 0, 10, 10};
    const double other[4] = {-5, 2, 3, 30};
    UniteRect(r, other);
    EXPECT_EQ(r[0], -5);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 10);
    EXPECT_EQ(r[3], 30);
    const int32_t a[4] = {0, 792 << 16, 612 << 16, 0};
    int32_t b[4] = {655, (792 << 16) - 655, 612 << 16, -655};
    EXPECT_TRUE(FixedRectEqual(a, b, 655));
    b[2] += 656;
    EXPECT_FALSE(FixedRectEqual(a, b, 655));
    const int32_t far[4] = {INT32_MIN, 0, 0, 0}, near[4] = {INT32_MAX, 0, 0, 0};
    EXPECT_FALSE(FixedRectEqual(far, near, 655));
}

TEST(FixedPoint, ClipContainAndPageBoxKinds) {
    double r[4] = {0, 0, 100, 100};
    const double c[4] = {50, -10, 200, 80};
    ClipRectInPlace(r, c);
    EXPECT_EQ(r[0], 50);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 100);
    EXPECT_EQ(r[3], 80);
    double apart[4] = {0, 0, 10, 10};
    const double far[4] = {20, 20, 30, 30};
    ClipRectInPlace(apart, far);
    EXPECT_GT(apart[0], apart[2]); // left of the result lies right of its right edge

    const double outer[4] = {0, 0, 100, 100};
    struct Case {
        double inner[4];
        double tolerance;
        bool contained;
    } cases[] = {{{0, 0, 100, 100}, 0, true},     {{-0.4, 0, 100, 100.4}, 0.5, true},
                 {{-0.6, 0, 100, 100}, 0.5, false}, {{0, 0, 100.4, 100}, 0, false},
                 {{10, 10, 20, 20}, 0, true},       {{0, 0, 100.5, 100}, 0.5, true}};
    for (const Case& k : cases)
        EXPECT_EQ(RectContains(outer, k.inner, k.tolerance), k.contained)
            << k.inner[0] << " " << k.inner[2] << " " << k.tolerance;

    for (int kind = 0; kind <= 4; ++kind)
        EXPECT_EQ(GetPageBoxKind(GetPageBoxName(kind)), kind);
    EXPECT_EQ(GetPageBoxKind("trimbox"), 0);
    EXPECT_EQ(GetPageBoxKind(""), 0);
    EXPECT_EQ(GetPageBoxKind(nullptr), 0);
}
