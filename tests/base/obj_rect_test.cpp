#include "base/obj_rect.h"

#include "base/obj_list.h"
#include "base/obj_trfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

TEST(ObjRect, NormalisesCorners) {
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
    EXPECT_TRUE(e.EqualsWithin(ObjRect(0, 0, 0, 0), 0));
    ObjList l;
    ObjRef<ObjRect> a = ObjRef<ObjRect>::adopt(new ObjRect(0, 0, 1, 1));
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(new ObjRect(-2, 3, 0, 4));
    l.Add(a.get());
    l.Add(b.get());
    ObjRect u(l);
    EXPECT_TRUE(u.EqualsWithin(ObjRect(-2, 0, 1, 4), 0));
    EXPECT_FALSE(u.EqualsWithin(ObjRect(-2, 0, 1, 4.5), 0.4));
    EXPECT_TRUE(u.EqualsWithin(ObjRect(-2, 0, 1, 4.5), 0.5));
}

TEST(ObjRect, TransformsToBoundingBox) {
    ObjRect r(0, 0, 2, 2);
    ObjTrfm t;
    t.rotate(0, 0, std::numbers::pi / 4, true);
    r.transform(t);
    const double h = std::sqrt(2.0);
    EXPECT_TRUE(r.EqualsWithin(ObjRect(-h, 0, h, 2 * h), 1e-12));
    r.transformInverse(t);
    EXPECT_TRUE(r.EqualsWithin(ObjRect(-1, -1, 3, 3), 1e-12)); // box of the box
    ObjRect s(1, 1, 2, 2);
    s.transform(ObjTrfm(10, 20));
    EXPECT_TRUE(s.EqualsWithin(ObjRect(11, 21, 12, 22), 0));
}
