/*
 * Checks a 2D transform made of a 2 by 2 linear part and a shift, with the constructor taking it
 * row by row as m00, m01, tx, m10, m11, ty. Operations change the object in place, and Applied
 * says whether the new step comes after or before what is already there. _shift is true while the
 * linear part is the identity, so it has to be kept up to date by each change.
 */
#include "base/obj_trfm.h"

#include "base/c_locale.h"
#include "foreign_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

using std::numbers::pi;

TEST(ObjTrfm, ShiftFlagFollowsLinearPart) {
    ObjTrfm t(5, 7);
    EXPECT_TRUE(t._shift);
    t.rotate(0, 0, 0, ObjTrfm::Applied::After);
    EXPECT_TRUE(t._shift);
    // The quarter turn also moves the shift, (5,7) to (-7,5), and the turn back restores it.
    t.rotate(0, 0, pi / 2, ObjTrfm::Applied::After);
    EXPECT_FALSE(t._shift);
    t.rotate(0, 0, -pi / 2, ObjTrfm::Applied::After);
    EXPECT_TRUE(t._shift);
    EXPECT_NEAR(t.tx, 5, 1e-12);
    EXPECT_NEAR(t.ty, 7, 1e-12);
}

TEST(ObjTrfm, ConcatOrder) {
    // after: this first, then G; before: G first.
    ObjTrfm a(0, 0);
    a.scale(0, 0, 2, 2, ObjTrfm::Applied::After);
    a.translate(10, 0, ObjTrfm::Applied::After); // scale then move
    double x, y;
    a.apply(1, 1, x, y);
    // 1 * 2 + 10; moving first gives (1 + 10) * 2 = 22 below.
    EXPECT_DOUBLE_EQ(x, 12);
    ObjTrfm b(0, 0);
    b.scale(0, 0, 2, 2, ObjTrfm::Applied::After);
    b.translate(10, 0, ObjTrfm::Applied::Before); // move then scale
    b.apply(1, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 22);
}

TEST(ObjTrfm, RotatesAboutCentre) {
    ObjTrfm t;
    t.rotate(1, 1, pi / 2, ObjTrfm::Applied::After);
    double x, y;
    // Seen from the centre (1,1) the point is (1,0), which turns to (0,1), so the result is (1,2).
    t.apply(2, 1, x, y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
}

TEST(ObjTrfm, ScaleNearZeroIsIgnoredAndMirrorIsSeen) {
    ObjTrfm t(3, 4);
    // One factor close to zero cancels the whole call: m11 stays 1 although the y factor is 2.
    t.scale(0, 0, 1e-7, 2, ObjTrfm::Applied::After);
    EXPECT_TRUE(t._shift);
    EXPECT_EQ(t.m11, 1);
    EXPECT_FALSE(t.isMirrored());
    t.scale(0, 0, -1, 1, ObjTrfm::Applied::After);
    EXPECT_TRUE(t.isMirrored());
}

TEST(ObjTrfm, InvertsAndHandlesSingular) {
    ObjTrfm t(2, 1, 5, -1, 3, 7);
    ObjTrfm inv(t);
    inv.invert();
    double x, y, bx, by;
    t.apply(4, -2, x, y);
    inv.apply(x, y, bx, by);
    EXPECT_NEAR(bx, 4, 1e-12);
    EXPECT_NEAR(by, -2, 1e-12);
    // The linear part is all zero and has no inverse; the result is the identity, with the shift
    // cleared too.
    ObjTrfm s(0, 0, 5, 0, 0, 7);
    s.invert();
    EXPECT_TRUE(s._shift);
    EXPECT_EQ(s.m00, 1);
    EXPECT_EQ(s.tx, 0);
    ObjTrfm m(9, -3);
    m.invert();
    EXPECT_EQ(m.tx, -9);
    EXPECT_EQ(m.ty, 3);
}

TEST(ObjTrfm, RotationScaleAndUnscaled) {
    ObjTrfm t;
    t.rotate(0, 0, -pi / 2, ObjTrfm::Applied::After);
    // Angles are reported as positive values, so -pi/2 comes back as 3pi/2.
    EXPECT_NEAR(t.getRotation(), 3 * pi / 2, 1e-12);
    EXPECT_TRUE(t.isUnscaled());
    t.rotate(0, 0, pi / 3, ObjTrfm::Applied::After);
    EXPECT_TRUE(t.isUnscaled());
    t.scale(0, 0, 3, 3, ObjTrfm::Applied::After);
    // The remaining turn is -pi/6, and getScale includes its cosine: about 2.598 instead of 3.
    EXPECT_NEAR(t.getScale(), 3 * std::cos(pi / 6), 1e-9);
    EXPECT_FALSE(t.isUnscaled());
    EXPECT_EQ(ObjTrfm(1, 1).getScale(), 1);
}

TEST(ObjTrfm, PointsToMicronsAndBack) {
    ObjTrfm t(0.8, 0.6, 12, -0.6, 0.8, 30);
    ObjTrfm u(t);
    u.pointsToMicrons();
    EXPECT_NEAR(u.tx, 12 * MICRONS_PER_POINT, 1e-9);
    // Only the shift has a unit; the linear part is a ratio and stays the same.
    EXPECT_NEAR(u.m01, 0.6, 1e-12);
    u.micronsToPoints();
    EXPECT_NEAR(u.m00, t.m00, 1e-12);
    EXPECT_NEAR(u.m01, t.m01, 1e-12);
    EXPECT_NEAR(u.tx, t.tx, 1e-9);
    EXPECT_NEAR(u.ty, t.ty, 1e-9);
}

TEST(ObjTrfm, DumpUsesPointWhateverTheLocale) {
    ObjTrfm t(1.5, 2);
    std::ostringstream out;
    {
        fptest::ForeignLocale german;
        ASSERT_TRUE(german.active());
        ASSERT_EQ(formatC("%.1f", 0.5), "0.5");
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5"); // the locale really is active
        t.dump(out);
    }
    // The end of the prefix already belongs to the next line of the dump, so only the first line
    // is compared in full.
    EXPECT_EQ(out.str().substr(0, 56), "ObjTrfm: (1.00,0.00,1.50) (0.00,1.00,2.00) _shift=1\nObje");
}
