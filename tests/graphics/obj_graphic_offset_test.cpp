#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/obj_rect.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

double areaOf(ObjGraphic* g) {
    return g ? geosArea(ringsOf(*g)) / 1e6 : 0;
}

} // namespace

class ObjGraphicOffsetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGraphicOffsetTest, ClosedOutlinesMatchGeosBuffers) {
    std::mt19937 rng(14);
    struct Case {
        int mode;
        double d;
    };
    for (int trial = 0; trial < 8; ++trial) {
        Rings rings = {starRing(rng, 0, 0, 30000, 7 + trial, trial % 2),
                       starRing(rng, 0, 0, 6000, 5, trial % 3 == 0)};
        auto g = graphicOf(rings);
        for (const Case& c : {Case{1, 800}, Case{0, 500}, Case{2, 1200}}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << c.mode);
            const double miter = 10;
            ObjGraphic* out = nullptr;
            ASSERT_EQ(g->offset(0, c.mode, &c.d, &c.d, &miter, true, false, &out), 0);
            ObjRef<ObjGraphic> r = own(out);
            ASSERT_TRUE(r);
            const double got = areaOf(r.get());
            if (c.mode == 1) {
                const double want = geosBufferArea(rings, c.d, Join::round, 10) / 1e6;
                EXPECT_NEAR(got, want, 0.005 * want);
            } else if (c.mode == 0) {
                const double want = geosBufferArea(rings, -c.d, Join::round, 10) / 1e6;
                EXPECT_NEAR(got, want, 0.005 * want + 0.05);
            } else {
                // Both ways by half: the grown and the shrunk outline, combined even-odd, is the
                // band around the edge.
                const double want = (geosBufferArea(rings, c.d / 2, Join::round, 10) -
                                     geosBufferArea(rings, -c.d / 2, Join::round, 10)) /
                                    1e6;
                EXPECT_NEAR(got, want, 0.01 * want);
            }
        }
    }
}

TEST_F(ObjGraphicOffsetTest, MitreJoinsAndTheSourceBand) {
    // An L shape: right angles keep their mitres under a limit of 10.
    Rings l = {
        {{0, 0}, {20000, 0}, {20000, 8000}, {8000, 8000}, {8000, 20000}, {0, 20000}, {0, 0}}};
    auto g = graphicOf(l);
    const double d = 1000, miter = 10;
    ObjGraphic* out = nullptr;
    ASSERT_EQ(g->offset(2, 1, &d, &d, &miter, true, false, &out), 0);
    ObjRef<ObjGraphic> grown = own(out);
    EXPECT_NEAR(areaOf(grown.get()), geosBufferArea(l, d, Join::mitre, 10) / 1e6, 0.01);

    // Without force: the grown outline with the source, the band a spread paints.
    ASSERT_EQ(g->offset(2, 1, &d, &d, &miter, false, false, &out), 0);
    ObjRef<ObjGraphic> band = own(out);
    EXPECT_EQ(band->itemCount(), grown->itemCount() + 1);
    EXPECT_NEAR(areaOf(band.get()), (geosBufferArea(l, d, Join::mitre, 10) - geosArea(l)) / 1e6,
                0.01);

    // Distances below 10 are raised to 10 without force: the same outline as a forced 10.
    const double four = 4, tenUm = 10;
    ASSERT_EQ(g->offset(2, 1, &four, &four, &miter, false, false, &out), 0);
    ObjRef<ObjGraphic> by4 = own(out);
    ASSERT_EQ(g->offset(2, 1, &tenUm, &tenUm, &miter, true, false, &out), 0);
    ObjRef<ObjGraphic> by10 = own(out);
    ASSERT_EQ(by4->itemCount(), by10->itemCount() + 1);
    EXPECT_TRUE(by4->itemAt(0)->isSameGeometry(by10->itemAt(0), nullptr, 0));

    const double nan = std::nan("");
    EXPECT_NE(g->offset(2, 1, &nan, &d, &miter, true, false, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ObjGraphicOffsetTest, OpenPathsAndSimpleItems) {
    // A polyline stroked both ways with round caps and joins against GEOS's line buffer.
    Ring line = {{0, 0}, {20000, 3000}, {30000, 15000}, {12000, 22000}};
    std::vector<double> xs, ys;
    for (auto [x, y] : line) {
        xs.push_back(x);
        ys.push_back(y);
    }
    auto g = own(new ObjGraphic());
    auto p = own(new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), false));
    g->items().Add(p.get());
    g->updateBounds();
    const double w = 2000, miter = 10;
    ObjGraphic* out = nullptr;
    ASSERT_EQ(g->offsetOutline(0, 2, &w, &w, &miter, 0, 0, nullptr, 0, true, false, &out, false),
              0);
    ObjRef<ObjGraphic> stroke = own(out);
    ASSERT_TRUE(stroke);
    EXPECT_NEAR(stroke->area(true),
                geosLineBufferArea(line, w / 2, Cap::round, Join::round, 10) / 1e6, 0.01 * 60);

    // Butt caps and mitre joins.
    ASSERT_EQ(g->offsetOutline(2, 2, &w, &w, &miter, 2, 0, nullptr, 0, true, false, &out, false),
              0);
    ObjRef<ObjGraphic> butt = own(out);
    ASSERT_TRUE(butt);
    EXPECT_NEAR(butt->area(true), geosLineBufferArea(line, w / 2, Cap::flat, Join::mitre, 10) / 1e6,
                0.01 * 60);

    // A single rectangle offsets itself without the kernel.
    auto r = own(new ObjGraphic(ObjRect(0, 0, 15, 100)));
    const double ten = 10;
    ASSERT_TRUE(r->canOffsetDirectly(2, 2, 10, 2));
    ASSERT_EQ(
        r->offsetOutline(2, 2, &ten, &ten, &miter, 2, 0, nullptr, 0, true, false, &out, false), 0);
    ObjRef<ObjGraphic> outer = own(out);
    ASSERT_EQ(outer->itemCount(), 1);
    EXPECT_TRUE(outer->isRectangle());

    // Dashes: the dashed stroke paints less than the whole one.
    const double dashes[2] = {3000, 3000};
    ASSERT_EQ(g->offsetOutline(2, 2, &w, &w, &miter, 2, 0, dashes, 2, true, false, &out, false), 0);
    ObjRef<ObjGraphic> dashed = own(out);
    ASSERT_TRUE(dashed);
    EXPECT_GT(dashed->itemCount(), 5);
    EXPECT_LT(dashed->area(false), 0.6 * butt->area(true));
    EXPECT_GT(dashed->area(false), 0.4 * butt->area(true));
}
